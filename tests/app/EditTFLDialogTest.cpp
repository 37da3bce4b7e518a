// The "Edit library" dialog driven through its own controls: selection, the buttons' enabled
// states and moves, and option controls that change only what they show.
#include "app/EditTFLDialog.h"

#include "../support/GuiApplication.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tesuvo::app {
namespace {

using filelist::FileListEntry;

FileListEntry entry(const QString& name, bool useSound, const QString& sound, bool useEffect,
                    int effect) {
    FileListEntry e;
    e.folder = "/pictures/";
    e.setName(name);
    e.useSound = useSound;
    e.sound = sound;
    e.useEffect = useEffect;
    e.effect = effect;
    return e;
}

// Each test gets a fresh dialog over three entries that differ on purpose: a has a sound and
// effect 3, b only effect 9, c neither. Selecting a and b together therefore gives mixed sound
// switches, equal effect switches and unequal effects.
class EditTFLDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        guiApplication();
        dialog_ = std::make_unique<EditTFLDialog>(std::vector<FileListEntry>{
            entry("a.jpg", true, "/s/a.wav", true, 3), entry("b.jpg", false, "", true, 9),
            entry("c.jpg", false, "", false, -1)});
        dialog_->show();
        list_ = dialog_->findChild<QListWidget*>("entries");
        ASSERT_TRUE(list_);
        ASSERT_EQ(list_->count(), 3);
    }
    // A missing control records a failure with its name but does not end the test, because a fatal
    // ASSERT needs a function that returns void.
    template <typename T>
    T* control(const char* name) {
        T* found = dialog_->findChild<T*>(name);
        EXPECT_TRUE(found) << name;
        return found;
    }
    // Replaces the selection with these zero-based rows. Clearing comes first because
    // setSelected() on several rows adds to what is selected already.
    void select(std::initializer_list<int> rows) {
        list_->clearSelection();
        for (int row : rows) list_->item(row)->setSelected(true);
    }
    // Reads the order from the dialog's model, not from the list widget, so a move counts only
    // once it has reached the data.
    QStringList names() const {
        QStringList out;
        for (const FileListEntry& e : dialog_->model().entries()) out << e.name;
        return out;
    }

    std::unique_ptr<EditTFLDialog> dialog_;
    QListWidget* list_ = nullptr;
};

// The steps build on each other: a, b, c becomes b, a, c by moving a down, then c, a, b by
// swapping rows 0 and 2, then c, b by deleting row 1.
TEST_F(EditTFLDialogTest, ButtonsFollowTheSelectionAndMoveTheEntries) {
    auto* remove = control<QPushButton>("delete");
    auto* up = control<QPushButton>("up");
    auto* down = control<QPushButton>("down");
    auto* swap = control<QPushButton>("swap");
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_FALSE(swap->isEnabled());

    select({0});
    EXPECT_TRUE(remove->isEnabled());
    // Row 0 has nothing above it, so only the move down is offered.
    EXPECT_FALSE(up->isEnabled());
    EXPECT_TRUE(down->isEnabled());
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(names(), (QStringList{"b.jpg", "a.jpg", "c.jpg"}));
    EXPECT_TRUE(list_->item(1)->isSelected());  // the moved entry stays selected

    select({0, 2});
    EXPECT_TRUE(swap->isEnabled());
    QTest::mouseClick(swap, Qt::LeftButton);
    EXPECT_EQ(names(), (QStringList{"c.jpg", "a.jpg", "b.jpg"}));

    select({1});
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(names(), (QStringList{"c.jpg", "b.jpg"}));
    EXPECT_TRUE(list_->selectedItems().isEmpty());
    EXPECT_FALSE(remove->isEnabled());
}

TEST_F(EditTFLDialogTest, AnOptionControlWritesOnlyItsOwnValueIntoTheSelection) {
    auto* useSound = control<QCheckBox>("useSound");
    auto* sound = control<QLineEdit>("sound");
    auto* useEffect = control<QCheckBox>("useEffect");
    auto* effect = control<QComboBox>("effect");

    select({0, 1});
    EXPECT_EQ(useSound->checkState(), Qt::PartiallyChecked);  // on for a, off for b
    EXPECT_EQ(useEffect->checkState(), Qt::Checked);
    EXPECT_EQ(effect->currentIndex(), -1);  // 3 and 9 differ
    EXPECT_TRUE(sound->text().isEmpty());

    // Typing a sound path changes the sound of both, and neither their switches nor effects.
    sound->setFocus();
    QTest::keyClicks(sound, "/s/new.wav");
    // Bound once and read again after each later change, so this has to refer to the model's live
    // entries. The path is read without Enter or a change of focus: typing alone must store it.
    const auto& entries = dialog_->model().entries();
    EXPECT_EQ(entries[0].sound, QStringLiteral("/s/new.wav"));
    EXPECT_EQ(entries[1].sound, QStringLiteral("/s/new.wav"));
    EXPECT_EQ(entries[0].useSound, 1);
    EXPECT_EQ(entries[1].useSound, 0);
    EXPECT_EQ(entries[0].effect, 3);
    EXPECT_EQ(entries[1].effect, 9);

    // A click on the mixed box switches the sound on for both.
    QTest::mouseClick(useSound, Qt::LeftButton, {}, QPoint(4, useSound->height() / 2));
    // a had its sound on from the start, so b's switch is the one that shows the click's effect.
    EXPECT_EQ(useSound->checkState(), Qt::Checked);
    EXPECT_EQ(entries[1].useSound, 1);

    // The effect list: index 0 is random (-1), index 1 none (0), then the effects.
    effect->activated(0);
    EXPECT_EQ(entries[0].effect, -1);
    EXPECT_EQ(entries[1].effect, -1);
    EXPECT_EQ(entries[2].effect, -1);
    select({2});
    effect->activated(7);
    // The effect's number is one less than its index, since the random item comes first: index 7
    // gives 6. Choosing an effect leaves c's switch off.
    EXPECT_EQ(entries[2].effect, 6);  // Book
    EXPECT_EQ(entries[2].useEffect, 0);
    EXPECT_EQ(EditTFLDialog::effectNames().size(), 13);
}

}  // namespace
}  // namespace tesuvo::app
