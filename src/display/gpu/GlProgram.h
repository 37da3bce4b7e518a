/*
 * Ties a GL object name to the delete call given as template argument, so each name has one owner
 * and moves leave the source empty, marked by name 0.
 */
#pragma once

#include <QOpenGLFunctions_3_3_Core>

#include <utility>

namespace tesuvo::display::gpu {

// Owns one GL shader or program name and deletes it with the context current. Move-only.
template <void (QOpenGLFunctions_3_3_Core::*Delete)(GLuint)>
class GlName {
public:
    GlName() = default;
    GlName(QOpenGLFunctions_3_3_Core* gl, GLuint name) : gl_(gl), name_(name) {}
    ~GlName() { reset(); }
    GlName(GlName&& other) noexcept : gl_(other.gl_), name_(std::exchange(other.name_, 0)) {}
    GlName& operator=(GlName&& other) noexcept {
        if (this != &other) {
            // The old name is deleted before the new one is taken; on self-assignment that would
            // destroy the very name being kept.
            reset();
            gl_ = other.gl_;
            name_ = std::exchange(other.name_, 0);
        }
        return *this;
    }
    GlName(const GlName&) = delete;
    GlName& operator=(const GlName&) = delete;

    GLuint get() const { return name_; }
    explicit operator bool() const { return name_ != 0; }
    void reset() {
        // Zeroing the name in the same step makes a second reset harmless, and gl_ may be null
        // while the name is 0.
        if (name_) (gl_->*Delete)(std::exchange(name_, 0));
    }

private:
    QOpenGLFunctions_3_3_Core* gl_ = nullptr;
    GLuint name_ = 0;
};

using GlShader = GlName<&QOpenGLFunctions_3_3_Core::glDeleteShader>;
using GlProgram = GlName<&QOpenGLFunctions_3_3_Core::glDeleteProgram>;

}  // namespace tesuvo::display::gpu
