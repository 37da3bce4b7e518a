#pragma once

namespace tesuvo::display::gpu {

// The GLSL of the program that stands in for the fixed-function pipeline: the vertex stage
// (scene or pre-transformed vertices, the design's pixel-centre rule and depth range) and the two
// texture stages with every colour and alpha operation.
extern const char* const kFixedFunctionVertexShader;
extern const char* const kFixedFunctionFragmentShader;

// Fragment stages for the two commonest states, giving the same colours as the full one: the
// vertex colour alone (fills, lines), and the first texture times the vertex colour (text,
// thumbnails, untiled pictures). A software rasteriser runs every branch of the full stage for
// every pixel; these cost a fraction of it.
extern const char* const kDiffuseFragmentShader;
extern const char* const kModulateFragmentShader;

}  // namespace tesuvo::display::gpu
