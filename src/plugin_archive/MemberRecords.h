#pragma once

#include "plugin_archive/ArchiveListing.h"
#include "spi/spi.h"

#include <string_view>

namespace tesuvo::archive {

// A record's path (the folders, ending with "/", possibly empty) and file name (the last part).
struct NameParts {
    std::string_view folder;
    std::string_view file;
};
NameParts splitMemberName(std::string_view name);

// Fills the record of one member. Names are never cut short: false when the folder or the file
// name does not fit its 200-unit field with its terminator (199 UTF-8 bytes in the narrow record,
// 199 UTF-16 units in the wide one), or when there is no file name, and then the member is left
// out of that listing.
bool fillRecord(const Member& member, const char* method, SpiFileInfo& record);
bool fillRecord(const Member& member, const char* method, SpiFileInfoW& record);

// The listing as a memory handle holding an array of records ended by a record whose method
// starts with 0; null when memory runs out.
SpiHandle narrowRecords(const Listing& listing);
SpiHandle wideRecords(const Listing& listing);

// The record of the member named `name` (folder and file name, UTF-8): an exact match first,
// then, unless `exactCaseOnly`, one that differs in the case of ASCII letters only. False when no
// member of that listing (members whose names do not fit left out) matches.
bool findRecord(const Listing& listing, std::string_view name, bool exactCaseOnly,
                SpiFileInfo& record);
bool findRecord(const Listing& listing, std::string_view name, bool exactCaseOnly,
                SpiFileInfoW& record);

}  // namespace tesuvo::archive
