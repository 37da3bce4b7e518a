/*
 * Turns a thumbnail record into bytes and back. Writing checks the limits, takes the lengths from
 * the strings and the JPEG, and fills one buffer; reading decodes the fixed part, checks that its
 * lengths add up to the bytes present, and then cuts out the variable part. The buffer reader and
 * the stream readers share one header decoder and one size calculation, so a change to the layout
 * has to be made there and in the writer together. On a stream the header comes first, since it
 * supplies the lengths for the names.
 */
#include "thumbdb/ThumbnailRecord.h"

#include "thumbdb/CompoundFile.h"

#include <QtEndian>

namespace tesuvo::thumbdb {

namespace {

constexpr char kTag[4] = {'t', '0', '0', '0'};
constexpr int kTagSize = 4;
constexpr int kMaxStringLength = 0xFFFF;

void fail(QString* why, const char* reason) {
    if (why) *why = QString::fromLatin1(reason);
}

void putString(char* out, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text[i].unicode(), out + 2 * i);
}

// The code units as they are: no byte-order mark is taken away, no surrogate is checked.
QString takeString(const char* in, qsizetype units) {
    QString text(units, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < units; ++i) out[i] = QChar(qFromLittleEndian<quint16>(in + 2 * i));
    return text;
}

qint64 namesSize(const ThumbnailRecordHeader& header) {
    return 2 * (qint64(header.folderLength) + header.archiveLength + header.nameLength);
}

// Everything after the fixed part: names, JPEG, trailing tag.
qint64 bodySize(const ThumbnailRecordHeader& header) {
    // With names of 10, 0 and 8 units and a JPEG of 5000 bytes this is 36 + 5000 + 4 = 5040, so
    // the whole record takes 5088 bytes.
    return namesSize(header) + header.jpegSize + kTagSize;
}

// The fixed part and its own limits; the record's length is checked by the caller.
bool decodeHeader(const char* in, ThumbnailRecordHeader& header, QString* why) {
    if (qFromLittleEndian<quint32>(in) != ThumbnailRecordHeader::kSize) {
        fail(why, "header size is not 48");
        return false;
    }
    if (memcmp(in + 4, kTag, kTagSize) != 0) {
        fail(why, "no record tag");
        return false;
    }
    // Filled in a local header, so the caller's one stays as it was when a limit fails.
    ThumbnailRecordHeader h;
    h.driveType = qFromLittleEndian<quint32>(in + 8);
    h.sourceTime = qFromLittleEndian<qint64>(in + 16);
    h.width = qFromLittleEndian<qint32>(in + 24);
    h.height = qFromLittleEndian<qint32>(in + 28);
    h.colorDepth = qFromLittleEndian<quint16>(in + 32);
    h.folderLength = qFromLittleEndian<quint16>(in + 34);
    h.archiveLength = qFromLittleEndian<quint16>(in + 36);
    h.nameLength = qFromLittleEndian<quint16>(in + 38);
    h.jpegSize = qFromLittleEndian<quint32>(in + 40);
    // The sides are read as signed numbers, so a value with the top bit set turns negative and
    // fails the lower limit.
    if (h.width < 1 || h.width > ThumbnailRecordHeader::kMaxSide || h.height < 1 ||
        h.height > ThumbnailRecordHeader::kMaxSide) {
        fail(why, "side outside 1 to 256");
        return false;
    }
    // This also bounds the body: at most 393210 bytes of names, 1048576 of JPEG and 4 of tag.
    if (h.jpegSize < 1 || h.jpegSize > ThumbnailRecordHeader::kMaxJpegSize) {
        fail(why, "JPEG size outside 1 byte to 1 MiB");
        return false;
    }
    header = h;
    return true;
}

// A short read counts as a failure, just as an error does.
bool readExactly(CompoundStreamFile& stream, char* buffer, qint64 count) {
    return stream.Read(buffer, count) == count;
}

}  // namespace

QByteArray serializeRecord(const ThumbnailRecord& record) {
    const ThumbnailRecordHeader& in = record.header;
    // Keeps the 16-bit casts below exact: a string of 65536 units would otherwise be stored with
    // length 0.
    if (record.folder.size() > kMaxStringLength || record.archive.size() > kMaxStringLength ||
        record.name.size() > kMaxStringLength)
        return {};
    if (record.jpeg.isEmpty() ||
        record.jpeg.size() > qsizetype(ThumbnailRecordHeader::kMaxJpegSize))
        return {};
    if (in.width < 1 || in.width > ThumbnailRecordHeader::kMaxSide || in.height < 1 ||
        in.height > ThumbnailRecordHeader::kMaxSide)
        return {};

    // A copy, because the length fields are overwritten; whatever the caller left in them is
    // ignored.
    ThumbnailRecordHeader header = in;
    header.folderLength = static_cast<uint16_t>(record.folder.size());
    header.archiveLength = static_cast<uint16_t>(record.archive.size());
    header.nameLength = static_cast<uint16_t>(record.name.size());
    header.jpegSize = static_cast<uint32_t>(record.jpeg.size());

    QByteArray bytes(ThumbnailRecordHeader::kSize + bodySize(header), '\0');
    char* out = bytes.data();
    qToLittleEndian<quint32>(ThumbnailRecordHeader::kSize, out);
    memcpy(out + 4, kTag, kTagSize);
    qToLittleEndian<quint32>(header.driveType, out + 8);
    qToLittleEndian<qint64>(header.sourceTime, out + 16);
    qToLittleEndian<qint32>(header.width, out + 24);
    qToLittleEndian<qint32>(header.height, out + 28);
    qToLittleEndian<quint16>(header.colorDepth, out + 32);
    qToLittleEndian<quint16>(header.folderLength, out + 34);
    qToLittleEndian<quint16>(header.archiveLength, out + 36);
    qToLittleEndian<quint16>(header.nameLength, out + 38);
    qToLittleEndian<quint32>(header.jpegSize, out + 40);
    // 12 and 44 stay zero.
    out += ThumbnailRecordHeader::kSize;
    putString(out, record.folder);
    out += 2 * record.folder.size();
    putString(out, record.archive);
    out += 2 * record.archive.size();
    putString(out, record.name);
    out += 2 * record.name.size();
    memcpy(out, record.jpeg.constData(), record.jpeg.size());
    out += record.jpeg.size();
    memcpy(out, kTag, kTagSize);
    return bytes;
}

bool parseRecord(QByteArrayView bytes, ThumbnailRecord& record, QString* why) {
    // decodeHeader reads 48 bytes without knowing how many there are, so this check has to come
    // first.
    if (bytes.size() < qsizetype(ThumbnailRecordHeader::kSize)) {
        fail(why, "shorter than the header");
        return false;
    }
    ThumbnailRecordHeader header;
    if (!decodeHeader(bytes.data(), header, why)) return false;
    // A record fills its stream exactly: bytes after the tag mean the lengths are not the ones
    // that were written.
    if (bytes.size() - qsizetype(ThumbnailRecordHeader::kSize) != bodySize(header)) {
        fail(why, "lengths do not add up to the record's size");
        return false;
    }
    // The sizes are now known to match, so the pointers below stay inside the bytes.
    const char* in = bytes.data() + ThumbnailRecordHeader::kSize;
    const char* tag = in + namesSize(header) + header.jpegSize;
    if (memcmp(tag, kTag, kTagSize) != 0) {
        fail(why, "no trailing tag");
        return false;
    }
    // The record is first touched here, after the last check; a rejected one leaves the caller's
    // values alone.
    record.header = header;
    record.folder = takeString(in, header.folderLength);
    in += 2 * header.folderLength;
    record.archive = takeString(in, header.archiveLength);
    in += 2 * header.archiveLength;
    record.name = takeString(in, header.nameLength);
    in += 2 * header.nameLength;
    // Copies the data, so the record does not depend on the viewed bytes staying alive.
    record.jpeg = QByteArray(in, header.jpegSize);
    return true;
}

bool ReadRecordHeader(CompoundStreamFile& stream, ThumbnailRecordHeader& header) {
    if (!stream.isOpen()) return false;
    // Measured from the current position and before the read moves it, so that a marker in front
    // of the header is not counted as part of the record.
    const int64_t remaining = stream.GetLength() - stream.GetPosition();
    if (remaining < int64_t(ThumbnailRecordHeader::kSize)) return false;
    char bytes[ThumbnailRecordHeader::kSize];
    if (!readExactly(stream, bytes, sizeof bytes)) return false;
    ThumbnailRecordHeader h;
    if (!decodeHeader(bytes, h, nullptr)) return false;
    if (remaining - int64_t(ThumbnailRecordHeader::kSize) != bodySize(h)) return false;
    header = h;
    return true;
}

// Expects the header that ReadRecordHeader accepted on this same stream, with nothing read in
// between. The three strings are fetched in one read and assigned after it succeeds, so a failure
// leaves them unchanged.
bool ReadRecordNames(CompoundStreamFile& stream, const ThumbnailRecordHeader& header,
                     QString& folder, QString& archive, QString& name) {
    if (!stream.isOpen()) return false;
    const qint64 size = namesSize(header);
    if (stream.GetLength() - stream.GetPosition() < size) return false;
    QByteArray bytes(size, Qt::Uninitialized);
    if (!readExactly(stream, bytes.data(), size)) return false;
    const char* in = bytes.constData();
    folder = takeString(in, header.folderLength);
    in += 2 * header.folderLength;
    archive = takeString(in, header.archiveLength);
    in += 2 * header.archiveLength;
    name = takeString(in, header.nameLength);
    return true;
}

}  // namespace tesuvo::thumbdb
