// Archives for tests, made in memory: libarchive's writer for 7z and tar, and a
// small writer of stored RAR 4 and RAR 5 archives, which libarchive cannot write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace archive_fixtures {

struct Item {
    std::string name;  // UTF-8, or stored bytes as they are with rawName
    std::string data;
    bool folder = false;
    bool rawName = false;  // the name's bytes go into the header unconverted (ustar only)
};

constexpr int64_t kMemberTime = 1700000000;  // every member's modification time

// An archive of `items` in libarchive's `format` (ARCHIVE_FORMAT_...), through `filters`
// (ARCHIVE_FILTER_...) outermost last.
std::string writeArchive(int format, const std::vector<int>& filters,
                         const std::vector<Item>& items);

enum class RarVersion { V4, V5 };
// A RAR archive of stored (uncompressed) files, with or without the archive's solid flag.
std::string storedRar(RarVersion version, bool solid, const std::vector<Item>& items);

// `size` bytes that do not repeat in any short period, so that they compress poorly.
std::string noise(size_t size, uint32_t seed);

}  // namespace archive_fixtures
