/*
 * Builds the list of file members in one pass over the headers, then decides whether the archive
 * is solid from its format, outer compression, leading bytes and file count.
 */
#include "plugin_archive/ArchiveListing.h"

#include "plugin_archive/SolidRule.h"
#include "spi/spi.h"

namespace tesuvo::archive {

const char* Listing::method() const {
    return memberMethod(format, solid);
}

int listArchive(const ArchiveSource& source, Listing& listing) {
    listing = Listing();
    std::vector<unsigned char> leading;
    if (const int result = leadingBytes(source, kLeadingBytes, leading); result != SPI_OK) {
        return result;
    }
    ArchiveReader reader;
    if (const int result = reader.open(source); result != SPI_OK) return result;
    Member member;
    while (reader.next(member)) {
        // Moving is fine here because next() resets `member` before filling it again.
        if (member.isFile) listing.files.push_back(std::move(member));
    }
    if (reader.error() != SPI_OK) return reader.error();
    listing.format = reader.format();
    // Has to follow the loop, which settles the format and the final count.
    listing.solid =
        isSolid(listing.format, reader.compressedStream(), leading, listing.files.size());
    return SPI_OK;
}

}  // namespace tesuvo::archive
