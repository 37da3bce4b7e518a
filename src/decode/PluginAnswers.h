#pragma once

#include "decode/ImageSlot.h"
#include "platform/FileListEntry.h"

#include <QByteArrayView>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace tesuvo::decode {

// Reading what a plug-in hands back, checked before it is trusted: every size against the bytes
// that are really there. Pure functions over the bytes of the handles, so they can be tested and
// fuzzed without a plug-in.

// The picture a plug-in returned: its information handle (a 40-byte bitmap header and, for 1, 4
// and 8 bits, the colour table) and the size of its bits handle. Fills the image size, depth,
// palette (alpha set to 255) and nibble table; nullopt when the header is too short, the size is
// 0, negative or too large, the depth unknown, or the bits are shorter than stride x height.
struct PictureAnswer {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitCount = 0;
    std::vector<uint32_t> palette;
    std::vector<std::array<uint32_t, 2>> nibbleTable;
    uint64_t rowBytes = 0;  // stride x height
};
std::optional<PictureAnswer> readPictureAnswer(QByteArrayView info, uint64_t bitsSize);

// The text of a picture's text handle as comment lines: every run of characters other than CR
// and LF is a line; empty lines vanish. The text ends at the first zero byte or the handle's end.
QStringList commentLinesOf(QByteArrayView text);

// Archive records from an information handle: 428-byte narrow or 828-byte wide records up to the
// first whose method starts with 0 or the end of the handle. Names are path + file name (narrow
// ones UTF-8 when valid, else CP932). `solid` is set for the method "7zip_s".
struct ArchiveRecord {
    QString name;
    uint32_t position = 0;
    uint32_t compressedSize = 0;
    uint32_t fileSize = 0;
    int64_t time = 0;
    bool solid = false;
};
std::vector<ArchiveRecord> readArchiveRecords(QByteArrayView handle, bool wide);

// One record of the same layouts.
ArchiveRecord readArchiveRecord(const void* record, bool wide);

}  // namespace tesuvo::decode
