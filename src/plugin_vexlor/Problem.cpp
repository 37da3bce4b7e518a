#include "Problem.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace vexlor {
namespace {

// Plain bytes rather than a string: a thread-local with a destructor in a plug-in that the host
// unloads would leave the destructor behind in the threads that used it.
constexpr std::size_t kProblemBytes = 512;
thread_local char lastProblem[kProblemBytes];
thread_local std::size_t lastProblemLength = 0;

void keepLibraryMessage(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer) {
    if (!message) return;
    setProblem(std::string(domain ? domain : "GLib") + ": " + message);
}

// The handler is the plug-in's code: it goes when the host unloads the plug-in.
struct LibraryMessageHandler {
    guint id = 0;
    ~LibraryMessageHandler() {
        if (id) g_log_remove_handler("GdkPixbuf", id);
    }
};
LibraryMessageHandler handler;

}  // namespace

void clearProblem() {
    lastProblemLength = 0;
}

void setProblem(const std::string& text) {
    if (lastProblemLength > 0) return;
    std::size_t length = std::min(text.size(), kProblemBytes);
    // A cut never splits a UTF-8 sequence.
    while (length > 0 && length < text.size() && (uint8_t(text[length]) & 0xC0) == 0x80) --length;
    std::memcpy(lastProblem, text.data(), length);
    lastProblemLength = length;
}

std::string_view problem() {
    return {lastProblem, lastProblemLength};
}

void catchLibraryMessages() {
    static std::once_flag once;
    std::call_once(once, [] {
        const auto levels =
            GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE);
        handler.id = g_log_set_handler("GdkPixbuf", levels, keepLibraryMessage, nullptr);
    });
}

}  // namespace vexlor
