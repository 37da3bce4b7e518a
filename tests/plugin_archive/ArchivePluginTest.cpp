// archive.spi loaded and called the way the host calls it: listing (narrow, wide, from memory),
// lookup by name, extraction to memory and to a folder, the solid mark and solid extraction, and
// what it does with hostile names and damaged data. Every archive is made by the test itself.
#include "../support/ArchiveFixtures.h"
#include "spi/spi.h"

#include <QString>

#include <archive.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace archive_fixtures;

// ---- the plug-in and how to call it ---------------------------------------------------------

struct Plugin {
    // The struct has no destructor that closes the library, so it stays loaded and the pointers
    // below stay valid until the process ends.
    void* library = nullptr;
    SpiGetPluginInfo getPluginInfo = nullptr;
    SpiIsSupported isSupported = nullptr;
    SpiIsSupportedW isSupportedW = nullptr;
    SpiGetArchiveInfo getArchiveInfo = nullptr;
    SpiGetArchiveInfoW getArchiveInfoW = nullptr;
    SpiGetFileInfo getFileInfo = nullptr;
    SpiGetFileInfoW getFileInfoW = nullptr;
    SpiGetFile getFile = nullptr;
    SpiGetFileW getFileW = nullptr;
    SpiExtractSolidArchive extractSolidArchive = nullptr;

    // A symbol that dlsym can't find leaves its pointer null, so this one check covers a failed
    // load as well as a single missing export. Tests assert it before they call through the
    // pointers.
    bool complete() const {
        return getPluginInfo && isSupported && isSupportedW && getArchiveInfo && getArchiveInfoW &&
               getFileInfo && getFileInfoW && getFile && getFileW && extractSolidArchive;
    }

    // The library is loaded once, at the first call, and shared by all tests. A failed load isn't
    // tried again: the same object with its null members is handed out each time.
    static const Plugin& get() {
        static const Plugin plugin;
        return plugin;
    }

private:
    // RTLD_NOW resolves all symbols while loading, so a missing dependency shows up here as a null
    // handle and not in the middle of a test. RTLD_LOCAL keeps the plug-in's symbols from
    // satisfying lookups by libraries loaded later.
    Plugin() : library(dlopen(ARCHIVE_SPI_PATH, RTLD_NOW | RTLD_LOCAL)) {
        if (!library) return;
        bind(getPluginInfo, "GetPluginInfo");
        bind(isSupported, "IsSupported");
        bind(isSupportedW, "IsSupportedW");
        bind(getArchiveInfo, "GetArchiveInfo");
        bind(getArchiveInfoW, "GetArchiveInfoW");
        bind(getFileInfo, "GetFileInfo");
        bind(getFileInfoW, "GetFileInfoW");
        bind(getFile, "GetFile");
        bind(getFileW, "GetFileW");
        bind(extractSolidArchive, "ExtractSolidArchive");
    }
    // The pointer type is deduced from the member passed in. dlsym knows only the name, so nothing
    // checks that the exported function really has the signature declared in spi.h.
    template <class Function>
    void bind(Function& function, const char* name) {
        function = reinterpret_cast<Function>(dlsym(library, name));
    }
};

const Plugin& spi() {
    return Plugin::get();
}

std::u16string u16(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toStdU16String();
}
// The native path is taken as UTF-8 bytes, which fits Linux, where it is a plain byte string.
std::u16string widePath(const fs::path& path) {
    return u16(std::string_view(path.native()));
}
std::string utf8(std::u16string_view text) {
    return QString::fromStdU16String(std::u16string(text)).toStdString();
}

// A record as both forms carry it, names in UTF-8.
struct Listed {
    std::string method;
    uint32_t position = 0, compsize = 0, filesize = 0;
    int32_t timestamp = 0;
    std::string path, filename;
    // Equality covers every field, position and timestamp included. A test that can't predict
    // positions has to clear them first with withoutPositions().
    bool operator==(const Listed&) const = default;
};

// GoogleTest finds this operator and uses it to print records in failure messages instead of raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Listed& record) {
    return out << "{" << record.method << " #" << record.position << " " << record.path << "|"
               << record.filename << " " << record.filesize << "/" << record.compsize << " t"
               << record.timestamp << "}";
}

// The field has a fixed width and may be full without a terminating zero, so the search for the
// end stops at the given size.
std::string fieldText(const uint8_t* bytes, size_t size) {
    const auto* text = reinterpret_cast<const char*>(bytes);
    return std::string(text, strnlen(text, size));
}

// The values are listed in the order in which Listed declares its fields; moving a field there
// means changing both overloads here. The limit of 200 keeps a name that fills its field from
// being read past the end.
Listed fromRecord(const SpiFileInfo& record) {
    return {fieldText(record.method, 8),
            record.position,
            record.compsize,
            record.filesize,
            record.timestamp,
            std::string(record.path, strnlen(record.path, 200)),
            std::string(record.filename, strnlen(record.filename, 200))};
}

Listed fromRecord(const SpiFileInfoW& record) {
    SpiFileInfoW copy = record;  // the packed fields, copied out whole
    const std::u16string path(copy.path), filename(copy.filename);
    return {fieldText(copy.method, 8),
            copy.position,
            copy.compsize,
            copy.filesize,
            copy.timestamp,
            utf8(path),
            utf8(filename)};
}

// Reads an information handle the way the host does, up to the record whose method starts with
// 0, and frees it.
template <class Record>
std::vector<Listed> takeRecords(SpiHandle handle) {
    std::vector<Listed> records;
    // The block must have room for the members and one more record that ends the list. With three
    // members the capacity is at least four, and the loop stops at index 3.
    const size_t capacity = SpiMemorySize(handle) / sizeof(Record);
    const auto* array = static_cast<const Record*>(SpiMemoryLock(handle));
    // A null pointer from the lock ends the loop at once, so the handle is still unlocked and
    // freed below.
    for (size_t i = 0; array && i < capacity && array[i].method[0] != 0; ++i) {
        records.push_back(fromRecord(array[i]));
    }
    // If no record had a method starting with 0, the loop ran to the capacity and the two numbers
    // are equal. An EXPECT is used because ASSERT can't return from a function with a result, and
    // because the handle must still be freed.
    EXPECT_LT(records.size(), capacity) << "no terminating record";
    SpiMemoryUnlock(handle);
    SpiMemoryFree(handle);
    return records;
}

struct Listing {
    int result = -100;
    std::vector<Listed> records;
};

// Returns the plug-in's result code together with the records, and checks the rule that a failed
// call hands out no handle. Should one come back all the same, takeRecords frees it, and the
// expectation still fails because the variable keeps its old value.
Listing listNarrow(const fs::path& archive) {
    SpiHandle handle = nullptr;
    Listing listing{spi().getArchiveInfo(archive.c_str(), 0, SPI_INPUT_FILE, &handle), {}};
    if (handle) listing.records = takeRecords<SpiFileInfo>(handle);
    if (listing.result != SPI_OK) {
        EXPECT_EQ(handle, nullptr);
    }
    return listing;
}

Listing listWide(const fs::path& archive) {
    SpiHandle handle = nullptr;
    Listing listing{spi().getArchiveInfoW(widePath(archive).c_str(), 0, SPI_INPUT_FILE, &handle),
                    {}};
    if (handle) listing.records = takeRecords<SpiFileInfoW>(handle);
    if (listing.result != SPI_OK) {
        EXPECT_EQ(handle, nullptr);
    }
    return listing;
}

Listing listMemory(const std::string& bytes) {
    SpiHandle handle = nullptr;
    // For a memory source the second argument is the number of bytes, where the file calls pass 0.
    // The bytes must outlive the call, which the reference held by the caller ensures.
    Listing listing{
        spi().getArchiveInfo(bytes.data(), intptr_t(bytes.size()), SPI_INPUT_MEMORY, &handle), {}};
    if (handle) listing.records = takeRecords<SpiFileInfo>(handle);
    if (listing.result != SPI_OK) {
        EXPECT_EQ(handle, nullptr);
    }
    return listing;
}

struct Extracted {
    int result = -100;
    std::string bytes;
};

// GetFile(W) into memory: the handle must hold exactly the member.
Extracted extractToMemory(const fs::path& archive, uint32_t position, bool wide,
                          SpiProgress progress = nullptr, intptr_t data = 0) {
    // With SPI_OUTPUT_MEMORY the destination parameter isn't text: it is the address of this
    // handle, cast to the character type that the signature asks for. The plug-in stores the new
    // block's handle there.
    SpiHandle handle = nullptr;
    Extracted out;
    out.result = wide ? spi().getFileW(widePath(archive).c_str(), position,
                                       reinterpret_cast<char16_t*>(&handle), SPI_OUTPUT_MEMORY,
                                       progress, data)
                      : spi().getFile(archive.c_str(), position, reinterpret_cast<char*>(&handle),
                                      SPI_OUTPUT_MEMORY, progress, data);
    // Nothing is locked or freed after a failure, because the handle must then have stayed null.
    if (out.result != SPI_OK) {
        EXPECT_EQ(handle, nullptr);
        return out;
    }
    // This holds for an empty member too: pages/empty.txt must come back as a handle that can be
    // locked and whose size is 0.
    const auto* member = static_cast<const char*>(SpiMemoryLock(handle));
    EXPECT_NE(member, nullptr);
    // The length is the size of the block itself, so padding or a terminator added by the plug-in
    // would show up as a wrong member.
    if (member) out.bytes.assign(member, SpiMemorySize(handle));
    SpiMemoryUnlock(handle);
    SpiMemoryFree(handle);
    return out;
}

int extractToFolder(const fs::path& archive, uint32_t position, const fs::path& folder,
                    SpiProgress progress = nullptr, intptr_t data = 0) {
    // The parameter is a pointer to non-const characters, so the folder's path needs a string of
    // its own that can be written to. Without SPI_OUTPUT_MEMORY in the flags it is read as a
    // folder.
    std::u16string dest = widePath(folder);
    return spi().getFileW(widePath(archive).c_str(), position, dest.data(), SPI_INPUT_FILE,
                          progress, data);
}

// A file that can't be opened gives an empty string, so a comparison with non-empty bytes also
// proves that the file exists.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Every path below `root`, relative, folders included.
std::set<std::string> tree(const fs::path& root) {
    // A set makes the result independent of the order in which the file system lists its entries,
    // so tests can compare it with a written-out set.
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        paths.insert(fs::relative(entry.path(), root).string());
    }
    return paths;
}

// A fresh folder per test, removed afterwards.
class ArchivePluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both checks come before anything else, since a failure in SetUp keeps the test body from
        // running and so from calling a null pointer.
        ASSERT_TRUE(spi().library) << dlerror();
        ASSERT_TRUE(spi().complete());
        // mkdtemp replaces the six X in place, so it needs a string it may write to. root_ is set
        // only once the folder exists.
        std::string pattern = (fs::temp_directory_path() / "archive-spi-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        // The overload with an error code doesn't throw, so a folder that can't be removed doesn't
        // fail the test. If SetUp stopped early, root_ is empty and nothing is removed.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Saving under a name already used replaces the earlier file, which the mangling test relies
    // on for its hundreds of archives.
    fs::path save(const std::string& name, std::string_view bytes) {
        writeFile(root_ / name, bytes);
        return root_ / name;
    }
    fs::path folder(const std::string& name) {
        fs::create_directories(root_ / name);
        return root_ / name;
    }

    fs::path root_;
};

// ---- plug-in information --------------------------------------------------------------------

// The host's reading of a filter: each text after a "." up to the next ";", lower-cased.
std::set<std::string> hostExtensions(const std::string& filter) {
    std::set<std::string> extensions;
    // For "*.tar.gz;*.TGZ" the first dot is at 1 and the semicolon at 8, which gives "tar.gz"; the
    // search goes on from the semicolon, so the inner dot starts no extension of its own. The last
    // entry has no semicolon: the length then wraps to a huge number and substr stops at the end
    // of the text, giving "tgz".
    for (size_t dot = filter.find('.'); dot != std::string::npos;) {
        const size_t end = filter.find(';', dot);
        extensions.insert(
            QString::fromStdString(filter.substr(dot + 1, end - dot - 1)).toLower().toStdString());
        dot = end == std::string::npos ? end : filter.find('.', end);
    }
    return extensions;
}

TEST_F(ArchivePluginTest, AnnouncesAnArchivePluginThatLeavesZipToTheProgram) {
    char buffer[256];
    // The result counts the characters without the terminating zero: "00AM" gives 4.
    ASSERT_EQ(spi().getPluginInfo(0, buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "00AM");
    EXPECT_GT(spi().getPluginInfo(1, buffer, sizeof buffer), 0);

    std::set<std::string> claimed;
    // From index 2 on, the entries come in pairs, a filter at the even index and its description
    // at the odd one after it. The first filter index that gives no text ends the list.
    int index = 2;
    for (; spi().getPluginInfo(index, buffer, sizeof buffer) > 0; index += 2) {
        const std::set<std::string> extensions = hostExtensions(buffer);
        claimed.insert(extensions.begin(), extensions.end());
        EXPECT_GT(spi().getPluginInfo(index + 1, buffer, sizeof buffer), 0) << "no description";
    }
    // An index still at 2 would mean that no filter was announced at all, and the loop above would
    // have checked nothing.
    EXPECT_GT(index, 2);
    // The host also matches an archive's last two name parts, so compressed tar files are named
    // in full.
    for (const char* extension : {"rar", "cbr", "7z", "cb7", "tar", "tgz", "cbt", "lzh", "lha",
                                  "tar.gz", "tar.bz2", "tar.xz", "tar.zst"}) {
        EXPECT_TRUE(claimed.contains(extension)) << extension;
    }
    // ZIP is the program's own; a bare compressor suffix would make every .gz an archive.
    for (const char* extension : {"zip", "cbz", "gz", "bz2", "xz", "zst"}) {
        EXPECT_FALSE(claimed.contains(extension)) << extension;
    }

    // With a length of 3 there is room for two characters and the zero. The fill of 'x' shows that
    // the byte after the given length was not touched.
    char small[8];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(spi().getPluginInfo(0, small, 3), 2);
    EXPECT_STREQ(small, "00");
    EXPECT_EQ(small[3], 'x');
}

// ---- IsSupported ----------------------------------------------------------------------------

struct ProbeCase {
    const char* label;
    const char* name;
    // Where in the header the bytes go. The tar mark, for example, sits at 257 and the LHA method
    // at 2, behind bytes that stay zero here.
    size_t offset;
    std::string bytes;
    bool supported;
};

class ArchiveProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ArchiveProbe, JudgesByContent) {
    // This suite needs no folder and so doesn't use ArchivePluginTest, whose SetUp otherwise makes
    // this check.
    ASSERT_TRUE(spi().complete());
    const ProbeCase& c = GetParam();
    // The call gets a bare pointer and no length, so the buffer must be as large as whatever the
    // plug-in inspects. What the case doesn't fill stays zero.
    std::vector<char> header(2000, 0);
    std::memcpy(header.data() + c.offset, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(spi().isSupported(c.name, header.data()) != 0, c.supported);
    EXPECT_EQ(spi().isSupportedW(u16(std::string_view(c.name)).c_str(), header.data()) != 0,
              c.supported);
}

using namespace std::string_literals;

// The signatures carry the s suffix because several contain zero bytes, at which a plain literal
// would end. Cases with equal bytes and different answers show when the name counts: a gzip
// signature is accepted as photos.tgz and refused as drawing.svg.gz, while RAR and 7z signatures
// need no fitting name. The labels become test names, so each must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    IsSupported, ArchiveProbe,
    ::testing::Values(
        ProbeCase{"rar4_under_any_name", "pages.bin", 0, "Rar!\x1A\x07\x00"s, true},
        ProbeCase{"rar5_named_cbr", "Comic.CBR", 0, "Rar!\x1A\x07\x01\x00"s, true},
        ProbeCase{"sevenzip_signature", "noextension", 0, "7z\xBC\xAF\x27\x1C"s, true},
        ProbeCase{"ustar_at_257", "backup.dat", 257, "ustar\0"s, true},
        ProbeCase{"gnu_tar_at_257", "a.cbt", 257, "ustar  \0"s, true},
        ProbeCase{"gzip_named_tgz", "photos.tgz", 0, "\x1F\x8B\x08"s, true},
        ProbeCase{"gzip_named_tar_gz", "PHOTOS.TAR.GZ", 0, "\x1F\x8B\x08"s, true},
        ProbeCase{"bzip2_named_tbz2", "x.tbz2", 0, "BZh9"s, true},
        ProbeCase{"xz_named_tar_xz", "x.tar.xz", 0, "\xFD\x37zXZ\0"s, true},
        ProbeCase{"zstd_named_tzst", "x.tzst", 0, "\x28\xB5\x2F\xFD"s, true},
        ProbeCase{"lha_lh5_method", "old.lzh", 2, "-lh5-"s, true},
        ProbeCase{"lha_stored_folder", "old.lha", 2, "-lhd-"s, true},
        ProbeCase{"gzip_of_a_single_file", "drawing.svg.gz", 0, "\x1F\x8B\x08"s, false},
        ProbeCase{"bzip2_named_like_nothing", "x.bz2", 0, "BZh9"s, false},
        ProbeCase{"zip_is_left_to_the_program", "book.cbz", 0, "PK\x03\x04"s, false},
        ProbeCase{"rar_signature_of_no_known_version", "x.rar", 0, "Rar!\x1A\x07\x02"s, false},
        ProbeCase{"jpeg_named_rar", "x.rar", 0, "\xFF\xD8\xFF\xE0"s, false},
        ProbeCase{"zeros", "x.7z", 0, ""s, false}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.label); });

// ---- every format: listing, lookup and extraction -------------------------------------------

const std::string kBigPage = noise(200 * 1024, 7);  // several pieces of the plug-in's reads

// The order matters: the damage tests address the last item by its index, 4. Of the five items one
// is a folder, so a listing shows four records.
std::vector<Item> bookItems() {
    return {
        {"cover.png", noise(1000, 1)},     {"pages/", "", true},
        {"pages/001.jpg", kBigPage},       {"pages/empty.txt", ""},
        {"写真/猫 ü.png", noise(3000, 2)},
    };
}

// The members bookItems() should list, without positions: folders left out.
std::vector<Listed> bookRecords(const std::string& method) {
    // A path keeps its trailing slash and is empty for a member at the top. The size is used twice
    // because the plug-in is expected to report the same number as packed and as unpacked size in
    // these formats, the compressed ones included.
    const auto record = [&](const char* path, const char* name, size_t size) {
        return Listed{method, 0, uint32_t(size), uint32_t(size), int32_t(kMemberTime), path, name};
    };
    return {record("", "cover.png", 1000), record("pages/", "001.jpg", kBigPage.size()),
            record("pages/", "empty.txt", 0), record("写真/", "猫 ü.png", 3000)};
}

// Folders get an entry too, with empty contents, but no listing asks for them.
std::map<std::string, std::string> contentsByName(const std::vector<Item>& items) {
    std::map<std::string, std::string> contents;
    for (const Item& item : items) contents[item.name] = item.data;
    return contents;
}

// The records without their positions, in name order; the positions are checked on their own.
std::vector<Listed> withoutPositions(std::vector<Listed> records) {
    // The records come in by value, so the caller's list keeps its positions and its order.
    // Sorting by the full name makes lists comparable whose archives store the members in
    // different orders.
    for (Listed& record : records) record.position = 0;
    std::sort(records.begin(), records.end(), [](const Listed& a, const Listed& b) {
        return a.path + a.filename < b.path + b.filename;
    });
    return records;
}

struct FormatCase {
    const char* label;
    const char* fileName;
    int format;
    std::vector<int> filters;
    const char* method;
};

class EveryFormat : public ArchivePluginTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(EveryFormat, ListsFindsAndExtractsEachMember) {
    const FormatCase& c = GetParam();
    const std::vector<Item> items = bookItems();
    const std::string bytes = writeArchive(c.format, c.filters, items);
    const fs::path archive = save(c.fileName, bytes);
    const std::map<std::string, std::string> contents = contentsByName(items);

    std::vector<char> header(2000, 0);
    // An archive shorter than the buffer is padded with zeros, and a longer one is cut at 2000
    // bytes.
    std::memcpy(header.data(), bytes.data(), std::min(bytes.size(), header.size()));
    EXPECT_NE(spi().isSupportedW(widePath(archive).c_str(), header.data()), 0);

    // Positions are places in the archive's own order (libarchive's 7z writer puts empty files
    // and folders last), so they are checked through what they extract.
    const Listing listed = listNarrow(archive);
    ASSERT_EQ(listed.result, SPI_OK);
    EXPECT_EQ(withoutPositions(listed.records), withoutPositions(bookRecords(c.method)));
    // The narrow listing was checked against the expected records above. The other two must equal
    // it exactly, positions and order included.
    for (const Listing& other : {listWide(archive), listMemory(bytes)}) {
        EXPECT_EQ(other.result, SPI_OK);
        EXPECT_EQ(other.records, listed.records);
    }

    const fs::path dest = folder("out");
    std::set<uint32_t> positions;
    for (const Listed& want : listed.records) {
        SCOPED_TRACE(want.filename);
        const std::string name = want.path + want.filename;
        // A listed name that was never put into the archive makes at() throw, which fails the
        // test.
        const std::string& content = contents.at(name);
        // The insertion reports false for a position seen before, so two members can't share one.
        EXPECT_TRUE(positions.insert(want.position).second);

        SpiFileInfo narrow{};
        ASSERT_EQ(spi().getFileInfo(archive.c_str(), 0, name.c_str(), 0, &narrow), SPI_OK);
        EXPECT_EQ(fromRecord(narrow), want);
        SpiFileInfoW wide{};
        // With SPI_INPUT_MEMORY the path parameter points to the archive's bytes, here only cast
        // to the wide character type. The length next to it still counts bytes, not 16-bit units.
        const auto* memory = reinterpret_cast<const char16_t*>(bytes.data());
        ASSERT_EQ(spi().getFileInfoW(memory, intptr_t(bytes.size()),
                                     u16(std::string_view(name)).c_str(), SPI_INPUT_MEMORY, &wide),
                  SPI_OK);
        EXPECT_EQ(fromRecord(wide), want);

        for (bool wideCall : {false, true}) {
            const Extracted extracted = extractToMemory(archive, want.position, wideCall);
            EXPECT_EQ(extracted.result, SPI_OK);
            // The strings are compared inside EXPECT_TRUE so that a mismatch doesn't print 200 KB
            // of binary data.
            EXPECT_TRUE(extracted.bytes == content) << "to memory, wide " << wideCall;
        }
        ASSERT_EQ(extractToFolder(archive, want.position, dest), SPI_OK);
        // The file is looked up directly in the folder, without the member's path: pages/001.jpg
        // must arrive as 001.jpg.
        EXPECT_TRUE(readFile(dest / fs::u8path(want.filename)) == content) << "to a folder";
    }
    // Folders count in the tree as well, so a "pages" folder created on the way would make five
    // entries or more instead of four.
    EXPECT_EQ(tree(dest).size(), listed.records.size()) << "one file per member, nothing else";
}

// A compressed tar is expected with the same solid mark as a 7z of several files, because its
// members can be reached only by unpacking from the start. A plain tar can be read in place and
// keeps "tar".
INSTANTIATE_TEST_SUITE_P(
    ArchivePlugin, EveryFormat,
    ::testing::Values(
        FormatCase{"sevenzip", "book.cb7", ARCHIVE_FORMAT_7ZIP, {}, "7zip_s"},
        FormatCase{"ustar", "book.tar", ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, {}, "tar"},
        FormatCase{"gnutar", "book.cbt", ARCHIVE_FORMAT_TAR_GNUTAR, {}, "tar"},
        FormatCase{"tar_gz",
                   "book.tgz",
                   ARCHIVE_FORMAT_TAR_PAX_RESTRICTED,
                   {ARCHIVE_FILTER_GZIP},
                   "7zip_s"},
        FormatCase{"tar_bz2",
                   "book.tar.bz2",
                   ARCHIVE_FORMAT_TAR_PAX_RESTRICTED,
                   {ARCHIVE_FILTER_BZIP2},
                   "7zip_s"},
        FormatCase{
            "tar_xz", "book.txz", ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, {ARCHIVE_FILTER_XZ}, "7zip_s"},
        FormatCase{"tar_zst",
                   "book.tar.zst",
                   ARCHIVE_FORMAT_TAR_PAX_RESTRICTED,
                   {ARCHIVE_FILTER_ZSTD},
                   "7zip_s"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.label); });

// ---- the solid mark -------------------------------------------------------------------------

struct SolidCase {
    const char* label;
    const char* fileName;
    // A plain function pointer, so the lambdas in the table must capture nothing. The archive is
    // built when its test runs, not when the table is.
    std::string (*make)();
    const char* method;
};

const std::vector<Item> kTwoPages = {{"1.jpg", noise(500, 3)}, {"2.jpg", noise(700, 4)}};

class SolidMark : public ArchivePluginTest, public ::testing::WithParamInterface<SolidCase> {};

TEST_P(SolidMark, MarksMembersOfArchivesReadOnlyFromTheStart) {
    const SolidCase& c = GetParam();
    const std::string bytes = c.make();
    const fs::path archive = save(c.fileName, bytes);
    const Listing listing = listWide(archive);
    ASSERT_EQ(listing.result, SPI_OK);
    ASSERT_FALSE(listing.records.empty());
    for (const Listed& record : listing.records) {
        EXPECT_EQ(record.method, c.method) << record;
        // Each member is extracted with a call of its own, so the second page of a solid archive
        // must be reachable without the first having been asked for.
        const Extracted extracted = extractToMemory(archive, record.position, true);
        ASSERT_EQ(extracted.result, SPI_OK);
        EXPECT_EQ(extracted.bytes.size(), record.filesize);
    }
}

// The cases come in pairs that isolate what sets the mark: a 7z with one file is "7zip" and with
// two "7zip_s", the same ustar tar changes its mark when gzipped, and a RAR gets it from its solid
// flag.
INSTANTIATE_TEST_SUITE_P(
    ArchivePlugin, SolidMark,
    ::testing::Values(
        SolidCase{"sevenzip_of_one_file", "one.7z",
                  [] { return writeArchive(ARCHIVE_FORMAT_7ZIP, {}, {kTwoPages[0]}); }, "7zip"},
        SolidCase{"sevenzip_of_two_files", "two.7z",
                  [] { return writeArchive(ARCHIVE_FORMAT_7ZIP, {}, kTwoPages); }, "7zip_s"},
        SolidCase{"plain_tar", "two.tar",
                  [] { return writeArchive(ARCHIVE_FORMAT_TAR_USTAR, {}, kTwoPages); }, "tar"},
        SolidCase{
            "gzipped_tar", "two.tgz",
            [] { return writeArchive(ARCHIVE_FORMAT_TAR_USTAR, {ARCHIVE_FILTER_GZIP}, kTwoPages); },
            "7zip_s"},
        SolidCase{"rar4", "two.rar", [] { return storedRar(RarVersion::V4, false, kTwoPages); },
                  "rar"},
        // libarchive reads no member of a RAR 4 solid block past the first (see below), so
        // the flag is shown on a solid archive of one file.
        SolidCase{"rar4_solid", "one.cbr",
                  [] { return storedRar(RarVersion::V4, true, {kTwoPages[0]}); }, "7zip_s"},
        SolidCase{"rar5", "five.rar", [] { return storedRar(RarVersion::V5, false, kTwoPages); },
                  "rar"},
        SolidCase{"rar5_solid", "five.cbr",
                  [] { return storedRar(RarVersion::V5, true, kTwoPages); }, "7zip_s"}),
    [](const ::testing::TestParamInfo<SolidCase>& info) { return std::string(info.param.label); });

// ---- lookup by name -------------------------------------------------------------------------

struct LookupCase {
    const char* label;
    const char* wanted;
    unsigned flag;
    const char* found;  // the file name of the record found, or null
};

class NameLookup : public ArchivePluginTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(NameLookup, PrefersTheExactName) {
    const LookupCase& c = GetParam();
    // Two names differ only in case, with the upper-case one stored first. A search that took the
    // first match without regard to case would answer "Dir/page.jpg" with Page.JPG, so it has to
    // go on looking for an exact match.
    const fs::path archive =
        save("case.tar",
             writeArchive(
                 ARCHIVE_FORMAT_TAR_USTAR, {},
                 {{"Dir/Page.JPG", "upper"}, {"Dir/page.jpg", "lower"}, {"Other.Png", "other"}}));
    SpiFileInfo narrow{};
    SpiFileInfoW wide{};
    const int narrowResult = spi().getFileInfo(archive.c_str(), 0, c.wanted, c.flag, &narrow);
    const int wideResult = spi().getFileInfoW(
        widePath(archive).c_str(), 0, u16(std::string_view(c.wanted)).c_str(), c.flag, &wide);
    // Both forms must fail when nothing is to be found; what they left in the records doesn't
    // matter then.
    if (!c.found) {
        EXPECT_NE(narrowResult, SPI_OK);
        EXPECT_NE(wideResult, SPI_OK);
        return;
    }
    ASSERT_EQ(narrowResult, SPI_OK);
    ASSERT_EQ(wideResult, SPI_OK);
    EXPECT_EQ(fromRecord(narrow).filename, c.found);
    // The table is checked against the narrow record only; the wide one must agree with it in
    // every field.
    EXPECT_EQ(fromRecord(wide), fromRecord(narrow));
}

// "other.png" appears twice: flag 0 finds Other.Png, and flag 0x80 turns the same request into a
// miss. A bare "page.jpg" isn't found either, because the folder is part of the name that is
// compared.
INSTANTIATE_TEST_SUITE_P(
    GetFileInfo, NameLookup,
    ::testing::Values(LookupCase{"exact_among_case_twins", "Dir/page.jpg", 0, "page.jpg"},
                      LookupCase{"other_exact_twin", "Dir/Page.JPG", 0, "Page.JPG"},
                      LookupCase{"case_differs_first_twin_wins", "DIR/PAGE.jpg", 0, "Page.JPG"},
                      LookupCase{"case_differs_single", "other.png", 0, "Other.Png"},
                      LookupCase{"exact_case_asked", "other.png", 0x80, nullptr},
                      LookupCase{"file_name_without_folder", "page.jpg", 0, nullptr},
                      LookupCase{"absent", "missing.png", 0, nullptr}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.label); });

// ---- extraction to a folder -----------------------------------------------------------------

TEST_F(ArchivePluginTest, HostileNamesLandInsideTheDestinationFolderOnly) {
    // Each item that can be extracted has a different last part, so none overwrites another in the
    // one destination folder.
    const std::vector<Item> items = {
        {"../escape.txt", "up"},
        {"/absolute.txt", "root"},
        {"a/../../deeper.txt", "deeper"},
        {"../../../../../../../../../../tmp/far.txt", "far"},
        {"dots/..", "dots"},
        {"inside/plain.txt", "plain"},
    };
    const fs::path archive =
        save("hostile.tar", writeArchive(ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, {}, items));
    const fs::path dest = folder("work/dest");

    // The listing reports names as stored; only the last part is ever used for a file.
    const Listing listing = listWide(archive);
    ASSERT_EQ(listing.result, SPI_OK);
    std::map<std::string, uint32_t> positions;
    for (const Listed& record : listing.records) {
        positions[record.path + record.filename] = record.position;
    }
    // As many distinct names as items means that no name was dropped or changed into another one;
    // the lookups below then find each by its stored spelling.
    ASSERT_EQ(positions.size(), items.size());

    for (const char* name : {"../escape.txt", "/absolute.txt", "a/../../deeper.txt",
                             "../../../../../../../../../../tmp/far.txt", "inside/plain.txt"}) {
        EXPECT_EQ(extractToFolder(archive, positions.at(name), dest), SPI_OK) << name;
    }
    // The last part of this name is "..", which can't name a file, so the call has to fail rather
    // than pick some other name.
    EXPECT_NE(extractToFolder(archive, positions.at("dots/.."), dest), SPI_OK);

    // The tree starts one level above the destination, so a file written through "../" would show
    // up next to "dest".
    EXPECT_EQ(tree(root_ / "work"),
              (std::set<std::string>{"dest", "dest/escape.txt", "dest/absolute.txt",
                                     "dest/deeper.txt", "dest/far.txt", "dest/plain.txt"}));
    EXPECT_EQ(readFile(dest / "escape.txt"), "up");
    // This name points far outside the tree listed above, so its contents are checked where they
    // should have arrived.
    EXPECT_EQ(readFile(dest / "far.txt"), "far");
}

TEST_F(ArchivePluginTest, ExtractionReplacesALinkInTheDestinationInsteadOfFollowingIt) {
    const fs::path archive =
        save("page.tar", writeArchive(ARCHIVE_FORMAT_TAR_USTAR, {}, {{"page.jpg", "member"}}));
    const fs::path dest = folder("dest");
    const fs::path elsewhere = save("elsewhere.jpg", "untouched");
    // Opening dest/page.jpg for writing would follow this link and overwrite elsewhere.jpg. The
    // plug-in has to put a new file in the link's place.
    fs::create_symlink(elsewhere, dest / "page.jpg");

    ASSERT_EQ(extractToFolder(archive, 0, dest), SPI_OK);
    EXPECT_FALSE(fs::is_symlink(dest / "page.jpg"));
    EXPECT_EQ(readFile(dest / "page.jpg"), "member");
    EXPECT_EQ(readFile(elsewhere), "untouched");
}

// Cancels at the second report, after the first piece; `data` points to the count of reports.
int cancelAtSecondReport(int, int, intptr_t data) {
    // The count goes up before the comparison, so the first report returns 0 and the second 1,
    // which asks for the cancel. Later reports would return 0 again, so the caller can tell from
    // the count whether there were more.
    return ++*reinterpret_cast<int*>(data) == 2;
}

int neverCancel(int num, int denom, intptr_t) {
    // A fraction below 0 or above 1 returns non-zero and so cancels. A senseless report therefore
    // turns up as a failed extraction in the tests that use this callback.
    return num < 0 || num > denom;
}

TEST_F(ArchivePluginTest, CancelledExtractionLeavesNothingBehind) {
    const std::string bytes =
        writeArchive(ARCHIVE_FORMAT_TAR_USTAR, {ARCHIVE_FILTER_GZIP}, {{"big.jpg", kBigPage}});
    const fs::path archive = save("big.tgz", bytes);
    const fs::path dest = folder("dest");

    int reports = 0;
    EXPECT_EQ(extractToFolder(archive, 0, dest, cancelAtSecondReport, intptr_t(&reports)),
              SPI_CANCELLED);
    // Neither the unfinished member nor a temporary file may remain in the folder.
    EXPECT_TRUE(tree(dest).empty());
    // The counter must start again at 0, or the second extraction would never see the report that
    // cancels.
    reports = 0;
    EXPECT_EQ(extractToMemory(archive, 0, false, cancelAtSecondReport, intptr_t(&reports)).result,
              SPI_CANCELLED);
    // Exactly two reports: after the answer that cancels, the plug-in must not call again.
    EXPECT_EQ(reports, 2);

    // Progress that never cancels sees sane fractions and changes nothing.
    EXPECT_EQ(extractToMemory(archive, 0, true, neverCancel).bytes, kBigPage);
    // The same folder is used again, which shows that the cancelled attempt does not stand in the
    // way of a later one.
    EXPECT_EQ(extractToFolder(archive, 0, dest, neverCancel), SPI_OK);
    EXPECT_EQ(tree(dest), (std::set<std::string>{"big.jpg"}));
}

TEST_F(ArchivePluginTest, PositionsThatAreNotFilesAreRefused) {
    const fs::path archive =
        save("mixed.tar", writeArchive(ARCHIVE_FORMAT_TAR_USTAR, {},
                                       {{"folder/", "", true}, {"folder/page.jpg", "page"}}));
    // Folders take up a position although listings leave them out: here the folder is 0 and the
    // page 1.
    EXPECT_NE(extractToMemory(archive, 0, true).result, SPI_OK);  // the folder
    EXPECT_EQ(extractToMemory(archive, 1, true).bytes, "page");
    EXPECT_NE(extractToMemory(archive, 2, true).result, SPI_OK);  // past the end
    // The largest 32-bit position, 4294967295, must be refused like any other past the end,
    // without wrapping round to a valid one.
    EXPECT_NE(extractToMemory(archive, uint32_t(-1), true).result, SPI_OK);
    // A member can only be named by position in a file; memory sources cannot say which.
    SpiHandle handle = nullptr;
    const std::string bytes = readFile(archive);
    // The archive is the same one whose page came out by position above, so the refusal is due to
    // the memory source alone.
    EXPECT_NE(spi().getFile(bytes.data(), intptr_t(bytes.size()), reinterpret_cast<char*>(&handle),
                            SPI_INPUT_MEMORY | SPI_OUTPUT_MEMORY, nullptr, 0),
              SPI_OK);
    EXPECT_EQ(handle, nullptr);
}

// ---- names ----------------------------------------------------------------------------------

TEST_F(ArchivePluginTest, NamesThatDoNotFitARecordAreLeftOutOfThatListingOnly) {
    std::string cats;
    for (int i = 0; i < 70; ++i) cats += "猫";  // 210 bytes of UTF-8, 70 UTF-16 units
    // A narrow field holds 200 bytes with its terminating zero, so 199 bytes are the longest text
    // that fits.
    const std::string longFolder = std::string(198, 'd') + "/";  // 199 bytes: fits exactly
    // Measured against that limit, the first name has 214 bytes but only 74 UTF-16 units, so only
    // the wide form can hold it. The second has 200 in either form and fits neither. The third has
    // a folder of 199 and fits both, and the fourth, with its slash, has a folder of 200 and fits
    // neither.
    const std::vector<Item> items = {
        {cats + ".jpg", "cats"},
        {std::string(200, 'a'), "too long everywhere"},
        {longFolder + "fits.jpg", "fits"},
        {std::string(199, 'e') + "/nofit.jpg", "no fit"},
        {"last.jpg", "last"},
    };
    const fs::path archive =
        save("names.tar", writeArchive(ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, {}, items));

    // The position is put in front of each name so that the gaps show: members left out of a
    // listing still count, and the narrow one goes from 2 to 4.
    const auto names = [](const Listing& listing) {
        std::vector<std::string> names;
        for (const Listed& record : listing.records) {
            names.push_back(std::to_string(record.position) + ":" + record.path + record.filename);
        }
        return names;
    };
    EXPECT_EQ(names(listNarrow(archive)),
              (std::vector<std::string>{"2:" + longFolder + "fits.jpg", "4:last.jpg"}));
    EXPECT_EQ(names(listWide(archive)),
              (std::vector<std::string>{"0:" + cats + ".jpg", "2:" + longFolder + "fits.jpg",
                                        "4:last.jpg"}));
    SpiFileInfo narrow{};
    // A lookup follows the limits of its own form: the narrow call misses the name that the wide
    // call below finds.
    EXPECT_NE(spi().getFileInfo(archive.c_str(), 0, (cats + ".jpg").c_str(), 0, &narrow), SPI_OK);
    SpiFileInfoW wide{};
    const std::u16string wideCats = u16(std::string_view(cats + ".jpg"));
    EXPECT_EQ(spi().getFileInfoW(widePath(archive).c_str(), 0, wideCats.c_str(), 0, &wide), SPI_OK);
    // Positions still reach every member.
    EXPECT_EQ(extractToMemory(archive, 1, true).bytes, "too long everywhere");
}

TEST_F(ArchivePluginTest, ShiftJisNamesOfOldArchivesAreReadAsCp932) {
    // "次のページ.jpg" in Shift_JIS, the way old Japanese archivers stored it.
    const std::string stored = "\x8E\x9F\x82\xCC\x83\x79\x81\x5B\x83\x57.jpg";
    const fs::path archive = save(
        "old.tar", writeArchive(ARCHIVE_FORMAT_TAR_USTAR, {}, {{stored, "page", false, true}}));

    const Listing narrow = listNarrow(archive), wide = listWide(archive);
    // An ASSERT, because the next line reads the first record.
    ASSERT_EQ(narrow.records.size(), 1u);
    EXPECT_EQ(narrow.records[0].filename, "次のページ.jpg");
    EXPECT_EQ(wide.records, narrow.records);
    SpiFileInfoW record{};
    EXPECT_EQ(spi().getFileInfoW(widePath(archive).c_str(), 0, u"次のページ.jpg", 0, &record),
              SPI_OK);
    const fs::path dest = folder("dest");
    ASSERT_EQ(extractToFolder(archive, 0, dest), SPI_OK);
    // On disk the name is UTF-8 as well, not the Shift_JIS bytes that the archive holds.
    EXPECT_EQ(readFile(dest / fs::u8path("次のページ.jpg")), "page");
}

// ---- solid extraction -----------------------------------------------------------------------

// What ExtractSolidArchive handed over, gathered by the callback (which gets no user data).
struct Delivery {
    std::vector<std::string> order;               // members, in the order they came
    std::map<std::string, std::string> contents;  // member name -> bytes
    std::map<std::string, Listed> records;        // member name -> its record
    std::map<std::string, size_t> pieces;         // member name -> number of calls
    std::vector<std::string> problems;
    int calls = 0;
    // The callback counts from 1, so a 0 here is never reached.
    int cancelAtCall = 0;  // 0: never
};
// The callback has no parameter for its own data, so extractSolid leaves the target here. Being
// thread-local, it is seen only by callbacks made on the thread that called the plug-in.
thread_local Delivery* delivery = nullptr;

// Called for each piece of a member. It must not stop at a fault, so it notes what is wrong in
// problems and the test looks at them afterwards. Offset 0 marks the start of a member, and the
// later pieces are found again by name.
int collect(const void* data, uint32_t size, uint64_t offset, const SpiFileInfoW* info,
            int* cancel) {
    Delivery& d = *delivery;
    ++d.calls;
    const Listed record = fromRecord(*info);
    const std::string name = record.path + record.filename;
    if (offset == 0) {
        if (d.contents.contains(name)) d.problems.push_back(name + " started twice");
        d.order.push_back(name);
        // This creates the entry, so that a member without any bytes is still known as delivered.
        d.contents[name];
        d.records[name] = record;
    }
    std::string& content = d.contents[name];
    // The offset must equal what has arrived so far. After a piece of 100 bytes the next must
    // start at 100; a larger number is a gap and a smaller one an overlap.
    if (offset != content.size()) d.problems.push_back(name + " has a gap");
    if (size > 0 && !data) d.problems.push_back(name + " has no data pointer");
    // An empty member comes with size 0 and may have a null pointer, so nothing is read from it.
    if (size > 0) content.append(static_cast<const char*>(data), size);
    ++d.pieces[name];
    if (d.calls == d.cancelAtCall) *cancel = 1;
    return 0;
}

int extractSolid(const fs::path& archive, Delivery& d) {
    delivery = &d;
    const int result = spi().extractSolidArchive(widePath(archive).c_str(), collect);
    // The Delivery usually lives on the test's stack, so the pointer is cleared before that object
    // can go away.
    delivery = nullptr;
    return result;
}

struct SolidExtractionCase {
    const char* label;
    const char* fileName;
    int format;
    std::vector<int> filters;
};

class SolidExtraction : public ArchivePluginTest,
                        public ::testing::WithParamInterface<SolidExtractionCase> {};

TEST_P(SolidExtraction, DeliversEveryMemberInOrderAndInPieces) {
    const SolidExtractionCase& c = GetParam();
    const std::vector<Item> items = bookItems();
    const fs::path archive = save(c.fileName, writeArchive(c.format, c.filters, items));
    const Listing listing = listWide(archive);
    ASSERT_EQ(listing.result, SPI_OK);

    Delivery d;
    ASSERT_EQ(extractSolid(archive, d), SPI_OK);
    // The message is evaluated only when the check fails, so front() isn't called on an empty
    // list.
    EXPECT_TRUE(d.problems.empty()) << d.problems.front();
    std::vector<std::string> listedOrder;
    for (const Listed& record : listing.records) {
        const std::string name = record.path + record.filename;
        listedOrder.push_back(name);
        // The square brackets add an empty record if the member never came, so the comparison
        // fails with both values printed instead of throwing.
        EXPECT_EQ(d.records[name], record) << "the record is the listed one";
        EXPECT_TRUE(d.contents[name] == contentsByName(items).at(name)) << name;
    }
    // Solid extraction must follow the order of the listing, which is also the archive's own.
    EXPECT_EQ(d.order, listedOrder);
    // The page has 204,800 bytes and must arrive in at least three pieces.
    EXPECT_GT(d.pieces["pages/001.jpg"], 2u);
    EXPECT_EQ(d.pieces["pages/empty.txt"], 1u) << "an empty member gets one call of size 0";
}

INSTANTIATE_TEST_SUITE_P(
    ExtractSolidArchive, SolidExtraction,
    ::testing::Values(SolidExtractionCase{"sevenzip", "book.7z", ARCHIVE_FORMAT_7ZIP, {}},
                      SolidExtractionCase{"tar_xz",
                                          "book.txz",
                                          ARCHIVE_FORMAT_TAR_PAX_RESTRICTED,
                                          {ARCHIVE_FILTER_XZ}}),
    [](const ::testing::TestParamInfo<SolidExtractionCase>& info) {
        return std::string(info.param.label);
    });

TEST_F(ArchivePluginTest, SolidExtractionStopsWhenTheCallbackCancels) {
    const fs::path archive = save("book.7z", writeArchive(ARCHIVE_FORMAT_7ZIP, {}, bookItems()));
    Delivery d;
    // The first call brings cover.png, the second the first piece of the page and the third
    // another piece of it, so the cancel comes with the member still unfinished.
    d.cancelAtCall = 3;  // inside the big page
    EXPECT_EQ(extractSolid(archive, d), SPI_CANCELLED);
    // The cancelling call must be the last one.
    EXPECT_EQ(d.calls, 3);
    EXPECT_EQ(d.order, (std::vector<std::string>{"cover.png", "pages/001.jpg"}));
}

// ---- damaged data ---------------------------------------------------------------------------

std::string sevenZipBook() {
    return writeArchive(ARCHIVE_FORMAT_7ZIP, {}, bookItems());
}
std::string tarGzBook() {
    return writeArchive(ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, {ARCHIVE_FILTER_GZIP}, bookItems());
}

struct DamageCase {
    const char* label;
    std::string (*make)();
};

class DamagedArchive : public ArchivePluginTest,
                       public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedArchive, FailsCleanly) {
    const std::string bytes = GetParam().make();
    // Every case is saved under this one name, whatever its real format, so the answers have to
    // come from the bytes.
    const fs::path archive = save("damaged.cb7", bytes);

    EXPECT_NE(listNarrow(archive).result, SPI_OK);
    EXPECT_NE(listWide(archive).result, SPI_OK);
    EXPECT_NE(listMemory(bytes).result, SPI_OK);
    SpiFileInfoW record{};
    EXPECT_NE(spi().getFileInfoW(widePath(archive).c_str(), 0, u"写真/猫 ü.png", 0, &record),
              SPI_OK);
    // The last page of the book, which no damage leaves readable.
    EXPECT_NE(extractToMemory(archive, 4, true).result, SPI_OK);
    const fs::path dest = folder("dest");
    EXPECT_NE(extractToFolder(archive, 4, dest), SPI_OK);
    // A member that fails part-way must not leave a piece of itself in the folder.
    EXPECT_TRUE(tree(dest).empty());
    Delivery d;
    EXPECT_NE(extractSolid(archive, d), SPI_OK);
    // Members before the damage may have been delivered by then. Only the last page, item 4, must
    // not have come through whole, so a missing or incomplete one passes.
    EXPECT_FALSE(d.contents.contains("写真/猫 ü.png") &&
                 d.contents["写真/猫 ü.png"] == bookItems()[4].data);
}

std::string cut(const std::string& bytes, size_t size) {
    return bytes.substr(0, size);
}

INSTANTIATE_TEST_SUITE_P(
    ArchivePlugin, DamagedArchive,
    ::testing::Values(
        DamageCase{"empty_file", [] { return std::string(); }},
        DamageCase{"sevenzip_signature_then_noise",
                   [] { return "7z\xBC\xAF\x27\x1C"s + noise(5000, 9); }},
        DamageCase{"sevenzip_cut_in_half",
                   [] { return cut(sevenZipBook(), sevenZipBook().size() / 2); }},
        DamageCase{"sevenzip_cut_inside_its_header",
                   [] { return cut(sevenZipBook(), sevenZipBook().size() - 40); }},
        DamageCase{"sevenzip_start_header_checksum_mismatch",
                   [] {
                       std::string archive = sevenZipBook();
                       // Flipping one bit moves the recorded offset by one, while the stored CRC
                       // stays as it was and no longer matches.
                       archive[12] ^= 0x01;  // the offset of the header, under the CRC
                       return archive;
                   }},
        DamageCase{"tar_gz_cut_in_half", [] { return cut(tarGzBook(), tarGzBook().size() / 2); }},
        DamageCase{"tar_with_a_broken_header_checksum",
                   [] {
                       std::string tar = writeArchive(ARCHIVE_FORMAT_TAR_USTAR, {}, bookItems());
                       // The first member takes one header block of 512 bytes and two blocks for
                       // its 1000 bytes of data, so the second header starts at 512 * 3 = 1536.
                       // Its checksum field begins 148 bytes in, at 1684.
                       tar[512 * 3 + 148] ^= 0x11;  // the second member's header checksum
                       return tar;
                   }},
        // A limit of libarchive rather than damage: members of a RAR 4 solid block after the
        // first cannot be read, so such an archive fails as a whole and the host moves on.
        DamageCase{"rar4_solid_block", [] { return storedRar(RarVersion::V4, true, bookItems()); }},
        DamageCase{"lha_header_then_noise", [] { return "\x20\x00-lh5-"s + noise(3000, 12); }},
        DamageCase{"rar_signature_then_noise",
                   [] { return "Rar!\x1A\x07\x01\x00"s + noise(3000, 10); }},
        DamageCase{"zip_is_not_taken", [] { return "PK\x03\x04"s + noise(3000, 11); }}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.label); });

TEST_F(ArchivePluginTest, MissingFilesAndFoldersAreReadErrors) {
    const fs::path missing = root_ / "missing.7z";
    EXPECT_EQ(listWide(missing).result, SPI_FILE_READ_ERROR);
    // A folder given in place of an archive must give the same code as a file that doesn't exist.
    EXPECT_EQ(listNarrow(root_).result, SPI_FILE_READ_ERROR);
    EXPECT_EQ(extractToMemory(missing, 0, true).result, SPI_FILE_READ_ERROR);
    Delivery d;
    EXPECT_EQ(extractSolid(root_, d), SPI_FILE_READ_ERROR);
}

// Damage anywhere, many times over: every call returns, and whatever it returns is consistent.
TEST_F(ArchivePluginTest, MangledArchivesNeverCrashOrHang) {
    const std::vector<std::string> originals = {
        sevenZipBook(), tarGzBook(),
        writeArchive(ARCHIVE_FORMAT_TAR_USTAR, {ARCHIVE_FILTER_BZIP2}, bookItems()),
        storedRar(RarVersion::V4, true, bookItems()),
        storedRar(RarVersion::V5, false, bookItems())};
    // The fixed start value makes every run mangle the same bytes, so a failure can be repeated.
    uint32_t state = 12345;
    const auto random = [&](uint32_t bound) {
        // The multiplication wraps modulo 2^32, which unsigned arithmetic defines. The lowest 8
        // bits are dropped because in such a generator they repeat after short cycles. The bound
        // must not be 0.
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    int listed = 0;
    for (const std::string& original : originals) {
        for (int round = 0; round < 60; ++round) {
            std::string bytes = original;
            // Every fourth round, 15 of the 60, cuts the archive short instead of changing bytes.
            // The new size is from 0 to one less than the old, so an empty file can occur too.
            if (round % 4 == 3) {
                bytes.resize(random(uint32_t(bytes.size())));
            } else {
                // Mostly near the start and the end, where the headers are.
                for (int hits = 1 + int(random(4)); hits > 0; --hits) {
                    const uint32_t span = std::min<uint32_t>(uint32_t(bytes.size()), 2048);
                    // The span never exceeds the size, so both choices stay in range. With 5000
                    // bytes and a span of 2048 the place is either 0 to 2047 or 2952 to 4999.
                    const uint32_t at =
                        random(2) ? random(span) : uint32_t(bytes.size()) - 1 - random(span);
                    bytes[at] = char(random(256));
                }
            }
            const fs::path archive = save("mangled.bin", bytes);
            const Listing listing = listWide(archive);
            listed += listing.result == SPI_OK;
            // The same bytes must be judged alike whether they come from a file or from memory.
            EXPECT_EQ(listMemory(bytes).result == SPI_OK, listing.result == SPI_OK);
            for (const Listed& record : listing.records) {
                const Extracted extracted = extractToMemory(archive, record.position, true);
                // A listed member may fail to extract, since its data can be damaged while the
                // headers are not. If it succeeds, though, its size must be the one listed.
                if (extracted.result == SPI_OK) {
                    EXPECT_EQ(extracted.bytes.size(), record.filesize) << record;
                }
            }
            Delivery d;
            // The result isn't checked, as damage may or may not stop the extraction; what counts
            // is that the call returns.
            extractSolid(archive, d);
        }
    }
    // If no listing succeeded, the loops over the records would never have run and the size check
    // would have proved nothing.
    EXPECT_GT(listed, 0) << "some damage leaves the listing readable";
}

}  // namespace
