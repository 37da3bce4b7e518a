// A Susie archive plug-in for the host's tests. Its archives are text:
//   TESTARC [solid]
//   <member path>\t<content>
// Records carry the position (index), the content's size and 1000 + index as time; members of a
// "solid" archive have the method "7zip_s" and are handed out by ExtractSolidArchive in 3-byte
// pieces, slowly, so that stopping can be observed. Built with and without the wide entry points
// (TESUVO_TEST_NARROW_ONLY).
#include <spi/spi.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The text up to the first tab of a line and the text after it, both kept as the raw bytes read
// from the file.
struct Member {
    std::string path, content;
};

// Built afresh from the file by each entry point that needs it, so nothing is kept between calls.
// The index of a member is the position a host passes back to fetch it.
struct Archive {
    bool solid = false;
    std::vector<Member> members;
};

// Appends to archive.members, so callers pass a new Archive. False means the file could not be
// read or its first line does not start with TESTARC; an archive with that line alone is valid and
// has no members.
bool readArchive(const std::string& fileName, Archive& archive) {
    std::ifstream in(fileName, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line.rfind("TESTARC", 0) != 0) return false;
    archive.solid = line.find("solid") != std::string::npos;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        // A line without a tab is skipped and uses up no index, so positions count members, not
        // lines.
        if (tab == std::string::npos) continue;
        // Only the first tab separates: "a/b.txt\thello" gives the path "a/b.txt" and the content
        // "hello", and later tabs stay in the content.
        archive.members.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return true;
}

// Encodes each unit by itself in one to three bytes: U+00E9 becomes C3 A9 and U+3042 becomes E3 81
// 82. The narrow-only build has no caller for it, hence the attribute.
[[maybe_unused]] std::string utf8(const char16_t* text) {
    std::string out;
    for (; *text; ++text) {
        const char16_t c = *text;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string utf16(const std::string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += char16_t(c);
            i += 1;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
            // Masking with 0x3F also removes the sign extension of a negative char. C3 A9 gives (3
            // << 6) | 0x29 = 0xE9.
            out += char16_t(((c & 0x1F) << 6) | (text[i + 1] & 0x3F));
            i += 2;
        } else if (i + 2 < text.size()) {
            out +=
                char16_t(((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F));
            i += 3;
        } else {
            // A sequence cut off by the end of the text is dropped; what was decoded before it is
            // returned.
            break;
        }
    }
    return out;
}

// The folder keeps its slash, so folder + name is the path again: "a/b.txt" gives "a/" and
// "b.txt". Without a slash the folder is empty.
void split(const std::string& path, std::string& folder, std::string& name) {
    const size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

template <typename Record>
void fillCommon(Record& record, const Archive& archive, size_t index) {
    // The lengths 7 and 5 include the terminating zero of each literal.
    std::memcpy(record.method, archive.solid ? "7zip_s" : "test", archive.solid ? 7 : 5);
    record.position = uint32_t(index);
    record.compsize = record.filesize = uint32_t(archive.members[index].content.size());
    record.timestamp = int32_t(1000 + index);
}

void fillNarrow(SpiFileInfo& record, const Archive& archive, size_t index) {
    // Must come before fillCommon, whose fields it would otherwise wipe out.
    std::memset(&record, 0, sizeof(record));
    fillCommon(record, archive, index);
    std::string folder, name;
    split(archive.members[index].path, folder, name);
    std::snprintf(record.path, sizeof(record.path), "%s", folder.c_str());
    std::snprintf(record.filename, sizeof(record.filename), "%s", name.c_str());
}

[[maybe_unused]] void fillWide(SpiFileInfoW& record, const Archive& archive, size_t index) {
    // The zeroes also end the two strings below, since memcpy copies no terminator. The limit is
    // in 16-bit units and is doubled for bytes: a folder of 250 units is cut to 199, or 398 bytes.
    std::memset(&record, 0, sizeof(record));
    fillCommon(record, archive, index);
    std::string folder, name;
    split(archive.members[index].path, folder, name);
    const std::u16string wideFolder = utf16(folder), wideName = utf16(name);
    std::memcpy(record.path, wideFolder.data(), std::min<size_t>(wideFolder.size(), 199) * 2);
    std::memcpy(record.filename, wideName.data(), std::min<size_t>(wideName.size(), 199) * 2);
}

// Shared by the narrow and wide listings, with fill writing one Record per member. Room is
// reserved for one record more, the terminator of a Susie list; the loop does not write it, so its
// content is whatever SpiMemoryAlloc provides. On SPI_UNKNOWN_FORMAT, hInfo is left untouched.
template <typename Record, typename Fill>
int archiveInfo(const std::string& fileName, SpiHandle* hInfo, Fill fill) {
    Archive archive;
    if (!readArchive(fileName, archive)) return SPI_UNKNOWN_FORMAT;
    *hInfo = SpiMemoryAlloc(sizeof(Record) * (archive.members.size() + 1));
    auto* records = static_cast<Record*>(SpiMemoryLock(*hInfo));
    for (size_t i = 0; i < archive.members.size(); ++i) fill(records[i], archive, i);
    SpiMemoryUnlock(*hInfo);
    return SPI_OK;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Either stores a new handle in memory or writes a file, depending on flag; memory is meaningful
// only with SPI_OUTPUT_MEMORY. The position is the one fillCommon put in the record.
int getFile(const std::string& fileName, intptr_t position, const std::string& destination,
            SpiHandle* memory, unsigned flag) {
    Archive archive;
    if (!readArchive(fileName, archive)) return SPI_UNKNOWN_FORMAT;
    if (position < 0 || size_t(position) >= archive.members.size()) return SPI_BROKEN_DATA;
    const Member& member = archive.members[size_t(position)];
    if (flag & SPI_OUTPUT_MEMORY) {
        *memory = SpiMemoryAlloc(member.content.size());
        // An empty member still yields a handle, but there is nothing to copy.
        if (void* bytes = SpiMemoryLock(*memory); bytes && !member.content.empty())
            std::memcpy(bytes, member.content.data(), member.content.size());
        SpiMemoryUnlock(*memory);
        return SPI_OK;
    }
    std::string folder, name;
    split(member.path, folder, name);
    // The name is appended directly, so destination must end with its separator. The member's
    // folder is ignored: "a/b.txt" extracted to "out/" becomes "out/b.txt", replacing an existing
    // file.
    std::ofstream out(destination + name, std::ios::binary | std::ios::trunc);
    out << member.content;
    return out ? SPI_OK : SPI_FILE_READ_ERROR;
}

}  // namespace

extern "C" {

SPI_EXPORT int GetPluginInfo(int infono, char* buf, int buflen) {
    static const char* const answers[] = {"00AM", "Tesuvo test archives", "*.tsa", "Test archives"};
    if (infono < 0 || infono >= 4) return 0;
    // An answer too long for buf is cut, and the length returned below is that of the cut text.
    std::snprintf(buf, size_t(buflen), "%s", answers[infono]);
    return int(std::strlen(buf));
}

// Decides from the header alone, which must have at least 7 readable bytes; the file name is
// ignored.
SPI_EXPORT int IsSupported(const char*, const void* header) {
    return std::memcmp(header, "TESTARC", 7) == 0;
}

SPI_EXPORT int GetArchiveInfo(const char* buf, intptr_t, unsigned, SpiHandle* hInfo) {
    return archiveInfo<SpiFileInfo>(buf, hInfo, fillNarrow);
}

// Looks for the full member path, folder included, ignoring case; the first match wins. A member
// that is not found gives the same code as an unreadable archive.
SPI_EXPORT int GetFileInfo(const char* buf, intptr_t, const char* filename, unsigned,
                           SpiFileInfo* info) {
    Archive archive;
    if (!readArchive(buf, archive)) return SPI_UNKNOWN_FORMAT;
    for (size_t i = 0; i < archive.members.size(); ++i)
        if (equalsIgnoringCase(archive.members[i].path, filename)) {
            fillNarrow(*info, archive, i);
            return SPI_OK;
        }
    return SPI_UNKNOWN_FORMAT;
}

SPI_EXPORT int GetFile(const char* src, intptr_t len, char* dest, unsigned flag, SpiProgress,
                       intptr_t) {
    // With SPI_OUTPUT_MEMORY, dest is really the address of a handle, so it must not be read as a
    // string.
    return getFile(src, len, (flag & SPI_OUTPUT_MEMORY) ? std::string() : std::string(dest),
                   reinterpret_cast<SpiHandle*>(dest), flag);
}

#ifndef TESUVO_TEST_NARROW_ONLY
SPI_EXPORT int IsSupportedW(const char16_t*, const void* header) {
    return std::memcmp(header, "TESTARC", 7) == 0;
}

SPI_EXPORT int GetArchiveInfoW(const char16_t* buf, intptr_t, unsigned, SpiHandle* hInfo) {
    return archiveInfo<SpiFileInfoW>(utf8(buf), hInfo, fillWide);
}

SPI_EXPORT int GetFileInfoW(const char16_t* buf, intptr_t, const char16_t* filename, unsigned,
                            SpiFileInfoW* info) {
    Archive archive;
    if (!readArchive(utf8(buf), archive)) return SPI_UNKNOWN_FORMAT;
    for (size_t i = 0; i < archive.members.size(); ++i)
        if (equalsIgnoringCase(archive.members[i].path, utf8(filename))) {
            fillWide(*info, archive, i);
            return SPI_OK;
        }
    return SPI_UNKNOWN_FORMAT;
}

SPI_EXPORT int GetFileW(const char16_t* src, intptr_t len, char16_t* dest, unsigned flag,
                        SpiProgress, intptr_t) {
    // As in GetFile, dest is converted as text only when it is a folder and not the address of a
    // handle.
    return getFile(utf8(src), len, (flag & SPI_OUTPUT_MEMORY) ? std::string() : utf8(dest),
                   reinterpret_cast<SpiHandle*>(dest), flag);
}

// Calls back for every member in file order, whether or not the archive is marked solid. The
// record passed lives only for the current member, so the callback must not keep its address.
SPI_EXPORT int ExtractSolidArchive(const char16_t* archivePath, SpiSolidCallback callback) {
    Archive archive;
    if (!readArchive(utf8(archivePath), archive)) return SPI_UNKNOWN_FORMAT;
    for (size_t i = 0; i < archive.members.size(); ++i) {
        SpiFileInfoW record;
        fillWide(record, archive, i);
        const std::string& content = archive.members[i].content;
        // The test for offset 0 gives an empty member one call with size 0, so the host still
        // hears of it. Seven bytes arrive as 3, 3 and 1 at offsets 0, 3 and 6.
        for (size_t offset = 0; offset == 0 || offset < content.size(); offset += 3) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            int cancel = 0;
            const size_t piece = std::min<size_t>(3, content.size() - offset);
            callback(content.data() + offset, uint32_t(piece), offset, &record, &cancel);
            // Checked after every piece, so stopping takes effect within a member and no further
            // callback follows.
            if (cancel) return SPI_CANCELLED;
            if (content.empty()) break;
        }
    }
    return SPI_OK;
}
#endif
}
