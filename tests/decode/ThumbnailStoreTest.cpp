// The image slot's side of the thumbnail database: what is stored, how big, under which entry,
// and when a stored thumbnail counts as current.
#include "../support/ZipWriter.h"
#include "DecodeFixtures.h"
#include "decode/DecodeSourcePrep.h"
#include "decode/ImageSlot.h"
#include "decode/JpegCodec.h"
#include "thumbdb/ThumbDBManager.h"
#include "thumbdb/ThumbnailKey.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace decode_fixtures;
using tesuvo::decode::ImageSlot;
using tesuvo::filelist::FileListEntry;
using tesuvo::thumbdb::ThumbDBManager;

// Takes size and time from the disk at the moment of the call, so the file must already be
// written, and an entry made before a change keeps the old values. The time is in whole seconds.
FileListEntry entryOf(const QString& path) {
    const QFileInfo info(path);
    FileListEntry entry;
    entry.folder = info.absolutePath() + "/";
    entry.setName(info.fileName());
    entry.size = info.size();
    entry.time = info.lastModified().toSecsSinceEpoch();
    return entry;
}

// Every test works on its own image folder and its own database folder, but through the one
// process-wide store, which is pointed at the new folder before each test.
class ThumbnailStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(images.isValid() && database.isValid());
        useBuiltInJpegDecoder();
        store().Configure("Thumb", database.path(), 1, 96);
        store().setAccessMode(ThumbDBManager::ReadWrite);
    }
    void TearDown() override {
        // The database is closed while its folder still exists; the temporary folders go only when
        // the fixture is destroyed. The mode is reset because tests change it on the shared store.
        store().CloseDatabase();
        store().setAccessMode(ThumbDBManager::ReadWrite);
    }
    static ThumbDBManager& store() { return ThumbDBManager::process(); }
    QString image(const QString& name, int width, int height) {
        const QString path = images.filePath(name);
        writePatternJpeg(path, width, height);
        return path;
    }
    // Decodes a file in thumbnail mode into a slot.
    static bool decodeThumbnail(const FileListEntry& entry, ImageSlot& slot) {
        // Load is reached only if the source could be prepared. Nothing is stored here, so a test
        // can try StoreThumbnail by itself.
        tesuvo::decode::DecodeSource source;
        return tesuvo::decode::PrepareDecodeSource(entry, source) && slot.Load(source, true);
    }

    QTemporaryDir images, database;
};

TEST_F(ThumbnailStoreTest, StoredThumbnailsFitTheEdgeWithoutEnlargement) {
    struct Case {
        int width, height, storedWidth, storedHeight;
    };
    // The longer side is brought down to 128 and the other follows, rounded down: 600 * 128 / 1000
    // = 76.8 gives 76. For 1 x 5000 the width would come to 0 and is kept at 1. The first picture
    // already fits and stays as it is.
    const Case cases[] = {{100, 60, 100, 60}, {1000, 600, 128, 76}, {1, 5000, 1, 128}};
    for (const Case& c : cases) {
        const FileListEntry entry =
            entryOf(image(QString("p%1x%2.jpg").arg(c.width).arg(c.height), c.width, c.height));
        ImageSlot made;
        EXPECT_EQ(made.MakeThumbnail(entry), ImageSlot::ThumbnailMade);
        // A new slot for each step, so the picture read cannot be one left over from making it.
        ImageSlot read;
        ASSERT_TRUE(read.LoadThumbnail(entry, false)) << c.width << "x" << c.height;
        EXPECT_TRUE(read.thumbnailFromDatabase());
        EXPECT_EQ(read.info().width, c.storedWidth);
        EXPECT_EQ(read.info().height, c.storedHeight);
        EXPECT_EQ(read.pixels().bitsPerPixel, 24u);
        ImageSlot again;
        // A second request must find the stored record and report that, not make the thumbnail
        // again.
        EXPECT_EQ(again.MakeThumbnail(entry), ImageSlot::ThumbnailFromDatabase);
    }
    EXPECT_TRUE(QFile::exists(database.filePath("ThumbQ50X128.kcf")));
}

TEST_F(ThumbnailStoreTest, ACopyElsewhereFindsItAndATouchedFileDoesNot) {
    const QString path = image("same.jpg", 300, 200);
    const FileListEntry entry = entryOf(path);
    ImageSlot made;
    ASSERT_EQ(made.MakeThumbnail(entry), ImageSlot::ThumbnailMade);

    // Same name, size and time in another folder: the same key.
    ASSERT_TRUE(QDir(images.path()).mkdir("copy"));
    const QString copy = images.filePath("copy/same.jpg");
    ASSERT_TRUE(QFile::copy(path, copy));
    QFile copied(copy);
    ASSERT_TRUE(copied.open(QIODevice::ReadWrite));
    // The copy is given the original's time explicitly, because time is part of the key and
    // copying a file need not preserve it. Qt can set it only on an open file.
    ASSERT_TRUE(
        copied.setFileTime(QFileInfo(path).lastModified(), QFileDevice::FileModificationTime));
    copied.close();
    ImageSlot probe;
    EXPECT_TRUE(probe.LoadThumbnail(entryOf(copy), true));

    // A new time is a new key: absent until made again.
    QFile touched(path);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    // A full hour back is sure to differ from the old time, whereas setting the present time could
    // fall within the same second and leave the key unchanged.
    ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                    QFileDevice::FileModificationTime));
    touched.close();
    EXPECT_FALSE(probe.LoadThumbnail(entryOf(path), true));
}

TEST_F(ThumbnailStoreTest, AZipGetsItsFirstImageAndAMemberGivesItsArchiveOne) {
    const QByteArray first = writePatternJpeg(images.filePath("first.jpg"), 640, 480);
    const QByteArray second = writePatternJpeg(images.filePath("second.jpg"), 200, 400);
    const QString zipPath = images.filePath("comic.zip");
    // The text member comes first so that the test shows it being passed over, and the two
    // pictures differ in shape so that the stored size tells which one was used.
    ASSERT_TRUE(writeZip(zipPath, {{"notes.txt", "text"}, {"a.jpg", first}, {"b.jpg", second}}));
    const FileListEntry zip = entryOf(zipPath);

    ImageSlot slot;
    ASSERT_EQ(slot.MakeThumbnail(zip), ImageSlot::ThumbnailMade);
    ImageSlot read;
    ASSERT_TRUE(read.LoadThumbnail(zip, false));
    EXPECT_EQ(read.info().width, 128);  // the first decodable member: 640 x 480
    EXPECT_EQ(read.info().height, 96);

    // A member stored in a second archive also becomes that archive's thumbnail.
    const QString otherPath = images.filePath("other.cbz");
    ASSERT_TRUE(writeZip(otherPath, {{"b.jpg", second}}));
    FileListEntry member = entryOf(otherPath);
    // The order matters: the file name has to be saved as the archive before setName replaces it
    // with the member's name.
    member.archive = member.name;
    member.setName("b.jpg");
    member.size = second.size();
    // The member has its own size and time, different from the archive's, so the two thumbnails
    // have different keys.
    member.time = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 10)).toSecsSinceEpoch();
    ImageSlot memberSlot;
    ASSERT_EQ(memberSlot.MakeThumbnail(member), ImageSlot::ThumbnailMade);
    ImageSlot archiveThumbnail;
    // Looked up by the archive's own entry, though only the member was asked for. The size 64 x
    // 128 is the member's 200 x 400 brought to the edge.
    ASSERT_TRUE(archiveThumbnail.LoadThumbnail(entryOf(otherPath), false));
    EXPECT_EQ(archiveThumbnail.info().width, 64);
    EXPECT_EQ(archiveThumbnail.info().height, 128);
}

TEST_F(ThumbnailStoreTest, AccessModesAndViewDecodesNeverStore) {
    const FileListEntry entry = entryOf(image("mode.jpg", 400, 300));

    store().setAccessMode(ThumbDBManager::ReadOnly);
    ImageSlot slot;
    ASSERT_TRUE(decodeThumbnail(entry, slot));
    // Decoding works in read-only mode, but the store is refused and not even an empty database
    // file may appear.
    EXPECT_FALSE(slot.StoreThumbnail(entry));
    EXPECT_FALSE(QFile::exists(store().DatabasePath()));

    store().setAccessMode(ThumbDBManager::NotUsed);
    EXPECT_EQ(slot.MakeThumbnail(entry), ImageSlot::ThumbnailMade);  // decoded, not stored
    EXPECT_FALSE(QFile::exists(store().DatabasePath()));

    // A picture decoded smaller for the view is not a thumbnail.
    store().setAccessMode(ThumbDBManager::ReadWrite);
    tesuvo::decode::DecodeSource source = fileSourceIn(images.path(), "mode.jpg");
    source.view.clientWidth = 50;
    source.view.clientHeight = 40;
    source.view.fit = tesuvo::decode::ViewBound::Fit::Whole;
    ImageSlot shown;
    ASSERT_TRUE(shown.Load(source));
    // Makes sure the picture really was decoded smaller; otherwise the refusal below would prove
    // nothing about view decodes.
    ASSERT_TRUE(shown.info().decodedForView());
    EXPECT_FALSE(shown.StoreThumbnail(entry));
    ImageSlot probe;
    // The mode allows writing again, so a miss here means that none of the steps above left a
    // record.
    EXPECT_FALSE(probe.LoadThumbnail(entry, true));
}

TEST_F(ThumbnailStoreTest, ARecordWhoseHeaderDisagreesIsAbsent) {
    const FileListEntry entry = entryOf(image("liar.jpg", 64, 64));
    ImageSlot made;
    ASSERT_EQ(made.MakeThumbnail(entry), ImageSlot::ThumbnailMade);
    const QString key = tesuvo::thumbdb::thumbnailKey(entry);
    tesuvo::thumbdb::ThumbnailRecord record;
    ASSERT_TRUE(store().LoadRecord(key, record));

    struct Case {
        const char* what;
        void (*spoil)(tesuvo::thumbdb::ThumbnailRecord&);
    };
    // Each case spoils one thing: a width one less than the picture's, a time one second off, a
    // name that differs only in case, and bytes that are no JPEG.
    const Case cases[] = {
        {"width", [](tesuvo::thumbdb::ThumbnailRecord& r) { r.header.width = 63; }},
        {"time", [](tesuvo::thumbdb::ThumbnailRecord& r) { ++r.header.sourceTime; }},
        {"name", [](tesuvo::thumbdb::ThumbnailRecord& r) { r.name = "Liar.jpg"; }},
        {"picture", [](tesuvo::thumbdb::ThumbnailRecord& r) { r.jpeg = QByteArray(100, 'x'); }},
    };
    for (const Case& c : cases) {
        // Starts again from the good record, so that the faults do not add up.
        tesuvo::thumbdb::ThumbnailRecord spoiled = record;
        c.spoil(spoiled);
        // Stored under the correct key, so the lookup does find the record and only the check of
        // its contents can turn it down.
        ASSERT_TRUE(store().StoreRecord(key, spoiled)) << c.what;
        ImageSlot read;
        EXPECT_FALSE(read.LoadThumbnail(entry, false)) << c.what;
        EXPECT_FALSE(read.loaded()) << c.what;
    }
    // Made again, the record replaces the spoiled one.
    ImageSlot again;
    // The last spoiled record is still in the database; getting ThumbnailMade shows that it
    // counted as absent and did not block a new one.
    EXPECT_EQ(again.MakeThumbnail(entry), ImageSlot::ThumbnailMade);
    ImageSlot read;
    EXPECT_TRUE(read.LoadThumbnail(entry, false));
}

}  // namespace
