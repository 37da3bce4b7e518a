// A GL context current on an offscreen surface of the test's private X server, with the
// program's GL format.
#pragma once

#include "GuiApplication.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <memory>

class OffscreenGl {
public:
    // False when no context could be made current.
    bool make() {
        guiApplication();
        surface_ = std::make_unique<QOffscreenSurface>();
        surface_->create();
        context_ = std::make_unique<QOpenGLContext>();
        return context_->create() && context_->makeCurrent(surface_.get());
    }
    ~OffscreenGl() {
        if (context_) context_->doneCurrent();
    }
    QOpenGLContext* context() const { return context_.get(); }

private:
    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<QOpenGLContext> context_;
};
