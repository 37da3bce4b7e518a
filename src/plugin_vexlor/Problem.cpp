#include "Problem.h"

#include <glib.h>

#include <mutex>

namespace vexlor {
namespace {

thread_local std::string lastProblem;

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
    lastProblem.clear();
}

void setProblem(std::string text) {
    if (lastProblem.empty()) lastProblem = std::move(text);
}

const std::string& problem() {
    return lastProblem;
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
