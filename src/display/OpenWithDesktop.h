#pragma once

#include <QUrl>

class QWidget;

namespace tesuvo::display {

// Opens a URL or a local path with the desktop's handler; when none takes it, a message over
// `parent` (the active window when null) says why and shows the address or path, selectable, to
// copy. GUI thread.
void openWithDesktop(QWidget* parent, const QUrl& url);

}  // namespace tesuvo::display
