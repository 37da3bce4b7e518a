/*
 * Drives a Document through opening, listing, reloading, sorting and decoding, with real files in
 * a temporary folder. The fixture gives each test a document whose display is already ready and
 * three tiny files that can be listed but hold no picture; tests that need pixels write a real
 * JPEG over a name. Tests about the time before the display is ready create a Document of their
 * own. Results are read from the list, the current slot, the cursor passed by reference and the
 * callbacks.
 */
#include "../support/ZipWriter.h"
#include "decode/DecoderTables.h"
#include "decode/JpegCodec.h"
#include "filelist/Document.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "FreshListSettings.h"

namespace tesuvo::filelist {
namespace {

class DocumentTest : public ::testing::Test {
protected:
    // The document is ready from the start, so OpenPath in the tests acts at once instead of being
    // held back.
    void SetUp() override {
        useFreshListSettings();
        document_.SetDisplayReady();
        document_.onError = [this](const QString& message) { errors_ << message; };
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) touch(name);
    }

    QString folder() const { return dir_.path() + "/"; }
    // A grey JPEG the built-in decoder reads.
    void picture(const QString& name, int width, int height) const {
        // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes (15 +
        // 3) & ~3 = 16, while a width of 8 needs exactly 24.
        const std::vector<uint8_t> rows(size_t(((width * 3 + 3) & ~3) * height), 0x80);
        QByteArray jpeg;
        ASSERT_EQ(decode::EncodeJpeg(width, height, rows.data(), 90, false, jpeg), 0);
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jpeg);
    }
    // One byte is enough for tests that look only at names; use picture() where the file has to
    // decode.
    void touch(const QString& name) const {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // Gives an empty result both for no list and for a list without entries, so tests that care
    // about the difference check list() itself.
    QStringList names() {
        QStringList result;
        if (FileList* list = document_.list())
            for (const FileListEntry& entry : list->entries()) result << entry.name;
        return result;
    }

    // Declared before the document, so it is destroyed after it and the folder outlasts its user.
    QTemporaryDir dir_;
    Document document_;
    QStringList errors_;
};

TEST_F(DocumentTest, FolderIsListedAnewEveryTime) {
    ASSERT_TRUE(document_.OpenPath(dir_.path()));
    const FileList* first = document_.list();
    EXPECT_EQ(names(), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    // The path was opened without a trailing slash but is reported with one.
    EXPECT_EQ(document_.containerPath(), folder());

    touch("d.jpg");
    ASSERT_TRUE(document_.OpenPath(folder()));
    EXPECT_NE(document_.list(), first);
    EXPECT_EQ(names(), (QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
}

TEST_F(DocumentTest, ALibraryOpensAsAListInItsOwnOrder) {
    picture("a.jpg", 8, 8);
    picture("c.jpg", 8, 8);
    FileList library;
    // The reverse of name order, and without b.jpg, so the result can come neither from sorting
    // nor from listing the folder.
    for (const char* name : {"c.jpg", "a.jpg"})
        library.Add(fileEntryOf(QFileInfo(dir_.filePath(name))));
    ASSERT_TRUE(library.Save(dir_.filePath("set.tfl")));
    FileListSettings::process().sortWhenOpenTfl = false;
    ASSERT_TRUE(document_.OpenPath(dir_.filePath("set.tfl")));
    EXPECT_EQ(names(), (QStringList{"c.jpg", "a.jpg"}));
    EXPECT_EQ(document_.containerPath(), dir_.filePath("set.tfl"));
    EXPECT_EQ(document_.slot(document_.currentSlot()).entry().name, QStringLiteral("c.jpg"));
}

TEST_F(DocumentTest, CurrentArchiveListIsKeptUntilAnotherPathIsOpened) {
    const QString zip = dir_.filePath("pages.cbz");
    ASSERT_TRUE(writeZip(zip, {{"p1.png", "1"}}));
    ASSERT_TRUE(document_.OpenPath(zip));
    const FileList* first = document_.list();
    // The archive on disk now has two pages while the open list still has one, which makes a
    // second read visible.
    ASSERT_TRUE(writeZip(zip, {{"p1.png", "1"}, {"p2.png", "2"}}));

    int cursor = 0;
    document_.ReloadList(cursor);  // the archive is not read again
    EXPECT_EQ(document_.list(), first);
    EXPECT_EQ(names(), QStringList{"p1.png"});
    EXPECT_EQ(cursor, 0);

    // Opening the folder replaces the archive's list, so the next open has to read the archive
    // again and finds p2.png.
    ASSERT_TRUE(document_.OpenPath(folder()));
    ASSERT_TRUE(document_.OpenPath(zip));
    EXPECT_EQ(names(), (QStringList{"p1.png", "p2.png"}));
    EXPECT_EQ(document_.containerPath(), zip);
}

TEST_F(DocumentTest, ReloadKeepsTheCursorOnItsEntry) {
    ASSERT_TRUE(document_.OpenPath(folder()));
    touch("a0.jpg");
    int cursor = 1;  // b.jpg
    document_.ReloadList(cursor);
    EXPECT_EQ(names(), (QStringList{"a.jpg", "a0.jpg", "b.jpg", "c.jpg"}));
    // a0.jpg sorts between a.jpg and b.jpg, so b.jpg moves from index 1 to 2 and the cursor
    // follows it.
    EXPECT_EQ(cursor, 2);

    QFile::remove(dir_.filePath("b.jpg"));
    document_.ReloadList(cursor);
    // With its entry gone the cursor becomes -1 rather than moving to a neighbour.
    EXPECT_EQ(cursor, -1);
}

TEST_F(DocumentTest, PathsOpenedBeforeTheDisplayIsReadyWait) {
    Document early;
    QStringList opened;
    early.onOpened = [&](const QString& path) { opened << path; };
    // Success here means only that the path was accepted; the list and the onOpened call come with
    // SetDisplayReady.
    ASSERT_TRUE(early.OpenPath(folder()));
    EXPECT_EQ(early.list(), nullptr);
    EXPECT_TRUE(opened.isEmpty());
    early.SetDisplayReady();
    EXPECT_EQ(opened, QStringList{folder()});
    ASSERT_NE(early.list(), nullptr);
    EXPECT_EQ(early.list()->count(), 3);
}

TEST_F(DocumentTest, AnImageGivenBeforeTheDisplayIsDecodedOnceMeanwhile) {
    picture("big.jpg", 1600, 1200);
    Document early;
    // The bound is an eighth of the picture on both axes, so a decode made for the view is 200
    // wide instead of 1600.
    early.setViewBound({200, 150, decode::ViewBound::Fit::Whole});
    // The counter is not tied to one document, so only its increase is compared.
    const uint64_t loadsBefore = decode::ImageSlot::loadCount();
    ASSERT_TRUE(early.OpenPath(dir_.filePath("big.jpg")));
    EXPECT_FALSE(early.currentSlotHasImage());  // nothing is shown before the display
    early.SetDisplayReady();
    ASSERT_TRUE(early.currentSlotHasImage());
    EXPECT_EQ(decode::ImageSlot::loadCount() - loadsBefore, 1u);  // the early decode, taken over
    const decode::ImageSlot& slot = early.slot(early.currentSlot());
    EXPECT_EQ(slot.state(), decode::SlotState::Decoded);
    EXPECT_EQ(slot.info().width, 200);
    // The title keeps the size of the file, although the slot holds the reduced picture.
    EXPECT_TRUE(early.DocumentTitle(false).contains("[1600x1200x24]"))
        << early.DocumentTitle(false).toStdString();

    // A file that changed after the early decode began is decoded again when opened.
    Document changed;
    ASSERT_TRUE(changed.OpenPath(dir_.filePath("big.jpg")));
    picture("big.jpg", 320, 240);
    changed.SetDisplayReady();
    ASSERT_TRUE(changed.currentSlotHasImage());
    // No view bound is set on this document, so the width is that of the file: 320 for the new
    // picture, 1600 had the early decode been used.
    EXPECT_EQ(changed.slot(changed.currentSlot()).info().width, 320);
}

TEST_F(DocumentTest, AFullDecodeReplacesThePictureDecodedForTheView) {
    picture("big.jpg", 1600, 1200);
    document_.setViewBound({200, 150, decode::ViewBound::Fit::Whole});
    ASSERT_TRUE(document_.OpenPath(dir_.filePath("big.jpg")));
    const int ring = document_.currentSlot();
    ASSERT_EQ(document_.slot(ring).info().width, 200);

    std::mutex mutex;
    std::condition_variable done;
    // Slot indexes start at 0, so -1 stands for not told yet.
    int told = -1;
    document_.onFullDecoded = [&](int index) {
        const std::lock_guard guard(mutex);
        told = index;
        done.notify_all();
    };
    document_.RequestFullDecode(ring);
    {
        std::unique_lock lock(mutex);
        // The predicate also covers a callback that ran before the wait began; the time limit
        // turns a missing callback into a failure instead of a hang.
        ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(20), [&] { return told >= 0; }));
    }
    EXPECT_EQ(told, ring);
    // Held while the slot is read, so that no load changes it between the checks.
    const std::lock_guard load(document_.loadLock());
    const decode::ImageSlot& slot = document_.slot(ring);
    EXPECT_EQ(slot.state(), decode::SlotState::Decoded);
    EXPECT_FALSE(slot.info().decodedForView());
    EXPECT_EQ(slot.info().width, 1600);
    EXPECT_EQ(slot.info().height, 1200);

    // A full picture is not decoded again.
    told = -1;
    document_.RequestFullDecode(ring);
    EXPECT_FALSE(std::exchange(told, -1) >= 0);
}

TEST_F(DocumentTest, MissingPathFailsAndKeepsTheCurrentList) {
    ASSERT_TRUE(document_.OpenPath(folder()));
    EXPECT_FALSE(document_.OpenPath(dir_.filePath("gone.jpg")));
    ASSERT_NE(document_.list(), nullptr);
    // The failed open must not leave the old list half rebuilt either.
    EXPECT_FALSE(document_.list()->isBuilding());
    EXPECT_EQ(document_.list()->count(), 3);
    // The document tells the user once; callers only look at the result.
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_EQ(errors_.front(), dir_.filePath("gone.jpg") + " does not exist.");
}

TEST_F(DocumentTest, EveryReplacedListHasANewGeneration) {
    const uint64_t before = document_.listGeneration();
    ASSERT_TRUE(document_.OpenPath(folder()));
    const uint64_t opened = document_.listGeneration();
    EXPECT_NE(opened, before);
    // No entry is under the cursor; the sort alone has to change the generation.
    int cursor = -1;
    document_.SortList(kByName, false, cursor);
    EXPECT_NE(document_.listGeneration(), opened);
    const uint64_t sorted = document_.listGeneration();
    EXPECT_FALSE(document_.OpenPath(dir_.filePath("gone.jpg")));
    EXPECT_EQ(document_.listGeneration(), sorted);  // a failed open keeps the list
}

TEST_F(DocumentTest, SingleImageIsListedAtOnceOnlyInTwinMode) {
    picture("b.jpg", 8, 8);
    ASSERT_TRUE(document_.OpenPath(dir_.filePath("b.jpg")));
    // The container is already known from the image's path, even though its entries have not been
    // read.
    EXPECT_EQ(document_.list(), nullptr);  // listed later, at idle time
    EXPECT_EQ(document_.containerPath(), folder());

    document_.setImagesPerPage(2);
    ASSERT_TRUE(document_.OpenPath(dir_.filePath("b.jpg")));
    ASSERT_NE(document_.list(), nullptr);
    EXPECT_EQ(document_.list()->count(), 3);
}

TEST_F(DocumentTest, SortKeepsTheCursorAndStoresTheDefault) {
    QTemporaryDir home;
    platform::SettingsStore store(home.filePath("Tesuvo.ini"));
    document_.setSettingsStore(&store);
    ASSERT_TRUE(document_.OpenPath(folder()));
    int cursor = 0;  // a.jpg
    // With false the order applies to this list only: the store still answers with the fallback
    // -1, so nothing was written.
    document_.SortList(kByNameReversed, false, cursor);
    EXPECT_EQ(names(), (QStringList{"c.jpg", "b.jpg", "a.jpg"}));
    EXPECT_EQ(cursor, 2);
    EXPECT_EQ(store.readNumber("Settings", "SortAlgorithm", -1), -1);

    // With true the order is also written to the store and to the process-wide settings; a.jpg
    // goes back from index 2 to 0.
    document_.SortList(kByName, true, cursor);
    EXPECT_EQ(cursor, 0);
    EXPECT_EQ(store.read(platform::NumberSetting::SortAlgorithm), kByName);
    EXPECT_EQ(FileListSettings::process().sortAlgorithm, kByName);
}

}  // namespace
}  // namespace tesuvo::filelist
