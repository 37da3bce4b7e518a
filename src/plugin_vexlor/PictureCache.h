// The host asks for a picture's information and then for the picture itself, one call after the
// other, with the same data. GdkPixbuf can only tell the size of most formats by decoding them,
// so the picture decoded for the first call is kept for the second instead of decoding twice.
#pragma once

#include "PixbufDecode.h"

#include <optional>
#include <span>

namespace vexlor {

// Keeps one decoded picture, keyed by the bytes it came from and the resolution.
void rememberPicture(std::span<const unsigned char> data, int dpi, DecodedPicture picture);
// The remembered picture when it was decoded from the same bytes at the same resolution; it is
// handed over and forgotten.
std::optional<DecodedPicture> takeRememberedPicture(std::span<const unsigned char> data, int dpi);

}  // namespace vexlor
