#pragma once

#include "decode/ImageSlot.h"

namespace tesuvo::movie {

// The size a movie thumbnail takes inside `edge` x `edge`, aspect kept, small videos enlarged;
// in divided mode both sides even, so the four quarters are whole frames.
struct ThumbnailSize {
    int width = 0, height = 0;
};
ThumbnailSize movieThumbnailSize(int videoWidth, int videoHeight, int edge, bool divided);

// Fills the slot with a thumbnail of the movie source: divided, four frames at 0, 1/4, 1/2 and
// 3/4 of its length (top left, top right, bottom left, bottom right); else the first frame.
// 24-bit rows, bottom row first. False, with the slot's failure reported, when the source is in
// memory, has no video stream, or no frame could be decoded; nothing is stored then.
bool MakeMovieThumbnail(decode::ImageSlot& slot, const decode::DecodeSource& source, int edge,
                        bool divided);

}  // namespace tesuvo::movie
