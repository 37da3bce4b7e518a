#pragma once

#include <QGuiApplication>

namespace tesuvo::display {

// The wait cursor over the whole application for a scope (a long step on the GUI thread).
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace tesuvo::display
