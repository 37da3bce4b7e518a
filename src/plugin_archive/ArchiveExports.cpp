// The entry points of archive.spi. Each one turns its arguments into an ArchiveSource and hands
// over to the part that does the work.
#include "plugin_archive/ArchiveListing.h"
#include "plugin_archive/ArchiveSource.h"
#include "plugin_archive/CallGuard.h"
#include "plugin_archive/FormatProbe.h"
#include "plugin_archive/MemberExtraction.h"
#include "plugin_archive/MemberRecords.h"
#include "plugin_archive/PluginInfo.h"
#include "plugin_archive/SolidExtraction.h"
#include "plugin_archive/TextCodec.h"
#include "spi/spi.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace tesuvo::archive;

namespace {

// GetFileInfo flag bit 7: compare names with the case of letters.
constexpr unsigned kExactCaseOnly = 0x80;

// Char selects the sourceFromArguments overload, while `wide` separately selects the record
// layout. The handle is cleared before anything can fail, so an error code, or an exception caught
// by guardedCall, leaves the caller with null and not a stale handle.
template <class Char>
int archiveInfo(const Char* buf, intptr_t len, unsigned flag, SpiHandle* hInfo, bool wide) {
    if (!hInfo) return SPI_MEMORY_ERROR;
    *hInfo = nullptr;
    ArchiveSource source;
    if (const int result = sourceFromArguments(buf, len, flag, source); result != SPI_OK) {
        return result;
    }
    Listing listing;
    if (const int result = listArchive(source, listing); result != SPI_OK) return result;
    *hInfo = wide ? wideRecords(listing) : narrowRecords(listing);
    return *hInfo ? SPI_OK : SPI_NO_MEMORY;
}

// Each call lists the whole archive again, since nothing is kept between calls. Damage in any
// header therefore fails the lookup even when the wanted member comes earlier, and a name that is
// not found also answers SPI_BROKEN_DATA.
template <class Char, class Record>
int fileInfo(const Char* buf, intptr_t len, const std::string& name, unsigned flag, Record* info) {
    if (!info) return SPI_MEMORY_ERROR;
    ArchiveSource source;
    if (const int result = sourceFromArguments(buf, len, flag, source); result != SPI_OK) {
        return result;
    }
    Listing listing;
    if (const int result = listArchive(source, listing); result != SPI_OK) return result;
    return findRecord(listing, name, flag & kExactCaseOnly, *info) ? SPI_OK : SPI_BROKEN_DATA;
}

// GetFile(W) once the archive is known to be a file: the member at `position` to memory or to a
// folder.
int extractMember(const ArchiveSource& source, intptr_t position, const std::string& destFolder,
                  void* dest, unsigned flag, SpiProgress progress, intptr_t data) {
    // Checked at full width before the casts below: on a 64-bit host position 4294967296 would
    // otherwise narrow to 0 and extract whatever member sits first.
    if (position < 0 || position > intptr_t(UINT32_MAX)) return SPI_BROKEN_DATA;
    const Progress report(progress, data);
    if (flag & SPI_OUTPUT_MEMORY) {
        // For memory output `dest` is really the address of a handle, which extractToMemory sets
        // only on success.
        return extractToMemory(source, uint32_t(position), report, static_cast<SpiHandle*>(dest));
    }
    return extractToFolder(source, uint32_t(position), report, destFolder);
}

}  // namespace

extern "C" {

SPI_EXPORT int GetPluginInfo(int infono, char* buf, int buflen) {
    return guardedCall([&] {
        const std::string answer = pluginInfo(infono);
        // A buflen of 0 has to leave here, because size_t(0) - 1 below would wrap to a huge limit.
        if (answer.empty() || !buf || buflen <= 0) return 0;
        // One byte stays reserved for the terminator: a 20-byte answer with buflen 8 copies 7
        // bytes, ends at buf[7] and returns 7.
        const size_t copied = std::min(answer.size(), size_t(buflen) - 1);
        std::memcpy(buf, answer.data(), copied);
        buf[copied] = '\0';
        return int(copied);
    });
}

SPI_EXPORT int IsSupported(const char* filename, const void* header2k) {
    // A null name counts as empty, so signatures that stand on their own still match, but a
    // compressed tar does not, as it needs a tar suffix.
    return guardedCall([&] { return int(isSupportedArchive(filename ? filename : "", header2k)); });
}

SPI_EXPORT int IsSupportedW(const char16_t* filename, const void* header2k) {
    return guardedCall([&] {
        std::string name;
        // A name that is not valid UTF-16 can still be a tar by content.
        if (filename) utf16ToUtf8(filename, name);
        return int(isSupportedArchive(name, header2k));
    });
}

SPI_EXPORT int GetArchiveInfo(const char* buf, intptr_t len, unsigned flag, SpiHandle* hInfo) {
    return guardedCall([&] { return archiveInfo(buf, len, flag, hInfo, false); });
}

SPI_EXPORT int GetArchiveInfoW(const char16_t* buf, intptr_t len, unsigned flag, SpiHandle* hInfo) {
    return guardedCall([&] { return archiveInfo(buf, len, flag, hInfo, true); });
}

SPI_EXPORT int GetFileInfo(const char* buf, intptr_t len, const char* filename, unsigned flag,
                           SpiFileInfo* info) {
    return guardedCall([&] {
        // Must precede the std::string construction, which is undefined for a null pointer.
        if (!filename) return SPI_BROKEN_DATA;
        return fileInfo(buf, len, std::string(filename), flag, info);
    });
}

SPI_EXPORT int GetFileInfoW(const char16_t* buf, intptr_t len, const char16_t* filename,
                            unsigned flag, SpiFileInfoW* info) {
    return guardedCall([&] {
        std::string name;
        if (!filename || !utf16ToUtf8(filename, name)) return SPI_BROKEN_DATA;
        return fileInfo(buf, len, name, flag, info);
    });
}

// Here `len` is not a length but the member's position, counted over every header. With a folder
// at 0 and a file at 1, the file is asked for with 1, and 0 answers SPI_BROKEN_DATA.
SPI_EXPORT int GetFile(const char* src, intptr_t len, char* dest, unsigned flag,
                       SpiProgress progress, intptr_t data) {
    return guardedCall([&] {
        // Memory sources have no room for the position that names the member.
        if ((flag & 7) != SPI_INPUT_FILE) return SPI_NOT_IMPLEMENTED;
        if (!dest) return SPI_MEMORY_ERROR;
        ArchiveSource source;
        // Passes 0 in place of `len`, because sourceFromArguments refuses a file source with any
        // other value and the position would be taken for one.
        if (const int result = sourceFromArguments(src, 0, flag, source); result != SPI_OK) {
            return result;
        }
        // `dest` is read as text only for folder output; in memory mode it points at a handle, not
        // at a terminated string.
        const std::string folder = (flag & SPI_OUTPUT_MEMORY) ? std::string() : std::string(dest);
        return extractMember(source, len, folder, dest, flag, progress, data);
    });
}

SPI_EXPORT int GetFileW(const char16_t* src, intptr_t len, char16_t* dest, unsigned flag,
                        SpiProgress progress, intptr_t data) {
    return guardedCall([&] {
        if ((flag & 7) != SPI_INPUT_FILE) return SPI_NOT_IMPLEMENTED;
        if (!dest) return SPI_MEMORY_ERROR;
        ArchiveSource source;
        if (const int result = fileSource(src, source); result != SPI_OK) return result;
        std::string folder;
        // The flag is tested first so that a handle address is never decoded as UTF-16. A folder
        // name that cannot be converted gets the same code as a folder that cannot be opened.
        if (!(flag & SPI_OUTPUT_MEMORY) && !utf16ToUtf8(dest, folder)) return kFileWriteError;
        return extractMember(source, len, folder, dest, flag, progress, data);
    });
}

// Takes no flag or length, so the source is always a file and fileSource is called directly; a
// null or empty path answers SPI_FILE_READ_ERROR.
SPI_EXPORT int ExtractSolidArchive(const char16_t* archive, SpiSolidCallback callback) {
    return guardedCall([&] {
        ArchiveSource source;
        if (const int result = fileSource(archive, source); result != SPI_OK) return result;
        return extractSolid(source, callback);
    });
}

}  // extern "C"
