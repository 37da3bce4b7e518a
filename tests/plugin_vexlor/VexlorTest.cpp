// vexlor.spi driven through its exports, as a host drives it: the library is opened with dlopen
// (a copy in a private folder, so that each test controls the vexlor.ini beside it) and its
// pictures are checked against ImageMagick's own decoding of the same files.
#include <spi/spi.h>

#include <QApplication>
#include <QByteArray>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The WMF loader GdkPixbuf uses (libwmf's) never frees the raster it renders into, so every WMF
// decoded leaks its pixels. That is outside the plug-in; sanitizer builds look past it.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this hook for its suppressions. A "leak:" entry drops a leak when its
    // pattern matches a function, source file or module name in the allocation's stack, so leaks
    // that don't pass through libwmf are still reported.
    return "leak:libwmf-0.2.so\n";
}

namespace {

// ---- the plug-in ----------------------------------------------------------------------------

struct Plugin {
    explicit Plugin(const QString& path) {
        // RTLD_NOW resolves undefined functions here, so a missing dependency shows up as a null
        // handle instead of a crash in the middle of a test. RTLD_LOCAL keeps the plug-in's
        // symbols out of the lookup of libraries loaded later.
        handle = dlopen(path.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) return;
        // Takes the target type from the member passed in, so the cast follows the field's
        // declaration. An export that isn't found leaves its pointer null, which complete() then
        // reports.
        const auto bind = [this](auto& function, const char* name) {
            function =
                reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
        };
        bind(getPluginInfo, "GetPluginInfo");
        bind(isSupported, "IsSupported");
        bind(isSupportedW, "IsSupportedW");
        bind(getPictureInfo, "GetPictureInfo");
        bind(getPictureInfoW, "GetPictureInfoW");
        bind(getPicture, "GetPicture");
        bind(getPictureW, "GetPictureW");
        bind(getPictureRev, "GetPictureRev");
        bind(getPictureRevW, "GetPictureRevW");
        bind(getPreview, "GetPreview");
        bind(getPreviewW, "GetPreviewW");
        bind(configurationDlg, "ConfigurationDlg");
        bind(isVexlor, "IsVexlor");
        bind(getLastProblem, "GetLastProblem");
        bind(setVectorScale, "SetVectorScale");
    }
    ~Plugin() {
        // Every function pointer bound above dangles once the library is unloaded, so nothing may
        // be called through them after this object is gone.
        if (handle) dlclose(handle);
    }
    // A copy would hold the same handle and close it a second time.
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // Covers both ways of failing: the library did not open, or it opened but lacks one of the
    // exports.
    bool complete() const {
        return handle && getPluginInfo && isSupported && isSupportedW && getPictureInfo &&
               getPictureInfoW && getPicture && getPictureW && getPictureRev && getPictureRevW &&
               getPreview && getPreviewW && configurationDlg && isVexlor && getLastProblem &&
               setVectorScale;
    }

    void* handle = nullptr;
    SpiGetPluginInfo getPluginInfo = nullptr;
    SpiIsSupported isSupported = nullptr;
    SpiIsSupportedW isSupportedW = nullptr;
    SpiGetPictureInfo getPictureInfo = nullptr;
    SpiGetPictureInfoW getPictureInfoW = nullptr;
    SpiGetPicture getPicture = nullptr;
    SpiGetPictureW getPictureW = nullptr;
    SpiGetPicture getPictureRev = nullptr;
    SpiGetPictureW getPictureRevW = nullptr;
    SpiGetPicture getPreview = nullptr;
    SpiGetPictureW getPreviewW = nullptr;
    SpiConfigurationDlg configurationDlg = nullptr;
    SpiIsVexlor isVexlor = nullptr;
    SpiGetLastProblem getLastProblem = nullptr;
    SpiSetVectorScale setVectorScale = nullptr;
};

// The records of the interface are packed; their fields are copied into plain structs before
// gtest takes references to them.
struct Header {
    uint32_t size = 0;
    int width = 0, height = 0, planes = 0, bitCount = 0;
    // Compares all five fields, which lets a test check in one step that two calls describe the
    // same picture.
    bool operator==(const Header&) const = default;
};

// What a picture call handed back, copied out of its handles (which are freed).
struct Bitmap {
    int result = -100;
    // Sizes of the memory blocks behind the handles. They stay 0 when a call hands back no valid
    // handle, and the failure tests rely on that.
    size_t infoSize = 0, bitsSize = 0;
    Header header;
    QByteArray bits;

    // Bytes per row, rounded up to a multiple of four as in a Windows bitmap. For 13 pixels at 24
    // bits that is 39 bytes, (39 + 3) / 4 * 4 = 40; at 32 bits it is 52, which needs no padding.
    size_t stride() const { return (size_t(header.width) * header.bitCount / 8 + 3) / 4 * 4; }
    // Here y counts rows in the order they are stored, so for a bottom-up picture row 0 is its
    // lowest line. There is no range check: y must be below the height, and the call must have
    // delivered pixels.
    const uint8_t* row(int y) const {
        return reinterpret_cast<const uint8_t*>(bits.constData()) + size_t(y) * stride();
    }
};

// Takes over both handles: their contents are copied and the handles freed, whether or not the
// call succeeded, so the caller must not use them afterwards.
Bitmap takeBitmap(int result, SpiHandle info, SpiHandle bits) {
    Bitmap bitmap;
    bitmap.result = result;
    if (SpiMemoryValid(info)) {
        bitmap.infoSize = SpiMemorySize(info);
        SpiBitmapInfoHeader header{};
        // Copies no more than the block holds. The fields missing from a block that is too short
        // stay zero instead of being read from beyond its end.
        std::memcpy(&header, SpiMemoryLock(info), std::min(bitmap.infoSize, sizeof header));
        SpiMemoryUnlock(info);
        bitmap.header = {header.size, header.width, header.height, header.planes, header.bitCount};
    }
    if (SpiMemoryValid(bits)) {
        bitmap.bitsSize = SpiMemorySize(bits);
        // This constructor makes a deep copy, so the pixels outlive the unlocking and freeing that
        // follow.
        bitmap.bits =
            QByteArray(static_cast<const char*>(SpiMemoryLock(bits)), qsizetype(bitmap.bitsSize));
        SpiMemoryUnlock(bits);
    }
    SpiMemoryFree(info);
    SpiMemoryFree(bits);
    return bitmap;
}

using NarrowPicture = SpiGetPicture;
using WidePicture = SpiGetPictureW;

// The top-down and bottom-up exports share one signature, so the same helper drives either and the
// test picks the row order by the pointer it passes.
Bitmap fromFile(NarrowPicture call, const QString& path) {
    SpiHandle info = nullptr, bits = nullptr;
    // The temporary UTF-8 string lives until the end of this full expression, which covers the
    // whole call. Both handles start out null, so a call that sets nothing leaves nothing to read.
    const int result = call(path.toUtf8().constData(), 0, SPI_INPUT_FILE, &info, &bits, nullptr, 0);
    return takeBitmap(result, info, bits);
}

Bitmap fromWideFile(WidePicture call, const QString& path) {
    SpiHandle info = nullptr, bits = nullptr;
    const std::u16string name = path.toStdU16String();
    const int result = call(name.c_str(), 0, SPI_INPUT_FILE, &info, &bits, nullptr, 0);
    return takeBitmap(result, info, bits);
}

Bitmap fromMemory(NarrowPicture call, const QByteArray& data) {
    SpiHandle info = nullptr, bits = nullptr;
    // The length travels beside the pointer, so zero bytes in the data don't cut it short. An
    // empty array still gives a pointer that is not null, with a length of 0.
    const int result =
        call(data.constData(), data.size(), SPI_INPUT_MEMORY, &info, &bits, nullptr, 0);
    return takeBitmap(result, info, bits);
}

struct PictureInfo {
    int result = -100;
    uint32_t width = 0, height = 0;
    int xDensity = 0, yDensity = 0, colorDepth = 0;
    // Records only whether the plug-in set hInfo, not what the handle holds.
    bool hasText = false;
};

PictureInfo pictureInfo(int result, const SpiPictureInfo& info) {
    return {result,         info.width,      info.height,          info.x_density,
            info.y_density, info.colorDepth, info.hInfo != nullptr};
}

PictureInfo pictureInfoOfFile(Plugin& plugin, const QString& path) {
    // Zeroed first, so that after a failing call that writes nothing the width and height read
    // back as 0.
    SpiPictureInfo info{};
    const int result = plugin.getPictureInfo(path.toUtf8().constData(), 0, SPI_INPUT_FILE, &info);
    return pictureInfo(result, info);
}

PictureInfo pictureInfoOfMemory(Plugin& plugin, const QByteArray& data) {
    SpiPictureInfo info{};
    const int result =
        plugin.getPictureInfo(data.constData(), data.size(), SPI_INPUT_MEMORY, &info);
    return pictureInfo(result, info);
}

// ---- fixtures -------------------------------------------------------------------------------

QByteArray runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // A program that can't be started, takes over a minute, crashes or exits with an error yields
    // an empty array, the same as one that prints nothing. The arguments go to the program without
    // a shell, so the parentheses used for ImageMagick need no quoting.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

bool writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    // Comparing the count with the size makes a short write count as a failure. The file is closed
    // when the QFile goes out of scope, so the data is there for the caller's next step.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A missing file and an empty one both come back as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray le16(int value) {
    // Only the low 16 bits are kept, lowest byte first: 0x0300 becomes the bytes 00 03.
    return QByteArray(1, char(value & 0xFF)) + char((value >> 8) & 0xFF);
}
QByteArray le32(uint32_t value) {
    // The low word goes first, so 0x9AC6CDD7 is stored as D7 CD C6 9A.
    return le16(int(value & 0xFFFF)) + le16(int(value >> 16));
}

// A WMF that fills its whole extent (width x height logical units) with red and draws no outline.
// `inch` > 0 adds the placeable header, which says how many of those units make an inch.
QByteArray redWmf(int width, int height, int inch) {
    QByteArray records;
    const auto record = [&](int function, const QByteArray& params) {
        // A record starts with its size in 16-bit words, counting the size itself (two words) and
        // the function number (one). Rectangle has four parameter words, so its size is 3 + 4 = 7.
        // The parameters must have an even number of bytes.
        records += le32(uint32_t(3 + params.size() / 2)) + le16(function) + params;
    };
    record(0x020B, le16(0) + le16(0));                      // SetWindowOrg
    // WMF stores parameters in the reverse of the order the drawing call takes them, so height
    // precedes width here, and the rectangle below runs bottom, right, top, left.
    record(0x020C, le16(height) + le16(width));             // SetWindowExt
    // Objects are numbered in the order they are created: the pen becomes 0 and the brush 1. The
    // two SelectObject records refer to them by those numbers, so changing the order here means
    // changing the numbers as well.
    record(0x02FA, le16(5) + le16(0) + le16(0) + le32(0));  // CreatePenIndirect: no pen
    record(0x012D, le16(0));                                // SelectObject
    // The colour is stored with red in its lowest byte, so 0x0000FF is pure red and not blue.
    record(0x02FC, le16(0) + le32(0x0000FF) + le16(0));     // CreateBrushIndirect: solid red
    record(0x012D, le16(1));                                // SelectObject
    record(0x041B, le16(height) + le16(width) + le16(0) + le16(0));  // Rectangle
    record(0x0000, {});                                              // end of file
    const int headerWords = 9;
    // The sizes are in words: 9 for this header plus 43 for the records above, 52 in all. The 2 is
    // the number of objects, and the 8 is the size of the largest record, the pen's 3 + 5 words.
    // Both must be updated when the records change.
    const QByteArray header = le16(1) + le16(headerWords) + le16(0x0300) +
                              le32(uint32_t(headerWords + records.size() / 2)) + le16(2) + le32(8) +
                              le16(0);
    if (inch <= 0) return header + records;
    // The box runs from 0,0 to width,height, so the picture's physical size is width / inch by
    // height / inch. These fields take 20 bytes, and the checksum completes the 22-byte header.
    QByteArray placeable = le32(0x9AC6CDD7) + le16(0) + le16(0) + le16(0) + le16(width) +
                           le16(height) + le16(inch) + le32(0);
    // The checksum is the XOR of the ten words before it. For 96 x 48 at 96 units per inch: CDD7 ^
    // 9AC6 = 5711, the two 0060 cancel out, and 0030 makes it 5721. The uint8_t casts keep bytes
    // above 0x7F from being sign-extended into the high byte.
    int checksum = 0;
    for (int i = 0; i < 10; ++i)
        checksum ^= uint8_t(placeable[2 * i]) | uint8_t(placeable[2 * i + 1]) << 8;
    return placeable + le16(checksum) + header + records;
}

// The bytes gzip makes of `data` (what a ".svgz" holds).
QByteArray gzipped(const QByteArray& data) {
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-c")});
    gzip.write(data);
    // gzip reads until its input ends. Without closing the channel it would go on waiting, and
    // waitForFinished would run into its timeout.
    gzip.closeWriteChannel();
    gzip.waitForFinished();
    return gzip.readAllStandardOutput();
}

QByteArray greenSvg(int width, int height) {
    // arg() replaces only a percent sign followed by a digit, so the "100%" values survive. The
    // rectangle covers the whole drawing, so any pixel can be sampled for green at any scale.
    return QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">"
               "<rect width=\"100%\" height=\"100%\" fill=\"#00ff00\"/></svg>")
        .arg(width)
        .arg(height)
        .toUtf8();
}

// Each test gets its own folder with its own copy of the plug-in.
class VexlorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can count on the
        // folder and the copy being there.
        ASSERT_TRUE(dir_.isValid());
        // To the dynamic loader each copy is a different file, so a test gets a freshly
        // initialised library even if an earlier one is still loaded, and settings such as the
        // vector scale don't carry over.
        ASSERT_TRUE(QFile::copy(QStringLiteral(VEXLOR_PATH), path("vexlor.spi")));
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    // Opens the copy, with `ini` written beside it first when given.
    Plugin& open(const std::optional<QByteArray>& ini = std::nullopt) {
        if (ini) {
            // The ASSERT macros return without a value, which a function returning a reference
            // can't do. A failure here is recorded and the test goes on.
            EXPECT_TRUE(writeFile(path("vexlor.ini"), *ini));
        }
        plugin_ = std::make_unique<Plugin>(path("vexlor.spi"));
        // Checked before the reference is handed out, because the tests call through the pointers
        // without testing them for null.
        EXPECT_TRUE(plugin_->complete()) << dlerror();
        return *plugin_;
    }

    // Replaces vexlor.ini the way an editor saving it would: a new file renamed over the old one.
    void replaceIni(const QByteArray& ini) {
        ASSERT_TRUE(writeFile(path("vexlor.ini.new"), ini));
        // QFile::rename refuses to replace an existing file, so the old one has to go first. The
        // result is ignored, since a test that opened the plug-in without an ini has none to
        // remove.
        QFile::remove(path("vexlor.ini"));
        ASSERT_TRUE(QFile::rename(path("vexlor.ini.new"), path("vexlor.ini")));
    }

    // `convert` with the given arguments writing `output` in the test folder; a "FORMAT:" prefix
    // on `output` picks the format. Returns the file's path.
    QString convert(QStringList arguments, const QString& output) {
        // For "JPEG:cut.jpg" the colon is at 4: the name is "cut.jpg", and "JPEG:" goes in front
        // of the full path. Without a colon indexOf gives -1, so mid(0) takes the whole string and
        // left(0) adds no prefix, leaving ImageMagick to go by the extension.
        const qsizetype colon = output.indexOf(':');
        const QString name = output.mid(colon + 1);
        arguments << output.left(colon + 1) + path(name);
        // A failed conversion is not reported here. It leaves no file, which the caller notices as
        // a read error or as empty data.
        runTool(QStringLiteral("convert"), arguments);
        return path(name);
    }

    // Members are destroyed in reverse order, so the plug-in is unloaded before its folder is
    // deleted. Both outlive the local variables of a test body, including the QApplication of the
    // dialog tests.
    QTemporaryDir dir_;
    std::unique_ptr<Plugin> plugin_;
};

std::vector<std::string> pluginInfo(Plugin& plugin) {
    std::vector<std::string> strings;
    for (int i = 0;; ++i) {
        char buffer[256];
        // The fill makes it visible whether the call wrote to the buffer at all, which the check
        // after the last string depends on.
        std::memset(buffer, '#', sizeof buffer);
        const int length = plugin.getPluginInfo(i, buffer, sizeof buffer);
        if (length == 0) {
            EXPECT_EQ(buffer[0], '#') << "an answer past the end must leave the buffer alone";
            return strings;
        }
        // The returned length leaves out the terminating zero.
        EXPECT_EQ(size_t(length), std::strlen(buffer));
        strings.emplace_back(buffer);
    }
}

// ---- what the plug-in reports ---------------------------------------------------------------

TEST_F(VexlorTest, DefaultPluginInfoListsEveryInstalledFormatButJpeg) {
    Plugin& plugin = open();
    const std::vector<std::string> strings = pluginInfo(plugin);
    // Stops here if the two leading strings are missing, because the lines below index them and
    // step past them.
    ASSERT_GE(strings.size(), 2u);
    EXPECT_EQ(strings[0], "00IN");
    // rfind with position 0 can match only at the start, so this checks a prefix and leaves the
    // rest of the string open.
    EXPECT_EQ(strings[1].rfind("GdkPixbuf susie plug-in v0.8", 0), 0u) << strings[1];
    // EMF has no GdkPixbuf loader here, so it is not offered although its flag is on.
    const std::vector<std::string> pairs(strings.begin() + 2, strings.end());
    EXPECT_EQ(
        pairs,
        (std::vector<std::string>{
            "*.bmp",         "bmp(GdkPixbuf) files",  "*.png",        "png(GdkPixbuf) files",
            "*.gif",         "gif(GdkPixbuf) files",  "*.tif;*.tiff", "tif(GdkPixbuf) files",
            "*.ico",         "ico(GdkPixbuf) files",  "*.wmf",        "wmf(GdkPixbuf) files",
            "*.webp",        "webp(GdkPixbuf) files", "*.avif",       "avif(GdkPixbuf) files",
            "*.heif;*.heic", "heif(GdkPixbuf) files", "*.svg;*.svgz", "svg(GdkPixbuf) files"}));
    // An index below the range is answered with 0, like one past the end, and the null buffer must
    // not be touched.
    EXPECT_EQ(plugin.getPluginInfo(-1, nullptr, 0), 0);
    EXPECT_EQ(plugin.isVexlor(), 1);
}

TEST_F(VexlorTest, PluginInfoIsCutToTheBuffer) {
    Plugin& plugin = open();
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // Index 2 is the first filter, "*.bmp". With room for 4 bytes, three characters and the
    // terminator fit, and the return value is the 3 characters written, not the full length of 5.
    EXPECT_EQ(plugin.getPluginInfo(2, buffer, 4), 3);
    EXPECT_STREQ(buffer, "*.b");
    // The byte just past the stated size must still hold the fill.
    EXPECT_EQ(buffer[4], '#');
}

TEST_F(VexlorTest, IsSupportedGoesByTheNameOnly) {
    Plugin& plugin = open();
    struct Case {
        const char* name;
        int expected;
    };
    // The literals with \xC3\xA9 are split in two because a hex escape takes in every hex digit
    // that follows: unsplit, the "b" of "bmp" would become part of the escape.
    const Case cases[] = {
        {"a.bmp", 1},  // five characters are enough
        {".bmp", 0},   // four are not
        {"xxbmp", 1},  // no dot needed
        {"bmp", 0},
        {"PHOTO.PNG", 1},  // case does not matter
        {"/srv/pictures/scan.TIFF", 1},
        {"scan.tif", 1},
        {"icon.ico", 1},
        {"clip.wmf", 1},
        {"clip.emf", 0},   // no loader on this system
        {"photo.jpg", 0},  // JPEG is off by default
        {"photo.jpeg", 0},
        {"p.webp", 1},
        {"p.avif", 1},
        {"p.heic", 1},
        {"p.heif", 1},
        {"drawing.svgz", 1},
        {"notes.txt", 0},
        {"a.bmp.txt", 0},
        {"\xC3\xA9"
         "bmp",
         0},  // four characters in five bytes
        {"\xC3\xA9\xC3\xA9"
         "bmp",
         1},  // five characters
    };
    // An all-zero header matches no picture format, so a 1 can only come from the name.
    const char header[2048] = {};
    for (const Case& c : cases) {
        EXPECT_EQ(plugin.isSupported(c.name, header), c.expected) << c.name;
        // The wide export must agree with the narrow one, including on how many characters a name
        // has when its bytes are more.
        const std::u16string wide = QString::fromUtf8(c.name).toStdU16String();
        EXPECT_EQ(plugin.isSupportedW(wide.c_str(), header), c.expected) << c.name << " (wide)";
    }
}

TEST_F(VexlorTest, PreviewIsNotImplemented) {
    Plugin& plugin = open();
    // Both start out null and are shared by the two calls, so the checks at the end prove that
    // neither call handed out memory.
    SpiHandle info = nullptr, bits = nullptr;
    EXPECT_EQ(plugin.getPreview("a.png", 0, SPI_INPUT_FILE, &info, &bits, nullptr, 0), -1);
    EXPECT_EQ(plugin.getPreviewW(u"a.png", 0, SPI_INPUT_FILE, &info, &bits, nullptr, 0), -1);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(bits, nullptr);
}

// ---- vexlor.ini -----------------------------------------------------------------------------

TEST_F(VexlorTest, IniFlagsChooseTheOfferedFormats) {
    Plugin& plugin = open("[vexlor]\npng=0\njpg=1\nwebp=0\n");
    const std::vector<std::string> strings = pluginInfo(plugin);
    ASSERT_GE(strings.size(), 6u);
    // Filters sit at the even indexes from 2 on, each followed by its description. With png
    // switched off, jpg comes right after bmp at 4 and gif at 6.
    EXPECT_EQ(strings[2], "*.bmp");
    EXPECT_EQ(strings[4], "*.jpg;*.jpeg");
    EXPECT_EQ(strings[6], "*.gif");
    EXPECT_EQ(std::count(strings.begin(), strings.end(), "*.png"), 0);
    EXPECT_EQ(std::count(strings.begin(), strings.end(), "*.webp"), 0);
    EXPECT_EQ(plugin.isSupported("a.png", nullptr), 0);
    EXPECT_EQ(plugin.isSupported("a.webp", nullptr), 0);
    EXPECT_EQ(plugin.isSupported("a.jpeg", nullptr), 1);

    // The flags govern what is offered; a picture handed over anyway is still decoded.
    const QString png = convert({"-size", "4x3", "xc:orange"}, "a.png");
    EXPECT_EQ(fromFile(plugin.getPicture, png).result, SPI_OK);
}

TEST_F(VexlorTest, IniEditedWhileLoadedTakesEffectAtTheNextCall) {
    // There is no ini at first, so png is offered by default. The same loaded library then has to
    // notice the file appearing and later being replaced, without being reopened.
    Plugin& plugin = open();
    EXPECT_EQ(plugin.isSupported("a.png", nullptr), 1);
    replaceIni("[vexlor]\npng=0\n");
    EXPECT_EQ(plugin.isSupported("a.png", nullptr), 0);
    replaceIni("[vexlor]\npng=1\n");
    EXPECT_EQ(plugin.isSupported("a.png", nullptr), 1);
}

TEST_F(VexlorTest, IniReaderToleratesItsInput) {
    struct Case {
        const char* name;
        QByteArray ini;
        bool pngOffered;
        bool gifOffered;
    };
    QByteArray garbage(3000, '\0');
    // A fixed formula instead of random numbers, so each run sees the same bytes: i = 1 gives 7919
    // >> 3 = 989, cut to the byte 0xDD. The values spread over the whole byte range, zeros and
    // line ends included.
    for (int i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 7919) >> 3);
    // Leading digits decide a value: "0x" reads as 0 and turns gif off, while "off" has no digits
    // and leaves the default. The garbage is fenced off by line breaks so that the section header
    // and the key stand on lines of their own.
    const Case cases[] = {
        {"CaseAndSpacesAndCrLf", "\xEF\xBB\xBF[ VEXLOR ]\r\n  PNG = 0 \r\n", false, true},
        {"NotANumberKeepsTheDefault", "[vexlor]\npng=off\ngif=0x\n", true, false},
        {"FirstOfRepeatedKeysWins", "[vexlor]\npng=0\npng=1\n", false, true},
        {"OtherSectionsAreIgnored", "[other]\npng=0\n[vexlor]\ngif=0\n", true, false},
        {"CommentsAreIgnored", "[vexlor]\n;png=0\n#png=0\n", true, true},
        {"BinaryGarbageAround", garbage + "\n[vexlor]\npng=0\n" + garbage, false, true},
        {"HugeNumber", "[vexlor]\npng=99999999999999999999\n", true, true},
        {"NoSectionHeader", "png=0\n", true, true},
    };
    Plugin& plugin = open();
    // The cases run on one loaded plug-in, and each must start again from the defaults. The second
    // case expects png to be offered although the first turned it off, so a value kept from the
    // previous ini would fail.
    for (const Case& c : cases) {
        replaceIni(c.ini);
        EXPECT_EQ(plugin.isSupported("a.png", nullptr), int(c.pngOffered)) << c.name;
        EXPECT_EQ(plugin.isSupported("a.gif", nullptr), int(c.gifOffered)) << c.name;
    }
}

// ---- decoding -------------------------------------------------------------------------------

// Each case makes its picture with ImageMagick from one of two sources: an opaque one, or one
// whose alpha fades across it.
struct DecodeCase {
    const char* name;
    // Adds the fading alpha to the source. Where it is false, the picture is expected to come out
    // without an alpha channel, at 24 bits.
    bool translucentSource;
    const char* output;  // what ImageMagick writes: "FORMAT:file name"
    // Passed after the source and its depth, just before the output name, so they affect how the
    // finished picture is written.
    QStringList options;
    int expectedBitCount;
    // GdkPixbuf hands out this format's colours multiplied by alpha: straightened again, a colour
    // can be off by one step of the premultiplied value.
    bool premultipliedOnTheWay = false;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

// Palette files are expected at 24 or 32 bits like the rest, because GdkPixbuf expands palette
// entries to full colours when it loads them.
const DecodeCase kDecodeCases[] = {
    {"PngOpaque", false, "PNG24:opaque.png", {}, 24},
    {"PngWithAlpha", true, "PNG32:alpha.png", {}, 32},
    {"PngPalette", false, "PNG8:palette.png", {}, 24},
    {"Bmp", false, "BMP3:plain.bmp", {"-type", "TrueColor"}, 24},
    {"BmpPalette", false, "BMP3:palette.bmp", {"-colors", "16", "-type", "Palette"}, 24},
    {"Gif", false, "GIF:plain.gif", {}, 24},
    {"GifWithTransparency", true, "GIF:transparent.gif", {}, 32},
    {"Tiff", false, "TIFF:plain.tif", {"-compress", "lzw"}, 24},
    {"TiffWithAlpha", true, "TIFF:alpha.tif", {}, 32, true},
    {"IcoWithAlpha", true, "ICO:alpha.ico", {}, 32},
    {"WebpLossless", false, "WEBP:lossless.webp", {"-define", "webp:lossless=true"}, 24},
    {"WebpWithAlpha", true, "WEBP:alpha.webp", {"-define", "webp:lossless=true"}, 32},
};

class VexlorDecodeTest : public VexlorTest, public ::testing::WithParamInterface<DecodeCase> {
protected:
    // The fixture file for the case, or an empty string when ImageMagick could not make it.
    QString makeFixture() {
        const DecodeCase& c = GetParam();
        // 13 pixels: rows of 39 or 52 bytes, so 24-bit rows need padding.
        QStringList arguments{"-seed", "7", "-size", "13x7", "plasma:"};
        // CopyOpacity turns the brightness of the second image into the alpha of the first. The
        // gradient goes from white to black, so the alpha falls from opaque in the top row to
        // invisible in the bottom one, or to just on and off where the format knows nothing
        // between.
        if (c.translucentSource)
            arguments << "("
                      << "-size"
                      << "13x7"
                      << "gradient:white-black"
                      << ")"
                      << "-alpha"
                      << "off"
                      << "-compose"
                      << "CopyOpacity"
                      << "-composite";
        arguments << "-depth"
                  << "8" << c.options;
        const QString output = QString::fromUtf8(c.output);
        // The format prefix has to stay in front of the full path: "PNG24:opaque.png" becomes
        // "PNG24:" followed by the path in the test folder. PNG24 and PNG8 share an extension, so
        // without the prefix the choice between them would be lost.
        arguments << output.section(':', 0, 0) + ':' + path(output.section(':', 1));
        runTool(QStringLiteral("convert"), arguments);
        const QString file = path(output.section(':', 1));
        return QFile::exists(file) ? file : QString();
    }
};

TEST_P(VexlorDecodeTest, MatchesImageMagickPixelForPixel) {
    Plugin& plugin = open();
    const QString file = makeFixture();
    ASSERT_FALSE(file.isEmpty());
    // The top-down call is used so that row y of the bitmap is row y of the reference, with no
    // flipping in between.
    const Bitmap bitmap = fromFile(plugin.getPictureRev, file);
    ASSERT_EQ(bitmap.result, SPI_OK);

    const int width = 13, height = 7;
    // At 24 and 32 bits no palette follows, so the block is exactly the header.
    EXPECT_EQ(bitmap.infoSize, sizeof(SpiBitmapInfoHeader));
    EXPECT_EQ(bitmap.header.size, 40u);
    EXPECT_EQ(bitmap.header.width, width);
    EXPECT_EQ(bitmap.header.height, height);
    EXPECT_EQ(bitmap.header.planes, 1);
    // Fatal, because the pixel step and the row size below both come from this value.
    ASSERT_EQ(bitmap.header.bitCount, GetParam().expectedBitCount);
    EXPECT_EQ(bitmap.bitsSize, bitmap.stride() * height);

    // "[0]" picks the first image of a file that can hold several. The output is raw RGBA without
    // row padding, 13 * 7 * 4 = 364 bytes, and the size check below stops the test before the loop
    // reads from an empty result.
    const QByteArray reference =
        runTool(QStringLiteral("convert"), {file + "[0]", "-depth", "8", "rgba:-"});
    ASSERT_EQ(reference.size(), width * height * 4);
    const auto* expected = reinterpret_cast<const uint8_t*>(reference.constData());
    const int bytes = bitmap.header.bitCount / 8;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* want = expected + (y * width + x) * 4;  // R G B A
            const uint8_t* got = bitmap.row(y) + x * bytes;        // B G R (A)
            // A 24-bit picture carries no alpha and counts as opaque, so the reference must be
            // opaque there too.
            const int alpha = bytes == 4 ? got[3] : 255;
            ASSERT_EQ(alpha, want[3]) << "alpha at " << x << "," << y;
            // This also keeps the division by alpha below from dividing by zero.
            if (alpha == 0) continue;  // the colour of an invisible pixel is anyone's guess
            // One step of a premultiplied colour grows to 255 / alpha when straightened: at alpha
            // 51 a colour may be off by 5, at alpha 255 by 1. The other formats must match
            // exactly.
            const int tolerance = GetParam().premultipliedOnTheWay ? 255 / alpha : 0;
            ASSERT_NEAR(got[2], want[0], tolerance) << "red at " << x << "," << y;
            ASSERT_NEAR(got[1], want[1], tolerance) << "green at " << x << "," << y;
            ASSERT_NEAR(got[0], want[2], tolerance) << "blue at " << x << "," << y;
        }
}

TEST_P(VexlorDecodeTest, EveryWayInGivesTheSameRows) {
    Plugin& plugin = open();
    const QString file = makeFixture();
    ASSERT_FALSE(file.isEmpty());
    const QByteArray data = readFile(file);

    const Bitmap topDown = fromFile(plugin.getPictureRev, file);
    const Bitmap bottomUp = fromFile(plugin.getPicture, file);
    const Bitmap memoryTopDown = fromMemory(plugin.getPictureRev, data);
    const Bitmap memoryBottomUp = fromMemory(plugin.getPicture, data);
    const Bitmap wideTopDown = fromWideFile(plugin.getPictureRevW, file);
    const Bitmap wideBottomUp = fromWideFile(plugin.getPictureW, file);
    // The headers must agree before the bits are compared, since rows are located through width
    // and bit count. It also means that the bottom-up and top-down calls report the same positive
    // height: the row order follows from the call, not from the header.
    for (const Bitmap* b :
         {&topDown, &bottomUp, &memoryTopDown, &memoryBottomUp, &wideTopDown, &wideBottomUp}) {
        ASSERT_EQ(b->result, SPI_OK);
        ASSERT_EQ(b->header, topDown.header);
    }
    EXPECT_EQ(memoryTopDown.bits, topDown.bits);
    EXPECT_EQ(wideTopDown.bits, topDown.bits);
    EXPECT_EQ(memoryBottomUp.bits, bottomUp.bits);
    EXPECT_EQ(wideBottomUp.bits, bottomUp.bits);
    const int height = topDown.header.height;
    // With seven rows, row 0 of one is row 6 of the other. The comparison takes in the whole
    // stride, so the padding bytes must be equal as well.
    for (int y = 0; y < height; ++y)
        ASSERT_EQ(std::memcmp(topDown.row(y), bottomUp.row(height - 1 - y), topDown.stride()), 0)
            << "row " << y;

    // The info call must announce the size and depth that the decoding calls deliver, because a
    // host can ask for it before it decodes.
    const PictureInfo info = pictureInfoOfMemory(plugin, data);
    EXPECT_EQ(info.result, SPI_OK);
    EXPECT_EQ(info.width, uint32_t(topDown.header.width));
    EXPECT_EQ(info.height, uint32_t(topDown.header.height));
    EXPECT_EQ(info.colorDepth, topDown.header.bitCount);
    EXPECT_FALSE(info.hasText);
}

// The case name becomes part of the test's name. gtest accepts only letters, digits and
// underscores there, and each name must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Formats, VexlorDecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The edge case of flipping: with a height of 1, row 0 maps to itself, so both calls must return
// identical bytes.
TEST_F(VexlorTest, OneRowPictureIsTheSameEitherWayUp) {
    Plugin& plugin = open();
    const QString file = convert({"-size", "5x1", "gradient:red-blue"}, "row.png");
    const Bitmap bottomUp = fromFile(plugin.getPicture, file);
    const Bitmap topDown = fromFile(plugin.getPictureRev, file);
    ASSERT_EQ(bottomUp.result, SPI_OK);
    EXPECT_EQ(bottomUp.header.height, 1);
    EXPECT_EQ(bottomUp.bits, topDown.bits);
}

TEST_F(VexlorTest, PictureInfoCarriesTheDensity) {
    Plugin& plugin = open();
    struct Case {
        const char* name;
        QStringList options;
        const char* output;
        int density;
    };
    // PNG stores its density per metre: 300 per inch is 11811 per metre, which converts back to
    // 299.9994, so 300 comes out only with rounding. The TIFF has different values for x and y, so
    // that swapping them would show.
    const Case cases[] = {
        {"PngAt300", {"-units", "PixelsPerInch", "-density", "300"}, "dense.png", 300},
        {"TiffAt150x75", {"-units", "PixelsPerInch", "-density", "150x75"}, "dense.tif", 150},
        {"GifHasNone", {}, "plain.gif", 0},
    };
    for (const Case& c : cases) {
        const QString file = convert(QStringList{"-size", "6x4", "xc:teal"} + c.options, c.output);
        const PictureInfo info = pictureInfoOfFile(plugin, file);
        ASSERT_EQ(info.result, SPI_OK) << c.name;
        EXPECT_EQ(info.width, 6u) << c.name;
        EXPECT_EQ(info.height, 4u) << c.name;
        EXPECT_EQ(info.xDensity, c.density) << c.name;
        EXPECT_EQ(info.colorDepth, 24) << c.name;
    }
    // Uses the file that the loop left in the test folder, as the table holds only the horizontal
    // density.
    EXPECT_EQ(pictureInfoOfFile(plugin, path("dense.tif")).yDensity, 75);
}

TEST_F(VexlorTest, HeifFamilyDecodesToItsSizeAndColour) {
    // Lossy encodings: the colour is checked within the error of a YUV round trip.
    Plugin& plugin = open();
    for (const char* name : {"flat.avif", "flat.heic"}) {
        const QString file = convert({"-size", "16x8", "xc:#3366CC"}, name);
        const Bitmap bitmap = fromFile(plugin.getPictureRev, file);
        ASSERT_EQ(bitmap.result, SPI_OK) << name;
        EXPECT_EQ(bitmap.header.width, 16) << name;
        EXPECT_EQ(bitmap.header.height, 8) << name;
        // The pixel in column 8 of row 4, the middle of the picture. At 24 bits that is 8 * 24 / 8
        // = 24 bytes into the row. The bit count is read from the header because this test doesn't
        // fix it.
        const uint8_t* pixel = bitmap.row(4) + 8 * bitmap.header.bitCount / 8;
        EXPECT_NEAR(pixel[2], 0x33, 4) << name;
        EXPECT_NEAR(pixel[1], 0x66, 4) << name;
        EXPECT_NEAR(pixel[0], 0xCC, 4) << name;
    }
}

// ---- vector pictures ------------------------------------------------------------------------

TEST_F(VexlorTest, VectorPicturesFollowTheDpiSetting) {
    struct Case {
        const char* name;
        QByteArray data;
        const char* ini;
        int width, height;
        uint8_t red, green;  // the colour in the middle
    };
    // For a WMF the size is units / inch * dpi: 1000 / 96 * 192 = 2000, and 2880 / 1440 * 96 =
    // 192. An SVG counts its pixels at 96 dpi, so 100 becomes 200 at 192. Out-of-range settings
    // are clamped: 192 / 96 is 2 inches, giving 2 pixels at 1 dpi and 3200 at 1600.
    const Case cases[] = {
        {"WmfInchAt96", redWmf(96, 48, 96), "", 96, 48, 255, 0},
        {"WmfAt192", redWmf(1000, 500, 96), "dpi=192", 2000, 1000, 255, 0},
        {"WmfTwipsAt96", redWmf(2880, 1440, 1440), "", 192, 96, 255, 0},
        {"WmfNegativeDpiIsOne", redWmf(192, 96, 96), "dpi=-5", 2, 1, 255, 0},
        {"WmfDpiAbove1600Is1600", redWmf(192, 96, 96), "dpi=99999", 3200, 1600, 255, 0},
        {"WmfDpiNotANumberIs96", redWmf(192, 96, 96), "dpi=high", 192, 96, 255, 0},
        {"SvgAt96", greenSvg(100, 50), "", 100, 50, 0, 255},
        {"SvgAt192", greenSvg(100, 50), "dpi=192", 200, 100, 0, 255},
        {"CompressedSvg", gzipped(greenSvg(100, 50)), "", 100, 50, 0, 255},
    };
    Plugin& plugin = open();
    for (const Case& c : cases) {
        // Written for every case, so one without a setting gets an ini without a dpi line and
        // falls back to 96 instead of keeping the previous case's value.
        replaceIni(QByteArray("[vexlor]\n") + c.ini + "\n");
        const Bitmap bitmap = fromMemory(plugin.getPictureRev, c.data);
        ASSERT_EQ(bitmap.result, SPI_OK) << c.name;
        EXPECT_EQ(bitmap.header.width, c.width) << c.name;
        EXPECT_EQ(bitmap.header.height, c.height) << c.name;
        // Integer halves stay inside even the smallest picture: for 2 x 1 this is row 0, column 1.
        const uint8_t* middle =
            bitmap.row(c.height / 2) + (c.width / 2) * (bitmap.header.bitCount / 8);
        EXPECT_EQ(middle[2], c.red) << c.name;
        EXPECT_EQ(middle[1], c.green) << c.name;
    }
}

TEST_F(VexlorTest, TheHostsVectorScaleEnlargesVectorPicturesOnly) {
    Plugin& plugin = open();
    const QString png = convert({"-size", "30x20", "xc:orange"}, "orange.png");
    // The scale is a percentage and stays set in the library for later calls: 100 x 50 becomes 250
    // x 125. The PNG keeps its 30 pixels because it is not a vector picture, and setting 100
    // brings back the plain size.
    plugin.setVectorScale(250);
    const Bitmap svg = fromMemory(plugin.getPicture, greenSvg(100, 50));
    ASSERT_EQ(svg.result, SPI_OK);
    EXPECT_EQ(svg.header.width, 250);
    EXPECT_EQ(svg.header.height, 125);
    EXPECT_EQ(fromFile(plugin.getPicture, png).header.width, 30);
    plugin.setVectorScale(100);
    EXPECT_EQ(fromMemory(plugin.getPicture, greenSvg(100, 50)).header.width, 100);
}

TEST_F(VexlorTest, WmfWithoutPlaceableHeaderScalesFromItsOwnSize) {
    // Without the placeable header a WMF states no physical size: its logical units are taken as
    // pixels at 96 dpi, whatever size the loader measures them to.
    const QByteArray wmf = redWmf(400, 200, 0);
    Plugin& plugin = open();
    const Bitmap at96 = fromMemory(plugin.getPicture, wmf);
    ASSERT_EQ(at96.result, SPI_OK);
    // One pixel of slack, because the size goes through the loader's own measuring and rounding.
    EXPECT_NEAR(at96.header.width, 400, 1);
    EXPECT_NEAR(at96.header.height, 200, 1);
    replaceIni("[vexlor]\ndpi=192\n");
    const Bitmap at192 = fromMemory(plugin.getPicture, wmf);
    ASSERT_EQ(at192.result, SPI_OK);
    // Compared with the width measured at 96 dpi, not with 800, so the slack allowed above is not
    // doubled into a false failure.
    EXPECT_EQ(at192.header.width, 2 * at96.header.width);
    EXPECT_EQ(at192.header.height, 2 * at96.header.height);
}

TEST_F(VexlorTest, WmfFileReportsTheDpiAsItsDensity) {
    Plugin& plugin = open("[vexlor]\ndpi=120\n");
    ASSERT_TRUE(writeFile(path("clip.wmf"), redWmf(96, 96, 96)));
    // The picture is one inch square, so at 120 dpi it is 120 pixels wide, and the same setting is
    // reported as density in both directions.
    const PictureInfo info = pictureInfoOfFile(plugin, path("clip.wmf"));
    ASSERT_EQ(info.result, SPI_OK);
    EXPECT_EQ(info.width, 120u);
    EXPECT_EQ(info.xDensity, 120);
    EXPECT_EQ(info.yDensity, 120);
}

TEST_F(VexlorTest, ZeroDpiLeavesVectorPicturesUndecodable) {
    // Zero is taken as it is, unlike a negative value, which counts as 1. The checks ask only for
    // some failure, not for a particular code, and the PNG shows that other pictures are
    // unaffected.
    Plugin& plugin = open("[vexlor]\ndpi=0\n");
    EXPECT_NE(fromMemory(plugin.getPicture, redWmf(96, 48, 96)).result, SPI_OK);
    EXPECT_NE(fromMemory(plugin.getPicture, greenSvg(10, 10)).result, SPI_OK);
    const QString png = convert({"-size", "4x3", "xc:orange"}, "a.png");
    EXPECT_EQ(fromFile(plugin.getPicture, png).result, SPI_OK);
}

// ---- failures -------------------------------------------------------------------------------

TEST_F(VexlorTest, BrokenDataFailsCleanly) {
    Plugin& plugin = open();
    const QString source =
        convert({"-seed", "3", "-size", "64x48", "plasma:", "-depth", "8"}, "source.png");
    // Encodes the same source picture in another format and returns the file's bytes, or an empty
    // array if ImageMagick could not write it.
    const auto made = [&](const QString& output) { return readFile(convert({source}, output)); };
    const auto half = [](const QByteArray& data) { return data.left(data.size() / 2); };
    const QByteArray png = readFile(source);
    QByteArray garbage(5000, '\0');
    // The unsigned factor makes the product unsigned, so it wraps around in a defined way instead
    // of overflowing an int.
    for (int i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 2654435761u) >> 13);
    QByteArray badCrc = png;  // a flipped byte in the pixel data: its chunk's CRC no longer fits
    const qsizetype idat = png.indexOf("IDAT");
    // A missing chunk gives -1, and the index below would then hit the wrong byte. The name is
    // followed directly by the chunk's data, so idat + 10 is the seventh byte of the compressed
    // pixels.
    ASSERT_GT(idat, 0);
    badCrc[idat + 10] = char(badCrc[idat + 10] ^ 0x55);

    struct Case {
        const char* name;
        QByteArray data;
        int expected;
    };
    // Data recognised as one of the plug-in's formats but incomplete is broken; anything else is
    // unknown. A PNG's closing chunk takes 12 bytes: length, name and checksum, with no data. The
    // WMF is cut at 40 bytes, after its 22-byte placeable header and 18-byte standard header, so
    // it has no records at all.
    const Case cases[] = {
        {"Empty", {}, SPI_UNKNOWN_FORMAT},
        {"Garbage", garbage, SPI_UNKNOWN_FORMAT},
        {"PortablePixmapIsNotOurs", made("PPM:pixmap.ppm"), SPI_UNKNOWN_FORMAT},
        {"PngCutInHalf", half(png), SPI_BROKEN_DATA},
        {"PngWithoutEnd", png.left(png.size() - 12), SPI_BROKEN_DATA},
        {"PngSignatureOnly", png.left(8), SPI_BROKEN_DATA},
        {"PngBadChecksum", badCrc, SPI_BROKEN_DATA},
        {"JpegCutInHalf", half(made("JPEG:cut.jpg")), SPI_BROKEN_DATA},
        {"BmpCutInHalf", half(made("BMP3:cut.bmp")), SPI_BROKEN_DATA},
        {"GifCutInHalf", half(made("GIF:cut.gif")), SPI_BROKEN_DATA},
        {"TiffCutInHalf", half(made("TIFF:cut.tif")), SPI_BROKEN_DATA},
        {"IcoCutInHalf", half(made("ICO:cut.ico")), SPI_BROKEN_DATA},
        {"WebpCutInHalf", half(made("WEBP:cut.webp")), SPI_BROKEN_DATA},
        {"AvifCutInHalf", half(made("AVIF:cut.avif")), SPI_BROKEN_DATA},
        {"WmfHeaderOnly", redWmf(96, 48, 96).left(40), SPI_BROKEN_DATA},
        {"SvgCutInHalf", half(greenSvg(10, 10)), SPI_BROKEN_DATA},
        {"CompressedSvgCutInHalf", half(gzipped(greenSvg(10, 10))), SPI_BROKEN_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Apart from the case meant to be empty, empty data means the tool failed, and the wrong
        // result code that follows would be misleading without this message.
        EXPECT_TRUE(c.name == std::string("Empty") || !c.data.isEmpty()) << "fixture not made";
        const Bitmap memory = fromMemory(plugin.getPicture, c.data);
        EXPECT_EQ(memory.result, c.expected);
        // A failing call must not hand out memory: with both handles null, the sizes keep their
        // initial 0.
        EXPECT_EQ(memory.infoSize, 0u);
        EXPECT_EQ(memory.bitsSize, 0u);

        // The name has no extension, so the format must be recognised from the contents here too.
        const QString file = path(QStringLiteral("broken-%1").arg(c.name));
        ASSERT_TRUE(writeFile(file, c.data));
        EXPECT_EQ(fromFile(plugin.getPictureRev, file).result, c.expected);
        const PictureInfo info = pictureInfoOfFile(plugin, file);
        EXPECT_EQ(info.result, c.expected);
        EXPECT_EQ(info.width, 0u);
    }
}

TEST_F(VexlorTest, FailuresSayWhyInTheLibrarysWords) {
    Plugin& plugin = open();
    const QString source = convert({"-size", "8x6", "xc:orange"}, "orange.png");
    QByteArray badHeader = readFile(source);
    badHeader[20] = char(badHeader[20] ^ 0x55);  // the header's width: its CRC no longer fits
    // One frame of no width in a 1 x 1 GIF.
    const QByteArray zeroWidthFrame(
        "GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xff\xff\xff"
        "\x2c\0\0\0\0\0\0\x01\0\0\x02\x02\x44\x01\0\x3b",
        35);
    struct Case {
        const char* name;
        QByteArray data;
        const char* problem;
    };
    // The texts are searched for as parts of the message, since the loaders may put other words
    // around them. The 12 bytes of the compressed SVG are the 10-byte gzip header and 2 bytes of
    // data. The 40 bytes of the PNG hold the signature and the complete header chunk, 8 + 25 = 33,
    // and 7 bytes of what follows.
    const Case cases[] = {
        {"PngHeaderChecksum", badHeader, "IHDR: CRC error"},
        {"GifFrameOfNoWidth", zeroWidthFrame, "assertion 'width > 0' failed"},
        {"CompressedSvgCut", gzipped(greenSvg(10, 10)).left(12), "I/O error"},
        {"PngCutShort", readFile(source).left(40), "the png data ends before the picture does"},
    };
    char buffer[512];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromMemory(plugin.getPicture, c.data).result, SPI_BROKEN_DATA);
        // Asked right after the failing call, because the answer belongs to the latest picture
        // call and the next one replaces it.
        const int length = plugin.getLastProblem(buffer, int(sizeof buffer));
        EXPECT_EQ(size_t(length), std::strlen(buffer));
        EXPECT_NE(std::string(buffer).find(c.problem), std::string::npos) << buffer;
    }
    // Cut to the buffer and terminated; nothing to tell after a success.
    EXPECT_EQ(plugin.getLastProblem(buffer, 6), 5);
    EXPECT_EQ(std::strlen(buffer), 5u);
    ASSERT_EQ(fromFile(plugin.getPicture, source).result, SPI_OK);
    EXPECT_EQ(plugin.getLastProblem(buffer, int(sizeof buffer)), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(VexlorTest, UnreadableSourcesAreReadErrors) {
    Plugin& plugin = open();
    EXPECT_EQ(fromFile(plugin.getPicture, path("missing.png")).result, SPI_FILE_READ_ERROR);
    // A directory exists under its name but can't be read as a picture file, so it must count as a
    // read error and not as an unknown format.
    EXPECT_EQ(fromFile(plugin.getPicture, dir_.path()).result, SPI_FILE_READ_ERROR);
    // A first half of a surrogate pair without its second has no valid UTF-8 form, so the name
    // can't be converted and must be refused as unreadable.
    const char16_t unpaired[] = {u'a', 0xD800, u'.', u'p', u'n', u'g', 0};
    SpiHandle info = nullptr, bits = nullptr;
    EXPECT_EQ(plugin.getPictureW(unpaired, 0, SPI_INPUT_FILE, &info, &bits, nullptr, 0),
              SPI_FILE_READ_ERROR);
    // The negative length must be rejected before it is used as a size. The handles are still null
    // from the call before, so the checks below cover both calls.
    EXPECT_NE(plugin.getPicture("x", -1, SPI_INPUT_MEMORY, &info, &bits, nullptr, 0), SPI_OK);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(bits, nullptr);
}

// ---- dialogs --------------------------------------------------------------------------------

TEST_F(VexlorTest, ConfigurationNeedsTheHostApplication) {
    // The dialog tests create their application as a local variable, and it is gone when they end.
    // That makes this hold in whatever order the tests run.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    Plugin& plugin = open();
    EXPECT_EQ(plugin.configurationDlg(nullptr, 0), -1);
    EXPECT_EQ(plugin.configurationDlg(nullptr, 1), -1);
}

// A QApplication on the offscreen platform, so that the dialogs run without a display.
class OffscreenApplication {
public:
    OffscreenApplication() {
        // Must be set before the application is constructed, since that is when Qt chooses its
        // platform plug-in.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }

    // Runs `step` on the modal widget on top once it is up.
    static void whenModal(std::function<void(QWidget*)> step) {
        // Returns at once and looks again every 10 ms until a modal widget exists. It has to be
        // called before the call that opens the dialog, because that call blocks and only the
        // dialog's own event loop fires the timer. Whatever the step captures by reference must
        // live until it has run.
        QTimer::singleShot(10, [step] {
            if (QWidget* modal = QApplication::activeModalWidget())
                step(modal);
            else
                whenModal(step);
        });
    }

private:
    // QApplication keeps a reference to argc and the argv pointers for its whole life, so they are
    // members declared before app_ and are destroyed after it.
    int argc_ = 1;
    char name_[14] = "vexlor_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

TEST_F(VexlorTest, SettingsDialogEditsAndSavesTheIni) {
    // The comment and the foreign section are there to show that saving leaves them in place. The
    // dpi and png values differ from the defaults, so that showing the current settings and
    // loading the defaults can be told apart.
    Plugin& plugin = open("; kept\n[other]\nkeep=1\n[vexlor]\ndpi=300\npng=0\n");
    OffscreenApplication app;
    QString errorText;
    bool refilledWithDefaults = false, shownCurrent = false;
    // This runs inside configurationDlg, which returns only once the dialog closes. The results go
    // into the variables above and are checked after the call.
    OffscreenApplication::whenModal([&](QWidget* dialog) {
        auto* dpi = dialog->findChild<QLineEdit*>("dpi");
        auto* png = dialog->findChild<QCheckBox*>("png");
        auto* gif = dialog->findChild<QCheckBox*>("gif");
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        auto* loadDefault = dialog->findChild<QPushButton*>("loadDefault");
        // Closing the dialog when a widget is missing lets configurationDlg return. The test then
        // fails on its checks instead of hanging.
        if (!dpi || !png || !gif || !buttons || !loadDefault) {
            dialog->close();
            return;
        }
        shownCurrent = dpi->text() == "300" && !png->isChecked();
        loadDefault->click();
        refilledWithDefaults = dpi->text() == "96" && png->isChecked();

        dpi->setText("0");
        // Queued before the click, because the click does not return while the error box is open.
        // By the time the timer fires, the box is the modal widget on top.
        OffscreenApplication::whenModal([&](QWidget* box) {
            errorText = box->windowTitle() + ": " + static_cast<QMessageBox*>(box)->text();
            box->close();
        });
        buttons->button(QDialogButtonBox::Ok)->click();  // refused: the dialog stays

        dpi->setText("192");
        gif->setChecked(false);
        buttons->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(plugin.configurationDlg(nullptr, 1), 0);

    EXPECT_TRUE(shownCurrent);
    EXPECT_TRUE(refilledWithDefaults);
    EXPECT_EQ(errorText, "Error: Invalid DPI");
    const QString ini = QString::fromUtf8(readFile(path("vexlor.ini")));
    // Keys the file did not have are written too, such as bmp and svg. png is 1 because the
    // defaults were loaded before saving, and emf keeps its flag even though its format is not
    // offered.
    for (const char* line : {"; kept\n", "[other]\nkeep=1\n", "dpi=192\n", "png=1\n", "gif=0\n",
                             "bmp=1\n", "jpg=0\n", "emf=1\n", "svg=1\n"})
        EXPECT_TRUE(ini.contains(QString::fromUtf8(line))) << line << " missing from\n"
                                                           << ini.toStdString();
    // The saved flags must hold for the library that is already loaded, without reopening it.
    EXPECT_EQ(plugin.isSupported("a.png", nullptr), 1);
    EXPECT_EQ(plugin.isSupported("a.gif", nullptr), 0);
}

TEST_F(VexlorTest, SettingsDialogCancelChangesNothing) {
    const QByteArray ini = "[vexlor]\ndpi=300\n";
    Plugin& plugin = open(ini);
    OffscreenApplication app;
    OffscreenApplication::whenModal([](QWidget* dialog) {
        // Changes a value first, so that a Cancel that saved anyway would show in the file.
        if (auto* dpi = dialog->findChild<QLineEdit*>("dpi")) dpi->setText("100");
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
            buttons->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_EQ(plugin.configurationDlg(nullptr, 1), 0);
    // Compares the bytes of the whole file, so rewriting it with the same settings in another
    // layout would fail as well.
    EXPECT_EQ(readFile(path("vexlor.ini")), ini);
}

TEST_F(VexlorTest, AboutBoxShowsAndCloses) {
    Plugin& plugin = open();
    OffscreenApplication app;
    QString title, text;
    OffscreenApplication::whenModal([&](QWidget* box) {
        title = box->windowTitle();
        // The cast yields null for any other kind of widget. The text then stays empty and the
        // check below fails, while the box is still closed so that the call can return.
        if (auto* message = qobject_cast<QMessageBox*>(box)) text = message->text();
        box->close();
    });
    EXPECT_EQ(plugin.configurationDlg(nullptr, 0), 0);
    EXPECT_EQ(title, "About vexlor.spi");
    EXPECT_TRUE(text.startsWith("vexlor.spi  v0.7\n")) << text.toStdString();
}

}  // namespace
