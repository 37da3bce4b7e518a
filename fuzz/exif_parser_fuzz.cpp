// Feeds arbitrary bytes as the collected APP1 data of a JPEG: offsets, counts and IFD links are all
// under the input's control, and the parse must stay within the bytes, end, and never crash.
#include "decode/ExifInfo.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tesuvo::decode::parseExif(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
