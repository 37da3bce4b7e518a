#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace tesuvo::thumbdb {

class CompoundStreamFile;

// The fixed part of a thumbnail record (48 bytes, little-endian):
//   0 headerSize (48)   4 "t000"   8 driveType   12 reserved   16 sourceTime (int64)
//   24 width   28 height   32 colorDepth (16)   34 folderLength   36 archiveLength
//   38 nameLength (16, UTF-16 units)   40 jpegSize   44 reserved
// followed by folder, archive and name in UTF-16 without terminators, the JPEG data, and "t000".
// A record is exactly that long (it fills its stream); the reserved fields are written as zero
// and not read.
struct ThumbnailRecordHeader {
    static constexpr uint32_t kSize = 48;
    static constexpr int kMaxSide = 256;                // stored thumbnails are at most 256 x 256
    static constexpr uint32_t kMaxJpegSize = 1u << 20;  // far above any 256 x 256 baseline JPEG

    uint32_t driveType = 0;
    int64_t sourceTime = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t colorDepth = 0;
    uint16_t folderLength = 0;
    uint16_t archiveLength = 0;
    uint16_t nameLength = 0;
    uint32_t jpegSize = 0;
};

// One whole record.
struct ThumbnailRecord {
    ThumbnailRecordHeader header;
    QString folder, archive, name;
    QByteArray jpeg;
};

// The bytes of a record; lengths in the header are taken from the strings and the JPEG. Empty
// when a string is longer than 65535 units, the JPEG is empty or too large, or a side lies
// outside 1 to 256 (what could not be read back is not written).
QByteArray serializeRecord(const ThumbnailRecord& record);

// Reads a record from bytes (a stream's data after its marker). Every length is checked against
// the bytes and the limits above (sides 1 to 256, JPEG 1 byte to 1 MiB, the trailing tag); false
// with the reason in `why` when the record does not hold.
bool parseRecord(QByteArrayView bytes, ThumbnailRecord& record, QString* why = nullptr);

// Reads the header from a stream standing just behind its marker; false unless the size field is
// 48, the tag is "t000", the sizes fit the limits and the record fills the rest of the stream.
bool ReadRecordHeader(CompoundStreamFile& stream, ThumbnailRecordHeader& header);
// Reads the three strings that follow the header.
bool ReadRecordNames(CompoundStreamFile& stream, const ThumbnailRecordHeader& header,
                     QString& folder, QString& archive, QString& name);

}  // namespace tesuvo::thumbdb
