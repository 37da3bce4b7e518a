/*
 * Builds whole archives as byte strings, with no file on disk. writeArchive drives libarchive,
 * whose output callback appends to a local string that is complete once the writer is closed. The
 * RAR path works bottom up: small helpers append integers to a header string, a block function
 * puts size and checksum around it, and the member's data follows unchanged. A header must
 * therefore be finished before it is wrapped. libarchive failures are recorded as test
 * expectations and do not stop the writing.
 */
#include "ArchiveFixtures.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <locale.h>

#include <sys/stat.h>

namespace archive_fixtures {

namespace {

// client is the string given to archive_write_open. Returning the full length tells libarchive
// that the whole buffer was taken.
la_ssize_t appendTo(struct archive*, void* client, const void* buffer, size_t length) {
    static_cast<std::string*>(client)->append(static_cast<const char*>(buffer), length);
    return static_cast<la_ssize_t>(length);
}

// The writer converts UTF-8 names through the thread's locale, which is "C" in the tests.
class Utf8Locale {
public:
    // uselocale changes the calling thread alone, so the object must be destroyed on the thread
    // that made it.
    Utf8Locale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0))) {
        previous_ = uselocale(locale_);
    }
    ~Utf8Locale() {
        // The old locale goes back first, because a locale must not be freed while the thread
        // still uses it.
        uselocale(previous_);
        freelocale(locale_);
    }

private:
    locale_t locale_;
    locale_t previous_;
};

// Bitwise CRC-32 as ZIP and RAR use it; "123456789" gives 0xCBF43926 and empty input gives 0.
uint32_t crc32(std::string_view bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Low byte first, and bits above 16 are dropped: 0x1234 becomes 34 12.
void put16(std::string& out, uint32_t value) {
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

void put32(std::string& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02. The
// do loop makes zero take one byte.
void putVint(std::string& out, uint64_t value) {
    do {
        const unsigned char low = value & 0x7F;
        value >>= 7;
        out += char(value ? (low | 0x80) : low);
    } while (value);
}

// RAR 4 block: CRC16 (low half of the CRC32 of the rest), type, flags, size, fields.
std::string rar4Block(unsigned type, unsigned flags, std::string_view fields) {
    std::string body;
    body += char(type);
    put16(body, flags);
    // The 7 counts checksum (2), type (1), flags (2) and this size field (2). Member data behind
    // the block is not included.
    put16(body, uint32_t(7 + fields.size()));
    body += fields;
    std::string block;
    put16(block, crc32(body) & 0xFFFF);
    return block + body;
}

std::string storedRar4(bool solid, const std::vector<Item>& items) {
    // The explicit length keeps the closing zero byte, which a plain C string would lose.
    std::string out("Rar!\x1A\x07\x00", 7);
    out += rar4Block(0x73, solid ? 0x0008 : 0, std::string(6, '\0'));
    // DOS date for 14 November 2023; the low 16 bits hold the clock and stay zero, which is
    // midnight.
    constexpr uint32_t kDosTime = (uint32_t(2023 - 1980) << 25) | (11u << 21) | (14u << 16);
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        std::string fields;
        put32(fields, uint32_t(item.data.size()));  // packed size
        put32(fields, uint32_t(item.data.size()));  // unpacked size
        fields += char(2);                          // made on Windows
        put32(fields, crc32(item.data));
        put32(fields, kDosTime);
        fields += char(29);    // version needed
        fields += char(0x30);  // stored
        put16(fields, uint32_t(item.name.size()));
        put32(fields, 0x20);  // archive attribute
        fields += item.name;
        // 0x8000 says that data follows the header, so a reader skips the packed size too. The
        // solid bit starts with the second file, as the first has nothing before it to build on.
        const unsigned flags = 0x8000 | (solid && i > 0 ? 0x0010 : 0);
        out += rar4Block(0x74, flags, fields) + item.data;
    }
    return out + rar4Block(0x7B, 0x4000, {});
}

// RAR 5 block: CRC32 of what follows, size, then the header proper.
std::string rar5Block(std::string_view header) {
    std::string sized;
    // The size leaves out itself and the checksum, while the checksum covers the size field as
    // well.
    putVint(sized, header.size());
    sized += header;
    std::string block;
    put32(block, crc32(sized));
    return block + sized;
}

std::string storedRar5(bool solid, const std::vector<Item>& items) {
    std::string out("Rar!\x1A\x07\x01\x00", 8);
    std::string main;
    putVint(main, 1);  // main archive header
    putVint(main, 0);
    // The solid flag is set here alone; unlike in storedRar4, the file headers do not repeat it.
    putVint(main, solid ? 0x0004 : 0);
    out += rar5Block(main);
    for (const Item& item : items) {
        std::string file;
        putVint(file, 2);       // file header
        putVint(file, 0x0002);  // with a data area
        // The length of the data area, which readers use to find the next block; the same number
        // below is the unpacked size, equal because the data is stored.
        putVint(file, item.data.size());
        putVint(file, 0x0002 | 0x0004);  // time and CRC32 present
        putVint(file, item.data.size());
        putVint(file, 0x20);
        put32(file, uint32_t(kMemberTime));
        put32(file, crc32(item.data));
        putVint(file, 0);  // version 0, stored
        putVint(file, 0);  // made on Windows
        putVint(file, item.name.size());
        file += item.name;
        out += rar5Block(file) + item.data;
    }
    std::string end;
    putVint(end, 5);
    putVint(end, 0);
    putVint(end, 0);
    return out + rar5Block(end);
}

}  // namespace

std::string writeArchive(int format, const std::vector<int>& filters,
                         const std::vector<Item>& items) {
    // Must outlive the loop below, since names are converted while headers are written.
    Utf8Locale utf8;
    std::string bytes;
    struct archive* writer = archive_write_new();
    EXPECT_EQ(archive_write_set_format(writer, format), ARCHIVE_OK);
    for (int filter : filters) EXPECT_EQ(archive_write_add_filter(writer, filter), ARCHIVE_OK);
    // Only a plain tar is padded to a whole tape block; 7z files and compressed streams end where
    // their data ends, as the usual tools write them.
    if (format == ARCHIVE_FORMAT_7ZIP || !filters.empty()) {
        archive_write_set_bytes_in_last_block(writer, 1);
    }
    EXPECT_EQ(archive_write_open(writer, &bytes, nullptr, appendTo, nullptr), ARCHIVE_OK)
        << archive_error_string(writer);
    for (const Item& item : items) {
        struct archive_entry* entry = archive_entry_new();
        if (item.rawName) {
            archive_entry_copy_pathname(entry, item.name.c_str());
        } else {
            archive_entry_set_pathname_utf8(entry, item.name.c_str());
        }
        archive_entry_set_filetype(entry, item.folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry, item.folder ? 0755 : 0644);
        // The size goes into the header before the data is written. A folder declares 0 and its
        // data is ignored.
        archive_entry_set_size(entry, item.folder ? 0 : la_int64_t(item.data.size()));
        archive_entry_set_mtime(entry, kMemberTime, 0);
        EXPECT_EQ(archive_write_header(writer, entry), ARCHIVE_OK)
            << item.name << ": " << archive_error_string(writer);
        if (!item.folder && !item.data.empty()) {
            EXPECT_EQ(archive_write_data(writer, item.data.data(), item.data.size()),
                      la_ssize_t(item.data.size()));
        }
        archive_entry_free(entry);
    }
    // Closing flushes what is buffered and writes the format's trailing parts, so bytes is
    // incomplete before this.
    EXPECT_EQ(archive_write_close(writer), ARCHIVE_OK) << archive_error_string(writer);
    archive_write_free(writer);
    return bytes;
}

std::string storedRar(RarVersion version, bool solid, const std::vector<Item>& items) {
    return version == RarVersion::V4 ? storedRar4(solid, items) : storedRar5(solid, items);
}

std::string noise(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        // The top byte is used because the low bits of a generator modulo 2^32 repeat after short
        // periods. The same seed gives the same bytes.
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    return bytes;
}

}  // namespace archive_fixtures
