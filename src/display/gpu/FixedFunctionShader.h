#pragma once

namespace tesuvo::display::gpu {

// The GLSL of the program that stands in for the fixed-function pipeline: the vertex stage
// (scene or pre-transformed vertices, the design's pixel-centre rule and depth range) and the two
// texture stages with every colour and alpha operation.
extern const char* const kFixedFunctionVertexShader;
extern const char* const kFixedFunctionFragmentShader;

}  // namespace tesuvo::display::gpu
