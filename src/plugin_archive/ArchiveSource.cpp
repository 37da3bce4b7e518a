/*
 * Turns entry point arguments into an ArchiveSource and reads the first bytes of either kind. The
 * low three bits of the flag choose between file and memory, and paths end up as bytes in `path`
 * whichever character type they came in. Building a source opens nothing; a bad path first shows
 * in leadingBytes. A memory source only borrows the caller's pointer.
 */
#include "plugin_archive/ArchiveSource.h"

#include "plugin_archive/TextCodec.h"
#include "spi/spi.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesuvo::archive {

namespace {

int memorySource(const void* buf, intptr_t len, ArchiveSource& source) {
    // The sign is checked before the cast to size_t, where -1 would become an enormous size. A
    // length of 0 is accepted.
    if (!buf || len < 0) return SPI_MEMORY_ERROR;
    source.inMemory = true;
    source.data = buf;
    source.size = static_cast<size_t>(len);
    return SPI_OK;
}

}  // namespace

int sourceFromArguments(const char* buf, intptr_t len, unsigned flag, ArchiveSource& source) {
    switch (flag & 7) {
        case SPI_INPUT_FILE:
            if (!buf || !*buf) return SPI_FILE_READ_ERROR;
            if (len != 0) return SPI_NOT_IMPLEMENTED;
            source = ArchiveSource();
            source.path = buf;
            return SPI_OK;
        case SPI_INPUT_MEMORY:
            return memorySource(buf, len, source);
        default:
            return SPI_NOT_IMPLEMENTED;
    }
}

int sourceFromArguments(const char16_t* buf, intptr_t len, unsigned flag, ArchiveSource& source) {
    switch (flag & 7) {
        case SPI_INPUT_FILE:
            if (len != 0) return SPI_NOT_IMPLEMENTED;
            return fileSource(buf, source);
        case SPI_INPUT_MEMORY:
            return memorySource(buf, len, source);
        default:
            return SPI_NOT_IMPLEMENTED;
    }
}

int fileSource(const char16_t* path, ArchiveSource& source) {
    source = ArchiveSource();
    if (!path || !*path || !utf16ToUtf8(path, source.path)) return SPI_FILE_READ_ERROR;
    return SPI_OK;
}

int leadingBytes(const ArchiveSource& source, size_t count, std::vector<unsigned char>& bytes) {
    if (source.inMemory) {
        const auto* data = static_cast<const unsigned char*>(source.data);
        // A block shorter than `count` gives what it has: 512 wanted from 100 bytes yields 100.
        bytes.assign(data, data + std::min(count, source.size));
        return SPI_OK;
    }
    // Non-blocking, so that a FIFO given as an archive cannot stall the open.
    const int fd = open(source.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return SPI_FILE_READ_ERROR;
    struct stat status {};
    bytes.assign(count, 0);
    size_t got = 0;
    int result = SPI_OK;
    // Tests the open descriptor, so the check and the reads concern the same file. Folders and
    // FIFOs can be opened read-only and are turned away here.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        result = SPI_FILE_READ_ERROR;
    } else {
        // read may deliver less than asked, so it repeats until `count` bytes or the end of the
        // file. An interrupted call is simply tried again.
        while (got < count) {
            const ssize_t n = read(fd, bytes.data() + got, count - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) result = SPI_FILE_READ_ERROR;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
    }
    close(fd);
    // Drops the unused zeros: a 300-byte file read with count 512 ends with 300 bytes and SPI_OK.
    bytes.resize(got);
    return result;
}

}  // namespace tesuvo::archive
