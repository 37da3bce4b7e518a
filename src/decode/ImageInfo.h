#pragma once

#include "decode/ExifInfo.h"

#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace tesuvo::decode {

// What a decoder reports about the picture it decoded.
struct ImageInfo {
    int32_t left = 0, top = 0;                  // offset reported by a plug-in (0 for JPEG)
    int32_t width = 0, height = 0;              // the pixels held now, after any reduction
    int32_t sourceWidth = 0, sourceHeight = 0;  // the picture in the file
    // A picture decoded smaller for the view than a full decode gives: the full decode's size
    // (0 when the pixels held are the full decode). The view places and sizes the picture by it
    // and tells it to the user; the pixels stretch over it.
    int32_t fullWidth = 0, fullHeight = 0;
    // A vector picture rendered larger than its own size for the view (the full size above is
    // its own): no fuller decode exists.
    bool renderedLarger = false;
    uint16_t xDensity = 0, yDensity = 0;
    uint16_t colorDepth = 0;   // bits per pixel the decoder reported for the file
    QStringList commentLines;  // text reported with the picture (plug-ins)
    ExifInfo exif;

    bool decodedForView() const { return fullWidth > 0 && fullHeight > 0; }
    // The picture's size as the user knows it: the full decode's.
    int32_t shownWidth() const { return decodedForView() ? fullWidth : width; }
    int32_t shownHeight() const { return decodedForView() ? fullHeight : height; }
};

// Large pixel buffers come in 2 MiB pages where the system allows it: a full-size photo then
// costs a few dozen page faults instead of tens of thousands.
void* allocatePixelMemory(size_t bytes);
void freePixelMemory(void* memory) noexcept;

// An allocator that leaves new elements uninitialised: pixel buffers are written in full by the
// decoder right after they are made, so zeroing them first would only cost time.
template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    using std::allocator<T>::allocator;
    T* allocate(size_t count) { return static_cast<T*>(allocatePixelMemory(count * sizeof(T))); }
    void deallocate(T* memory, size_t) noexcept { freePixelMemory(memory); }
    template <typename U>
    void construct(U* place) noexcept {
        ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Args>
    void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

// Pixel rows in bitmap layout.
using PixelBuffer = std::vector<uint8_t, DefaultInitAllocator<uint8_t>>;

// Bytes per row of a bitmap: rows padded to a multiple of 4 bytes.
inline int64_t bitmapStride(int64_t width, int bitsPerPixel) {
    return ((width * bitsPerPixel + 31) / 32) * 4;
}

}  // namespace tesuvo::decode
