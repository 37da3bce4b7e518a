/*
 * Turns a filter effect's code into a linked program by placing it between a prelude, which offers
 * tesuvo_picture for sampling, and a main that calls the effect's technique_tesuvo. The result is
 * paired with the fixed-function vertex shader, and build then looks up the uniform locations and
 * ties the samplers to texture units. The values that change from draw to draw are not set here.
 */
#include "display/gpu/EffectProgram.h"

#include "display/gpu/FixedFunctionShader.h"
#include "display/gpu/ProgramBinaryCache.h"

namespace tesuvo::display::gpu {

namespace {

// Everything before the effect's code. Its own inputs and uniforms begin with "u_" or "v_", so
// that the names an effect declares cannot collide with them.
constexpr char kPrelude[] = R"(#version 330 core
in vec4 v_color;
in vec2 v_texture0;
flat in float v_layer;

uniform sampler2DArray u_texture0;
uniform float u_layer[2];
uniform bool u_layerFromVertex;
// A picture drawn in one quad per texture array: v_texture0 holds picture pixel coordinates.
uniform bool u_tiled;
uniform isampler2D u_tileTable;
uniform int u_arrayIndex;
uniform vec2 u_tileSize;
uniform bool u_tileMips;
uniform vec2 u_pictureSize;

out vec4 fragColor;

// The fragment's own tile and its layer, found by main. A sample picks its tile with selects
// rather than branches: a software rasteriser runs both sides of a branch that differs between
// the fragments it shades together.
vec2 tesuvo_ownTile;
float tesuvo_ownLayer;

vec4 tesuvo_picture(vec2 uv) {
    if (!u_tiled)
        return texture(u_texture0, vec3(uv, u_layerFromVertex ? v_layer : u_layer[0]));
    // Inside the picture: the texels of an edge tile beyond its border are undefined.
    vec2 pixel = clamp(uv * u_tileSize, vec2(0.5), max(u_pictureSize - 0.5, vec2(0.5)));
    vec2 tile = floor(pixel / u_tileSize);
    ivec2 entry = texelFetch(u_tileTable, ivec2(tile), 0).rg;
    // A neighbour in a texture array not bound now: the fragment's own texel stands in.
    bool elsewhere = entry.r != u_arrayIndex;
    pixel = elsewhere ? v_texture0 : pixel;
    tile = elsewhere ? tesuvo_ownTile : tile;
    float layer = elsewhere ? tesuvo_ownLayer : float(entry.g);
    // A single level needs no level choice; with mip levels the gradients of the continuous
    // coordinate keep the choice from jumping at tile edges.
    if (!u_tileMips) return textureLod(u_texture0, vec3(pixel / u_tileSize - tile, layer), 0.0);
    return textureGrad(u_texture0, vec3(pixel / u_tileSize - tile, layer),
                       dFdx(v_texture0) / u_tileSize, dFdy(v_texture0) / u_tileSize);
}
#line 1
)";

// The effect's uv counts tiles in a tiled draw: with 256 x 256 tiles, picture pixel (300, 64) lies
// in tile (1, 0) and gives uv (1.171875, 0.25). The clamp keeps a coordinate on the far border,
// such as x = 512 with two columns, inside the table. The own tile and layer must be stored before
// the first tesuvo_picture call, which falls back on them.
constexpr char kMain[] = R"(
void main() {
    vec2 uv = v_texture0;
    if (u_tiled) {
        ivec2 tiles = textureSize(u_tileTable, 0);
        ivec2 tile = clamp(ivec2(floor(v_texture0 / u_tileSize)), ivec2(0), tiles - 1);
        ivec2 entry = texelFetch(u_tileTable, tile, 0).rg;
        if (entry.r != u_arrayIndex) discard;
        tesuvo_ownTile = vec2(tile);
        tesuvo_ownLayer = float(entry.g);
        uv = v_texture0 / u_tileSize;
    }
    vec4 color = tesuvo_picture(uv) * v_color;
    fragColor = clamp(technique_tesuvo(uv, color), 0.0, 1.0);
}
)";

}  // namespace

// The order matters: GLSL needs a function declared before its use, and the prelude's closing
// #line makes compiler messages count lines from the effect's own first one.
QByteArray EffectProgram::fragmentSource(const QByteArray& code) {
    return QByteArray(kPrelude) + code + kMain;
}

std::unique_ptr<EffectProgram> EffectProgram::build(QOpenGLContext* context,
                                                    QOpenGLFunctions_3_3_Core* gl,
                                                    const QByteArray& code, QByteArray* error) {
    // Held in a local so that the pointer given to the request stays valid while the program is
    // built.
    const QByteArray fragment = fragmentSource(code);
    // Compiled every time: effects are few, small and loaded on first use.
    const ProgramRequest request{kFixedFunctionVertexShader, fragment.constData(), {}, {}, {}, {}};
    GlProgram program = buildProgram(context, gl, request, nullptr, error);
    if (!program) return nullptr;
    std::unique_ptr<EffectProgram> effect(new EffectProgram(std::move(program)));
    const GLuint name = effect->name();
    // A uniform the linked program does not use gives -1, which glUniform calls ignore, so an
    // effect need not use every input.
    const auto at = [gl, name](const char* uniform) {
        return gl->glGetUniformLocation(name, uniform);
    };
    Locations& l = effect->locations_;
    l.worldViewProj = at("u_worldViewProj");
    l.pretransformed = at("u_pretransformed");
    l.targetSize = at("u_targetSize");
    l.layerFromVertex = at("u_layerFromVertex");
    l.layer = at("u_layer");
    l.tiled = at("u_tiled");
    l.arrayIndex = at("u_arrayIndex");
    l.tileSize = at("u_tileSize");
    l.tileMips = at("u_tileMips");
    l.pictureSize = at("u_pictureSize");
    l.modelViewProj = at("ModelViewProjMatrix");
    l.oneTexelDiff = at("OneTexelDiff");
    l.textureSize = at("TextureSize");
    l.toneCurve = at("ToneCurveTexture");
    // glUniform1i acts on the current program, so this comes first; the effect's program is still
    // current on return.
    gl->glUseProgram(name);
    gl->glUniform1i(at("u_texture0"), 0);
    // The table needs a unit apart from the picture's, since samplers of different types may not
    // share one in a draw.
    gl->glUniform1i(at("u_tileTable"), 2);
    if (l.toneCurve >= 0) gl->glUniform1i(l.toneCurve, kToneCurveUnit);
    return effect;
}

}  // namespace tesuvo::display::gpu
