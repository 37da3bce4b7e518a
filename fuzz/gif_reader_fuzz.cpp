// Feeds arbitrary bytes to the GIF block reader: the animation check and a walk over every block
// must stay within the data, and each block read must take at least one byte so the walk ends.
#include "decode/GifReader.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* chars = reinterpret_cast<const char*>(data);
    tesuvo::decode::IsAnimatedGifData(QByteArrayView(chars, qsizetype(size)));

    QByteArray bytes = QByteArray::fromRawData(chars, qsizetype(size));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return 0;
    // Start the walk after the header and global colour table when the data looks like a GIF, so
    // the blocks behind the header get fuzzed too; otherwise walk from the first byte.
    if (size >= 13 && std::memcmp(data, "GIF", 3) == 0) {
        qint64 start = 13;
        if (data[10] & 0x80) start += 3 * (2 << (data[10] & 7));
        buffer.seek(qMin(start, qint64(size)));
    }

    size_t blocks = 0;
    while (const std::unique_ptr<tesuvo::decode::Block> block = tesuvo::decode::ReadBlock(buffer)) {
        if (++blocks > size || buffer.pos() > qint64(size)) std::abort();
    }
    return 0;
}
