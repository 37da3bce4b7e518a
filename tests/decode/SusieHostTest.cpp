// The plug-in host against plug-ins built for these tests: loading, every decode path, and
// plug-ins that lie.
#include "../support/ZipWriter.h"
#include "DecodeFixtures.h"
#include "decode/DecodeSettings.h"
#include "decode/DecodeSourcePrep.h"
#include "decode/DecoderTables.h"
#include "decode/PluginAnswers.h"
#include "decode/SusieHost.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <spi/spi.h>

namespace tesuvo::decode {
namespace {

using namespace decode_fixtures;

// Each test gets a fresh folder of plug-in candidates and decoder tables built from it. The
// tables, hooks and settings are shared by the whole process, so the fixture fills them before a
// test and resets the tables and hooks afterwards.
class SusieHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        plugins_ = dir_.filePath("plugins");
        QDir().mkpath(plugins_);
        for (const char* name : {"test_image.spi", "test_image_narrow.spi"})
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(TESUVO_TEST_PLUGINS "/") + name, plugins_ + "/" + name));
        writeFile(plugins_ + "/not-a-library.spi", "just text");
        // This one is a genuine shared library, so it can be opened, but zlib exports none of the
        // plug-in functions. The text file before it fails one step earlier.
        QFile::copy("/usr/lib/x86_64-linux-gnu/libz.so.1", plugins_ + "/no-exports.spi");
        // The candidates must be in place by now, because the tables are built from what the
        // folder holds.
        reload();
        InstallPluginHooks();
        DecodeSettings::process().imageSizeThreshold = 0;
        DecodeSettings::process().thumbnailEdge = 128;
    }
    void TearDown() override {
        DecoderHooks::process() = DecoderHooks();
        // Building with no plug-in folder drops the rows that point into the temporary folder,
        // which is deleted along with the fixture.
        BuildDecoderTables({".avi;", ".rm;", true, {}});
    }

    // Also brings back rows that onlyPlugin has removed.
    void reload() { BuildDecoderTables({".avi;", ".rm;", true, {plugins_}}); }

    // Keeps only the plug-in row of the given file.
    void onlyPlugin(const char* fileName) {
        auto& rows = DecoderTables::process().imageDecoders;
        // Built-in rows stay. The suffix test tells the two plug-ins apart, since
        // "test_image_narrow.spi" does not end in "test_image.spi".
        std::erase_if(rows, [&](const DecoderRecord& row) {
            return row.isPlugin && !row.path.endsWith(QLatin1String(fileName));
        });
    }

    // The file's text is an order to the test plug-in: "TESTIMG 24 40 30 preview" asks for 24
    // bits, 40 x 30 pixels and a preview. An optional last word selects special behaviour.
    DecodeSource picture(const QString& name, const QByteArray& request) {
        writeFile(dir_.filePath(name), request);
        DecodeSource source;
        source.entry.folder = dir_.path() + "/";
        source.entry.setName(name);
        return source;
    }

    QTemporaryDir dir_;
    QString plugins_;
};

TEST_F(SusieHostTest, LoadsOnlyRealPluginsIntoTheImageTable) {
    const auto& rows = DecoderTables::process().imageDecoders;
    QStringList loaded;
    for (const DecoderRecord& row : rows)
        if (row.isPlugin) {
            loaded << QFileInfo(row.path).fileName();
            EXPECT_EQ(row.apiVersion, "00IN");
            EXPECT_EQ(row.description, "Tesuvo test pictures");
            EXPECT_EQ(row.fileTypes, "Test pictures; ");
            EXPECT_TRUE(row.extensions.contains("tst"));
        }
    // Sorted so that the check does not depend on the order in which the folder was read.
    loaded.sort();
    EXPECT_EQ(loaded, (QStringList{"test_image.spi", "test_image_narrow.spi"}));
    const QString report = PluginReport();
    EXPECT_TRUE(report.startsWith("Susie plug-in information\r\n" + QString(66, '-') + "\r\n"));
    EXPECT_TRUE(
        report.contains("\t00IN\r\n\tTesuvo test pictures\r\n\tTest pictures; \r\n\t*.tst  \r\n"));
    EXPECT_FALSE(report.contains("no-exports"));
    // The plug-in announces its extension in lower case, so the upper-case name shows that case is
    // ignored.
    EXPECT_TRUE(IsDecodable([] {
        filelist::FileListEntry entry;
        entry.setName("x.TST");
        return entry;
    }()));
}

TEST_F(SusieHostTest, EveryDepthWithPaletteAndNibbleTable) {
    struct Case {
        int bits;
        size_t paletteSize;
        bool nibbles;
    };
    // Up to 8 bits the palette has 2 to the power of the depth entries; 24 and 32 bits have none.
    // Only 4 bits gets a nibble table.
    const Case cases[] = {
        {1, 2, false}, {4, 16, true}, {8, 256, false}, {24, 0, false}, {32, 0, false}};
    for (const char* plugin : {"test_image.spi", "test_image_narrow.spi"}) {
        // The previous pass left just the other plug-in in the table, so it is rebuilt before
        // being narrowed again.
        reload();
        onlyPlugin(plugin);
        for (const Case& c : cases) {
            ImageSlot slot;
            ASSERT_TRUE(slot.Load(
                picture("p.tst", QStringLiteral("TESTIMG %1 5 3").arg(c.bits).toLatin1())))
                << plugin << " " << c.bits;
            // Five pixels do not fill whole bytes at 1 or 4 bits, so these sizes also cover rows
            // that end inside a byte.
            EXPECT_EQ(slot.info().width, 5);
            EXPECT_EQ(slot.info().height, 3);
            EXPECT_EQ(slot.pixels().bitsPerPixel, uint32_t(c.bits));
            EXPECT_EQ(slot.pixels().storage, PixelStore::PluginMemory);
            EXPECT_FALSE(slot.pixels().topDown);
            ASSERT_EQ(slot.pixels().palette.size(), c.paletteSize);
            if (c.paletteSize) {
                EXPECT_EQ(slot.pixels().palette[1], 0xFF02FE01u);  // alpha forced to 255
            }
            EXPECT_EQ(slot.pixels().nibbleTable.size(), c.nibbles ? 256u : 0u);
            if (c.nibbles) {
                // The table is indexed by a whole byte and gives the colours of its two pixels,
                // left one first: 0x12 is palette entry 1, then entry 2.
                EXPECT_EQ(slot.pixels().nibbleTable[0x12][0], slot.pixels().palette[1]);
                EXPECT_EQ(slot.pixels().nibbleTable[0x12][1], slot.pixels().palette[2]);
            }
            EXPECT_EQ(slot.decoderName(), "Tesuvo test pictures");
        }
    }
}

TEST_F(SusieHostTest, CommentTextBecomesLines) {
    ImageSlot slot;
    ASSERT_TRUE(slot.Load(picture("c.tst", "TESTIMG 24 2 2 comment")));
    EXPECT_EQ(slot.info().commentLines, (QStringList{"first line", "second line", "third"}));
}

TEST_F(SusieHostTest, PreviewOnlyForThumbnailsReversedRowsOnlyForVexlorDisplay) {
    onlyPlugin("test_image.spi");
    ImageSlot slot;
    ASSERT_TRUE(slot.Load(picture("v.tst", "TESTIMG 24 40 30 preview"), true));
    EXPECT_EQ(slot.info().width, 1);  // the preview
    ASSERT_TRUE(slot.Load(picture("v.tst", "TESTIMG 24 40 30 preview")));
    EXPECT_EQ(slot.info().width, 40);
    EXPECT_FALSE(slot.pixels().topDown);

    // As the vexlor plug-in: display asks for top-down rows, thumbnails for bottom-up ones.
    DecoderTables& tables = DecoderTables::process();
    for (DecoderRecord& row : tables.imageDecoders)
        if (row.isPlugin) row.isGdiPlugin = true;
    // The record is copied after the flag has been set, so the copy carries it too. This relies on
    // the plug-in row being the last in the table.
    tables.gdiPlugin = tables.imageDecoders.back();
    ASSERT_TRUE(slot.Load(picture("v.tst", "TESTIMG 24 4 3")));
    EXPECT_TRUE(slot.pixels().topDown);
    // Top-down: the first stored row is picture row 0 (green 0), the last is row 2.
    EXPECT_EQ(slot.pixels().rows()[1], 0);
    // Skips two rows, then one byte to reach the green of the first pixel, in which the test
    // plug-in stores the picture row.
    EXPECT_EQ(slot.pixels().rows()[2 * bitmapStride(4, 24) + 1], 2);
    ASSERT_TRUE(slot.Load(picture("v.tst", "TESTIMG 24 4 3"), true));
    EXPECT_FALSE(slot.pixels().topDown);
}

TEST_F(SusieHostTest, LyingPluginsAreRefused) {
    // These cover a zero width, several answers that do not fit the announced picture, and a file
    // that holds no order for the plug-in. All must end as an ordinary failed load.
    for (const char* request :
         {"TESTIMG 24 0 3", "TESTIMG 24 4 3 short", "TESTIMG 24 4 3 huge",
          "TESTIMG 24 4 3 nullinfo", "TESTIMG 24 4 3 garbage", "NOT A TEST PICTURE"}) {
        ImageSlot slot;
        EXPECT_FALSE(slot.Load(picture("lie.tst", request))) << request;
        EXPECT_FALSE(slot.loaded()) << request;
    }
}

TEST_F(SusieHostTest, NonAsciiPathsAndMembersInMemory) {
    ImageSlot slot;
    ASSERT_TRUE(slot.Load(picture(QString::fromUtf8("画像.tst"), "TESTIMG 8 3 3")));
    ASSERT_TRUE(writeZip(dir_.filePath("book.zip"), {{"in/zip.tst", "TESTIMG 24 6 2"}}));
    filelist::FileListEntry member;
    member.folder = dir_.path() + "/";
    // For a member, archive names the zip and the entry's name is the path inside it.
    // PrepareDecodeSource has to turn this into a source before Load can use it.
    member.archive = "book.zip";
    member.setName("in/zip.tst");
    DecodeSource source;
    ASSERT_TRUE(PrepareDecodeSource(member, source));
    ASSERT_TRUE(slot.Load(source));
    EXPECT_EQ(slot.info().width, 6);
}

TEST(PluginAnswers, InformationAndRecordsAreCheckedAgainstTheirBytes) {
    SpiBitmapInfoHeader header{40, 3, 2, 1, 8, 0, 0, 0, 0, 0, 0};
    QByteArray info(reinterpret_cast<const char*>(&header), sizeof(header));
    // 1000 bytes of pixels are plenty, so the refusal comes from the information block, which ends
    // after its 40-byte header although 8 bits need 256 colours.
    EXPECT_FALSE(readPictureAnswer(info, 1000));  // no colour table
    info += QByteArray(256 * 4, '\x10');
    EXPECT_TRUE(readPictureAnswer(info, 8));   // 4-byte rows x 2
    EXPECT_FALSE(readPictureAnswer(info, 7));  // bits too short
    // One byte less than the header itself: the size has to be checked before any field is read.
    EXPECT_FALSE(readPictureAnswer(info.left(39), 8));

    SpiFileInfo narrow{};
    std::memcpy(narrow.method, "7zip_s", 7);
    std::strcpy(narrow.path, "dir/");
    std::strcpy(narrow.filename, "\x89\xe6\x91\x9c.jpg");  // CP932
    narrow.filesize = 99;
    narrow.timestamp = -1;
    QByteArray records(reinterpret_cast<const char*>(&narrow), sizeof(narrow));
    // Appending the array to itself gives two equal records. The same step after the zeroed record
    // makes the order two records, end, two records, end, so a reader that ran past the first end
    // would return more than two.
    records += records;
    records += QByteArray(int(sizeof(narrow)), '\0');  // the end
    records += records;                                // never read past the end record
    const std::vector<ArchiveRecord> read = readArchiveRecords(records, false);
    ASSERT_EQ(read.size(), 2u);
    // The folder and file name fields are joined into one name, and the CP932 bytes are converted
    // on the way.
    EXPECT_EQ(read[0].name, QString::fromUtf8("dir/画像.jpg"));
    EXPECT_TRUE(read[0].solid);
    EXPECT_EQ(read[0].time, -1);
    // 500 bytes hold one whole record and part of the next, with no end record, so here the length
    // of the data has to stop the reading.
    EXPECT_EQ(readArchiveRecords(records.left(500), false).size(), 1u);  // half a record ignored
}

}  // namespace
}  // namespace tesuvo::decode
