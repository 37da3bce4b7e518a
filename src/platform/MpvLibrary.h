#pragma once

#include <QString>

#include <mpv/client.h>
#include <mpv/render.h>

namespace tesuvo::platform {

// The libmpv entry points the program uses, looked up once. libmpv is opened with dlopen the
// first time anything asks for it, so a viewer that plays no sound and no movie never loads it.
struct MpvApi {
    decltype(&mpv_create) create = nullptr;
    decltype(&mpv_set_option_string) setOptionString = nullptr;
    decltype(&mpv_initialize) initialize = nullptr;
    decltype(&mpv_command) command = nullptr;
    decltype(&mpv_command_async) commandAsync = nullptr;
    decltype(&mpv_wait_event) waitEvent = nullptr;
    decltype(&mpv_set_wakeup_callback) setWakeupCallback = nullptr;
    decltype(&mpv_terminate_destroy) terminateDestroy = nullptr;
    decltype(&mpv_error_string) errorString = nullptr;
    decltype(&mpv_set_property_async) setPropertyAsync = nullptr;
    decltype(&mpv_get_property) getProperty = nullptr;
    decltype(&mpv_observe_property) observeProperty = nullptr;
    decltype(&mpv_free) free = nullptr;
    decltype(&mpv_render_context_create) renderCreate = nullptr;
    decltype(&mpv_render_context_set_update_callback) renderSetUpdateCallback = nullptr;
    decltype(&mpv_render_context_update) renderUpdate = nullptr;
    decltype(&mpv_render_context_render) render = nullptr;
    decltype(&mpv_render_context_free) renderFree = nullptr;
};

// The process-wide libmpv, opened on the first call. Null, with loadError() saying why, when
// the library or one of its entry points is missing. Any thread.
const MpvApi* mpvLibrary();
QString mpvLoadError();

// Options every mpv instance of the program gets: nothing read from the user's mpv set-up, no
// scripts, no network helpers, no terminal or window of its own, no playlists that name other
// files. False, with the reason, when mpv refuses one.
// Whether a sound device or a sound server is there to play through.
bool soundReachable();
bool applyCommonMpvOptions(const MpvApi& api, mpv_handle* handle, QString* error);

}  // namespace tesuvo::platform
