// The thumbnail batch tools' dialogs, driven by their buttons.
#include "../support/TimeScale.h"
#include "app/ThumbCreateDialog.h"
#include "app/ThumbOptimiseDialog.h"

#include "../support/GuiApplication.h"
#include "decode/DecodeSettings.h"
#include "decode/DecoderTables.h"
#include "decode/ImageSlot.h"
#include "filelist/Document.h"
#include "filelist/FileList.h"
#include "filelist/FileListSettings.h"
#include "filelist/ThumbnailListing.h"
#include "thumbdb/ThumbDBManager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tesuvo::app {
namespace {

// The events of this thread are handled only while it processes them, so a plain sleep would stall
// the dialogs. The condition is evaluated again at the end, which counts a success in the last
// round but means it must have no side effects.
bool waitFor(const std::function<bool()>& done) {
    QDeadlineTimer deadline(test::scaledMs(30000));
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

bool hasThumbnail(const QString& path) {
    decode::ImageSlot probe;
    return probe.LoadThumbnail(filelist::fileEntryOf(QFileInfo(path)), true);
}

// The folders and the document are new for each test, but the decoder tables, hooks, settings and
// thumbnail store are process-wide, so SetUp sets them again each time.
class ThumbnailDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first because Qt widgets cannot be created before the application object.
        guiApplication();
        decode::BuildDecoderTables({".avi;", ".rm;", true, {}});
        filelist::FileListSettings::process().isDecodable = [](const filelist::FileListEntry& e) {
            return decode::IsDecodable(e);
        };
        decode::DecoderHooks::process().listForThumbnail = filelist::ListForThumbnail;
        decode::DecodeSettings::process().thumbnailEdge = 128;
        // Points the shared store at this test's own folder, so no thumbnails carry over from
        // another test.
        store().Configure("Thumb", database.path(), 1, 96);
        store().setAccessMode(thumbdb::ThumbDBManager::ReadWrite);
        ASSERT_TRUE(QDir(pictures.path()).mkdir("sub"));
        // One picture at the top and two in a subfolder, so a run that stays in the top folder
        // fails.
        for (const char* name : {"a.jpg", "sub/b.jpg", "sub/c.jpg"})
            ASSERT_TRUE(QFile::copy(TESUVO_SOURCE_DIR "/samples/01-landscape-with-exif.jpg",
                                    pictures.filePath(name)));
        document.SetDisplayReady();
        ASSERT_TRUE(document.OpenPath(pictures.path()));
    }
    // Runs before the fixture's members are destroyed, so the store lets go of its database before
    // the temporary folder is deleted.
    void TearDown() override { store().CloseDatabase(); }
    static thumbdb::ThumbDBManager& store() { return thumbdb::ThumbDBManager::process(); }
    template <typename Dialog>
    static QPushButton* button(Dialog& dialog, const char* name) {
        // The result is null for an unknown name, and the callers use it unchecked.
        return dialog.template findChild<QPushButton*>(name);
    }

    // Members are destroyed in reverse order, so the document goes before the folders it works on.
    QTemporaryDir pictures, database;
    filelist::Document document;
};

TEST_F(ThumbnailDialogs, BatchCreationRunsToFinishedAndFreesThePanelAgain) {
    ThumbCreateDialog dialog(document);
    dialog.setTargetFolder(pictures.path());
    dialog.show();
    button(dialog, "start")->click();
    // No events have been processed since the click, so the start handler itself must have marked
    // the list as building.
    EXPECT_TRUE(document.list()->isBuilding());  // the panel's worker stays idle meanwhile
    EXPECT_FALSE(button(dialog, "start")->isEnabled());
    const QLabel* info = dialog.findChild<QLabel*>("info");
    ASSERT_TRUE(waitFor([&] { return info->text() == "Finished."; })) << info->text().toStdString();
    EXPECT_TRUE(button(dialog, "start")->isEnabled());
    EXPECT_FALSE(button(dialog, "stop")->isEnabled());
    EXPECT_FALSE(document.list()->isBuilding());
    for (const char* name : {"a.jpg", "sub/b.jpg", "sub/c.jpg"})
        EXPECT_TRUE(hasThumbnail(pictures.filePath(name))) << name;
}

TEST_F(ThumbnailDialogs, OptimisationReplacesTheDatabaseAndCloses) {
    {
        // Fills the database first; the block ends this dialog before the optimising one is made.
        ThumbCreateDialog create(document);
        create.setTargetFolder(pictures.path());
        button(create, "start")->click();
        ASSERT_TRUE(waitFor([&] { return !create.isRunning(); }));
        // One more round delivers events still queued at the end of the run while the dialog
        // exists.
        QCoreApplication::processEvents();
    }
    // The database now knows a picture that is gone; the run has to finish regardless and keep the
    // other two.
    ASSERT_TRUE(QFile::remove(pictures.filePath("sub/c.jpg")));
    ThumbOptimiseDialog dialog(document, store());
    dialog.show();
    button(dialog, "start")->click();
    // The test never closes the dialog itself, so this result can only come from the dialog
    // accepting on its own.
    ASSERT_TRUE(waitFor([&] { return dialog.result() == QDialog::Accepted; }))
        << dialog.lastError().toStdString();
    EXPECT_TRUE(dialog.lastError().isEmpty());
    EXPECT_TRUE(hasThumbnail(pictures.filePath("a.jpg")));
    EXPECT_TRUE(hasThumbnail(pictures.filePath("sub/b.jpg")));
    // Exactly one file may remain, so a leftover working copy or old database fails the test.
    EXPECT_EQ(QDir(database.path()).entryList(QDir::Files), QStringList{"ThumbQ50X128.kcf"});
}

}  // namespace
}  // namespace tesuvo::app
