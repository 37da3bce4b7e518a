// A decoded picture in the form Susie hosts receive it: a bitmap information header and the
// pixel rows, each in a memory handle the caller frees.
#pragma once

#include "PixbufDecode.h"

#include <spi/spi.h>

namespace vexlor {

// 32 when some pixel is not fully opaque (rows of blue, green, red, straight alpha), else 24
// (blue, green, red). Loaders that always give an alpha channel, as for GIF and TIFF, thus still
// produce 24-bit bitmaps for opaque pictures.
int bitCountOf(GdkPixbuf* pixbuf);

// Makes the information handle (the 40-byte header, no colour table) and the bits handle (rows
// padded to 4 bytes, top row first or bottom row first). Returns an SPI result code; on failure
// both handles are null.
int makeBitmapHandles(GdkPixbuf* pixbuf, bool topRowFirst, SpiHandle& info, SpiHandle& bits);

// The picture information for the same picture.
void describePicture(const DecodedPicture& picture, SpiPictureInfo& info);

}  // namespace vexlor
