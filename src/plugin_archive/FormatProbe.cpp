#include "plugin_archive/FormatProbe.h"

#include "plugin_archive/TextCodec.h"

#include <cstring>
#include <string>

namespace tesuvo::archive {

namespace {

constexpr size_t kHeaderBytes = 2000;

struct Signature {
    size_t offset;
    std::string_view bytes;
};

using namespace std::string_view_literals;

constexpr Signature kSevenZipSignature = {0, "7z\xBC\xAF\x27\x1C"sv};

// Signatures that name an archive on their own.
constexpr Signature kArchiveSignatures[] = {
    {0, "Rar!\x1A\x07\x00"sv},      // RAR 1.5 to 4
    {0, "Rar!\x1A\x07\x01\x00"sv},  // RAR 5
    kSevenZipSignature,
    {257, "ustar"sv},  // POSIX and GNU tar
};

// Compressed streams, archives only when the name says tar.
constexpr Signature kCompressorSignatures[] = {
    {0, "\x1F\x8B"sv},          // gzip
    {0, "BZh"sv},               // bzip2
    {0, "\xFD\x37zXZ\x00"sv},   // xz
    {0, "\x5D\x00\x00"sv},      // lzma, the older .tar.lzma
    {0, "\x28\xB5\x2F\xFD"sv},  // zstd
};

constexpr std::string_view kTarSuffixes[] = {
    ".tar",     ".cbt", ".tgz",    ".tar.gz",   ".tbz",  ".tbz2",    ".tb2",
    ".tar.bz2", ".txz", ".tar.xz", ".tar.lzma", ".tzst", ".tar.zst", ".tar.zstd",
};

bool matches(const unsigned char* header, const Signature& signature) {
    return std::memcmp(header + signature.offset, signature.bytes.data(), signature.bytes.size()) ==
           0;
}

// LHA level 0 to 2 headers carry the method, "-lh5-", "-lhd-", "-lzs-" and the like, at offset 2.
bool hasLhaMethod(const unsigned char* header) {
    return header[2] == '-' && header[3] == 'l' && (header[4] == 'h' || header[4] == 'z') &&
           header[6] == '-';
}

bool hasTarName(std::string_view name) {
    const std::string lower = asciiLower(name);
    for (std::string_view suffix : kTarSuffixes) {
        if (lower.ends_with(suffix)) return true;
    }
    return false;
}

}  // namespace

bool isSupportedArchive(std::string_view name, const void* header2k) {
    if (!header2k) return false;
    const auto* header = static_cast<const unsigned char*>(header2k);
    for (const Signature& signature : kArchiveSignatures) {
        if (matches(header, signature)) return true;
    }
    if (hasLhaMethod(header)) return true;
    if (!hasTarName(name)) return false;
    for (const Signature& signature : kCompressorSignatures) {
        if (matches(header, signature)) return true;
    }
    return false;
}

bool hasSevenZipSignature(const void* bytes, size_t size) {
    const std::string_view signature = kSevenZipSignature.bytes;
    return size >= signature.size() && std::memcmp(bytes, signature.data(), signature.size()) == 0;
}

static_assert(257 + 5 <= kHeaderBytes);

}  // namespace tesuvo::archive
