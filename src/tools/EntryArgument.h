#pragma once

#include "filelist/FileListEntry.h"

#include <QString>

#include <optional>

namespace tesuvo::tools {

// A file named on the command line as a list entry: a path, or an archive member in its display
// form "folder/archive.zip[member]". nullopt (with a message printed) when there is no such file
// or member.
std::optional<filelist::FileListEntry> entryFromArgument(const QString& argument);

}  // namespace tesuvo::tools
