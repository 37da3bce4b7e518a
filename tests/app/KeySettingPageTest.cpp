// The key settings page driven through its widgets: a grid cell chooses a slot, the command list
// shows "(nop)", choosing a command appends it, operands are typed into their fields and stay
// with their line, and paste asks only over commands.
#include "app/KeySettingPage.h"

#include "../support/GuiApplication.h"
#include "commands/Triggers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace tesuvo::app {
namespace {

// The code the bindings use for F5, which is not Qt's key value; KeyTypeDialog translates
// Qt::Key_F5 into it.
constexpr int kF5 = 0x74;

// The grid lists its triggers in the order of triggerNames(), so the index there is the row. An
// unknown code gives the number of names, one past the last row.
int rowOfTrigger(int code) {
    const auto names = commands::triggerNames();
    return int(std::find_if(names.begin(), names.end(),
                            [code](const commands::TriggerName& t) { return t.code == code; }) -
               names.begin());
}

// The same for the command box, whose items follow DialogOrder().
int rowOfCommand(int id) {
    const auto order = commands::KeySettings::DialogOrder();
    return int(std::find(order.begin(), order.end(), id) - order.begin());
}

class KeySettingPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        guiApplication();
        page_ = std::make_unique<KeySettingPage>(commands::KeySettings());
        page_->resize(900, 600);
        page_->show();
        // Clicks are aimed by the cells' geometry, so the window has to be on screen and laid out
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
        grid_ = page_->findChild<QTableWidget*>("grid");
        lines_ = page_->findChild<QListWidget*>("lines");
        command_ = page_->findChild<QComboBox*>("command");
        ASSERT_TRUE(grid_ && lines_ && command_);
    }
    // Scrolling comes first because the cell's rectangle is relative to the viewport, and a click
    // on a row outside it would miss.
    void clickCell(int row, int column) {
        grid_->scrollToItem(grid_->item(row, column));
        const QRect cell = grid_->visualItemRect(grid_->item(row, column));
        QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the signal is sent by hand.
    void choose(int id) {
        command_->setCurrentIndex(rowOfCommand(id));
        emit command_->activated(rowOfCommand(id));
    }
    QStringList lineTexts() {
        QStringList out;
        for (int i = 0; i < lines_->count(); ++i) out << lines_->item(i)->text();
        return out;
    }

    std::unique_ptr<KeySettingPage> page_;
    QTableWidget* grid_ = nullptr;
    QListWidget* lines_ = nullptr;
    QComboBox* command_ = nullptr;
};

TEST_F(KeySettingPageTest, CellsChooseSlotsAndCommandsAppend) {
    EXPECT_FALSE(lines_->isEnabled());
    clickCell(rowOfTrigger(kF5), 2);  // Shift + F5
    EXPECT_EQ(page_->findChild<QLabel*>("heading")->text(), "Command list (Shift + F5)");
    EXPECT_EQ(lineTexts(), QStringList{"(nop)"});
    EXPECT_FALSE(page_->findChild<QPushButton*>("delete")->isEnabled());
    choose(10004);  // Posterization
    // The command goes in ahead of the closing "(nop)", which stays last as the place for the next
    // one.
    ASSERT_EQ(lines_->count(), 2);
    EXPECT_EQ(lineTexts().last(), "(nop)");
    // Only the Shift column changes; plain F5 in column 1 keeps the "----" of an empty slot.
    EXPECT_NE(grid_->item(rowOfTrigger(kF5), 2)->text(), "----");
    EXPECT_EQ(grid_->item(rowOfTrigger(kF5), 1)->text(), "----");

    // Operands typed into the field stay with their line while another line is chosen.
    lines_->setCurrentRow(0);
    auto* value = page_->findChild<QLineEdit*>("operand1Value");
    ASSERT_TRUE(value && value->isVisibleTo(page_.get()));
    // Selecting the text first makes the typed 16 replace the operand's present value instead of
    // adding to it.
    value->selectAll();
    QTest::keyClicks(value, "16");
    lines_->setCurrentRow(1);
    // Row 1 is the "(nop)" line, which has no operand to edit, so the field is hidden.
    EXPECT_FALSE(value->isVisibleTo(page_.get()));
    lines_->setCurrentRow(0);
    EXPECT_EQ(value->text(), "16");
    QTest::keyClicks(value, "x");  // refused by the field: the operand stays
    EXPECT_EQ(value->text(), "16");

    // A heading for the line deletes it.
    choose(8507);
    EXPECT_EQ(lineTexts(), QStringList{"(nop)"});
    // Column 0: no slot.
    clickCell(rowOfTrigger(kF5), 0);
    EXPECT_FALSE(lines_->isEnabled());
}

TEST_F(KeySettingPageTest, PasteAsksOnlyOverCommands) {
    int asked = 0;
    // Answers yes in place of the user and counts how often the page asks.
    page_->confirmOverwrite = [&asked] {
        ++asked;
        return true;
    };
    page_->SelectSlot(kF5, false, false);
    choose(3);
    page_->findChild<QPushButton*>("copy")->click();
    page_->SelectSlot(kF5, false, true);
    page_->findChild<QPushButton*>("paste")->click();
    // The first paste meets an empty slot and asks nothing. It leaves one command there, so the
    // second paste into the same slot has to ask.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(page_->bindings().Slot(kF5, false, true).size(), 1u);
    page_->findChild<QPushButton*>("paste")->click();
    EXPECT_EQ(asked, 1);
}

TEST_F(KeySettingPageTest, TheKeyTypingDialogTakesTheFirstKeyWithItsModifiers) {
    KeyTypeDialog dialog;
    // show() returns at once, unlike exec(), so the test can send the keys itself; result() stays
    // 0 until a key is accepted.
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Shift, Qt::ShiftModifier);  // a modifier alone: not yet
    EXPECT_EQ(dialog.result(), 0);
    QTest::keyClick(&dialog, Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.code(), kF5);
    EXPECT_TRUE(dialog.shift());
    EXPECT_FALSE(dialog.ctrl());
}

}  // namespace
}  // namespace tesuvo::app
