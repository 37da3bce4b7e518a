// The settings sheet over a real view: each page's controls edit their keys, OK writes them and
// brings them into the running program, values out of range keep the sheet open, a restart is
// asked for exactly when the change needs one, and Cancel leaves the files as they were.
#include "app/KeySettingPage.h"
#include "app/SettingsSheet.h"

#include "../display/ViewerHarness.h"
#include "decode/DecodeSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>

namespace tesuvo::app {
namespace {

using namespace display::harness;
using platform::NumberSetting;
using platform::StringSetting;

// Runs the sheet over a real view, document and settings file, without user interaction. A test
// makes a sheet, edits controls found by object name, ends it with accept() or reject(), and then
// looks at the store, the running objects, the key file or messages(). Sheets made one after
// another in a test share all of that state.
class SettingsSheetTest : public ::testing::Test {
protected:
    // The settings text is a parameter so that a derived fixture can start from other stored
    // values.
    explicit SettingsSheetTest(const QByteArray& ini = "HistoryCount=20\nThumbPolygonSize=96\n")
        : viewer_(ini, QSize(320, 240)) {
        keyFile_ = home() + "/Tesuvo.key";
        // Tests tell from the file's existence whether the sheet wrote it, so none may be left
        // from an earlier test.
        QFile::remove(keyFile_);
    }
    std::unique_ptr<SettingsSheet> sheet() {
        // The callback captures the fixture and keyFile_ is read at this moment. A test that wants
        // another key file has to change it before calling this.
        auto made = std::make_unique<SettingsSheet>(
            SettingsSheet::Running{viewer_.view(), viewer_.document(), viewer_.store(),
                                   frameSettings_, keys_, keyFile_, [this] { ++retitled_; }});
        // Nobody is there to answer a message box, so what the sheet has to say is read from
        // messages() after accept() returns.
        made->setInteractive(false);
        return made;
    }
    template <typename T>
    T* control(SettingsSheet& sheet, const char* name) {
        // Most of these object names are also the settings keys, which ties a control to the value
        // it edits. A missing control records a failure and gives null, and the callers use the
        // result directly.
        T* found = sheet.findChild<T*>(name);
        EXPECT_TRUE(found) << name;
        return found;
    }
    // Reads the bytes on disk instead of asking the store, so that a write of any kind shows. A
    // file that can't be opened counts as empty.
    QByteArray ini() {
        QFile file(viewer_.store().path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Matches a complete message; a longer one that merely contains this sentence would not count.
    bool asksRestart(const SettingsSheet& sheet) {
        return sheet.messages().contains("Please restart Tesuvo.");
    }

    Viewer viewer_;
    platform::SettingsSnapshot frameSettings_;
    commands::KeySettings keys_;
    QString keyFile_;
    // Counts the calls of the callback handed to the sheet.
    int retitled_ = 0;
};

TEST_F(SettingsSheetTest, TheTenPagesInOrder) {
    auto made = sheet();
    QStringList captions;
    for (int i = 0; i < made->pages()->count(); ++i) captions << made->pages()->tabText(i);
    EXPECT_EQ(captions, (QStringList{"Key / Mouse settings", "Susie", "System", "Display",
                                     "Slideshow", "Thumbnail", "Movie", "Ghostscript", "Etc",
                                     "Image information window"}));
}

TEST_F(SettingsSheetTest, ControlsWriteTheirKeysOnOkAndTheRunningObjectsTakeThem) {
    auto made = sheet();
    control<QCheckBox>(*made, "Respect_Ghostscript")->setChecked(false);
    control<QLineEdit>(*made, "GSDpi")->setText("300");
    control<QComboBox>(*made, "TextureFilter")->setCurrentIndex(2);
    // A combo's index isn't necessarily the stored number: index 3 here is stored as 1600 and
    // index 2 of ThumbPolygonSize as 128, while index 2 of TextureFilter is stored as 2.
    control<QComboBox>(*made, "ImageSizeThreshold")->setCurrentIndex(3);
    control<QLineEdit>(*made, "FileListColumn")->setText("30");
    control<QLineEdit>(*made, "EffectTime")->setText("750");
    control<QComboBox>(*made, "MovieEndPolicy")->setCurrentIndex(2);
    control<QCheckBox>(*made, "FullPathTitle")->setChecked(true);
    control<QLineEdit>(*made, "BrowseMapURL")->setText("https://example.org/?$Latitude");
    control<QComboBox>(*made, "ThumbPolygonSize")->setCurrentIndex(2);  // 96 to 128
    made->accept();
    EXPECT_EQ(made->result(), QDialog::Accepted);
    // Going from 96 to 128 must not ask for a restart, whereas choosing index 3 of the same combo
    // does in the restart test.
    EXPECT_FALSE(asksRestart(*made)) << made->messages().join('\n').toStdString();
    platform::SettingsStore& store = viewer_.store();
    EXPECT_FALSE(store.readFlag(NumberSetting::Respect_Ghostscript));
    EXPECT_EQ(store.read(NumberSetting::GSDpi), 300);
    EXPECT_EQ(store.read(NumberSetting::TextureFilter), 2);
    EXPECT_EQ(store.read(NumberSetting::ImageSizeThreshold), 1600);
    EXPECT_EQ(store.read(NumberSetting::EffectTime), 750);
    EXPECT_EQ(store.read(NumberSetting::MovieEndPolicy), 2);
    EXPECT_EQ(store.read(NumberSetting::ThumbPolygonSize), 128);
    EXPECT_EQ(store.read(StringSetting::BrowseMapURL), "https://example.org/?$Latitude");
    // The running objects.
    EXPECT_EQ(viewer_.view().settings().number(NumberSetting::FileListColumn), 30);
    // The store alone would not show that the program took the values, so the view's settings and
    // the process-wide decode settings are read as well.
    EXPECT_EQ(viewer_.view().settings().number(NumberSetting::EffectTime), 750);
    EXPECT_EQ(decode::DecodeSettings::process().ghostscriptDpi, 300);
    EXPECT_FALSE(decode::DecodeSettings::process().respectGhostscript);
    EXPECT_EQ(retitled_, 1);
    // No key was changed, yet OK writes the key file, which the fixture had removed.
    EXPECT_TRUE(QFile::exists(keyFile_));
}

// Every check box of every page edits the flag it is named after.
TEST_F(SettingsSheetTest, EveryCheckBoxWritesItsFlag) {
    auto made = sheet();
    std::vector<std::pair<NumberSetting, bool>> expected;
    for (QCheckBox* box : made->findChildren<QCheckBox*>()) {
        // Finds the setting whose key equals the box's object name. A box with any other name
        // stops the test before the missing definition is used.
        const auto def = std::find_if(
            platform::numberSettings().begin(), platform::numberSettings().end(),
            [box](const platform::NumberSettingDef& d) { return box->objectName() == d.key; });
        ASSERT_NE(def, platform::numberSettings().end()) << box->objectName().toStdString();
        // Toggling, unlike setting a fixed state, makes every flag differ from its starting value,
        // so a box that writes nothing is noticed.
        box->toggle();
        expected.push_back({def->id, box->isChecked()});
    }
    // Keeps the loop from passing with boxes missing. The number has to follow when a check box is
    // added or removed.
    EXPECT_EQ(expected.size(), 24u);  // the check boxes of the nine pages
    made->accept();
    for (const auto& [id, on] : expected)
        EXPECT_EQ(viewer_.store().readFlag(id), on) << platform::definition(id).key;
    EXPECT_FALSE(made->findChild<QLabel*>("graphicsInformation")->text().isEmpty());
}

TEST_F(SettingsSheetTest, ValuesOutOfRangeKeepTheSheetOpenOnTheirPage) {
    auto made = sheet();
    // One bad entry: the field's object name, the text typed, and the caption of the page that
    // must come to the front.
    struct Case {
        const char* key;
        const char* value;
        const char* page;
    };
    // The numbers lie outside what each field takes: FileListColumn accepts 30 in the OK test but
    // not 41, and EffectTime accepts 750 but not 0. The last case isn't a number at all.
    for (const Case& c :
         {Case{"FileListColumn", "41", "System"}, Case{"BGColorA", "256", "Display"},
          Case{"EffectTime", "0", "Slideshow"}, Case{"GSDpi", "1001", "Ghostscript"},
          Case{"GSDefaultPageCount", "x", "Ghostscript"}}) {
        auto* edit = control<QLineEdit>(*made, c.key);
        const QString before = edit->text();
        edit->setText(c.value);
        // None of the fields is on the first page, so ending up on the right one proves that
        // accept() switched to it.
        made->pages()->setCurrentIndex(0);
        made->accept();
        EXPECT_NE(made->result(), QDialog::Accepted) << c.key;
        EXPECT_EQ(made->pages()->tabText(made->pages()->currentIndex()), c.page) << c.key;
        EXPECT_TRUE(made->messages().value(0).startsWith("Please enter an integer")) << c.key;
        // Each case must fail for its own value alone; a bad one left behind could stop the sheet
        // on the wrong page.
        edit->setText(before);
    }
}

TEST_F(SettingsSheetTest, RestartsAreAskedForExactlyWhenNeeded) {
    struct Case {
        std::function<void(SettingsSheet&)> change;
        bool restart;
        const char* what;
    };
    const Case cases[] = {
        {[this](SettingsSheet& s) { control<QComboBox>(s, "HistoryCount")->setCurrentIndex(10); },
         true, "image history 100"},
        {[this](SettingsSheet& s) { control<QComboBox>(s, "HistoryCount")->setCurrentIndex(0); },
         true, "image history 0"},
        {[this](SettingsSheet& s) {
             control<QComboBox>(s, "ThumbPolygonSize")->setCurrentIndex(3);
         },
         true, "thumbnails 128 to 160"},
        {[this](SettingsSheet& s) { control<QLineEdit>(s, "SusiePathName")->setText("/opt/spi"); },
         true, "plug-in folder"},
        {[this](SettingsSheet& s) { control<QCheckBox>(s, "UseMipMap")->toggle(); }, true,
         "mip maps"},
        {[this](SettingsSheet& s) { control<QLineEdit>(s, "EffectTime")->setText("900"); }, false,
         "effect time"},
    };
    // Each case gets a new sheet, but the accepted values stay in the shared store. The last case
    // expects no request although earlier ones needed a restart, so the request has to depend on
    // this sheet's change only.
    for (const Case& c : cases) {
        auto made = sheet();
        c.change(*made);
        made->accept();
        EXPECT_EQ(asksRestart(*made), c.restart) << c.what;
    }
    // The folder was typed without a final slash and is stored with one.
    EXPECT_EQ(viewer_.store().read(StringSetting::SusiePathName), "/opt/spi/");
    EXPECT_EQ(viewer_.store().read(NumberSetting::HistoryCount), 0);
}

TEST_F(SettingsSheetTest, CancelLeavesBothFilesUntouched) {
    // Taken before the sheet exists, so that a write made while opening it would be found too.
    const QByteArray before = ini();
    auto made = sheet();
    control<QLineEdit>(*made, "GSDpi")->setText("600");
    auto* keys = made->findChild<KeySettingPage*>();
    ASSERT_TRUE(keys);
    // Edits a key slot as well, so that both the settings and the keys hold a pending change when
    // the sheet is cancelled.
    keys->SelectSlot(0x74, false, false);
    keys->model().chooseCommand(3);
    made->reject();
    EXPECT_EQ(ini(), before);
    EXPECT_FALSE(QFile::exists(keyFile_));
}

TEST_F(SettingsSheetTest, ASizeTheUserGaveItIsTheSizeItOpensAtNextTime) {
    QSize opened;
    {
        // The inner scope destroys the first sheet before the second is made, so the size has to
        // survive outside the dialog object.
        auto first = sheet();
        opened = first->size();
        EXPECT_GE(opened.width(), 700) << "room for the key grid's commands";
        first->resize(opened + QSize(90, 40));
        first->reject();  // kept however the dialog is left
    }
    auto second = sheet();
    EXPECT_EQ(second->size(), opened + QSize(90, 40));
    // The command column takes what the width leaves.
    auto* grid = second->findChild<QTableWidget*>("grid");
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->horizontalHeader()->sectionResizeMode(4), QHeaderView::Stretch);
}

TEST_F(SettingsSheetTest, AKeyFileThatCannotBeWrittenIsReported) {
    // The parent folders don't exist, so the file can't be created there.
    keyFile_ = home() + "/no/such/folder/Tesuvo.key";
    auto made = sheet();
    made->accept();
    EXPECT_TRUE(
        made->messages().contains("Failed to save the key settings file. (" + keyFile_ + ")"))
        << made->messages().join('\n').toStdString();
}

class StoredValueOffTheList : public SettingsSheetTest {
protected:
    StoredValueOffTheList() : SettingsSheetTest("HistoryCount=150\n") {}
};

TEST_F(StoredValueOffTheList, AComboWithoutItsValueKeepsIt) {
    auto made = sheet();
    // Qt uses -1 for a combo with nothing selected: 150 is not among the choices, and the sheet
    // must not pick a neighbour for it.
    EXPECT_EQ(control<QComboBox>(*made, "HistoryCount")->currentIndex(), -1);
    made->accept();
    EXPECT_EQ(made->result(), QDialog::Accepted);
    // Accepting with index -1 must write neither -1 nor the first choice. Since 150 stays, there
    // is no change that would call for a restart.
    EXPECT_EQ(viewer_.view().settings().number(NumberSetting::HistoryCount), 150);
    EXPECT_FALSE(asksRestart(*made));
}

}  // namespace
}  // namespace tesuvo::app
