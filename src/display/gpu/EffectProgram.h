#pragma once

#include "display/gpu/GlProgram.h"

#include <QByteArray>

#include <memory>

class QOpenGLContext;

namespace tesuvo::display::gpu {

// A filter effect built into a program of its own: the fixed-function vertex stage, and a fragment
// stage made of the host's prelude, the effect's code and the host's `main`.
//
// The effect's code defines `vec4 technique_tesuvo(vec2 uv, vec4 color)`: `color` is the picture's
// texel at the fragment times the vertex colour (what the first texture stage gives without an
// effect), `uv` the fragment's texture coordinate in texel units of the picture's tiles. It may
// call `vec4 tesuvo_picture(vec2 uv)` for the picture at any coordinate in the same units (a
// neighbour one texel to the right is `uv + vec2(OneTexelDiff.x, 0.0)`), across tile edges, and
// may declare the uniforms the device gives values to by name: `mat4 ModelViewProjMatrix`,
// `vec4 OneTexelDiff`, `vec2 TextureSize`, `sampler2D ToneCurveTexture`.
//
// GUI thread, with the device's context current; deleted before the context goes.
class EffectProgram {
public:
    // Null with the compiler's or linker's message when the code does not build.
    static std::unique_ptr<EffectProgram> build(QOpenGLContext* context,
                                                QOpenGLFunctions_3_3_Core* gl,
                                                const QByteArray& code, QByteArray* error);

    GLuint name() const { return program_.get(); }

    // Locations of the host's uniforms and of the recognised effect parameters (-1: not used).
    struct Locations {
        GLint worldViewProj = -1, pretransformed = -1, targetSize = -1, layerFromVertex = -1;
        GLint layer = -1, tiled = -1, arrayIndex = -1, tileSize = -1, tileMips = -1;
        GLint pictureSize = -1;
        GLint modelViewProj = -1, oneTexelDiff = -1, textureSize = -1, toneCurve = -1;
    };
    const Locations& locations() const { return locations_; }

    // The fragment source the effect's code is compiled in (a test reads the line numbers).
    static QByteArray fragmentSource(const QByteArray& code);

private:
    explicit EffectProgram(GlProgram program) : program_(std::move(program)) {}

    GlProgram program_;
    Locations locations_;
};

// Texture units the effect programs sample: the picture's tiles on 0 (as every program), the
// tile table on 2 and the tone curve on 3.
constexpr int kToneCurveUnit = 3;

}  // namespace tesuvo::display::gpu
