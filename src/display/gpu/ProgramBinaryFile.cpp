/*
 * Packs a program binary into a self-checking file and unpacks it again. The file holds a magic, a
 * version, the driver's format, the key, the length, a SHA-256 checksum and then the binary, and
 * both directions must keep this order. Decoding walks the fields front to back and stops at the
 * first mismatch with a status naming it.
 */
#include "display/gpu/ProgramBinaryFile.h"

#include <QCryptographicHash>

namespace tesuvo::display::gpu {

namespace {

constexpr char kMagic[8] = {'T', 'S', 'V', 'P', 'R', 'O', 'G', '\n'};
constexpr uint32_t kVersion = 1;
constexpr int kChecksumBytes = 32;

void appendU32(QByteArray& out, uint32_t value) {
    // Lowest byte first, whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) out.append(char((value >> shift) & 0xFF));
}

uint32_t readU32(QByteArrayView bytes, qsizetype at) {
    uint32_t value = 0;
    // The cast to uint8_t matters where char is signed: a byte such as 0xFF would otherwise be
    // sign-extended and fill the upper bits.
    for (int i = 3; i >= 0; --i) value = (value << 8) | uint8_t(bytes[at + i]);
    return value;
}

QByteArray checksum(QByteArrayView bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

}  // namespace

QByteArray programKey(const QByteArray& vendor, const QByteArray& renderer,
                      const QByteArray& version, std::initializer_list<QByteArrayView> sources) {
    // Each part with its length first, so that no two different lists hash the same bytes.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    auto add = [&hash](QByteArrayView part) {
        QByteArray length;
        appendU32(length, uint32_t(part.size()));
        hash.addData(length);
        hash.addData(part);
    };
    add(vendor);
    add(renderer);
    add(version);
    for (QByteArrayView source : sources) add(source);
    return hash.result();
}

QByteArray encodeProgramFile(const QByteArray& key, const ProgramBinary& binary) {
    QByteArray out;
    out.reserve(kProgramFileHeaderBytes + binary.bytes.size());
    out.append(kMagic, sizeof kMagic);
    appendU32(out, kVersion);
    appendU32(out, binary.format);
    // Cuts a longer key but does not pad a shorter one, which would shift the fields after it; the
    // key must have kProgramKeyBytes bytes.
    out.append(key.left(kProgramKeyBytes));
    appendU32(out, uint32_t(binary.bytes.size()));
    out.append(checksum(binary.bytes));
    out.append(binary.bytes);
    return out;
}

ProgramFileStatus decodeProgramFile(QByteArrayView file, const QByteArray& key,
                                    ProgramBinary* binary) {
    // Tested first so that the header fields can be read below without further bounds checks.
    if (file.size() < kProgramFileHeaderBytes) return ProgramFileStatus::Truncated;
    if (file.first(sizeof kMagic) != QByteArrayView(kMagic, sizeof kMagic))
        return ProgramFileStatus::BadMagic;
    qsizetype at = sizeof kMagic;
    if (readU32(file, at) != kVersion) return ProgramFileStatus::BadVersion;
    at += 4;
    const uint32_t format = readU32(file, at);
    at += 4;
    if (key.size() != kProgramKeyBytes || file.sliced(at, kProgramKeyBytes) != key)
        return ProgramFileStatus::WrongKey;
    at += kProgramKeyBytes;
    const uint32_t length = readU32(file, at);
    at += 4;
    const QByteArrayView sum = file.sliced(at, kChecksumBytes);
    at += kChecksumBytes;
    if (length > kMaxProgramBinaryBytes) return ProgramFileStatus::BadLength;
    const qsizetype rest = file.size() - at;
    // The remainder must match exactly: for a stored length of 100, 90 bytes left give Truncated
    // and 110 give BadLength.
    if (rest < qsizetype(length)) return ProgramFileStatus::Truncated;
    if (rest > qsizetype(length)) return ProgramFileStatus::BadLength;
    const QByteArrayView bytes = file.sliced(at, length);
    if (checksum(bytes) != sum) return ProgramFileStatus::BadChecksum;
    // Written only after all checks, so a failure leaves the caller's object alone; null asks for
    // the status only. The bytes are copied out of the view and do not depend on the file buffer.
    if (binary) {
        binary->format = format;
        binary->bytes = bytes.toByteArray();
    }
    return ProgramFileStatus::Ok;
}

}  // namespace tesuvo::display::gpu
