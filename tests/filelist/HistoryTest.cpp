// The image and folder histories: recording, trimming, the files, and opening an entry again.
#include "../support/ZipWriter.h"
#include "decode/JpegCodec.h"
#include "filelist/Document.h"
#include "filelist/History.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "FreshListSettings.h"

namespace tesuvo::filelist {
namespace {

// Kind, size and time keep their defaults: the histories in these tests tell entries apart by
// folder, archive and name.
FileListEntry file(const QString& folder, const QString& name, const QString& archive = {}) {
    FileListEntry e;
    e.folder = folder;
    e.archive = archive;
    e.setName(name);
    return e;
}

QStringList names(const History& history, History::Which which) {
    QStringList out;
    // Members get their archive as a prefix, so x.zip:1.jpg cannot be mistaken for a plain 1.jpg.
    for (const FileListEntry& e : history.entries(which))
        out << (e.isArchiveMember() ? e.archive + ":" : QString()) + e.name;
    return out;
}

TEST(History, RecordsMostRecentFirstOncePerImageAndOncePerPlace) {
    History history;
    const QString p = QStringLiteral("/p/");
    for (const FileListEntry& e :
         {file(p, "a.jpg"), file(p, "b.jpg"), file(p, "a.jpg"), file(p, "1.jpg", "x.zip"),
          file(p, "2.jpg", "y.zip"), file(p, "3.jpg", "x.zip"), file("/q/", "c.jpg")})
        history.Record(e, 20, 20);
    // Seven recordings leave six images: the second a.jpg moves the existing entry to the front
    // instead of adding one, which puts it ahead of b.jpg.
    EXPECT_EQ(names(history, History::Images), (QStringList{"c.jpg", "x.zip:3.jpg", "y.zip:2.jpg",
                                                            "x.zip:1.jpg", "a.jpg", "b.jpg"}));
    // One entry per folder or archive, holding the image shown there last; a member and a plain
    // file of the same folder are different places.
    EXPECT_EQ(names(history, History::Folders),
              (QStringList{"c.jpg", "x.zip:3.jpg", "y.zip:2.jpg", "a.jpg"}));
    // Offsets count from 0 at the newest, so the oldest of six is at 5; an image not recorded
    // gives -1.
    EXPECT_EQ(history.HistoryOffset(file(p, "b.jpg")), 5);
    EXPECT_EQ(history.HistoryOffset(file(p, "zzz.jpg")), -1);

    // Lengths trim from the end at the next recording; a length of 0 keeps nothing.
    history.Record(file(p, "d.jpg"), 3, 0);
    // The new entry counts towards the length: with d.jpg in front, three places leave room for
    // two older images. For folders, a length of 0 drops even the entry just recorded.
    EXPECT_EQ(names(history, History::Images), (QStringList{"d.jpg", "c.jpg", "x.zip:3.jpg"}));
    EXPECT_TRUE(history.entries(History::Folders).empty());
}

TEST(History, PositionsFromOutsideCountOnlyWithinTheHistory) {
    History history;
    for (int i = 0; i < 120; ++i) history.Record(file("/p/", QString::number(i) + ".jpg"), 200, 20);
    // The history holds 120 entries here, yet 100 is refused and 99 accepted: at() has a bound of
    // its own besides the length.
    for (int position : {-1, -49, 100, 120, 150})
        EXPECT_FALSE(history.at(History::Images, position)) << position;
    EXPECT_TRUE(history.at(History::Images, 99));
    // All 120 images lie in one folder, so the folder history has a single entry, at 0.
    EXPECT_FALSE(history.at(History::Folders, 1));
    // The path inside the archive is left out. An archive's path ends with its name, a folder's
    // with a slash.
    EXPECT_EQ(History::containerPathOf(file("/p/", "m/1.jpg", "x.zip")),
              QStringLiteral("/p/x.zip"));
    EXPECT_EQ(History::containerPathOf(file("/p/", "a.jpg")), QStringLiteral("/p/"));
}

TEST(History, FilesRoundTripAndMissingFilesGiveEmptyHistories) {
    QTemporaryDir dir;
    History empty;
    // No history files exist yet; loading then simply leaves both histories empty.
    empty.Load(dir.path());
    EXPECT_TRUE(empty.entries(History::Images).empty());

    History written;
    // The ampersand must come back from the file unchanged.
    written.Record(file("/p/", "a&b.jpg"), 20, 20);
    written.Record(file("/p/", "1.jpg", "x.zip"), 20, 20);
    // One call writes both histories, each to a file of its own.
    ASSERT_TRUE(written.Save(dir.path()));
    EXPECT_TRUE(QFile::exists(dir.filePath("tesuvo.his")));
    EXPECT_TRUE(QFile::exists(dir.filePath("tesuvo2.his")));
    History read;
    read.Load(dir.path());
    EXPECT_EQ(names(read, History::Images), (QStringList{"x.zip:1.jpg", "a&b.jpg"}));
    EXPECT_EQ(names(read, History::Folders), (QStringList{"x.zip:1.jpg", "a&b.jpg"}));
}

class HistoryDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        useFreshListSettings();
        document_.SetDisplayReady();
    }
    void picture(const QString& relative) const {
        QDir().mkpath(QFileInfo(dir_.filePath(relative)).absolutePath());
        // Eight rows of eight pixels at three bytes each, 24 bytes a row, all mid-grey. The
        // document gets a real JPEG, where the scan tests make do with a single byte.
        const std::vector<uint8_t> rows(size_t(24 * 8), 0x80);
        QByteArray jpeg;
        ASSERT_EQ(decode::EncodeJpeg(8, 8, rows.data(), 90, false, jpeg), 0);
        QFile out(dir_.filePath(relative));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(jpeg);
    }
    QString shown() {
        // The lock is held until the name has been copied into the return value, so a load cannot
        // change the slot meanwhile.
        const std::lock_guard load(document_.loadLock());
        return document_.slot(document_.currentSlot()).entry().name;
    }

    // Declared before the document, so it is destroyed after it and the files outlast their user.
    QTemporaryDir dir_;
    Document document_;
};

TEST_F(HistoryDocumentTest, PagesAreRecordedAndAnEntryOpensAgainFromItsFolder) {
    picture("one/a.jpg");
    picture("one/b.jpg");
    picture("two/c.jpg");
    ASSERT_TRUE(document_.OpenPath(dir_.filePath("one")));
    // Shows b.jpg, at position 1 of the list. The folder history then names b.jpg for this folder
    // in place of a.jpg.
    ASSERT_TRUE(document_.ShowFrom(true, 1, false));
    ASSERT_TRUE(document_.OpenPath(dir_.filePath("two")));
    EXPECT_EQ(names(document_.history(), History::Images),
              (QStringList{"c.jpg", "b.jpg", "a.jpg"}));
    EXPECT_EQ(names(document_.history(), History::Folders), (QStringList{"c.jpg", "b.jpg"}));

    // Position 1 of the image history: folder "one" is listed and b.jpg shown.
    EXPECT_TRUE(document_.OpenHistoryEntry(History::Images, 1));
    EXPECT_EQ(shown(), QStringLiteral("b.jpg"));
    EXPECT_EQ(document_.containerPath(), dir_.filePath("one/"));

    // An image that is gone leaves the history when it is picked; so does its folder.
    QFile::remove(dir_.filePath("two/c.jpg"));
    QDir(dir_.filePath("two")).removeRecursively();
    // Taken before the pick, because a pick that fails shortens the history by the entry that was
    // picked.
    const int before = int(document_.history().entries(History::Folders).size());
    const int position = 1;  // "two" is second after b.jpg was shown again
    ASSERT_EQ(document_.history().at(History::Folders, position)->name, QStringLiteral("c.jpg"));
    EXPECT_FALSE(document_.OpenHistoryEntry(History::Folders, position));
    EXPECT_EQ(int(document_.history().entries(History::Folders).size()), before - 1);
    // A position outside the history is refused without opening anything.
    EXPECT_FALSE(document_.OpenHistoryEntry(History::Images, 120));
}

TEST_F(HistoryDocumentTest, ARecentImageThatIsGoneIsSaidSoAndThePageStays) {
    picture("one/a.jpg");
    picture("one/b.jpg");
    picture("one/c.jpg");
    QStringList errors;
    // Collects every message, so the comparison below also proves that there was exactly one.
    document_.onError = [&errors](const QString& message) { errors << message; };
    ASSERT_TRUE(document_.OpenPath(dir_.filePath("one")));
    ASSERT_TRUE(document_.ShowFrom(true, 1, false));
    ASSERT_TRUE(document_.ShowFrom(true, 2, false));
    ASSERT_EQ(names(document_.history(), History::Images),
              (QStringList{"c.jpg", "b.jpg", "a.jpg"}));

    // Removed behind the document's back, after b.jpg was listed, shown and recorded.
    ASSERT_TRUE(QFile::remove(dir_.filePath("one/b.jpg")));
    EXPECT_FALSE(document_.OpenHistoryEntry(History::Images, 1));
    EXPECT_EQ(shown(), QStringLiteral("c.jpg"));
    EXPECT_EQ(errors, QStringList{dir_.filePath("one/b.jpg") + " does not exist."});
    // Only the missing image is dropped; c.jpg stays on show and is not recorded a second time.
    EXPECT_EQ(names(document_.history(), History::Images), (QStringList{"c.jpg", "a.jpg"}));
}

}  // namespace
}  // namespace tesuvo::filelist
