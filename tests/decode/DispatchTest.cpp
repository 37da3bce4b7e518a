// The decoder dispatch of an image slot, with stand-in plug-ins: which decoder is tried in which
// order, and what happens to the pixels afterwards.
#include "../support/ZipWriter.h"
#include "DecodeFixtures.h"
#include "decode/DecodeSettings.h"
#include "decode/DecodeSourcePrep.h"
#include "decode/DecoderTables.h"
#include "decode/ImageSlot.h"
#include "decode/MemberExtraction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tesuvo::decode {
namespace {

using namespace decode_fixtures;

// A plug-in record as the host would make it.
DecoderRecord pluginRecord(const char* path, const char* extensions, bool gdi) {
    DecoderRecord record;
    record.isPlugin = true;
    record.isGdiPlugin = gdi;
    record.path = QString::fromLatin1(path);
    record.description = QByteArray(path);
    record.extensions = parseExtensionList(QString::fromLatin1(extensions));
    return record;
}

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildDecoderTables({".avi;.gif;", ".asf;", true, {}});
        DecoderTables& tables = DecoderTables::process();
        // "other" goes in ahead of "vexlor" on purpose: whenever a test sees vexlor tried first, a
        // setting has moved it up and not its place in the table.
        tables.imageDecoders.push_back(pluginRecord("other", "*.jpg;*.png;*.bmp;*.tif", false));
        tables.imageDecoders.push_back(pluginRecord("vexlor", "*.png;*.bmp;*.gif;*.jpg", true));
        // This takes the last record, so it has to follow the push of vexlor directly.
        tables.gdiPlugin = tables.imageDecoders.back();
        DecodeSettings& settings = DecodeSettings::process();
        settings.respectLibjpeg = settings.respectInternalPng = settings.respectGdiplus = true;
        settings.imageSizeThreshold = 0;
        settings.thumbnailEdge = 128;
        // Extracted members land inside the fixture's temporary directory and vanish with it.
        settings.setTemporaryFolder(dir_.filePath("TesuvoTemp"));

        // Stands in for every plug-in: it logs the attempt first, then succeeds or fails by name
        // without reading the file. Tests steer it through succeeding_, pluginInfo_ and
        // pluginPixels_. It captures this, so it must not outlive the fixture.
        DecoderHooks::process().loadWithPlugin = [this](ImageSlot& slot, const DecodeSource&,
                                                        const DecoderRecord& plugin, bool) {
            tried_ << QString::fromLatin1(plugin.description);
            if (!succeeding_.contains(QString::fromLatin1(plugin.description))) return false;
            slot.setImage(pluginInfo_, pluginPixels_, plugin.description);
            return true;
        };
        pluginInfo_.width = pluginInfo_.height = 2;
        pluginPixels_ = solidPixels(2, 2, 24);
    }
    void TearDown() override {
        DecoderHooks::process() = DecoderHooks();
        BuildDecoderTables({".avi;", ".rm;", true, {}});
    }

    static PixelStore solidPixels(int width, int height, int bitsPerPixel) {
        PixelStore store;
        store.bitsPerPixel = uint32_t(bitsPerPixel);
        // Rows include their padding: 2 x 2 at 24 bits has 6 bytes of colour in an 8-byte row, 16
        // bytes in all. The even 0x80 fill lets a test predict a pixel after scaling or palette
        // conversion.
        store.pixels.assign(size_t(bitmapStride(width, bitsPerPixel) * height), 0x80);
        store.byteCount = uint32_t(store.pixels.size());
        return store;
    }

    DecodeSource fileSource(const QString& name) {
        return decode_fixtures::fileSourceIn(dir_.path(), name);
    }

    QTemporaryDir dir_;
    // Descriptions in the order the hook was called. It grows over successive loads, so a test
    // that compares it per load clears it first.
    QStringList tried_;
    // Membership alone counts here; the order of the names has no effect on which plug-in is tried
    // first.
    QStringList succeeding_;
    ImageInfo pluginInfo_;
    PixelStore pluginPixels_;
};

TEST_F(DispatchTest, OrderUnderTheRespectFlags) {
    writePatternJpeg(dir_.filePath("photo.JPG"), 8, 8);
    writePatternJpeg(dir_.filePath("broken.jpg"), 8, 8);
    // An empty file makes the built-in decoder fail while the name still says JPEG, so the
    // fallback to plug-ins can be seen.
    QFile::resize(dir_.filePath("broken.jpg"), 0);
    for (const char* name : {"pic.png", "pic.bmp", "pic.tif", "pic.xyz"})
        writeFile(dir_.filePath(name), "x");

    struct Case {
        const char* file;
        bool libjpeg, png, gdiplus;
        QStringList succeeding;
        QStringList expectedTried;
        QByteArray expectedDecoder;  // "" when nothing decodes, "libjpeg" for the built-in one
    };
    const Case cases[] = {
        // JPEG: the built-in decoder first; never the vexlor plug-in.
        {"photo.JPG", true, true, true, {"other", "vexlor"}, {}, "libjpeg"},
        {"photo.JPG", false, true, true, {"other"}, {"other"}, "other"},
        {"photo.JPG", false, true, true, {}, {"other"}, "libjpeg"},
        {"broken.jpg", true, true, true, {}, {"other"}, ""},
        // PNG goes to vexlor first while either flag asks for it.
        {"pic.png", true, true, true, {"vexlor", "other"}, {"vexlor"}, "vexlor"},
        {"pic.png", true, true, false, {"other", "vexlor"}, {"vexlor"}, "vexlor"},
        {"pic.png", true, false, false, {"other", "vexlor"}, {"other"}, "other"},
        {"pic.png", true, false, false, {"vexlor"}, {"other", "vexlor"}, "vexlor"},
        // BMP: vexlor first only with Respect_Gdiplus.
        {"pic.bmp", true, true, true, {}, {"vexlor", "other"}, ""},
        {"pic.bmp", true, true, false, {"vexlor"}, {"other", "vexlor"}, "vexlor"},
        // Only the other plug-in claims TIFF; nothing claims .xyz.
        {"pic.tif", true, true, true, {"other"}, {"other"}, "other"},
        {"pic.xyz", true, true, true, {"other", "vexlor"}, {}, ""},
    };
    for (const Case& c : cases) {
        // The settings belong to the process, so all three flags are set anew for each row before
        // the load reads them.
        DecodeSettings& settings = DecodeSettings::process();
        settings.respectLibjpeg = c.libjpeg;
        settings.respectInternalPng = c.png;
        settings.respectGdiplus = c.gdiplus;
        succeeding_ = c.succeeding;
        tried_.clear();
        // A fresh slot per row keeps the decoder name and loaded state of one row out of the next.
        ImageSlot slot;
        const bool loaded = slot.Load(fileSource(c.file));
        const QString label = QStringLiteral("%1 libjpeg=%2 png=%3 gdiplus=%4 ok=%5")
                                  .arg(c.file)
                                  .arg(c.libjpeg)
                                  .arg(c.png)
                                  .arg(c.gdiplus)
                                  .arg(c.succeeding.join(','));
        EXPECT_EQ(tried_, c.expectedTried) << qPrintable(label);
        EXPECT_EQ(loaded, !c.expectedDecoder.isEmpty()) << qPrintable(label);
        EXPECT_EQ(slot.loaded(), loaded) << qPrintable(label);
        // Only the start of the built-in decoder's name is compared, so the test does not depend
        // on what follows it; plug-in names must match exactly.
        if (c.expectedDecoder == "libjpeg") {
            EXPECT_TRUE(slot.decoderName().startsWith("libjpeg-turbo")) << qPrintable(label);
        } else if (loaded) {
            EXPECT_EQ(slot.decoderName(), c.expectedDecoder) << qPrintable(label);
        }
    }
}

// A deferred set is made once, on its first reading, for all its copies; inserting into one copy
// leaves the others alone.
TEST(ExtensionSet, DeferredSetIsMadeOnceOnFirstReading) {
    int fills = 0;
    // The lambda holds a reference to fills, so the counter must live as long as any copy that has
    // yet to be read.
    const ExtensionSet deferred = ExtensionSet::deferred([&fills] {
        ++fills;
        return parseExtensionList("*.png;*.tar.gz");
    });
    // The copy is taken before anything is read. Reading through the copy then fills the set for
    // the original too, which is why the count stays at 1 after both have been queried.
    ExtensionSet copy = deferred;
    EXPECT_EQ(fills, 0);
    EXPECT_TRUE(copy.contains("png"));
    EXPECT_EQ(deferred.items(), QStringList({"png", "tar.gz"}));
    EXPECT_EQ(deferred.extensionOfName("x.TAR.GZ"), "tar.gz");
    EXPECT_FALSE(deferred.isEmpty());
    EXPECT_EQ(fills, 1);

    // Inserting after the fill must give the copy its own items: it gains "bmp" at the end, the
    // original does not, and the filling function is not run again.
    copy.insert("bmp");
    EXPECT_EQ(copy.items(), QStringList({"png", "tar.gz", "bmp"}));
    EXPECT_FALSE(deferred.contains("bmp"));
    EXPECT_EQ(fills, 1);
}

TEST(ExtensionSet, NamesMatchByTheirLastOrLastTwoExtensions) {
    const ExtensionSet set = parseExtensionList("*.tgz;*.tar.gz;*.7z;*.tar");
    // The longer match wins: "x.tar.gz" gives "tar.gz". "a.b.7z" falls back to its last part
    // because "b.7z" is not listed. "tar.gz" and ".tar.gz" give nothing, since a double extension
    // needs a base name before it and "gz" alone is not in the set. In "dir.tar/x.gz" the folder's
    // dot does not count.
    const std::pair<const char*, const char*> cases[] = {
        {"x.tar.gz", "tar.gz"},
        {"X.TAR.GZ", "tar.gz"},
        {"x.tgz", "tgz"},
        {"a.b.7z", "7z"},
        {"x.tar", "tar"},
        {"x.gz", ""},
        {"tar.gz", ""},
        {".tar.gz", ""},
        {"x.", ""},
        {"x", ""},
        {"dir.tar/x.gz", ""},
        {"photos.2024.tar.gz", "tar.gz"},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(set.extensionOfName(QString::fromLatin1(name)), QString::fromLatin1(expected))
            << name;
        // An empty expected string starts with its terminator, so this reads as "a match is
        // expected".
        EXPECT_EQ(set.matchesName(QString::fromLatin1(name)), *expected != 0) << name;
    }
}

// Every decoder the dispatch tries leaves its attempt, in order, with the reason it gave.
TEST_F(DispatchTest, EveryDecoderTriedLeavesItsAttempt) {
    writePatternJpeg(dir_.filePath("photo.jpg"), 8, 8);
    writeFile(dir_.filePath("empty.jpg"), "");
    writeFile(dir_.filePath("words.jpg"), "just words");
    for (const char* name : {"pic.png", "pic.xyz", "clip.asf"}) writeFile(dir_.filePath(name), "x");
    // "other" says the file is not its kind; "vexlor" fails without a word.
    DecoderHooks::process().loadWithPlugin = [](ImageSlot& slot, const DecodeSource&,
                                                const DecoderRecord& plugin, bool) {
        // A reason reported before returning false is kept as given. When the hook reports none,
        // the dispatch supplies "unreadable: the plug-in could not decode it", as the vexlor line
        // for pic.png shows.
        if (plugin.description == "other")
            slot.reportFailure(DecodeAttempt::Outcome::NotMine, "IsSupported refused it");
        return false;
    };
    struct Case {
        const char* file;
        bool thumbnail;
        QStringList expected;
    };
    // "just words" begins with 'j' and 'u', hence 0x6a 0x75 in the message. missing.jpg is never
    // created. When no decoder is tried at all, the dispatch leaves an attempt under its own name,
    // so the list still holds a reason.
    const Case cases[] = {
        {"photo.jpg", false, {"libjpeg: decoded"}},
        {"empty.jpg",
         false,
         {"libjpeg: unreadable: Empty input file", "other: not mine: IsSupported refused it"}},
        {"words.jpg",
         false,
         {"libjpeg: not mine: Not a JPEG file: starts with 0x6a 0x75",
          "other: not mine: IsSupported refused it"}},
        {"pic.png",
         false,
         {"vexlor: unreadable: the plug-in could not decode it",
          "other: not mine: IsSupported refused it"}},
        {"pic.xyz", false, {"dispatch: not mine: no decoder takes \".xyz\" files"}},
        {"clip.asf", true, {"dispatch: not mine: no thumbnails are made of \".asf\" files"}},
        {"missing.jpg",
         false,
         {"libjpeg: unreadable: the file cannot be opened: No such file or directory",
          "other: not mine: IsSupported refused it"}},
    };
    for (const Case& c : cases) {
        ImageSlot slot;
        // The result is not checked, because most rows fail on purpose and the attempts are what
        // is compared.
        slot.Load(fileSource(c.file), c.thumbnail);
        QStringList attempts;
        for (const DecodeAttempt& attempt : slot.attempts()) attempts << describeAttempt(attempt);
        EXPECT_EQ(attempts, c.expected) << c.file;
    }
}

TEST_F(DispatchTest, JpegDecodedByAPluginStillHasItsExif) {
    writePatternJpeg(dir_.filePath("tagged.jpg"), 8, 8);
    ASSERT_TRUE(runTool(
        "exiftool", {"-overwrite_original", "-Model=Plugin Camera", dir_.filePath("tagged.jpg")}));
    // With the built-in decoder set aside, "other" supplies the pixels. Its pluginInfo_ carries no
    // EXIF, so the model can only come from the JPEG's own bytes, read apart from the plug-in.
    DecodeSettings::process().respectLibjpeg = false;
    succeeding_ = {"other"};
    ImageSlot slot;
    ASSERT_TRUE(slot.Load(fileSource("tagged.jpg")));
    EXPECT_EQ(slot.decoderName(), "other");
    EXPECT_EQ(slot.info().exif.model, "Plugin Camera");

    // The same from memory, as a member of an archive.
    ASSERT_TRUE(writeZip(dir_.filePath("book.zip"),
                         {{"p/tagged.jpg", readFile(dir_.filePath("tagged.jpg"))}}));
    filelist::FileListEntry member;
    // The folder ends in "/" and the archive is a bare name, while the path inside the archive
    // goes into the entry's name.
    member.folder = dir_.path() + "/";
    member.archive = "book.zip";
    member.setName("p/tagged.jpg");
    DecodeSource source;
    ASSERT_TRUE(PrepareDecodeSource(member, source));
    ASSERT_TRUE(slot.Load(source));
    EXPECT_EQ(slot.info().exif.model, "Plugin Camera");
    member.setName("P/TAGGED.JPG");  // a name differing only in case is another member
    EXPECT_FALSE(PrepareDecodeSource(member, source));
}

TEST_F(DispatchTest, ThumbnailsSkipIgnoredExtensionsAndGifMovies) {
    writeFile(dir_.filePath("clip.asf"), "x");
    succeeding_ = {"other", "vexlor"};
    ImageSlot slot;
    EXPECT_FALSE(slot.Load(fileSource("clip.asf"), true));
    EXPECT_TRUE(tried_.isEmpty());

    // An animated GIF: played as a movie for display, decoded as an image for its thumbnail.
    ASSERT_TRUE(runTool(
        "convert", {"-size", "4x4", "xc:red", "xc:blue", "-loop", "0", dir_.filePath("anim.gif")}));
    int opened = 0;
    // The pre-increment returns a nonzero count, which stands for a movie opened successfully and
    // also counts the calls.
    DecoderHooks::process().openMovie = [&](ImageSlot&, const DecodeSource&) { return ++opened; };
    EXPECT_TRUE(slot.Load(fileSource("anim.gif")));
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(tried_.isEmpty());
    EXPECT_TRUE(slot.Load(fileSource("anim.gif"), true));
    // Only vexlor lists "*.gif", so it alone is tried. The count of opened movies staying at 1
    // shows that the thumbnail took the image path.
    EXPECT_EQ(tried_, QStringList{"vexlor"});
    EXPECT_EQ(opened, 1);
}

TEST_F(DispatchTest, ReductionToTheThreshold) {
    struct Case {
        int width, height, bitsPerPixel;
        bool emptyPalette, topDown;
        int threshold;
        int expectedWidth, expectedHeight;
        uint32_t expectedBits;
    };
    // The longer side is held to twice the threshold and the other side follows, rounded down. For
    // 1601 x 1200 at 800 the limit is 1600, and 1200 * 1600 / 1601 = 1199.25 gives 1199. For 1200
    // x 3000 the height is the longer side: 1200 * 1600 / 3000 = 640.
    const Case cases[] = {
        {1600, 1200, 24, false, false, 800, 1600, 1200, 24},  // within 2T: untouched
        {1601, 1200, 24, false, false, 800, 1600, 1199, 24},
        {1200, 3000, 24, false, true, 800, 640, 1600, 24},
        {2000, 2000, 32, false, false, 800, 2000, 2000, 32},  // 32-bit keeps its size
        {2000, 1000, 8, true, false, 800, 1600, 800, 24},     // grey ramp for an empty palette
        {2000, 1000, 24, false, false, 0, 2000, 1000, 24},    // 0 disables it
    };
    for (const Case& c : cases) {
        // Starting from a blank record keeps the previous row's values out; the source size is set
        // as well because it is checked after the reduction.
        pluginInfo_ = ImageInfo();
        pluginInfo_.width = pluginInfo_.sourceWidth = c.width;
        pluginInfo_.height = pluginInfo_.sourceHeight = c.height;
        pluginPixels_ = solidPixels(c.width, c.height, c.bitsPerPixel);
        pluginPixels_.topDown = c.topDown;
        if (c.bitsPerPixel == 8 && !c.emptyPalette) pluginPixels_.palette.assign(256, 0xFF000000u);
        DecodeSettings::process().imageSizeThreshold = c.threshold;
        succeeding_ = {"other"};
        // TIFF is claimed by "other" alone, so the prepared pixels reach the slot by a single
        // route.
        writeFile(dir_.filePath("big.tif"), "x");
        ImageSlot slot;
        ASSERT_TRUE(slot.Load(fileSource("big.tif")));
        EXPECT_EQ(slot.info().width, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(slot.info().height, c.expectedHeight) << c.width << "x" << c.height;
        // Reduction changes the stored size but must leave the source size at the original width.
        EXPECT_EQ(slot.info().sourceWidth, c.width);
        EXPECT_EQ(slot.pixels().bitsPerPixel, c.expectedBits);
        EXPECT_EQ(slot.pixels().topDown, c.topDown);
        // The byte count must follow the reduced size, padding included: 1600 x 1199 at 24 bits is
        // 4800 * 1199 = 5755200.
        EXPECT_EQ(slot.pixels().byteCount,
                  uint32_t(bitmapStride(c.expectedWidth, int(c.expectedBits)) * c.expectedHeight));
        if (c.emptyPalette) {  // the grey ramp maps index 0x80 to grey 0x80
            // Since every index is 0x80, averaging neighbours cannot change the value, and the
            // first byte shows the ramp alone.
            EXPECT_EQ(slot.pixels().rows()[0], 0x80);
        }
    }
}

TEST_F(DispatchTest, ThumbnailsFitTheStoredEdgeWithoutEnlarging) {
    struct Case {
        int width, height, expectedWidth, expectedHeight;
    };
    // The longer side is brought to the edge of 128 and the shorter one is rounded down: 600 * 128
    // / 1000 = 76.8 gives 76. At 100 x 60 both sides already fit, so the size stays.
    const Case cases[] = {{100, 60, 100, 60}, {1000, 600, 128, 76}, {600, 1000, 76, 128}};
    for (const Case& c : cases) {
        pluginInfo_ = ImageInfo();
        pluginInfo_.width = c.width;
        pluginInfo_.height = c.height;
        // The pixels go in at 32 bits so that the check for 24 below shows a conversion, which
        // applies even to the picture that is not resized.
        pluginPixels_ = solidPixels(c.width, c.height, 32);
        succeeding_ = {"other"};
        writeFile(dir_.filePath("pic.tif"), "x");
        ImageSlot slot;
        ASSERT_TRUE(slot.Load(fileSource("pic.tif"), true));
        EXPECT_EQ(slot.info().width, c.expectedWidth);
        EXPECT_EQ(slot.info().height, c.expectedHeight);
        EXPECT_EQ(slot.pixels().bitsPerPixel, 24u);
    }
    // The built-in JPEG decoder scales to the thumbnail size too.
    writePatternJpeg(dir_.filePath("photo.jpg"), 1000, 600);
    ImageSlot slot;
    // No plug-in is needed here: SetUp turns respectLibjpeg on, so the built-in decoder takes the
    // file first and must reach the same rounded size.
    ASSERT_TRUE(slot.Load(fileSource("photo.jpg"), true));
    EXPECT_EQ(slot.info().width, 128);
    EXPECT_EQ(slot.info().height, 76);
}

TEST_F(DispatchTest, MovieMembersAreExtractedOnce) {
    ASSERT_TRUE(writeZip(dir_.filePath("clips.zip"), {{"a/clip.avi", "movie bytes"}}));
    filelist::FileListEntry member;
    member.folder = dir_.path() + "/";
    member.archive = "clips.zip";
    member.setName("a/clip.avi");
    // The length of "movie bytes", so the entry agrees with the member stored in the archive.
    member.size = 11;
    DecodeSource source;
    ASSERT_TRUE(PrepareDecodeSource(member, source));
    // A movie member is handed over as a file on disk and not as bytes in memory, so the source
    // must point to the extracted entry.
    ASSERT_TRUE(source.useExtracted);
    EXPECT_FALSE(source.inMemory);
    const QString file = source.extractedEntry.fullPath();
    EXPECT_TRUE(file.startsWith(dir_.filePath("TesuvoTemp") + "/"));
    EXPECT_EQ(readFile(file), "movie bytes");

    // The new text differs from the member's, so finding it unchanged after the second call proves
    // that nothing was extracted again.
    writeFile(file, "already there");  // an existing file counts as extracted
    ASSERT_TRUE(PrepareDecodeSource(member, source));
    EXPECT_EQ(readFile(file), "already there");

    member.setName("a/missing.avi");
    filelist::FileListEntry extracted;
    // Even on failure the entry names the path the member would have had, which lets the next
    // check look for a leftover file. Such a leftover would count as extracted on a later call.
    EXPECT_FALSE(ExtractMemberOnce(member, extracted));
    EXPECT_FALSE(QFile::exists(extracted.fullPath()));  // no empty file left behind
}

TEST_F(DispatchTest, DocumentPagesGoToGhostscriptOnlyWhenRespected) {
    QStringList calls;
    DecoderHooks& hooks = DecoderHooks::process();
    // Each hook logs its call and returns different bytes, so both the route and the origin of the
    // data can be checked.
    hooks.renderDocumentPage = [&](const filelist::FileListEntry&, QByteArray& data,
                                   bool lowResolution) {
        calls << (lowResolution ? "ghostscript small" : "ghostscript");
        data = "page";
        return true;
    };
    hooks.extractWithPlugins = [&](const filelist::FileListEntry&, QByteArray& data) {
        calls << "plug-ins";
        data = "member";
        return true;
    };
    filelist::FileListEntry page;
    page.folder = dir_.path() + "/";
    // The capitals check that the archive is recognised as a document whatever the case of its
    // extension.
    page.archive = "manual.PDF";
    page.setName("page0001.bmp");
    // True runs first, so the calls begin with "ghostscript" and then "plug-ins". The flag is left
    // false afterwards.
    for (const bool respect : {true, false}) {
        DecodeSettings::process().respectGhostscript = respect;
        DecodeSource source;
        ASSERT_TRUE(PrepareDecodeSource(page, source));
        EXPECT_TRUE(source.inMemory);
        EXPECT_EQ(source.data, respect ? "page" : "member");
    }
    // An ordinary archive goes to the plug-ins, which adds the third entry to the calls.
    page.archive = "comic.rar";
    DecodeSource source;
    ASSERT_TRUE(PrepareDecodeSource(page, source));
    EXPECT_EQ(calls, (QStringList{"ghostscript", "plug-ins", "plug-ins"}));
    // SetUp does not set this flag, so it is put back here for later tests; the thumbnail check
    // below needs it on as well.
    DecodeSettings::process().respectGhostscript = true;
    // For a thumbnail the page is rendered small.
    page.archive = "manual.PDF";
    ASSERT_TRUE(PrepareDecodeSource(page, source, true));
    EXPECT_EQ(calls.last(), "ghostscript small");
}

TEST_F(DispatchTest, SlotsRegisterThemselvesForTheirLifetime) {
    // Counts are compared with this starting value, so the test does not assume that no other slot
    // is alive.
    const size_t before = ImageSlot::liveSlotCount();
    const ImageSlot* gone = nullptr;
    {
        ImageSlot slot;
        // The address is kept past the slot's end just to ask the registry about it; the slot
        // itself must not be used through it.
        gone = &slot;
        EXPECT_EQ(ImageSlot::liveSlotCount(), before + 1);
        EXPECT_TRUE(ImageSlot::isLiveSlot(&slot));
    }
    EXPECT_EQ(ImageSlot::liveSlotCount(), before);
    EXPECT_FALSE(ImageSlot::isLiveSlot(gone));
}

}  // namespace
}  // namespace tesuvo::decode
