#pragma once

#include <cstdint>

namespace tesuvo::decode {

// What an image slot holds, as one value. The slot sets it in one place (ImageSlot::setState)
// as it loads, is reset, has its textures made or let go, and fails; everyone else only reads it.
enum class SlotState : uint8_t {
    Empty,       // no entry
    Decoding,    // a decoder is running on the entry
    Decoded,     // the image's pixels are held; no textures yet
    Textured,    // the display made textures of the image (its pixels may be gone)
    Released,    // the textures were let go after the pixels were: decode again before drawing
    Movie,       // a movie opened to play through the movie path (no pixels of its own)
    MovieAhead,  // a movie met while pre-loading: remembered, opened only when it is shown
    Failed,      // no decoder could read the entry
};

// The slot holds its entry's image (or movie): the states a page may show.
constexpr bool holdsImage(SlotState state) {
    return state == SlotState::Decoded || state == SlotState::Textured ||
           state == SlotState::Released || state == SlotState::Movie;
}

// The slot's pixels wait to be made into textures.
constexpr bool awaitsTextures(SlotState state) {
    return state == SlotState::Decoded;
}

}  // namespace tesuvo::decode
