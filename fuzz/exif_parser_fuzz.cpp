// Feeds arbitrary bytes as the collected APP1 data of a JPEG: offsets, counts and IFD links are all
// under the input's control, and the parse must stay within the bytes, end, and never crash.
#include "decode/ExifInfo.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tesuvo::decode::ExifInfo info = tesuvo::decode::parseExif(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    // Touch what was read so that the texts are really built.
    qsizetype total = info.presentKeys.size();
    total += info.imageDescription.size() + info.maker.size() + info.model.size();
    total += info.gpsMapDatum.size() + info.subsecTimeOriginal.size();
    return total < 0 ? -1 : 0;
}
