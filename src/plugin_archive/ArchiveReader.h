#pragma once

#include "plugin_archive/ArchiveSource.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct archive;

namespace tesuvo::archive {

// What one archive header says about its member.
struct Member {
    uint32_t index = 0;  // the header's place in archive order, counting every header from 0
    std::string name;    // the stored path, decoded to UTF-8 (decodeMemberName)
    uint64_t size = 0;
    bool sizeKnown = false;
    int64_t mtime = 0;
    bool isFile = false;  // a regular file with data of its own (not a folder, link or device)
};

// The container and its outer compression, as libarchive recognised them.
enum class ContainerFormat { Unknown, SevenZip, Rar, Tar, Lha };

// One pass over an archive with libarchive, for the formats this plug-in claims (never ZIP) and
// the compressions a tar comes in. The handle closes with the object.
class ArchiveReader {
public:
    ArchiveReader();
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // SPI_OK, or the code to answer with: SPI_UNKNOWN_FORMAT for data no enabled format takes.
    int open(const ArchiveSource& source);

    // The next header; false at the end or on damage, and then error() says which.
    bool next(Member& member);
    int error() const { return error_; }

    // Known once the first header has been read.
    ContainerFormat format() const;
    bool compressedStream() const;

    // Reads the current member's data in order, holes of sparse members filled with zeros, and
    // hands each piece to `sink`; a sink answering false cancels. SPI_OK, SPI_CANCELLED, or
    // SPI_BROKEN_DATA when the data cannot be read whole.
    using Sink = std::function<bool(const unsigned char* data, size_t size)>;
    int readData(const Sink& sink);

    static constexpr size_t kPieceBytes = 64 * 1024;

private:
    struct archive* handle_;
    uint32_t headers_ = 0;
    int error_ = 0;
};

}  // namespace tesuvo::archive
