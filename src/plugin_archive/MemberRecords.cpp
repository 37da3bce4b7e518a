/*
 * Turns a listing of archive members into the host's records, as one array in a memory handle or
 * as the single record that matches a name. The narrow and wide variants share recordArray and
 * findIn, where the record type selects the fillRecord overload. A member that fillRecord refuses
 * is skipped by both, so a lookup finds nothing that the array of the same record type leaves out.
 */
#include "plugin_archive/MemberRecords.h"

#include "plugin_archive/TextCodec.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace tesuvo::archive {

namespace {

constexpr size_t kNameUnits = 200;  // path and filename fields, terminator included

// Larger sizes saturate instead of wrapping: 5 GiB becomes 4294967295, where a bare cast would
// give 1 GiB.
uint32_t clampSize(uint64_t size) {
    return static_cast<uint32_t>(std::min<uint64_t>(size, std::numeric_limits<uint32_t>::max()));
}

int32_t clampTime(int64_t seconds) {
    return static_cast<int32_t>(std::clamp<int64_t>(seconds, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

template <class Record>
void fillCommon(const Member& member, const char* method, Record& record) {
    std::memset(&record, 0, sizeof record);
    std::memcpy(record.method, method, strnlen(method, sizeof record.method));
    record.position = member.index;
    // libarchive does not report packed sizes, so both sizes are the member's own.
    record.filesize = record.compsize = clampSize(member.size);
    record.timestamp = clampTime(member.mtime);
}

template <class Record>
SpiHandle recordArray(const Listing& listing) {
    // One record more than there are files, so even an empty listing yields a block with its end
    // record.
    SpiHandle handle = SpiMemoryAlloc((listing.files.size() + 1) * sizeof(Record));
    auto* records = static_cast<Record*>(SpiMemoryLock(handle));
    if (!records) return nullptr;
    size_t count = 0;
    for (const Member& member : listing.files) {
        // A refused member leaves its slot untouched, because fillRecord returns false before
        // writing anything; the next member reuses it and the array has no gaps.
        if (fillRecord(member, listing.method(), records[count])) ++count;
    }
    // The block comes zero-filled, so the record after the last one written ends the array.
    SpiMemoryUnlock(handle);
    return handle;
}

template <class Record>
bool findIn(const Listing& listing, std::string_view name, bool exactCaseOnly, Record& record) {
    const Member* caseless = nullptr;
    const std::string lowerName = asciiLower(name);
    Record candidate;
    for (const Member& member : listing.files) {
        if (!fillRecord(member, listing.method(), candidate)) continue;
        // Among members of the same name the first one wins.
        if (member.name == name) {
            record = candidate;
            return true;
        }
        // Just the first caseless match is remembered and the scan goes on, since an exact match
        // may follow: "readme.txt" must win over an earlier "README.TXT".
        if (!caseless && !exactCaseOnly && asciiLower(member.name) == lowerName) caseless = &member;
    }
    // Filled afresh because candidate has been overwritten by later members.
    return caseless && fillRecord(*caseless, listing.method(), record);
}

}  // namespace

// "a/b/c.txt" gives "a/b/" and "c.txt"; "a/b/" gives an empty file part. Both views point into
// name's characters, which must outlive them.
NameParts splitMemberName(std::string_view name) {
    const size_t slash = name.rfind('/');
    if (slash == std::string_view::npos) return {{}, name};
    return {name.substr(0, slash + 1), name.substr(slash + 1)};
}

bool fillRecord(const Member& member, const char* method, SpiFileInfo& record) {
    const NameParts parts = splitMemberName(member.name);
    if (parts.file.empty()) return false;
    if (parts.folder.size() >= kNameUnits || parts.file.size() >= kNameUnits) return false;
    // Must come before the copies: it zeroes the whole record, and those zeros terminate the
    // names.
    fillCommon(member, method, record);
    parts.folder.copy(record.path, parts.folder.size());
    parts.file.copy(record.filename, parts.file.size());
    return true;
}

bool fillRecord(const Member& member, const char* method, SpiFileInfoW& record) {
    const NameParts parts = splitMemberName(member.name);
    if (parts.file.empty()) return false;
    std::u16string folder, file;
    if (!utf8ToUtf16(parts.folder, folder) || !utf8ToUtf16(parts.file, file)) return false;
    // Counted after conversion, so 100 characters of three UTF-8 bytes each fit here but not in
    // the narrow record.
    if (folder.size() >= kNameUnits || file.size() >= kNameUnits) return false;
    fillCommon(member, method, record);
    folder.copy(record.path, folder.size());
    file.copy(record.filename, file.size());
    return true;
}

SpiHandle narrowRecords(const Listing& listing) {
    return recordArray<SpiFileInfo>(listing);
}
SpiHandle wideRecords(const Listing& listing) {
    return recordArray<SpiFileInfoW>(listing);
}

bool findRecord(const Listing& listing, std::string_view name, bool exactCaseOnly,
                SpiFileInfo& record) {
    return findIn(listing, name, exactCaseOnly, record);
}

bool findRecord(const Listing& listing, std::string_view name, bool exactCaseOnly,
                SpiFileInfoW& record) {
    return findIn(listing, name, exactCaseOnly, record);
}

}  // namespace tesuvo::archive
