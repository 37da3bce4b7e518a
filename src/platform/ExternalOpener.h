#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace tesuvo::platform {

// Opens a URL (a web address, or a local file or folder) with the desktop's handler through
// `xdg-open`, without waiting for it. When no handler takes it (xdg-open is missing, or ends
// with an error), `failed` is called with the reason from the event loop of the calling thread,
// which must have one. Nothing is reported on success.
void openExternally(const QUrl& url, std::function<void(const QString& reason)> failed);

// The reason xdg-open's exit status stands for.
QString xdgOpenFailure(int exitStatus);

}  // namespace tesuvo::platform
