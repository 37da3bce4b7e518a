/*
 * Decides whether an archive counts as solid and which method name its records carry. isSolid
 * picks the evidence by container format: header flags for RAR, the file count for 7z, stream
 * compression for tar. The RAR parsers work on the leading bytes alone, and bytes that end too
 * early or show another header type count as not solid.
 */
#include "plugin_archive/SolidRule.h"

#include <cstdint>
#include <cstring>

namespace tesuvo::archive {

namespace {

constexpr unsigned char kRar4Signature[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
// Differs from the RAR 4 signature in the seventh byte, so at most one of the two matches and the
// order of the tests does not matter.
constexpr unsigned char kRar5Signature[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};
constexpr unsigned kRar4MainHeader = 0x73;
constexpr unsigned kRar4SolidFlag = 0x0008;
constexpr uint64_t kRar5MainHeader = 1;
constexpr uint64_t kRar5HasExtraArea = 0x0001;
constexpr uint64_t kRar5HasDataArea = 0x0002;
constexpr uint64_t kRar5SolidFlag = 0x0004;

bool startsWith(std::span<const unsigned char> bytes, std::span<const unsigned char> prefix) {
    return bytes.size() >= prefix.size() &&
           std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

// RAR 5 numbers: seven bits a byte, low bits first, high bit set while more follow.
bool readVint(std::span<const unsigned char> bytes, size_t& pos, uint64_t& value) {
    value = 0;
    // AC 02 reads as 0x2C + (2 << 7) = 300. At most ten bytes are taken; false when the input
    // ends, or the tenth byte is reached, with the high bit still set.
    for (unsigned shift = 0; shift < 64 && pos < bytes.size(); shift += 7) {
        const unsigned char byte = bytes[pos++];
        value |= uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return true;
    }
    return false;
}

bool rar5SolidFlag(std::span<const unsigned char> bytes) {
    // After the signature: header CRC32, header size, type, flags, the optional extra and data
    // area sizes, then the main header's archive flags.
    size_t pos = sizeof(kRar5Signature) + 4;
    uint64_t size = 0, type = 0, flags = 0, skipped = 0, archiveFlags = 0;
    // Each readVint moves pos past one field, so the calls must stay in header order.
    if (!readVint(bytes, pos, size) || !readVint(bytes, pos, type) || type != kRar5MainHeader ||
        !readVint(bytes, pos, flags)) {
        return false;
    }
    // The sizes are read just to step over them. With flags 0x0001 one number is skipped and the
    // next holds the archive flags; without this step the extra size would be taken for them.
    if ((flags & kRar5HasExtraArea) && !readVint(bytes, pos, skipped)) return false;
    if ((flags & kRar5HasDataArea) && !readVint(bytes, pos, skipped)) return false;
    return readVint(bytes, pos, archiveFlags) && (archiveFlags & kRar5SolidFlag);
}

bool rar4SolidFlag(std::span<const unsigned char> bytes) {
    // After the 7-byte marker: CRC16, type, flags (16 bits, little-endian), size.
    constexpr size_t header = sizeof(kRar4Signature);
    // The length test comes first and covers the highest index used, header + 4. Flag bytes 08 01
    // give 0x0108, which has the solid bit.
    if (bytes.size() < header + 5 || bytes[header + 2] != kRar4MainHeader) return false;
    const unsigned flags = bytes[header + 3] | (unsigned(bytes[header + 4]) << 8);
    return flags & kRar4SolidFlag;
}

}  // namespace

bool rarSolidFlag(std::span<const unsigned char> leading) {
    if (startsWith(leading, kRar5Signature)) return rar5SolidFlag(leading);
    if (startsWith(leading, kRar4Signature)) return rar4SolidFlag(leading);
    return false;
}

bool isSolid(ContainerFormat format, bool compressedStream, std::span<const unsigned char> leading,
             size_t fileMembers) {
    switch (format) {
        case ContainerFormat::Rar:
            return rarSolidFlag(leading);
        case ContainerFormat::SevenZip:
            // A lone file has no members before it to decompress.
            return fileMembers > 1;
        case ContainerFormat::Tar:
            return compressedStream;
        default:
            return false;
    }
}

// The result is a string literal, so it stays valid and is not to be freed.
const char* memberMethod(ContainerFormat format, bool solid) {
    if (solid) return "7zip_s";
    switch (format) {
        case ContainerFormat::SevenZip:
            return "7zip";
        case ContainerFormat::Rar:
            return "rar";
        case ContainerFormat::Tar:
            return "tar";
        case ContainerFormat::Lha:
            return "lha";
        default:
            return "unknown";
    }
}

}  // namespace tesuvo::archive
