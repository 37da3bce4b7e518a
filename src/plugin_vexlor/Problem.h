#pragma once

#include <string>
#include <string_view>

namespace vexlor {

// Why the last entry point called on this thread failed, in the words of the library that
// failed (or ours), for the host to show beside the result code. Each entry point starts with
// a clean slate.
void clearProblem();
// The first problem set since the slate was cleaned is kept: it is the cause, later ones follow.
void setProblem(const std::string& text);
// At most 512 bytes of it, cut between characters.
std::string_view problem();

// GdkPixbuf's warnings and critical messages become the problem rather than lines on the
// host's terminal. Installed once; later calls do nothing.
void catchLibraryMessages();

}  // namespace vexlor
