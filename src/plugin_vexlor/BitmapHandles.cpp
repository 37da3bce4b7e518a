/*
 * Repackages a GdkPixbuf as an SPI bitmap: a header in one memory handle, padded pixel rows in
 * another. bitCountOf chooses the depth by scanning the alpha values, and describePicture uses the
 * same answer, so the reported depth agrees with the bitmap made. The pixbuf is only read.
 */
#include "BitmapHandles.h"

#include <cstdint>
#include <cstring>

namespace vexlor {

int bitCountOf(GdkPixbuf* pixbuf) {
    if (!gdk_pixbuf_get_has_alpha(pixbuf)) return 24;
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const size_t rowstride = size_t(gdk_pixbuf_get_rowstride(pixbuf));
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    // Ends at the first pixel that is not opaque; a fully opaque picture is scanned whole. Rows
    // are reached through rowstride because they may be padded.
    for (int y = 0; y < height; ++y) {
        const guchar* row = pixels + size_t(y) * rowstride;
        for (int x = 0; x < width; ++x)
            if (row[size_t(x) * 4 + 3] != 0xFF) return 32;
    }
    return 24;
}

int makeBitmapHandles(GdkPixbuf* pixbuf, bool topRowFirst, SpiHandle& info, SpiHandle& bits) {
    info = bits = nullptr;
    const size_t width = size_t(gdk_pixbuf_get_width(pixbuf));
    const size_t height = size_t(gdk_pixbuf_get_height(pixbuf));
    const int bitCount = bitCountOf(pixbuf);
    const size_t outBytes = size_t(bitCount / 8);
    // Rounds up to a multiple of 4: five 24-bit pixels take 15 bytes, and (15 + 3) & ~3 is 16.
    const size_t stride = (width * outBytes + 3) & ~size_t(3);  // width < 2^31: no overflow
    // Keeps stride * height from wrapping into a block too small for the rows; the zero test
    // guards the division.
    if (height != 0 && stride > SIZE_MAX / height) return SPI_NO_MEMORY;

    SpiHandle infoHandle = SpiMemoryAlloc(sizeof(SpiBitmapInfoHeader));
    SpiHandle bitsHandle = SpiMemoryAlloc(stride * height);
    if (!infoHandle || !bitsHandle) {
        // One allocation may have succeeded although the other failed.
        SpiMemoryFree(infoHandle);
        SpiMemoryFree(bitsHandle);
        return SPI_NO_MEMORY;
    }

    SpiBitmapInfoHeader header{};
    header.size = sizeof(SpiBitmapInfoHeader);
    header.width = int32_t(width);
    header.height = int32_t(height);
    header.planes = 1;
    header.bitCount = uint16_t(bitCount);
    std::memcpy(SpiMemoryLock(infoHandle), &header, sizeof header);
    SpiMemoryUnlock(infoHandle);

    // Source and output steps differ for an opaque picture with an alpha channel: 4 bytes read, 3
    // written.
    const size_t inBytes = size_t(gdk_pixbuf_get_n_channels(pixbuf));
    const size_t rowstride = size_t(gdk_pixbuf_get_rowstride(pixbuf));
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    auto* out = static_cast<uint8_t*>(SpiMemoryLock(bitsHandle));
    for (size_t y = 0; y < height; ++y) {
        const guchar* src = pixels + y * rowstride;
        // Bottom row first with a height of 3 puts source row 0 into output row 2.
        uint8_t* dst = out + (topRowFirst ? y : height - 1 - y) * stride;
        for (size_t x = 0; x < width; ++x, src += inBytes, dst += outBytes) {
            // Swaps red and blue, as GdkPixbuf stores red first.
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            if (outBytes == 4) dst[3] = src[3];  // GdkPixbuf alpha is straight, as is ours
        }
    }
    SpiMemoryUnlock(bitsHandle);

    // Handed out only once both blocks are filled; from here the caller owns them.
    info = infoHandle;
    bits = bitsHandle;
    return SPI_OK;
}

void describePicture(const DecodedPicture& picture, SpiPictureInfo& info) {
    info = {};
    info.width = uint32_t(gdk_pixbuf_get_width(picture.pixbuf.get()));
    info.height = uint32_t(gdk_pixbuf_get_height(picture.pixbuf.get()));
    info.x_density = uint16_t(picture.xDensity);
    info.y_density = uint16_t(picture.yDensity);
    info.colorDepth = int16_t(bitCountOf(picture.pixbuf.get()));
    info.hInfo = nullptr;
}

}  // namespace vexlor
