/*
 * Streams the file members of an archive to a host callback in one forward pass. The leading bytes
 * and, for 7z, the file count are gathered before the reader opens, because the first record
 * already needs the solid verdict. The cancel flag the callback sets ends both the piece loop and
 * the member loop.
 */
#include "plugin_archive/SolidExtraction.h"

#include "plugin_archive/ArchiveListing.h"
#include "plugin_archive/ArchiveReader.h"
#include "plugin_archive/FormatProbe.h"
#include "plugin_archive/MemberRecords.h"
#include "plugin_archive/SolidRule.h"

#include <vector>

namespace tesuvo::archive {

namespace {

// The 7z rule needs the number of files before the first one is handed over; listing a 7z reads
// only its header, so that costs one cheap pass. Other formats are marked from what the first
// header tells.
int countSevenZipFiles(const ArchiveSource& source, const std::vector<unsigned char>& leading,
                       size_t& files) {
    // Zero stands for "not a 7z" as well; isSolid looks at the count for 7z alone.
    files = 0;
    if (!hasSevenZipSignature(leading.data(), leading.size())) return SPI_OK;
    Listing listing;
    const int result = listArchive(source, listing);
    files = listing.files.size();
    return result;
}

}  // namespace

int extractSolid(const ArchiveSource& source, SpiSolidCallback callback) {
    if (!callback) return SPI_INTERNAL_ERROR;
    std::vector<unsigned char> leading;
    if (const int result = leadingBytes(source, kLeadingBytes, leading); result != SPI_OK) {
        return result;
    }
    size_t sevenZipFiles = 0;
    if (const int result = countSevenZipFiles(source, leading, sevenZipFiles); result != SPI_OK) {
        return result;
    }
    ArchiveReader reader;
    if (const int result = reader.open(source); result != SPI_OK) return result;

    int cancel = 0;
    bool unreadableMember = false;
    Member member;
    SpiFileInfoW record;
    while (!cancel && reader.next(member)) {
        const bool solid =
            isSolid(reader.format(), reader.compressedStream(), leading, sevenZipFiles);
        if (!member.isFile || !fillRecord(member, memberMethod(reader.format(), solid), record)) {
            continue;
        }
        uint64_t offset = 0;
        const int result = reader.readData([&](const unsigned char* data, size_t size) {
            // The offset is where this piece starts, so it grows after the call: pieces of 10 and
            // 6 bytes carry 0 and 10.
            callback(data, static_cast<uint32_t>(size), offset, &record, &cancel);
            offset += size;
            return cancel == 0;
        });
        if (result == SPI_CANCELLED) break;
        if (result == SPI_NO_MEMORY) return result;
        // Pieces already handed over are not taken back; the failure is kept for the final result.
        if (result != SPI_OK) {
            unreadableMember = true;
            continue;
        }
        if (offset == 0) {
            // Gives the callback a valid pointer even though there are no bytes to read.
            static const unsigned char kNothing = 0;
            callback(&kNothing, 0, 0, &record, &cancel);
        }
    }
    // A cancel outranks a reader error, which in turn outranks a member that was passed over.
    if (cancel) return SPI_CANCELLED;
    if (reader.error() != SPI_OK) return reader.error();
    return unreadableMember ? SPI_BROKEN_DATA : SPI_OK;
}

}  // namespace tesuvo::archive
