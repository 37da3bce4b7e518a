#pragma once

#include "display/gpu/GlProgram.h"

#include <QByteArray>
#include <QString>

class QOpenGLContext;

namespace tesuvo::display::gpu {

// What a program is made of and where its linked binary is kept between runs.
struct ProgramRequest {
    const char* vertexSource = nullptr;
    const char* fragmentSource = nullptr;
    QByteArray vendor, renderer, version;  // the driver, part of the cache key
    QString cacheFile;                     // empty: neither read nor written
};

enum class ProgramOrigin { Compiled, Cached };

// Builds the program on the current context. When the context can hand out program binaries
// (GL 4.1 or GL_ARB_get_program_binary, with at least one binary format), the binary in the cache
// file is tried first; a missing, stale, damaged or refused one falls back to compiling and
// linking the sources, and the new binary replaces the file. Null with the compiler's or linker's
// log in `error` when the sources do not build.
GlProgram buildProgram(QOpenGLContext* context, QOpenGLFunctions_3_3_Core* gl,
                       const ProgramRequest& request, ProgramOrigin* origin, QByteArray* error);

}  // namespace tesuvo::display::gpu
