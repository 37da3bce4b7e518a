// The bytes of a thumbnail record: what is written reads back the same, and bytes that do not hold
// a record (cut, lengths past the end, sides or sizes beyond the limits, no tag) are refused.
#include "thumbdb/ThumbnailRecord.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace tesuvo::thumbdb {
namespace {

// Serializes to 167 bytes: a 48-byte header, 90 for the 45 UTF-16 units of folder, archive and
// name, 25 of JPEG and a 4-byte trailer. The source time needs more than 32 bits, so a cut to 32
// would be noticed.
ThumbnailRecord sampleRecord() {
    ThumbnailRecord record;
    record.header.driveType = 3;
    record.header.sourceTime = 0x0123456789ABLL;
    record.header.width = 160;
    record.header.height = 120;
    record.header.colorDepth = 16;
    record.folder = QStringLiteral("/home/user/Pictures/");
    record.archive = QStringLiteral("trip.zip");
    record.name = QStringLiteral("day1/IMG_0001.JPG");
    record.jpeg = QByteArray("\xFF\xD8\xFF\xE0 not really a JPEG \xFF\xD9");
    return record;
}

TEST(ThumbnailRecord, RoundTrips) {
    const struct {
        const char* what;
        ThumbnailRecord record;
    } cases[] = {
        {"plain", sampleRecord()},
        {"outside the basic plane",
         [] {
             ThumbnailRecord r = sampleRecord();
             // Two characters of the basic plane, one surrogate pair and ".jpg" make 8 units, or
             // 16 bytes. Lengths count units, not characters.
             r.name = QString::fromUtf8("\xE5\x86\x99\xE7\x9C\x9F\xF0\x9F\x98\x80.jpg");
             return r;
         }()},
        {"no archive, no folder, one-byte JPEG",
         [] {
             ThumbnailRecord r = sampleRecord();
             r.archive.clear();
             r.folder.clear();
             r.jpeg = QByteArray(1, '\x7F');
             return r;
         }()},
        {"largest sides and JPEG, a byte-order mark first",
         [] {
             ThumbnailRecord r = sampleRecord();
             r.header.width = 256;
             r.header.height = 1;
             // The mark is part of the name and must survive; a decoder that takes it as a
             // byte-order hint would drop it and return only "x".
             r.name = QString(QChar(0xFEFF)) + QStringLiteral("x");
             r.jpeg = QByteArray(ThumbnailRecordHeader::kMaxJpegSize, 'j');
             return r;
         }()},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = serializeRecord(c.record);
        // Text takes two bytes per UTF-16 unit with no terminators between the strings, so the
        // lengths in the header alone tell where each one ends.
        const qsizetype expectedSize =
            48 + 2 * (c.record.folder.size() + c.record.archive.size() + c.record.name.size()) +
            c.record.jpeg.size() + 4;
        ASSERT_EQ(bytes.size(), expectedSize) << c.what;
        // The header size, 0x30 or 48, comes first in little-endian order, followed by the tag.
        // The length 8 is passed explicitly because the literal contains zero bytes, at which the
        // plain constructor would stop.
        EXPECT_EQ(bytes.first(8), QByteArray("\x30\0\0\0t000", 8)) << c.what;
        EXPECT_EQ(bytes.mid(12, 4), QByteArray(4, '\0')) << c.what;
        EXPECT_EQ(bytes.mid(44, 4), QByteArray(4, '\0')) << c.what;
        EXPECT_EQ(bytes.right(4), "t000") << c.what;

        ThumbnailRecord read;
        QString why;
        ASSERT_TRUE(parseRecord(bytes, read, &why)) << c.what << ": " << why.toStdString();
        EXPECT_EQ(read.header.driveType, c.record.header.driveType) << c.what;
        EXPECT_EQ(read.header.sourceTime, c.record.header.sourceTime) << c.what;
        EXPECT_EQ(read.header.width, c.record.header.width) << c.what;
        EXPECT_EQ(read.header.height, c.record.header.height) << c.what;
        EXPECT_EQ(read.header.colorDepth, c.record.header.colorDepth) << c.what;
        // The sample never sets the name length or JPEG size in its header; serializeRecord
        // derives both from the contents, so callers need not keep them in step.
        EXPECT_EQ(read.header.nameLength, c.record.name.size()) << c.what;
        EXPECT_EQ(read.header.jpegSize, uint32_t(c.record.jpeg.size())) << c.what;
        EXPECT_EQ(read.folder, c.record.folder) << c.what;
        EXPECT_EQ(read.archive, c.record.archive) << c.what;
        EXPECT_EQ(read.name, c.record.name) << c.what;
        EXPECT_EQ(read.jpeg, c.record.jpeg) << c.what;
    }

    // The reserved fields are not read.
    QByteArray bytes = serializeRecord(sampleRecord());
    // Offsets 12 to 15 and 44 to 47 are written as zero. One byte in each is changed here, and
    // parsing must still succeed.
    bytes[12] = 'r';
    bytes[47] = 'r';
    ThumbnailRecord read;
    EXPECT_TRUE(parseRecord(bytes, read));
}

TEST(ThumbnailRecord, WritesNothingItCouldNotRead) {
    const struct {
        const char* what;
        // Each change breaks one limit of an otherwise valid sample, so a refusal can only come
        // from that limit. The name length is a 16-bit field: 65536 units would wrap to 0 in it.
        void (*change)(ThumbnailRecord&);
    } cases[] = {
        {"empty JPEG", [](ThumbnailRecord& r) { r.jpeg.clear(); }},
        {"JPEG over 1 MiB",
         [](ThumbnailRecord& r) {
             r.jpeg = QByteArray(ThumbnailRecordHeader::kMaxJpegSize + 1, 'j');
         }},
        {"width 0", [](ThumbnailRecord& r) { r.header.width = 0; }},
        {"height 257", [](ThumbnailRecord& r) { r.header.height = 257; }},
        {"name of 65536 units", [](ThumbnailRecord& r) { r.name = QString(65536, u'n'); }},
    };
    for (const auto& c : cases) {
        ThumbnailRecord record = sampleRecord();
        c.change(record);
        EXPECT_TRUE(serializeRecord(record).isEmpty()) << c.what;
    }
}

// The caller must keep offset + 4 within the array, as nothing here checks it. Calling data()
// detaches a shared QByteArray, so a write to a copy leaves the original alone.
void put32(QByteArray& bytes, int offset, quint32 value) {
    qToLittleEndian<quint32>(value, bytes.data() + offset);
}

TEST(ThumbnailRecord, RefusesBytesThatDoNotHoldARecord) {
    const QByteArray good = serializeRecord(sampleRecord());
    // Must hold before the cases run: the changes write at fixed offsets, which an empty array
    // does not have.
    ASSERT_FALSE(good.isEmpty());
    const struct {
        const char* what;
        // The offsets edited are 0 for the header size, 24 for the width, 28 for the height, 38
        // for the 16-bit name length and 40 for the JPEG size. Raising the JPEG size from 25 to 26
        // misses the end by a single byte. A name length of 0xFFFF claims 131070 bytes in a record
        // of 167, and 0xFFFFFFF0 is close enough to the 32-bit limit that a 32-bit sum of the
        // lengths would wrap.
        void (*change)(QByteArray&);
    } cases[] = {
        {"empty", [](QByteArray& b) { b.clear(); }},
        {"shorter than the header", [](QByteArray& b) { b.truncate(47); }},
        {"header size 47", [](QByteArray& b) { put32(b, 0, 47); }},
        {"header size 49", [](QByteArray& b) { put32(b, 0, 49); }},
        {"wrong tag", [](QByteArray& b) { b[7] = '1'; }},
        {"width 0", [](QByteArray& b) { put32(b, 24, 0); }},
        {"width 257", [](QByteArray& b) { put32(b, 24, 257); }},
        {"height 0", [](QByteArray& b) { put32(b, 28, 0); }},
        {"height 257", [](QByteArray& b) { put32(b, 28, 257); }},
        {"negative height", [](QByteArray& b) { put32(b, 28, 0xFFFFFFFFu); }},
        {"JPEG size 0", [](QByteArray& b) { put32(b, 40, 0); }},
        {"JPEG size past the end",
         [](QByteArray& b) { put32(b, 40, qFromLittleEndian<quint32>(b.constData() + 40) + 1); }},
        {"JPEG size beyond 1 MiB", [](QByteArray& b) { put32(b, 40, 0xFFFFFFF0u); }},
        {"huge name length",
         [](QByteArray& b) { qToLittleEndian<quint16>(0xFFFF, b.data() + 38); }},
        {"truncated trailer", [](QByteArray& b) { b.chop(1); }},
        {"wrong trailer", [](QByteArray& b) { b[b.size() - 1] = 'x'; }},
        {"a byte after the trailer", [](QByteArray& b) { b.append('t'); }},
    };
    for (const auto& c : cases) {
        // Starts every case from the intact bytes, so the changes do not add up.
        QByteArray bytes = good;
        c.change(bytes);
        ThumbnailRecord record;
        QString why;
        EXPECT_FALSE(parseRecord(bytes, record, &why)) << c.what;
        // A refusal must also give its reason, since that text is all a caller learns about what
        // was wrong.
        EXPECT_FALSE(why.isEmpty()) << c.what;
    }
}

}  // namespace
}  // namespace tesuvo::thumbdb
