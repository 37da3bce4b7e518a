/*
 * Copies the raw bytes of plug-in handles into the program's own structures. Pictures go through
 * readPictureAnswer, which gives up at the first size that does not fit; text is split into lines;
 * archive listings are walked record by record, with one template serving both the narrow and the
 * wide layout. Structures are copied out with memcpy, so the handle's bytes need no alignment.
 */
#include "decode/PluginAnswers.h"

#include "platform/CodePage.h"

#include <spi/spi.h>

#include <cstring>

namespace tesuvo::decode {

namespace {

// A plug-in's picture larger than this is taken as a lie, not decoded.
constexpr uint64_t kMaxRowBytes = uint64_t(1) << 31;

// A name that fills its field has no terminating zero, so the search for one stops at capacity.
QString fixedNarrow(const char* text, size_t capacity) {
    return platform::decodeLegacyText(QByteArrayView(text, qsizetype(qstrnlen(text, capacity))));
}

QString fixedWide(const char16_t* text, size_t capacity) {
    size_t length = 0;
    while (length < capacity && text[length] != 0) ++length;
    return QString(reinterpret_cast<const QChar*>(text), qsizetype(length));
}

}  // namespace

std::optional<PictureAnswer> readPictureAnswer(QByteArrayView info, uint64_t bitsSize) {
    SpiBitmapInfoHeader header{};
    if (info.size() < qsizetype(sizeof(header))) return std::nullopt;
    std::memcpy(&header, info.data(), sizeof(header));
    PictureAnswer answer;
    answer.width = header.width;
    answer.height = header.height;
    answer.bitCount = header.bitCount;
    if (header.width <= 0 || header.height <= 0) return std::nullopt;
    switch (header.bitCount) {
        case 1:
        case 4:
        case 8:
        case 24:
        case 32:
            break;
        default:
            return std::nullopt;
    }
    const uint64_t stride = uint64_t(bitmapStride(header.width, header.bitCount));
    // Both factors are positive here, so no negative size can wrap round. A 5 x 2 picture of 24
    // bits has rows of 15 bytes padded to 16, which makes 32 bytes.
    answer.rowBytes = stride * uint64_t(header.height);
    if (answer.rowBytes > kMaxRowBytes || bitsSize < answer.rowBytes) return std::nullopt;

    if (header.bitCount <= 8) {
        // Four bits mean 16 colours of 4 bytes, so with the 40-byte header at least 104 bytes must
        // be there.
        const size_t entries = size_t(1) << header.bitCount;
        // The table follows the header (whose own size field is not trusted further).
        const qsizetype tableEnd = qsizetype(sizeof(header) + entries * sizeof(SpiRgbQuad));
        if (info.size() < tableEnd) return std::nullopt;
        answer.palette.resize(entries);
        for (size_t i = 0; i < entries; ++i) {
            SpiRgbQuad quad;
            std::memcpy(&quad, info.data() + sizeof(header) + i * sizeof(quad), sizeof(quad));
            answer.palette[i] =
                0xFF000000u | (uint32_t(quad.red) << 16) | (uint32_t(quad.green) << 8) | quad.blue;
        }
        if (header.bitCount == 4) {
            // Each byte of a row holds two pixels, the high nibble first: 0x2F looks up colours 2
            // and 15 in one step.
            answer.nibbleTable.resize(256);
            for (uint32_t n = 0; n < 256; ++n)
                answer.nibbleTable[n] = {answer.palette[n >> 4], answer.palette[n & 0x0F]};
        }
    }
    return answer;
}

QStringList commentLinesOf(QByteArrayView text) {
    const qsizetype end = text.indexOf('\0');
    const QString decoded = platform::decodeLegacyText(end < 0 ? text : text.first(end));
    QStringList lines;
    QString line;
    for (QChar c : decoded) {
        // CR LF ends a line at the CR and finds an empty one at the LF, so the pair counts as one
        // break.
        if (c == u'\r' || c == u'\n') {
            if (!line.isEmpty()) lines << line;
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.isEmpty()) lines << line;
    return lines;
}

namespace {

QString fixedText(const char* text, size_t capacity) {
    return fixedNarrow(text, capacity);
}
QString fixedText(const char16_t* text, size_t capacity) {
    return fixedWide(text, capacity);
}

// The narrow and the wide record differ only in the width of their two names.
template <typename Info>
ArchiveRecord readRecord(const void* record) {
    Info info;
    std::memcpy(&info, record, sizeof(info));
    ArchiveRecord result;
    result.name = fixedText(info.path, 200) + fixedText(info.filename, 200);
    result.position = info.position;
    result.compressedSize = info.compsize;
    result.fileSize = info.filesize;
    result.time = info.timestamp;
    // Seven bytes take in the terminating zero, so a longer method name that begins the same does
    // not match.
    result.solid = std::memcmp(info.method, "7zip_s", 7) == 0;
    return result;
}

}  // namespace

ArchiveRecord readArchiveRecord(const void* record, bool wide) {
    return wide ? readRecord<SpiFileInfoW>(record) : readRecord<SpiFileInfo>(record);
}

std::vector<ArchiveRecord> readArchiveRecords(QByteArrayView handle, bool wide) {
    const size_t recordSize = wide ? sizeof(SpiFileInfoW) : sizeof(SpiFileInfo);
    std::vector<ArchiveRecord> records;
    // A remainder shorter than a record is ignored: 1000 bytes of narrow records give at most 2,
    // and 144 bytes are left over.
    for (size_t offset = 0; offset + recordSize <= size_t(handle.size()); offset += recordSize) {
        const char* record = handle.data() + offset;
        if (record[0] == 0) break;  // the method of the terminating record
        records.push_back(readArchiveRecord(record, wide));
    }
    return records;
}

}  // namespace tesuvo::decode
