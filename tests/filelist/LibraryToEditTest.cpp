/*
 * Checks the one library that is open for editing: how it gets its file, when it counts as
 * modified, and what happens to it when the user declines or a save fails. Add() and Remove()
 * first make sure a library is named, asking through the user interface if none is, and return the
 * number of entries changed or -1 when there is no library to change. A fake interface gives
 * prepared answers and collects messages and questions, so a test sets its fields before the call
 * and reads them after it. Unsaved changes are carried by modified(), which a successful save
 * clears.
 */
#include "filelist/LibraryToEdit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include "FreshListSettings.h"

namespace tesuvo::filelist {
namespace {

// Answers as told and records what it was told.
class FakeLibraryUi : public LibraryUi {
public:
    Answer askSaveModified(const QString&) override {
        ++asked;
        return answer;
    }
    // An empty path stands for a cancelled file dialog.
    QString chooseLibraryToEdit(const QString&) override { return chosen; }
    bool confirm(const QString& text) override {
        questions << text;
        return yes;
    }
    void showMessage(const QString& text) override { messages << text; }
    // The entries come in by value, so the callback edits a copy. The library sees the changes
    // only through the returned list, and no value means Cancel.
    std::optional<std::vector<FileListEntry>> editEntries(
        std::vector<FileListEntry> entries) override {
        if (!edit) return std::nullopt;
        edit(entries);
        return entries;
    }

    std::function<void(std::vector<FileListEntry>&)> edit;  // none: Cancel
    Answer answer = Answer::Yes;
    QString chosen;
    bool yes = true;
    int asked = 0;
    QStringList questions, messages;
};

FileListEntry picture(const QString& name) {
    FileListEntry e;
    e.folder = "/pictures/";
    e.setName(name);
    return e;
}

class LibraryToEditTest : public ::testing::Test {
protected:
    void SetUp() override { useFreshListSettings(); }
    QString path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    LibraryToEdit library_;
    FakeLibraryUi ui_;
};

TEST_F(LibraryToEditTest, AddingNamesALibraryFirstAndTwiceAddsOnce) {
    ui_.chosen = path("new.tfl");  // missing: starts empty
    EXPECT_EQ(library_.Add({picture("a.jpg")}, ui_, path("default.tfl")), 1);
    EXPECT_TRUE(library_.modified());
    ASSERT_TRUE(library_.SaveLibrary());
    EXPECT_FALSE(library_.modified());
    // The library is named by now, so no path is asked for. The duplicate gives 0, which differs
    // from the -1 of a cancelled choice below.
    EXPECT_EQ(library_.Add({picture("a.jpg")}, ui_, {}), 0);
    EXPECT_FALSE(library_.modified());  // nothing new: not modified
    EXPECT_EQ(library_.Remove({picture("a.jpg")}, ui_, {}), 1);
    EXPECT_TRUE(library_.modified());

    LibraryToEdit cancelled;
    ui_.chosen.clear();
    EXPECT_EQ(cancelled.Add({picture("a.jpg")}, ui_, {}), -1);
}

TEST_F(LibraryToEditTest, AFileThatExistsButCannotBeReadIsNeverAdoptedAsEmpty) {
    // A missing file may start an empty library, but an existing one that cannot be read has to be
    // refused. A folder with a library's name gives that second case without relying on
    // permissions.
    ASSERT_TRUE(QDir().mkdir(path("folder.tfl")));  // exists, cannot be read as a file
    EXPECT_FALSE(library_.adopt(path("folder.tfl")));
    EXPECT_FALSE(library_.isNamed());
    ui_.chosen = path("folder.tfl");
    EXPECT_FALSE(library_.OpenLibraryToEdit(ui_, {}));
    // The single message comes from OpenLibraryToEdit(); adopt() has no user interface to report
    // to and only returns false.
    EXPECT_EQ(ui_.messages.size(), 1);
}

TEST_F(LibraryToEditTest, AFailedSaveKeepsTheMarkAndTheLibrary) {
    // Adopting works because the file is merely missing. Saving fails later, since the folder that
    // should hold it does not exist.
    ASSERT_TRUE(library_.adopt(path("missing-folder/set.tfl")));  // cannot be written
    library_.Add({picture("a.jpg")}, ui_, {});
    EXPECT_FALSE(library_.SaveLibrary());
    EXPECT_TRUE(library_.modified());
    // Opening another asks to save first; a save that fails is told and keeps this one.
    ui_.answer = LibraryUi::Answer::Yes;
    ui_.chosen = path("other.tfl");
    EXPECT_FALSE(library_.OpenLibraryToEdit(ui_, {}));
    EXPECT_EQ(library_.path(), path("missing-folder/set.tfl"));
    EXPECT_EQ(library_.list()->count(), 1);
    // Only the save tried on opening another library is reported; the direct SaveLibrary() above
    // just returned false.
    EXPECT_EQ(ui_.messages.size(), 1);
    // Cancel keeps it too; No lets it go.
    ui_.answer = LibraryUi::Answer::Cancel;
    EXPECT_FALSE(library_.OpenLibraryToEdit(ui_, {}));
    EXPECT_TRUE(library_.modified());
    ui_.answer = LibraryUi::Answer::No;
    // Here the unsaved a.jpg is given up, and the missing other.tfl starts as an empty, unmodified
    // library.
    EXPECT_TRUE(library_.OpenLibraryToEdit(ui_, {}));
    EXPECT_EQ(library_.path(), path("other.tfl"));
    EXPECT_FALSE(library_.modified());
}

TEST_F(LibraryToEditTest, RemovingWithoutALibraryOffersTheOneBrowsed) {
    FileList browsed;
    browsed.Add(picture("a.jpg"));
    browsed.Add(picture("b.jpg"));
    ASSERT_TRUE(browsed.Save(path("browsed.tfl")));

    ui_.yes = false;
    // Declining the offer gives -1 and leaves the library unnamed, so the next call can make the
    // same offer again.
    EXPECT_EQ(library_.Remove({picture("a.jpg")}, ui_, path("browsed.tfl")), -1);
    EXPECT_FALSE(library_.isNamed());
    ui_.yes = true;
    // Accepting loads both saved entries and removes one of them, which leaves a count of 1.
    EXPECT_EQ(library_.Remove({picture("a.jpg")}, ui_, path("browsed.tfl")), 1);
    EXPECT_EQ(library_.path(), path("browsed.tfl"));
    EXPECT_EQ(library_.list()->count(), 1);
    EXPECT_EQ(library_.Remove({picture("a.jpg")}, ui_, {}), 0);  // not there any more
}

TEST_F(LibraryToEditTest, AddAllAsksOnceForTheImagesOfTheList) {
    EXPECT_EQ(library_.AddAll(nullptr, ui_, {}), -1);
    ASSERT_EQ(ui_.messages.size(), 1);
    EXPECT_TRUE(ui_.messages[0].contains("file list"));

    FileList list;
    list.Add(picture("a.jpg"));
    list.Add(picture("notes.txt"));
    list.Add(picture("b.jpg"));
    list.FinishChanges();
    ui_.chosen = path("all.tfl");
    ui_.yes = false;
    EXPECT_EQ(library_.AddAll(&list, ui_, {}), -1);
    ui_.yes = true;
    // notes.txt is not an image, so two of the three entries are added. The question shown
    // beforehand opens with that same number.
    EXPECT_EQ(library_.AddAll(&list, ui_, {}), 2);
    EXPECT_TRUE(ui_.questions.last().startsWith("2"));

    FileList none;
    none.Add(picture("notes.txt"));
    none.FinishChanges();
    // A list without images ends like a refusal, with -1 and not 0.
    EXPECT_EQ(library_.AddAll(&none, ui_, {}), -1);
}

TEST_F(LibraryToEditTest, EditingSavesOnOkAndLeavesTheLibraryOnCancel) {
    ASSERT_TRUE(library_.adopt(path("edit.tfl")));
    library_.Add({picture("a.jpg"), picture("b.jpg")}, ui_, {});
    ASSERT_TRUE(library_.SaveLibrary());

    EXPECT_FALSE(library_.EditLibrary(ui_, {}));  // Cancel
    EXPECT_EQ(library_.list()->count(), 2);
    EXPECT_FALSE(library_.modified());

    // After the swap entries[0] is b.jpg, so the effect goes to b.jpg. The size check keeps the
    // callback harmless for the empty library used at the end of this test.
    ui_.edit = [](std::vector<FileListEntry>& entries) {
        if (entries.size() < 2) return;
        std::swap(entries[0], entries[1]);
        entries[0].useEffect = 1;
        entries[0].effect = 6;
    };
    EXPECT_TRUE(library_.EditLibrary(ui_, {}));
    EXPECT_FALSE(library_.modified());
    // Loads the file into a separate list, to prove that the new order and effect reached the disk
    // and not only the library in memory.
    FileList saved;
    ASSERT_TRUE(saved.Load(path("edit.tfl"), false));
    ASSERT_EQ(saved.count(), 2);
    EXPECT_EQ(saved.at(0).name, QStringLiteral("b.jpg"));
    EXPECT_EQ(saved.at(0).effect, 6);
    EXPECT_EQ(library_.list()->IndexOf(picture("a.jpg")), 1);

    // A save that fails is told, and the edit stays to be saved later.
    ASSERT_TRUE(library_.adopt(path("missing-folder/edit.tfl")));
    // The library just adopted is empty, so the callback changes nothing, yet accepting the dialog
    // still marks it modified and tries to save.
    EXPECT_FALSE(library_.EditLibrary(ui_, {}));
    EXPECT_TRUE(library_.modified());
    EXPECT_EQ(ui_.messages.size(), 1);
}

}  // namespace
}  // namespace tesuvo::filelist
