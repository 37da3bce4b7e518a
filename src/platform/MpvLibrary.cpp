/*
 * Opens libmpv at run time and hands out its entry points as a table of function pointers, so the
 * program also runs where the library is absent. The first call of either lookup function runs the
 * one-time load; both then read the same result, which does not change again and needs no further
 * lock. The remaining functions prepare an mpv handle made through that table: they choose silent
 * output when nothing can play sound, then set the shared options one by one and stop at the first
 * refusal.
 */
#include "platform/MpvLibrary.h"

#include "platform/DynamicLibrary.h"

#include <QFileInfo>

#include <mutex>

namespace tesuvo::platform {

namespace {

struct LoadedMpv {
    DynamicLibrary library;
    MpvApi api;
    bool complete = false;
    QString error;
};

// Loaded once and kept to the end of the process (libmpv keeps state in its own globals).
LoadedMpv& loaded() {
    // The object is on the heap and is not deleted, so no destructor at exit can close the library
    // under code that still calls into it.
    static LoadedMpv& mpv = *new LoadedMpv;
    static std::once_flag once;
    // Concurrent first callers wait here until the load has finished. A failed load is final too:
    // the lambda returns normally, so it is not run again.
    std::call_once(once, [] {
        if (!mpv.library.open(QStringLiteral("libmpv.so.2")) &&
            !mpv.library.open(QStringLiteral("libmpv.so"))) {
            mpv.error = mpv.library.errorString();
            return;
        }
        const DynamicLibrary& lib = mpv.library;
        MpvApi& api = mpv.api;
        bool ok = true;
        // "&=" instead of "&&" runs every lookup even after a miss, and a single miss leaves ok
        // false.
        ok &= lib.findInto(api.create, "mpv_create");
        ok &= lib.findInto(api.setOptionString, "mpv_set_option_string");
        ok &= lib.findInto(api.initialize, "mpv_initialize");
        ok &= lib.findInto(api.command, "mpv_command");
        ok &= lib.findInto(api.commandAsync, "mpv_command_async");
        ok &= lib.findInto(api.waitEvent, "mpv_wait_event");
        ok &= lib.findInto(api.setWakeupCallback, "mpv_set_wakeup_callback");
        ok &= lib.findInto(api.terminateDestroy, "mpv_terminate_destroy");
        ok &= lib.findInto(api.errorString, "mpv_error_string");
        ok &= lib.findInto(api.setPropertyAsync, "mpv_set_property_async");
        ok &= lib.findInto(api.getProperty, "mpv_get_property");
        ok &= lib.findInto(api.observeProperty, "mpv_observe_property");
        ok &= lib.findInto(api.free, "mpv_free");
        ok &= lib.findInto(api.renderCreate, "mpv_render_context_create");
        ok &= lib.findInto(api.renderSetUpdateCallback, "mpv_render_context_set_update_callback");
        ok &= lib.findInto(api.renderUpdate, "mpv_render_context_update");
        ok &= lib.findInto(api.render, "mpv_render_context_render");
        ok &= lib.findInto(api.renderFree, "mpv_render_context_free");
        mpv.complete = ok;
        if (!ok) mpv.error = QStringLiteral("libmpv lacks an entry point the program needs");
    });
    return mpv;
}

}  // namespace

const MpvApi* mpvLibrary() {
    const LoadedMpv& mpv = loaded();
    return mpv.complete ? &mpv.api : nullptr;
}

// Asking for the error first also triggers the load. The text stays empty when the load succeeded.
QString mpvLoadError() {
    return loaded().error;
}

bool soundReachable() {
    if (QFileInfo::exists(QStringLiteral("/dev/snd"))) return true;
    // It is enough that one of these variables is set; no connection is tried.
    if (qEnvironmentVariableIsSet("PULSE_SERVER") || qEnvironmentVariableIsSet("PIPEWIRE_REMOTE"))
        return true;
    // Without the emptiness test the socket paths would be looked up from the root folder.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && (QFileInfo::exists(runtime + QStringLiteral("/pulse/native")) ||
                                  QFileInfo::exists(runtime + QStringLiteral("/pipewire-0")));
}

// Belongs between creating and initialising the handle, because mpv acts on options such as
// "config" and "load-scripts" while it initialises.
bool applyCommonMpvOptions(const MpvApi& api, mpv_handle* handle, QString* error) {
    // With no sound device and no sound server, every audio output mpv tries only writes its
    // complaint to the terminal: play without sound at once.
    if (!soundReachable()) api.setOptionString(handle, "ao", "null");
    static constexpr const char* kOptions[][2] = {
        {"config", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"terminal", "no"},
        {"osc", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"load-unsafe-playlists", "no"},
        {"access-references", "no"},
        {"ordered-chapters", "no"},
        {"sub-auto", "no"},
        {"audio-file-auto", "no"},
        {"resume-playback", "no"},
    };
    for (const auto& option : kOptions) {
        const int status = api.setOptionString(handle, option[0], option[1]);
        // A libmpv that does not know an option has nothing to switch off, so that status is
        // passed over. After another failure the options already set stay set on the handle.
        if (status < 0 && status != MPV_ERROR_OPTION_NOT_FOUND) {
            if (error)
                *error = QStringLiteral("mpv option %1: %2")
                             .arg(QString::fromLatin1(option[0]),
                                  QString::fromUtf8(api.errorString(status)));
            return false;
        }
    }
    return true;
}

}  // namespace tesuvo::platform
