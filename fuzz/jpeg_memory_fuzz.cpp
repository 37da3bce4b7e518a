// Feeds arbitrary bytes to the in-memory JPEG decoder, with and without DCT scaling and as a
// header-only pass: a damaged or hostile stream must fail cleanly.
#include "decode/JpegCodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    tesuvo::decode::ImageInfo info;
    tesuvo::decode::JpegPixels pixels;
    tesuvo::decode::DecodeJpegMemory(bytes, info, nullptr, true);
    // Keep each run small: a stream declaring a large picture is decoded at 1/8.
    tesuvo::decode::DecodeJpegMemory(bytes, info, &pixels, false, 64, 64);
    return 0;
}
