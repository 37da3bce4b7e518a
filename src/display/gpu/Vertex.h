#pragma once

#include <cstdint>

namespace tesuvo::display::gpu {

// The one vertex layout of every draw call. Scene vertices use x, y, z (rhw is ignored); a
// pre-transformed vertex gives x, y in render-target pixels (origin top-left, pixel centres on
// whole numbers) and z in 0..1. `layer` names the array layer of stage 0's texture when a batch
// draws tiles of several layers at once.
struct Vertex {
    float x = 0, y = 0, z = 0, rhw = 1;
    uint32_t color = 0xFFFFFFFF;  // ARGB
    float u0 = 0, v0 = 0, layer = 0;
    float u1 = 0, v1 = 0;
};
static_assert(sizeof(Vertex) == 40, "the vertex layout is uploaded as it is");

}  // namespace tesuvo::display::gpu
