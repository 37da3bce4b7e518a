#include "plugin_archive/MemberExtraction.h"

#include "plugin_archive/ArchiveReader.h"
#include "plugin_archive/MemberRecords.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace tesuvo::archive {

namespace {

// Positions the reader on the wanted member's data; it must be a file member.
int openMemberAt(const ArchiveSource& source, uint32_t position, ArchiveReader& reader,
                 Member& member) {
    // Reading the first byte turns a missing file, a folder or a FIFO into an error up front.
    std::vector<unsigned char> first;
    if (const int result = leadingBytes(source, 1, first); result != SPI_OK) return result;
    if (const int result = reader.open(source); result != SPI_OK) return result;
    while (reader.next(member)) {
        if (member.index == position) return member.isFile ? SPI_OK : SPI_BROKEN_DATA;
    }
    return reader.error() != SPI_OK ? reader.error() : SPI_BROKEN_DATA;
}

// An open file descriptor, closed with the object.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, reporting whether the last writes made it.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool writeAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A name that is one plain component: never empty, ".", ".." or anything with a "/".
bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.size() <= NAME_MAX;
}

// Creates a new file in `folder` under a name no other file has, so that the member is written
// beside its final name and only renamed into place once it is whole.
int createPartFile(int folder, std::string& name) {
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, ".tesuvo-part-%ld-%u", static_cast<long>(getpid()),
                      serial.fetch_add(1));
        const int fd =
            openat(folder, buffer, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) {
            name = buffer;
            return fd;
        }
    }
    return -1;
}

}  // namespace

bool Progress::report(uint64_t done, uint64_t total) const {
    if (!callback_) return true;
    if (total < done) total = done;
    while (total > uint64_t(INT_MAX)) total >>= 1, done >>= 1;
    return callback_(static_cast<int>(done), static_cast<int>(total), data_) == 0;
}

int extractToMemory(const ArchiveSource& source, uint32_t position, const Progress& progress,
                    SpiHandle* handle) {
    if (!handle) return SPI_MEMORY_ERROR;
    ArchiveReader reader;
    Member member;
    if (const int result = openMemberAt(source, position, reader, member); result != SPI_OK) {
        return result;
    }
    if (!progress.report(0, member.size)) return SPI_CANCELLED;
    // The header's size is trusted only as far as the data bears it out: more or fewer bytes
    // than it announced mean damage. Without a size the bytes gather in a buffer first.
    std::vector<unsigned char> gathered;
    SpiHandle block = member.sizeKnown ? SpiMemoryAlloc(member.size) : nullptr;
    auto* bytes = static_cast<unsigned char*>(SpiMemoryLock(block));
    if (member.sizeKnown && !bytes) return SPI_NO_MEMORY;
    uint64_t done = 0;
    bool oversized = false;
    int result = reader.readData([&](const unsigned char* data, size_t size) {
        if (member.sizeKnown) {
            oversized = size > member.size - done;
            if (oversized) return false;
            std::memcpy(bytes + done, data, size);
        } else {
            gathered.insert(gathered.end(), data, data + size);
        }
        done += size;
        return progress.report(done, member.size);
    });
    if (oversized || (result == SPI_OK && member.sizeKnown && done != member.size)) {
        result = SPI_BROKEN_DATA;
    }
    if (result == SPI_OK && !member.sizeKnown) {
        block = SpiMemoryAlloc(gathered.size());
        bytes = static_cast<unsigned char*>(SpiMemoryLock(block));
        if (!bytes) return SPI_NO_MEMORY;
        if (!gathered.empty()) std::memcpy(bytes, gathered.data(), gathered.size());
    }
    SpiMemoryUnlock(block);
    if (result != SPI_OK) {
        SpiMemoryFree(block);
        return result;
    }
    *handle = block;
    return SPI_OK;
}

int extractToFolder(const ArchiveSource& source, uint32_t position, const Progress& progress,
                    const std::string& folder) {
    ArchiveReader reader;
    Member member;
    if (const int result = openMemberAt(source, position, reader, member); result != SPI_OK) {
        return result;
    }
    // Only the last part of the stored name is used, so "../x", "/etc/x" and "a/../../x" all
    // become "x" inside the folder; a last part that is not a plain name is refused.
    const std::string name(splitMemberName(member.name).file);
    if (!isPlainFileName(name)) return kFileWriteError;
    const FileDescriptor directory(
        open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0) return kFileWriteError;
    std::string partName;
    FileDescriptor part(createPartFile(directory.get(), partName));
    if (part.get() < 0) return kFileWriteError;
    if (!progress.report(0, member.size)) {
        unlinkat(directory.get(), partName.c_str(), 0);
        return SPI_CANCELLED;
    }
    bool written = true;
    uint64_t done = 0;
    int result = reader.readData([&](const unsigned char* data, size_t size) {
        written = writeAll(part.get(), data, size);
        done += size;
        return written && progress.report(done, member.size);
    });
    if (!written) result = kFileWriteError;
    if (!part.close() && result == SPI_OK) result = kFileWriteError;
    if (result == SPI_OK &&
        renameat(directory.get(), partName.c_str(), directory.get(), name.c_str()) != 0) {
        result = kFileWriteError;
    }
    if (result != SPI_OK) unlinkat(directory.get(), partName.c_str(), 0);
    return result;
}

}  // namespace tesuvo::archive
