// The plug-in host's archive paths against the test archive plug-in: listing, extraction to
// memory and to files, and solid archives unpacked in the background.
#include "../support/ArchiveFixtures.h"
#include "DecodeFixtures.h"
#include "decode/DecodeSettings.h"
#include "decode/DecodeSourcePrep.h"
#include "decode/DecoderTables.h"
#include "decode/MemberExtraction.h"
#include "decode/SusieHost.h"
#include "platform/DynamicLibrary.h"
#include "thumbdb/ThumbnailKey.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <archive.h>
#include <dlfcn.h>
#include <spi/spi.h>

#include <string>

namespace tesuvo::decode {
namespace {

using namespace decode_fixtures;

// Runs each test against one test plug-in, whose file name is the parameter. The decoder tables,
// hooks and settings it changes belong to the process, not to the fixture, so TearDown has to put
// them back for the tests that follow.
class ArchiveHostTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const QString plugins = dir_.filePath("plugins");
        QDir().mkpath(plugins);
        // The plug-in is copied into a folder of its own, so the tables built from that folder
        // hold no other plug-in that could answer in its place.
        ASSERT_TRUE(QFile::copy(QStringLiteral(TESUVO_TEST_PLUGINS "/") + GetParam(),
                                plugins + "/" + GetParam()));
        BuildDecoderTables({".avi;", ".rm;", true, {plugins}});
        InstallPluginHooks();
        // Lies inside dir_, so whatever the extraction writes disappears with the fixture.
        temp_ = dir_.filePath("TesuvoTemp");
        DecodeSettings::process().setTemporaryFolder(temp_);
        // The test format is a "TESTARC" line followed by one line per member, name and content
        // separated by a tab. Two of the names try to leave the folder they are extracted to, one
        // through ".." and one through an absolute path.
        writeFile(dir_.filePath("pages.tsa"),
                  QString::fromUtf8("TESTARC\ndir/a.jpg\tfirst\n画像/b.png\tsecond member\n"
                                    "../escape.jpg\toutside?\n/abs/c.gif\tabsolute\n")
                      .toUtf8());
    }
    void TearDown() override {
        // Comes first: a background extraction may still be using the plug-in, the hooks and the
        // temporary folder, all of which go away afterwards.
        AbortSolidExtraction();
        DecoderHooks::process() = DecoderHooks();
        BuildDecoderTables({".avi;", ".rm;", true, {}});
    }

    // Builds by hand the entry that a listing would deliver. This lets a test ask for members that
    // no listing contains, such as a missing name or one in another case.
    filelist::FileListEntry member(const char* archive, const QString& name, int64_t size,
                                   int64_t time, bool solid = false) {
        filelist::FileListEntry entry;
        // Folder entries end with a slash, as the listing test expects of listed entries too.
        entry.folder = dir_.path() + "/";
        entry.archive = QString::fromLatin1(archive);
        entry.setName(name);
        entry.size = size;
        entry.time = time;
        entry.solid = solid;
        return entry;
    }

    // Deleted with its content when the fixture is destroyed, which is after TearDown has stopped
    // the extraction.
    QTemporaryDir dir_;
    QString temp_;
};

TEST_P(ArchiveHostTest, ListsMembersWithTheirFields) {
    const std::vector<filelist::FileListEntry> entries =
        ListArchiveWithPlugins(dir_.filePath("pages.tsa"));
    // Stops before the indexed reads below when the listing is short.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "dir/a.jpg");
    EXPECT_EQ(entries[1].name, QString::fromUtf8("画像/b.png"));
    EXPECT_EQ(entries[2].name, "../escape.jpg");
    // The length of "second member". The test plug-in's times count up from 1000, so the second
    // member has 1001.
    EXPECT_EQ(entries[1].size, 13);
    EXPECT_EQ(entries[1].time, 1001);
    EXPECT_EQ(entries[1].archive, "pages.tsa");
    EXPECT_EQ(entries[1].folder, dir_.path() + "/");
    EXPECT_FALSE(entries[1].solid);
    // A file that does not exist and one that no plug-in recognises both give an empty list and no
    // other sign of failure.
    EXPECT_TRUE(ListArchiveWithPlugins(dir_.filePath("missing.tsa")).empty());
    writeFile(dir_.filePath("other.tsa"), "not an archive");
    EXPECT_TRUE(ListArchiveWithPlugins(dir_.filePath("other.tsa")).empty());
}

TEST_P(ArchiveHostTest, ExtractsToMemoryAndToFiles) {
    QByteArray data;
    ASSERT_TRUE(ExtractMemberWithPlugins(
        member("pages.tsa", QString::fromUtf8("画像/b.png"), 13, 1001), data));
    EXPECT_EQ(data, "second member");
    ASSERT_TRUE(ExtractMemberWithPlugins(member("pages.tsa", "DIR/A.JPG", 5, 1000), data))
        << "found through GetFileInfo, which compares without case";
    EXPECT_EQ(data, "first");
    // An unknown name has to be reported as a failure, even though data still holds the bytes of
    // the call before.
    EXPECT_FALSE(ExtractMemberWithPlugins(member("pages.tsa", "none.jpg", 1, 1), data));

    const QString wanted = dir_.filePath("out/wanted.jpg");
    // The target's folder is created beforehand, so the test asks no more of the extraction than
    // writing the file.
    QDir().mkpath(dir_.filePath("out"));
    ASSERT_TRUE(ExtractMemberWithPluginsToFile(member("pages.tsa", "dir/a.jpg", 5, 1000), wanted));
    EXPECT_EQ(readFile(wanted), "first");

    // Hostile names: the copy is named by its key inside the temporary folder.
    for (const char* name : {"../escape.jpg", "/abs/c.gif"}) {
        filelist::FileListEntry extracted;
        ASSERT_TRUE(
            ExtractMemberOnce(member("pages.tsa", QString::fromLatin1(name), 8, 1002), extracted))
            << name;
        // The member's own name may not appear as a path; the copy has to lie below the temporary
        // folder wherever the name points.
        EXPECT_TRUE(extracted.fullPath().startsWith(temp_ + "/")) << name;
    }
    // Where "../escape.jpg" would land if it were joined to the temporary folder: one level up,
    // directly in dir_.
    EXPECT_FALSE(QFile::exists(dir_.filePath("escape.jpg")));
    EXPECT_FALSE(QFile::exists("/abs/c.gif"));

    // A member as an in-memory decode source.
    DecodeSource source;
    ASSERT_TRUE(PrepareDecodeSource(member("pages.tsa", "dir/a.jpg", 5, 1000), source));
    // A member of an ordinary archive reaches the decoder as bytes, without a file in between.
    EXPECT_TRUE(source.inMemory);
    EXPECT_EQ(source.data, "first");
}

// Every test of the fixture runs once for each of the two plug-ins.
INSTANTIATE_TEST_SUITE_P(NarrowAndWide, ArchiveHostTest,
                         ::testing::Values("test_archive.spi", "test_archive_narrow.spi"));

// Adds nothing to its base, but as a separate suite it can be given its own list of plug-ins;
// tests on the base would run with both.
class SolidHostTest : public ArchiveHostTest {};

TEST_P(SolidHostTest, MembersComeFromTheBackgroundExtraction) {
    writeFile(dir_.filePath("solid.tsa"),
              "TESTARC solid\nfirst.jpg\tabcdefg\nsecond.jpg\t0123456789\n");
    // The flag comes from the archive's "solid" header word, and the entries made by hand below
    // have to repeat it to take the background path.
    ASSERT_EQ(ListArchiveWithPlugins(dir_.filePath("solid.tsa")).at(1).solid, true);
    QByteArray data;
    // Asks for the second member first, so the extraction has to pass through the first one to get
    // there.
    ASSERT_TRUE(ExtractMemberWithPlugins(member("solid.tsa", "second.jpg", 10, 1001, true), data));
    EXPECT_EQ(data, "0123456789");
    // The member before it was written along the way, under its own key.
    filelist::FileListEntry first;
    ASSERT_TRUE(ExtractMemberOnce(member("solid.tsa", "first.jpg", 7, 1000, true), first));
    EXPECT_EQ(readFile(first.fullPath()), "abcdefg");
}

TEST_P(SolidHostTest, AnotherSolidArchiveStopsTheFirstOnceItsMemberIsDone) {
    const QByteArray longContent(600, 'x');  // 200 pieces, 10 ms each: two seconds
    writeFile(dir_.filePath("one.tsa"),
              "TESTARC solid\nwanted.jpg\tabc\nlong.jpg\t" + longContent + "\n");
    writeFile(dir_.filePath("two.tsa"), "TESTARC solid\nother.jpg\tdef\n");
    QByteArray data;
    // Returns as soon as its own member is written, while the background extraction goes on with
    // the long one.
    ASSERT_TRUE(ExtractMemberWithPlugins(member("one.tsa", "wanted.jpg", 3, 1000, true), data));
    EXPECT_EQ(data, "abc");
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(ExtractMemberWithPlugins(member("two.tsa", "other.jpg", 3, 1000, true), data));
    EXPECT_EQ(data, "def");
    // Finishing the first archive would take about 2000 ms, so staying below 1500 shows that it
    // was cut short; the gap leaves room for a slow machine.
    EXPECT_LT(timer.elapsed(), 1500) << "the first extraction should have stopped";
    // The long member of the first archive was never finished.
    EXPECT_FALSE(QFile::exists(
        thumbdb::temporaryMemberPath(temp_, member("one.tsa", "long.jpg", 600, 1001, true))));
}

TEST_P(SolidHostTest, AbortEndsTheWaitingCallerAndOnlyTheRunningExtraction) {
    const QByteArray longContent(300, 'x');  // 100 pieces, 10 ms each: one second
    writeFile(dir_.filePath("one.tsa"),
              "TESTARC solid\nlong.jpg\t" + longContent + "\nlate.jpg\tzz\n");
    const filelist::FileListEntry late = member("one.tsa", "late.jpg", 2, 1001, true);
    // Starts at -1 so that "not answered yet" differs from the failure value 0. It is atomic
    // because another thread writes it.
    std::atomic<int> waited{-1};
    QElapsedTimer timer;
    timer.start();
    // The wanted member stands behind the long one, so this caller has to wait for about a second
    // unless the abort wakes it.
    std::thread caller([&] {
        QByteArray data;
        waited = ExtractMemberWithPlugins(late, data) ? 1 : 0;
    });
    // Gives the caller time to start the extraction and begin waiting; at 10 ms a piece, about 10
    // of the 100 pieces are done by then.
    QThread::msleep(100);
    AbortSolidExtraction();
    // Joining before the check makes the result final, and it keeps the lambda's references to the
    // test's variables valid.
    caller.join();
    EXPECT_EQ(waited, 0) << "the member was never written";
    EXPECT_LT(timer.elapsed(), 700) << "the caller should have stopped waiting with the abort";

    // The next extraction is a job of its own: the abort is not carried over to it.
    QByteArray data;
    // Asks for the very member that the abort prevented, which would fail again if the stop
    // request were still set.
    ASSERT_TRUE(ExtractMemberWithPlugins(late, data));
    EXPECT_EQ(data, "zz");
}

TEST_P(SolidHostTest, CallersWaitingForMembersOfOneArchiveAreAllServed) {
    const QByteArray longContent(60, 'x');
    writeFile(dir_.filePath("one.tsa"),
              "TESTARC solid\nfirst.jpg\tabc\nlong.jpg\t" + longContent + "\nlast.jpg\tlz\n");
    struct Wanted {
        filelist::FileListEntry entry;
        QByteArray expected;
        QByteArray got;
    };
    // The last member is listed first, so the requests do not follow the archive's order; which
    // thread gets there first is left open.
    std::vector<Wanted> wanted = {
        {member("one.tsa", "last.jpg", 2, 1002, true), "lz", {}},
        {member("one.tsa", "first.jpg", 3, 1000, true), "abc", {}},
        {member("one.tsa", "long.jpg", 60, 1001, true), longContent, {}},
    };
    std::vector<std::thread> callers;
    // Each thread refers to its own element and writes just that one, so no lock is needed. The
    // vector must not grow while they run, as that would move the elements.
    for (Wanted& w : wanted)
        callers.emplace_back([&w] { ExtractMemberWithPlugins(w.entry, w.got); });
    // All threads have to end before got is read. A failed extraction is not reported separately:
    // it leaves got different from the expected bytes.
    for (std::thread& caller : callers) caller.join();
    for (const Wanted& w : wanted) EXPECT_EQ(w.got, w.expected) << w.entry.name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Wide, SolidHostTest, ::testing::Values("test_archive.spi"));

}  // namespace
}  // namespace tesuvo::decode

namespace tesuvo::decode {
namespace {

// The shipped archive plug-in through the host: a solid 7z listed, and a member extracted by the
// background extraction.
TEST(ShippedArchivePlugin, SolidSevenZipListsAndExtracts) {
    QTemporaryDir dir;
    const QString path = dir.filePath("comic.cb7");
    std::vector<archive_fixtures::Item> pages;
    // Page i holds 1000 * i copies of one letter, 'a' + i. The third page is therefore 3000 times
    // 'd', and the differing sizes and letters would show a mix-up between members.
    for (int i = 1; i <= 3; ++i)
        pages.push_back(
            {"pages/p" + std::to_string(i) + ".png", std::string(size_t(1000 * i), char('a' + i))});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const std::string bytes = archive_fixtures::writeArchive(ARCHIVE_FORMAT_7ZIP, {}, pages);
    file.write(bytes.data(), qint64(bytes.size()));
    // Closing flushes the buffered bytes; the plug-in opens the file by its path and has to find
    // it complete.
    file.close();

    // The tables come before the hooks, the same order as in the fixture's SetUp.
    BuildDecoderTables({".avi;", ".rm;", true, {TESUVO_PROGRAM_DIR "/DefaultSPIs"}});
    InstallPluginHooks();
    DecodeSettings::process().setTemporaryFolder(dir.filePath("TesuvoTemp"));
    const std::vector<filelist::FileListEntry> entries = ListArchiveWithPlugins(path);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].name, "pages/p2.png");
    EXPECT_TRUE(entries[1].solid);
    QByteArray data;
    // The last member of the solid archive, so the extraction has to unpack the pages before it as
    // well.
    ASSERT_TRUE(ExtractMemberWithPlugins(entries[2], data));
    EXPECT_EQ(data, QByteArray(3000, 'd'));
    // The same order as in TearDown: stop the background work, then remove the hooks and the
    // tables. The folder itself goes when the test returns.
    AbortSolidExtraction();
    DecoderHooks::process() = DecoderHooks();
    BuildDecoderTables({".avi;", ".rm;", true, {}});
}

}  // namespace
}  // namespace tesuvo::decode

namespace tesuvo::decode {
namespace {

// RTLD_NOLOAD makes dlopen return a handle only for a library that is already in the process, so
// asking does not load it. A successful call still adds a reference, which dlclose gives back.
bool isLoaded(const QString& path) {
    void* handle = ::dlopen(path.toUtf8().constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) ::dlclose(handle);
    return handle != nullptr;
}

// What GetPluginInfo answers, from the loaded plug-in.
std::vector<QByteArray> askedAnswers(const QString& path) {
    platform::DynamicLibrary library;
    EXPECT_TRUE(library.open(path)) << path.toStdString();
    const auto getInfo = library.symbol<SpiGetPluginInfo>("GetPluginInfo");
    std::vector<QByteArray> answers;
    // The limit of 100 ends the loop for a plug-in that answers every index; a missing function
    // skips it and leaves the list empty.
    for (int index = 0; getInfo && index < 100; ++index) {
        // One byte more than the plug-in is told about and zeroed on each round, so the text ends
        // in a null even if all 256 bytes are used.
        char buffer[257] = {};
        // A length of 0 means that there is no information at this index, which ends the list.
        if (getInfo(index, buffer, 256) == 0) break;
        answers.emplace_back(buffer);
    }
    return answers;
}

// The plug-ins that ship describe themselves in their files: the tables are built, archive
// extensions collected and a JPEG found decodable without loading either plug-in (nor libarchive
// and GdkPixbuf with them), and the rows agree with what the loaded plug-ins answer. The vexlor
// plug-in is loaded when its extensions are first needed.
TEST(ShippedPlugins, RowsComeFromTheFilesAndMatchTheLoadedPlugins) {
    const QString folder = QStringLiteral(TESUVO_PROGRAM_DIR "/DefaultSPIs");
    const QString archivePath = folder + "/archive.spi";
    const QString vexlorPath = folder + "/vexlor.spi";
    BuildDecoderTables({".avi;", ".rm;", true, {folder}});
    ExtensionSet archives;
    CollectArchiveExtensions(archives);
    filelist::FileListEntry photo;
    photo.setName(QStringLiteral("photo.jpg"));
    EXPECT_TRUE(IsDecodable(photo));
    EXPECT_TRUE(archives.contains("rar"));
    EXPECT_TRUE(archives.contains("tar.gz"));
    // This looks at the whole process, so a plug-in that an earlier test left loaded would fail it
    // too.
    EXPECT_FALSE(isLoaded(archivePath));
    EXPECT_FALSE(isLoaded(vexlorPath));

    const DecoderTables& tables = DecoderTables::process();
    // Guards the index below; the shipped plug-in's row is the second one.
    ASSERT_EQ(tables.archiveDecoders.size(), 2u);
    // Both rows are references into the process-wide tables, so they may not be used after the
    // rebuild at the end of the test.
    const DecoderRecord& archiveRow = tables.archiveDecoders[1];
    const DecoderRecord& vexlorRow = tables.gdiPlugin;
    EXPECT_EQ(vexlorRow.path, vexlorPath);
    EXPECT_TRUE(vexlorRow.isGdiPlugin);

    filelist::FileListEntry picture;
    picture.setName(QStringLiteral("picture.png"));
    // A PNG needs the plug-in's own extension list, so this question loads it, while the archive
    // plug-in stays out.
    EXPECT_TRUE(IsDecodable(picture));
    EXPECT_TRUE(isLoaded(vexlorPath));
    EXPECT_FALSE(isLoaded(archivePath));

    for (const DecoderRecord* row : {&archiveRow, &vexlorRow}) {
        // This loads the plug-in, which is why it comes after all the checks that it was not
        // loaded.
        const std::vector<QByteArray> answers = askedAnswers(row->path);
        ASSERT_GE(answers.size(), 2u) << row->path.toStdString();
        EXPECT_EQ(row->apiVersion, answers[0]);
        EXPECT_EQ(row->description, answers[1]);
        QStringList extensions;
        QByteArray fileTypes;
        // Answer 0 is the interface version and 1 the description; after them come pairs of an
        // extension list and a file type name. With six answers i takes 2 and 4. Testing i + 1
        // skips a last list that has no name with it.
        for (size_t i = 2; i + 1 < answers.size(); i += 2) {
            extensions += parseExtensionList(QString::fromUtf8(answers[i])).items();
            // Joined with the same "; " after each name as in the report, so the whole run of
            // names can be searched for in one piece.
            fileTypes += answers[i + 1] + "; ";
        }
        EXPECT_EQ(row->extensions.items(), extensions) << row->path.toStdString();
        EXPECT_TRUE(PluginReport().contains(QString::fromUtf8(fileTypes)))
            << row->path.toStdString();
    }
    BuildDecoderTables({".avi;", ".rm;", true, {}});
}

// The dispatch with the plug-ins that ship: each format reaches its decoder.
TEST(ShippedPlugins, DispatchReachesEachDecoder) {
    BuildDecoderTables({".avi;", ".rm;", true, {TESUVO_PROGRAM_DIR "/DefaultSPIs"}});
    InstallPluginHooks();
    DecodeSettings::process().imageSizeThreshold = 0;
    QTemporaryDir dir;
    struct Case {
        const char* file;
        const char* makeWith;  // ImageMagick's canvas for the picture
        const char* decoderStart;
        // The row order expected from a full decode; the thumbnail decode is expected to be
        // bottom-up for every format.
        bool topDown;
    };
    const Case cases[] = {
        {"photo.jpg", "gradient:red-blue", "libjpeg-turbo", false},
        {"still.gif", "xc:green", "GdkPixbuf", true},
        {"image.png", "gradient:white-black", "GdkPixbuf", true},
        {"image.bmp", "xc:orange", "GdkPixbuf", true},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.file);
        // Needs ImageMagick's convert on the machine; without it the test stops here.
        ASSERT_TRUE(runTool("convert", {"-size", "20x10", c.makeWith, path})) << c.file;
        DecodeSource source;
        source.entry.folder = dir.path() + "/";
        // No archive name is set, so the entry stands for a plain file in the folder.
        source.entry.setName(c.file);
        ImageSlot slot;
        ASSERT_TRUE(slot.Load(source)) << c.file;
        EXPECT_TRUE(slot.decoderName().startsWith(c.decoderStart)) << c.file;
        EXPECT_EQ(slot.info().width, 20) << c.file;
        EXPECT_EQ(slot.pixels().topDown, c.topDown) << c.file;  // vexlor delivers top-down rows
        // The second argument asks for a thumbnail. It loads into the same slot, so the result
        // also has to replace the row order left by the first load.
        ASSERT_TRUE(slot.Load(source, true)) << c.file;
        EXPECT_FALSE(slot.pixels().topDown) << c.file;  // thumbnails are bottom-up
    }
    DecoderHooks::process() = DecoderHooks();
    BuildDecoderTables({".avi;", ".rm;", true, {}});
}

}  // namespace
}  // namespace tesuvo::decode
