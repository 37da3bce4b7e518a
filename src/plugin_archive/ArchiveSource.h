#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tesuvo::archive {

// Where an archive is read from: a file, or a block of memory the caller keeps alive.
struct ArchiveSource {
    bool inMemory = false;
    std::string path;  // UTF-8, file sources
    const void* data = nullptr;
    size_t size = 0;
};

// Builds the source the entry points' (buf, len, flag) arguments name. Files are read from their
// start, so a file source must come with len 0. Returns SPI_OK or the code to answer with.
int sourceFromArguments(const char* buf, intptr_t len, unsigned flag, ArchiveSource& source);
int sourceFromArguments(const char16_t* buf, intptr_t len, unsigned flag, ArchiveSource& source);
int fileSource(const char16_t* path, ArchiveSource& source);

// The first bytes of the archive (fewer when it is shorter), read to look at header flags that
// libarchive keeps to itself. For a file this is also where an unreadable path, a folder or a
// device turns into an error before libarchive sees it. Returns SPI_OK or the code to answer with.
int leadingBytes(const ArchiveSource& source, size_t count, std::vector<unsigned char>& bytes);

}  // namespace tesuvo::archive
