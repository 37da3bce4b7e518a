/*
 * Turns the decoded pixels of a slot into a QImage that can be saved. Pixels of 32 bits keep their
 * alpha, while other depths first pass through a conversion to 24 bits. Both then share one loop
 * that reorders rows and channels.
 */
#include "SlotImage.h"

#include "decode/ImageScaling.h"

namespace tesuvo::tools {

// The slot's pixels as a top-down picture.
QImage slotImage(const decode::ImageSlot& slot) {
    const decode::ImageInfo& info = slot.info();
    const decode::PixelStore& store = slot.pixels();
    const bool alpha = store.bitsPerPixel == 32;
    QImage image(info.width, info.height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB888);
    // Must live until the loop ends, because rows points into it when there is no alpha.
    const decode::PixelBuffer bgr = alpha ? decode::PixelBuffer()
                                          : decode::toBgr24(store.rows(), info.width, info.height,
                                                            int(store.bitsPerPixel), store.palette);
    const int64_t stride = decode::bitmapStride(info.width, alpha ? 32 : 24);
    const uint8_t* rows = alpha ? store.rows() : bgr.data();
    for (int y = 0; y < info.height; ++y) {
        // Bottom-up stores are read from the end: with height 3, y = 0 takes stored row 2.
        const int storedRow = store.topDown ? y : info.height - 1 - y;
        const uint8_t* source = rows + stride * storedRow;
        uchar* target = image.scanLine(y);
        for (int x = 0; x < info.width; ++x) {
            if (alpha) {
                reinterpret_cast<QRgb*>(target)[x] =
                    qRgba(source[4 * x + 2], source[4 * x + 1], source[4 * x], source[4 * x + 3]);
            } else {
                target[3 * x] = source[3 * x + 2];
                target[3 * x + 1] = source[3 * x + 1];
                target[3 * x + 2] = source[3 * x];
            }
        }
    }
    return image;
}

}  // namespace tesuvo::tools
