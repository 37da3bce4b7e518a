/*
 * Holds GLSL 3.30 text for one vertex stage and three fragment stages that can be linked to it.
 * The vertex stage places each vertex from target pixels or through the matrix and hands on a
 * colour, two texture coordinates and a flat layer. The fragment stages pick up these values by
 * variable name, so a rename on one side has to be made on the other. The full stage feeds the
 * result of texture stage 0 into stage 1, while the two short ones compute one fixed formula each.
 */
#include "display/gpu/FixedFunctionShader.h"

namespace tesuvo::display::gpu {

const char* const kFixedFunctionVertexShader = R"(#version 330 core
layout(location = 0) in vec4 a_position;  // x, y, z, rhw
layout(location = 1) in vec4 a_color;     // from ARGB bytes, so already red, green, blue, alpha
layout(location = 2) in vec3 a_texture0;  // u, v, layer
layout(location = 3) in vec2 a_texture1;

// Row-major p x M uploaded unchanged: as a GLSL matrix applied to a column it is the same product.
uniform mat4 u_worldViewProj;
uniform bool u_pretransformed;
uniform vec2 u_targetSize;

out vec4 v_color;
out vec2 v_texture0;
flat out float v_layer;
out vec2 v_texture1;

void main() {
    vec4 position;
    if (u_pretransformed) {
        // Render-target pixels, origin top-left; a pixel's centre lies on whole numbers.
        vec2 ndc = vec2((a_position.x + 0.5) / u_targetSize.x * 2.0 - 1.0,
                        1.0 - (a_position.y + 0.5) / u_targetSize.y * 2.0);
        position = vec4(ndc, a_position.z * 2.0 - 1.0, 1.0);
    } else {
        position = u_worldViewProj * vec4(a_position.xyz, 1.0);
        // The same pixel-centre rule for the scene: half a pixel right and down.
        position.xy += vec2(1.0 / u_targetSize.x, -1.0 / u_targetSize.y) * position.w;
        // Depth 0..1 of the projections into the -1..1 of the clip volume.
        position.z = position.z * 2.0 - position.w;
    }
    gl_Position = position;
    v_color = a_color;
    v_texture0 = a_texture0.xy;
    v_layer = a_texture0.z;
    v_texture1 = a_texture1;
}
)";

// Argument codes hold the source in the low four bits; 16 then inverts it and 32 spreads its
// alpha, in that order, so 18 means one minus the texel. Colour operation 1 in stage 0 skips both
// stages, while alpha operation 1 keeps the current alpha. Each stage clamps its result before the
// next reads it, and a missing texture reads as white, leaving products unchanged. In tiled
// drawing with 256-pixel tiles, pixel 300 falls in tile 1 at 44 / 256; tiles belonging to another
// array are discarded, so each array's draw fills only its own.
const char* const kFixedFunctionFragmentShader = R"(#version 330 core
in vec4 v_color;
in vec2 v_texture0;
flat in float v_layer;
in vec2 v_texture1;

uniform sampler2DArray u_texture0;
uniform sampler2DArray u_texture1;
uniform bool u_hasTexture[2];
uniform float u_layer[2];
uniform bool u_layerFromVertex;
uniform int u_colorOp[2];
uniform int u_colorArg1[2];
uniform int u_colorArg2[2];
uniform int u_alphaOp[2];
uniform int u_alphaArg1[2];
uniform int u_alphaArg2[2];
uniform vec4 u_factor;
// Stage 1: axes addressed "mirror once" (the sampler clamps; the shader mirrors about 0), and,
// when above 0, the height a picture stored bottom-up fills of its texture, its v running down.
uniform bvec2 u_mirrorOnce1;
uniform float u_flipHeight1;
// A picture drawn in one quad per texture array: v_texture0 holds image pixel coordinates.
uniform bool u_tiled;
uniform isampler2D u_tileTable;  // per tile: array index, layer
uniform int u_arrayIndex;
uniform vec2 u_tileSize;
uniform bool u_tileMips;

out vec4 fragColor;

vec4 sampleTiled() {
    vec2 pixel = v_texture0;
    ivec2 tiles = textureSize(u_tileTable, 0);
    ivec2 tile = clamp(ivec2(floor(pixel / u_tileSize)), ivec2(0), tiles - 1);
    ivec2 entry = texelFetch(u_tileTable, tile, 0).rg;
    if (entry.r != u_arrayIndex) discard;
    vec2 local = (pixel - vec2(tile) * u_tileSize) / u_tileSize;
    // A single level needs no level choice (and no derivatives, which jump at tile edges).
    if (!u_tileMips) return textureLod(u_texture0, vec3(local, float(entry.g)), 0.0);
    // Gradients of the continuous coordinate: no seams in the level choice at tile edges.
    return textureGrad(u_texture0, vec3(local, float(entry.g)), dFdx(pixel) / u_tileSize,
                       dFdy(pixel) / u_tileSize);
}

vec4 argument(int arg, vec4 current, vec4 tex, vec4 diffuse) {
    int source = arg & 15;
    vec4 value = vec4(0.0);
    if (source == 0) value = diffuse;
    else if (source == 1) value = current;
    else if (source == 2) value = tex;
    else if (source == 3) value = u_factor;
    if ((arg & 16) != 0) value = vec4(1.0) - value;
    if ((arg & 32) != 0) value = vec4(value.a);
    return value;
}

vec4 combine(int op, vec4 a1, vec4 a2, vec4 current, vec4 tex, vec4 diffuse) {
    if (op == 3) return a2;
    if (op == 4) return a1 * a2;
    if (op == 5) return a1 * a2 * 2.0;
    if (op == 6) return a1 * a2 * 4.0;
    if (op == 7) return a1 + a2;
    if (op == 8) return a1 + a2 - 0.5;
    if (op == 9) return (a1 + a2 - 0.5) * 2.0;
    if (op == 10) return a1 - a2;
    if (op == 11) return a1 + a2 - a1 * a2;
    if (op == 12) return mix(a2, a1, diffuse.a);
    if (op == 13) return mix(a2, a1, tex.a);
    if (op == 14) return mix(a2, a1, u_factor.a);
    if (op == 15) return a1 + a2 * (1.0 - tex.a);
    if (op == 16) return mix(a2, a1, current.a);
    if (op == 18) return vec4(a1.rgb + a1.a * a2.rgb, a1.a);
    if (op == 19) return vec4(a1.rgb * a2.rgb + a1.a, a1.a);
    if (op == 20) return vec4((1.0 - a1.a) * a2.rgb + a1.rgb, a1.a);
    if (op == 21) return vec4((1.0 - a1.rgb) * a2.rgb + a1.a, a1.a);
    if (op == 24) return vec4(clamp(4.0 * dot(a1.rgb - 0.5, a2.rgb - 0.5), 0.0, 1.0));
    if (op == 25) return current + a1 * a2;
    if (op == 26) return mix(a2, a1, current);
    return a1;  // select argument 1, and the operations that have no meaning here
}

vec4 runStage(int stage, vec4 current, vec4 tex, vec4 diffuse) {
    vec4 colour = combine(u_colorOp[stage], argument(u_colorArg1[stage], current, tex, diffuse),
                          argument(u_colorArg2[stage], current, tex, diffuse), current, tex,
                          diffuse);
    float alpha = current.a;
    if (u_alphaOp[stage] != 1)
        alpha = combine(u_alphaOp[stage], argument(u_alphaArg1[stage], current, tex, diffuse),
                        argument(u_alphaArg2[stage], current, tex, diffuse), current, tex,
                        diffuse).a;
    return clamp(vec4(colour.rgb, alpha), 0.0, 1.0);
}

void main() {
    vec4 diffuse = v_color;
    vec4 current = diffuse;
    if (u_colorOp[0] != 1) {
        float layer = u_layerFromVertex ? v_layer : u_layer[0];
        vec4 tex = vec4(1.0);
        if (u_tiled)
            tex = sampleTiled();
        else if (u_hasTexture[0])
            tex = texture(u_texture0, vec3(v_texture0, layer));
        current = runStage(0, current, tex, diffuse);
        if (u_colorOp[1] != 1) {
            vec2 st = v_texture1;
            if (u_mirrorOnce1.x) st.x = abs(st.x);
            if (u_mirrorOnce1.y) st.y = abs(st.y);
            if (u_flipHeight1 > 0.0) st.y = u_flipHeight1 - st.y;
            vec4 tex1 = u_hasTexture[1] ? texture(u_texture1, vec3(st, u_layer[1])) : vec4(1.0);
            current = runStage(1, current, tex1, diffuse);
        }
    }
    fragColor = current;
}
)";

// Corresponds to the full stage with colour operation 1 in stage 0, where the vertex colour goes
// straight out. It needs no uniforms or textures. The vertex stage's other outputs stay unread,
// which GLSL allows when linking.
const char* const kDiffuseFragmentShader = R"(#version 330 core
in vec4 v_color;
out vec4 fragColor;

void main() {
    fragColor = clamp(v_color, 0.0, 1.0);
}
)";

// Corresponds to operation 4 for colour and alpha in stage 0, with texture and vertex colour as
// arguments and stage 1 off: a texel of 0.5 under a vertex colour of 0.8 gives 0.4. There is no
// white fallback and no tile lookup here, so it fits only states with a bound, untiled first
// texture. The layer is chosen as in the full stage, and only element 0 of u_layer is read.
const char* const kModulateFragmentShader = R"(#version 330 core
in vec4 v_color;
in vec2 v_texture0;
flat in float v_layer;

uniform sampler2DArray u_texture0;
uniform float u_layer[2];
uniform bool u_layerFromVertex;

out vec4 fragColor;

void main() {
    float layer = u_layerFromVertex ? v_layer : u_layer[0];
    fragColor = clamp(texture(u_texture0, vec3(v_texture0, layer)) * v_color, 0.0, 1.0);
}
)";

}  // namespace tesuvo::display::gpu
