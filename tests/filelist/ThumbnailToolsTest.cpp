// Batch thumbnail creation, optimisation of the database, and the panel's thumbnail worker.
#include "../support/ZipWriter.h"
#include "FreshListSettings.h"
#include "decode/DecodeSettings.h"
#include "decode/ImageSlot.h"
#include "decode/JpegCodec.h"
#include "filelist/FileList.h"
#include "filelist/ListThumbnailWorker.h"
#include "filelist/ThumbnailBatch.h"
#include "filelist/ThumbnailListing.h"
#include "filelist/ThumbnailOptimiser.h"
#include "platform/DriveType.h"
#include "thumbdb/ThumbDBManager.h"
#include "thumbdb/ThumbnailKey.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tesuvo::filelist {
namespace {

using decode::ImageSlot;
using thumbdb::ThumbDBManager;
using thumbdb::ThumbnailRecord;

// Encodes a picture whose colour changes with x and y, so it is not one flat area. Rows are placed
// by the stride, not by 3 * width, so bytes that bitmapStride adds for padding stay at the
// vector's initial zero. The channel values wrap at 256: x = 37 gives 259, stored as 3.
QByteArray patternJpeg(int width, int height) {
    const int64_t stride = decode::bitmapStride(width, 24);
    std::vector<uint8_t> rows(static_cast<size_t>(stride * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = rows.data() + stride * y + 3 * x;
            pixel[0] = uint8_t(x * 7);
            pixel[1] = uint8_t(y * 5);
            pixel[2] = uint8_t(x + y);
        }
    QByteArray jpeg;
    decode::EncodeJpeg(width, height, rows.data(), 90, false, jpeg);
    return jpeg;
}

// The ASSERT leaves only this helper, not the test that called it, so a test goes on after a
// failed open with the failure recorded. The file is flushed and closed when the QFile goes out of
// scope, before the caller lists or stats it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

FileListEntry entryOf(const QString& path) {
    return fileEntryOf(QFileInfo(path));
}

// A new slot for each question keeps an earlier load from answering. The batch test expects false
// here for a JPEG that exists but has not been through a batch, so this probe must not make a
// thumbnail itself.
bool hasThumbnail(const FileListEntry& entry) {
    ImageSlot probe;
    return probe.LoadThumbnail(entry, true);
}

// The tree of pictures and the database live in separate temporary folders, so a listing of the
// database folder shows just what the store and the optimiser leave there. Settings, hooks and
// store are process-wide, which is why SetUp assigns them again for each test.
class ThumbnailToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        useFreshListSettings();
        decode::DecodeSettings::process().thumbnailEdge = 128;
        decode::DecoderHooks::process().listForThumbnail = ListForThumbnail;
        store().Configure("Thumb", database.path(), 1, 96);
        store().setAccessMode(ThumbDBManager::ReadWrite);
    }
    // Runs before the fixture's members are destroyed, so the database is closed before its
    // temporary folder is removed.
    void TearDown() override { store().CloseDatabase(); }
    static ThumbDBManager& store() { return ThumbDBManager::process(); }
    QString path(const QString& name) const { return tree.filePath(name); }

    // root/a.jpg, root/b.jpg, root/sub/c.jpg, root/sub/d.jpg, root/comic.zip with two images,
    // root/notes.txt, and root/sub/loop, a link back to root.
    void makeTree() {
        ASSERT_TRUE(QDir(tree.path()).mkpath("root/sub"));
        for (const char* name : {"root/a.jpg", "root/b.jpg", "root/sub/c.jpg", "root/sub/d.jpg"})
            writeFile(path(name), patternJpeg(300, 200));
        writeFile(path("root/notes.txt"), "text");
        ASSERT_TRUE(writeZip(path("root/comic.zip"),
                             {{"p1.jpg", patternJpeg(400, 100)}, {"p2.jpg", patternJpeg(90, 90)}}));
        ASSERT_TRUE(QFile::link(path("root"), path("root/sub/loop")));
    }
    // Takes the entry from the archive's own listing, as the code under test would see it. An
    // unknown name records a failure and returns an empty entry, because ASSERT macros cannot be
    // used in a function that returns a value.
    FileListEntry member(const QString& archive, const QString& name) const {
        for (const FileListEntry& entry : ListForThumbnail(entryOf(archive)))
            if (entry.name == name) return entry;
        ADD_FAILURE() << "no member " << name.toStdString();
        return {};
    }

    QTemporaryDir tree, database;
};

TEST_F(ThumbnailToolsTest, BatchCreationStoresEveryImageOnceAndStopsWhenAsked) {
    makeTree();
    BatchProgress progress;
    std::atomic<bool> stop{true};
    // With stop already set, the run must count nothing at all, and the probe below checks that
    // nothing was stored either.
    BatchCounts counts = ThumbnailBatch(progress, stop, 2).run(path("root"));
    EXPECT_EQ(counts.made + counts.fromDatabase + counts.none, 0);
    EXPECT_FALSE(hasThumbnail(entryOf(path("root/a.jpg"))));

    // One making thread, so that a folder's turn comes after its first image is stored.
    stop = false;
    counts = ThumbnailBatch(progress, stop, 1).run(path("root"));
    for (const char* name :
         {"root/a.jpg", "root/b.jpg", "root/sub/c.jpg", "root/sub/d.jpg", "root/comic.zip"})
        EXPECT_TRUE(hasThumbnail(entryOf(path(name)))) << name;
    for (const char* name : {"p1.jpg", "p2.jpg"})
        EXPECT_TRUE(hasThumbnail(member(path("root/comic.zip"), name))) << name;
    EXPECT_FALSE(hasThumbnail(entryOf(path("root/notes.txt"))));
    // Four files and two members, each made once; the two folders' thumbnails come from the
    // stored first images. The link back to the root is not walked again.
    EXPECT_EQ(counts.made, 6);
    // The exact split of 6 and 2 depends on the single making thread; with more, a folder could
    // have its turn while its first image was still being made.
    EXPECT_EQ(counts.fromDatabase, 2);
    EXPECT_EQ(progress.snapshot().first, 2 + 6);

    // Everything is stored by now, so two threads cannot change the result: the 6 items made
    // before join the 2 already read from the database, giving 8.
    counts = ThumbnailBatch(progress, stop, 2).run(path("root"));
    EXPECT_EQ(counts.made, 0);
    EXPECT_EQ(counts.fromDatabase, 8);
}

TEST_F(ThumbnailToolsTest, OptimiserDecidesByDriveFileAndKey) {
    writeFile(path("kept.jpg"), "x");
    const FileListEntry kept = entryOf(path("kept.jpg"));
    const QString keptKey = thumbdb::thumbnailKey(kept);
    // Fills in just the drive type and the parts of the path; the key is handed to
    // decideRecordFate separately, so a case can pair any record with any key.
    const auto record = [](uint32_t drive, const QString& folder, const QString& archive,
                           const QString& name) {
        ThumbnailRecord r;
        r.header.driveType = drive;
        r.folder = folder;
        r.archive = archive;
        r.name = name;
        return r;
    };
    const QString folder = tree.path() + "/";
    const QString gone = "/no/such/folder/";
    struct Case {
        const char* what;
        ThumbnailRecord record;
        QString key;
        OptimiseOptions options;
        RecordFate fate;
    };
    // Each case isolates one reason. The optical record dropped by option names a file that exists
    // with its right key, so the option alone can drop it. Unreachable optical and remote records
    // are kept although their folder does not exist, while the same missing folder on a fixed
    // drive means Drop. No a.zip exists here, so CheckInArchive has to be decided without opening
    // the archive.
    const Case cases[] = {
        {"optical, unreachable",
         record(platform::DriveOptical, gone, {}, "x.jpg"),
         keptKey,
         {},
         RecordFate::Keep},
        {"optical, dropped by option",
         record(platform::DriveOptical, folder, {}, "kept.jpg"),
         keptKey,
         {true, false},
         RecordFate::Drop},
        {"remote, unreachable",
         record(platform::DriveRemote, gone, {}, "x.jpg"),
         keptKey,
         {},
         RecordFate::Keep},
        {"remote, dropped by option",
         record(platform::DriveRemote, gone, {}, "x.jpg"),
         keptKey,
         {false, true},
         RecordFate::Drop},
        {"archive member",
         record(platform::DriveFixed, folder, "a.zip", "m.jpg"),
         keptKey,
         {},
         RecordFate::CheckInArchive},
        {"unchanged file",
         record(platform::DriveFixed, folder, {}, "kept.jpg"),
         keptKey,
         {},
         RecordFate::Keep},
        {"changed file",
         record(platform::DriveFixed, folder, {}, "kept.jpg"),
         QString(32, u'0'),
         {},
         RecordFate::Drop},
        {"renamed file",
         record(platform::DriveFixed, folder, {}, "old-name.jpg"),
         keptKey,
         {},
         RecordFate::Drop},
        {"folder gone",
         record(platform::DriveFixed, gone, {}, "kept.jpg"),
         keptKey,
         {},
         RecordFate::Drop},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decideRecordFate(c.key, c.record, c.options), c.fate) << c.what;
}

// Fills the database, changes the tree behind its back, then optimises twice: once with stop set,
// once to the end. The batch is not run again after the changes, so the new paths have no records
// of their own.
TEST_F(ThumbnailToolsTest, OptimisationDropsWhatIsGoneAndReplacesTheFileDurably) {
    makeTree();
    BatchProgress progress;
    std::atomic<bool> stop{false};
    ThumbnailBatch(progress, stop, 2).run(path("root"));
    // A file renamed, a file moved to another folder, and a member taken out of its archive.
    ASSERT_TRUE(QFile::rename(path("root/a.jpg"), path("root/renamed.jpg")));
    ASSERT_TRUE(QFile::rename(path("root/b.jpg"), path("root/sub/b.jpg")));
    ASSERT_TRUE(writeZip(path("root/comic.zip"), {{"p1.jpg", patternJpeg(400, 100)}}));
    const QString mainPath = store().DatabasePath();
    // The store is closed before the file is read, so the bytes are those of a database no longer
    // in use. The next optimiser call therefore starts from a closed store.
    const QByteArray before = [&] {
        store().CloseDatabase();
        QFile file(mainPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    // A stopped run leaves the main file as it was and no work file.
    stop = true;
    OptimiseRun run = OptimiseThumbnailDatabase(store(), {}, progress, stop);
    EXPECT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    EXPECT_TRUE(run.counts.stopped);
    store().CloseDatabase();
    {
        QFile file(mainPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Compares every byte, not just the size, so a stopped run may not rewrite even a part of
        // the main file.
        EXPECT_EQ(file.readAll(), before);
    }
    const QStringList leftOver = QDir(database.path()).entryList(QDir::Files);
    EXPECT_EQ(leftOver, QStringList{"ThumbQ50X128.kcf"});

    stop = false;
    run = OptimiseThumbnailDatabase(store(), {}, progress, stop);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    EXPECT_FALSE(run.counts.stopped);
    // Kept: c, d and p1 (its member's size and time are the same). Dropped: a (renamed), b
    // (moved), p2 (gone from the archive) and comic.zip (its size changed).
    EXPECT_EQ(run.counts.kept, 3);
    // 3 kept and 4 dropped account for all 7 records of the batch: four files, two members and
    // comic.zip itself.
    EXPECT_EQ(run.counts.dropped, 4);
    EXPECT_EQ(QDir(database.path()).entryList(QDir::Files), QStringList{"ThumbQ50X128.kcf"});
    // The file must really shrink; merely marking the 4 records as dropped would not pass.
    EXPECT_LT(QFileInfo(mainPath).size(), before.size());
    for (const char* name : {"root/sub/c.jpg", "root/sub/d.jpg"})
        EXPECT_TRUE(hasThumbnail(entryOf(path(name)))) << name;
    EXPECT_TRUE(hasThumbnail(member(path("root/comic.zip"), "p1.jpg")));
    EXPECT_FALSE(hasThumbnail(entryOf(path("root/sub/b.jpg"))));  // stored with its old folder
}

TEST_F(ThumbnailToolsTest, ListWorkerTakesTheRequestFirstAndCompletesTheList) {
    ASSERT_TRUE(QDir(tree.path()).mkpath("list/folder"));
    for (const char* name : {"list/1.jpg", "list/2.jpg", "list/3.jpg", "list/folder/x.jpg"})
        writeFile(path(name), patternJpeg(160, 120));
    FileList list;
    ASSERT_TRUE(list.CreateFromFolder(path("list/"), {}, {}));
    ASSERT_EQ(list.count(), 4);  // the folder, then three files
    EXPECT_EQ(list.queuedThumbnailCount(), 4);

    // A list being rebuilt is left alone.
    list.setBuilding(true);
    std::atomic<bool> stop{false};
    // The empty view has no callbacks to offer, and the queue must still hold all 4 entries
    // afterwards.
    MakeListThumbnails(list, {}, stop);
    EXPECT_EQ(list.queuedThumbnailCount(), 4);
    list.setBuilding(false);

    int request = 3;
    int redraws = 0;
    std::vector<int> order;
    // The callbacks are matched by position, so their order must follow the members of
    // ThumbnailWorkView. The first hands out the request once: exchange returns 3 and leaves -1,
    // which stands for no request from then on.
    const ThumbnailWorkView view{
        [&] { return std::exchange(request, -1); },
        [] { return 2; },
        [&](int position) {
            order.push_back(position);
            return false;
        },
        [&] { ++redraws; },
    };
    MakeListThumbnails(list, view, stop);
    // The request, then the queue from the first visible cell - 1 on, then the rest.
    EXPECT_EQ(order, (std::vector<int>{3, 1, 2, 0}));
    EXPECT_TRUE(list.thumbnailsComplete());
    EXPECT_EQ(list.queuedThumbnailCount(), 0);
    // The position callback returned false for all four entries, and one redraw is expected for
    // the whole run, not one for each thumbnail.
    EXPECT_EQ(redraws, 1);
    for (int i = 0; i < list.count(); ++i) {
        EXPECT_TRUE(list.slot(i).loaded()) << i;
        // The pictures are 160 x 120 and the edge is set to 128, so the longer side shrinks to
        // 128. The folder at 0 gets the same width, since the only picture in it has the same
        // size.
        EXPECT_EQ(list.slot(i).info().width, 128) << i;
    }
}

}  // namespace
}  // namespace tesuvo::filelist
