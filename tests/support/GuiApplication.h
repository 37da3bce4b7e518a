#pragma once

#include <QApplication>
#include <QSurfaceFormat>

// The one QApplication of an in-process window test, with the program's GL format. Made on first
// use, inside the test's private X server.
inline QApplication& guiApplication() {
    static int argc = 1;
    static char name[] = "tesuvo-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        QSurfaceFormat format;
        format.setRenderableType(QSurfaceFormat::OpenGL);
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        format.setDepthBufferSize(24);
        QSurfaceFormat::setDefaultFormat(format);
        return new QApplication(argc, argv);
    }();
    return *app;
}
