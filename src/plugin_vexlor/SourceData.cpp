/*
 * Turns the picture argument of a host call into one span of bytes. The low bits of the flag
 * choose between a memory block, which is only pointed at and must outlive the use of bytes(), and
 * a file name, whose content is read into owned_. Both name forms end in readFile once the UTF-16
 * one is converted, and bytes_ is set only on success.
 */
#include "SourceData.h"

#include "TextConvert.h"

#include <spi/spi.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace vexlor {
namespace {

// Larger files are refused rather than read: no picture this plug-in decodes comes near it, and
// a runaway read (a device file, say) must stop somewhere.
constexpr size_t kMaxFileSize = size_t(2) << 30;

bool isMemoryFlag(unsigned flag) {
    return (flag & 7u) != SPI_INPUT_FILE;
}

}  // namespace

int SourceData::open(const char* buf, intptr_t len, unsigned flag) {
    if (isMemoryFlag(flag)) return openMemory(buf, len);
    if (!buf) return SPI_FILE_READ_ERROR;
    return readFile(buf);
}

int SourceData::open(const char16_t* buf, intptr_t len, unsigned flag) {
    if (isMemoryFlag(flag)) return openMemory(buf, len);
    const auto path = utf16ToUtf8(buf);
    if (!path) return SPI_FILE_READ_ERROR;
    return readFile(*path);
}

int SourceData::openMemory(const void* buf, intptr_t len) {
    // A null pointer is accepted with length 0 and gives an empty span.
    if (len < 0 || (len > 0 && !buf)) return SPI_MEMORY_ERROR;
    bytes_ = {static_cast<const unsigned char*>(buf), static_cast<size_t>(len)};
    return SPI_OK;
}

int SourceData::readFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return SPI_FILE_READ_ERROR;
    int result = SPI_OK;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        result = SPI_FILE_READ_ERROR;
    } else if (S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > kMaxFileSize) {
        result = SPI_NO_MEMORY;
    } else {
        try {
            // The size is a hint only: the file may grow or shrink while it is read.
            owned_.resize(S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) + 1
                                                : 64 * 1024);
            size_t used = 0;
            for (;;) {
                // Because a regular file gets one spare byte, 1000 bytes go into a buffer of 1001
                // and the next read returns 0 without any growth. The buffer doubles only if the
                // file grew or has no known size.
                if (used == owned_.size()) {
                    if (owned_.size() > kMaxFileSize) {
                        result = SPI_NO_MEMORY;
                        break;
                    }
                    owned_.resize(owned_.size() * 2);
                }
                const ssize_t got = ::read(fd, owned_.data() + used, owned_.size() - used);
                if (got < 0 && errno == EINTR) continue;
                if (got < 0) {
                    result = SPI_FILE_READ_ERROR;
                    break;
                }
                if (got == 0) break;
                used += static_cast<size_t>(got);
            }
            owned_.resize(used);
        } catch (const std::bad_alloc&) {
            result = SPI_NO_MEMORY;
        }
    }
    ::close(fd);
    if (result != SPI_OK) {
        owned_.clear();
        return result;
    }
    // The span is taken after the last resize, since resizing may move the vector's storage and
    // leave an earlier span dangling.
    bytes_ = owned_;
    return SPI_OK;
}

}  // namespace vexlor
