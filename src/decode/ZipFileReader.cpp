/*
 * Gives minizip read-only file access through a 64 KiB buffer, so its many small reads cost few
 * system calls. openFile allocates a BufferedFile that minizip hands back to each later callback,
 * until closeFile frees it. Seeking only changes the stored position; readFile fetches data with
 * pread at that position, so the descriptor's own offset plays no part.
 */
#include "decode/ZipFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace tesuvo::decode {

namespace {

// The first bufferLength bytes of buffer mirror the file from bufferStart on. A length of 0
// matches no position, so the first read has to fetch.
struct BufferedFile {
    int fd = -1;
    ZPOS64_T size = 0;
    ZPOS64_T position = 0;
    ZPOS64_T bufferStart = 0;  // file offset of buffer[0]
    size_t bufferLength = 0;
    bool failed = false;
    std::vector<char> buffer = std::vector<char>(64 * 1024);
};

voidpf ZCALLBACK openFile(voidpf, const void* filename, int mode) {
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    const int fd = ::open(static_cast<const char*>(filename), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    // Only regular files are accepted, since seeking from the end relies on st_size and reading on
    // pread.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto* file = new BufferedFile;
    file->fd = fd;
    file->size = static_cast<ZPOS64_T>(info.st_size);
    return file;
}

uLong ZCALLBACK readFile(voidpf, voidpf stream, void* out, uLong size) {
    auto* file = static_cast<BufferedFile*>(stream);
    char* target = static_cast<char*>(out);
    uLong done = 0;
    while (done < size) {
        const ZPOS64_T at = file->position;
        // A read may span the buffer's end: with bytes 0 to 65535 held, 10 bytes from 65530 take 6
        // here, then a refill at 65536 supplies the other 4.
        if (at >= file->bufferStart && at < file->bufferStart + file->bufferLength) {
            const size_t offset = static_cast<size_t>(at - file->bufferStart);
            const size_t take = std::min<size_t>(size - done, file->bufferLength - offset);
            std::memcpy(target + done, file->buffer.data() + offset, take);
            done += take;
            file->position += take;
            continue;
        }
        // A large read goes straight to the caller; a small one refills the buffer.
        if (size - done >= file->buffer.size()) {
            const ssize_t got = ::pread(file->fd, target + done, size - done, off_t(at));
            if (got <= 0) {
                // End of file and an error both return a short count; this flag lets errorFile
                // tell them apart.
                file->failed = got < 0;
                break;
            }
            done += static_cast<uLong>(got);
            file->position += static_cast<ZPOS64_T>(got);
            continue;
        }
        const ssize_t got = ::pread(file->fd, file->buffer.data(), file->buffer.size(), off_t(at));
        if (got <= 0) {
            file->failed = got < 0;
            break;
        }
        // Nothing is copied yet; the next turn finds the position inside the new buffer.
        file->bufferStart = at;
        file->bufferLength = static_cast<size_t>(got);
    }
    return done;
}

uLong ZCALLBACK writeFile(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T ZCALLBACK tellFile(voidpf, voidpf stream) {
    return static_cast<BufferedFile*>(stream)->position;
}

// Buffered bytes survive a seek, so jumping back within them needs no new read. Offsets are
// unsigned, but the addition wraps, so minus 22 from the end of a 1000-byte file gives 978. A
// position past the end is accepted, and reading there returns 0 bytes.
long ZCALLBACK seekFile(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* file = static_cast<BufferedFile*>(stream);
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET:
            file->position = offset;
            return 0;
        case ZLIB_FILEFUNC_SEEK_CUR:
            file->position += offset;
            return 0;
        case ZLIB_FILEFUNC_SEEK_END:
            file->position = file->size + offset;
            return 0;
        default:
            return -1;
    }
}

// The stream is freed even when close reports an error, so it must not be used afterwards.
int ZCALLBACK closeFile(voidpf, voidpf stream) {
    auto* file = static_cast<BufferedFile*>(stream);
    const int result = ::close(file->fd);
    delete file;
    return result;
}

int ZCALLBACK errorFile(voidpf, voidpf stream) {
    return static_cast<BufferedFile*>(stream)->failed ? EIO : 0;
}

}  // namespace

zlib_filefunc64_def bufferedZipFileFunctions() {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = openFile;
    functions.zread_file = readFile;
    functions.zwrite_file = writeFile;
    functions.ztell64_file = tellFile;
    functions.zseek64_file = seekFile;
    functions.zclose_file = closeFile;
    functions.zerror_file = errorFile;
    return functions;
}

}  // namespace tesuvo::decode
