// The key settings page's rules without its widgets: the lines of a slot, choosing, inserting and
// deleting commands, operands, and copy and paste between slots.
#include "commands/KeyPageModel.h"

#include "commands/CommandTable.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tesuvo::commands {
namespace {

constexpr int kF5 = 0x74;

int rowOf(int id) {
    const std::span<const int> order = KeySettings::DialogOrder();
    return int(std::find(order.begin(), order.end(), id) - order.begin());
}

QStringList texts(const KeyPageModel& page) {
    QStringList out;
    for (const KeyPageModel::Line& line : page.lines()) out << line.text;
    return out;
}

KeySettings emptyBindings() {
    return KeySettings();  // the catalogue with every slot empty
}

TEST(KeyPageModel, ANewSlotShowsNopAndChoosingAppendsACommand) {
    KeyPageModel page(emptyBindings());
    page.SelectSlot(kF5, true, false);
    EXPECT_EQ(texts(page), QStringList{"(nop)"});
    EXPECT_FALSE(page.canDelete());
    EXPECT_EQ(page.heading(), "Command list (Shift + F5)");
    EXPECT_EQ(page.commandRow(), rowOf(0));
    page.chooseCommand(rowOf(3));  // "Next 1 image" on the final line: appended
    EXPECT_EQ(page.lines().size(), 2u);
    EXPECT_EQ(page.lines()[0].id, 3);
    EXPECT_EQ(page.lines()[1].text, "(nop)");
    EXPECT_EQ(page.bindings().Slot(kF5, true, false).size(), 1u);
    EXPECT_EQ(page.gridRow(kF5)[2], page.bindings().Describe(kF5, true, false));
    EXPECT_EQ(page.gridRow(kF5)[1], "----");

    // Choosing "(nop)" or a heading for a real line deletes it.
    page.selectLine(0);
    EXPECT_TRUE(page.canDelete());
    page.chooseCommand(rowOf(8507));
    EXPECT_EQ(texts(page), QStringList{"(nop)"});
    page.chooseCommand(rowOf(10004));
    page.selectLine(0);
    page.chooseCommand(rowOf(0));
    EXPECT_TRUE(page.bindings().Slot(kF5, true, false).empty());
}

TEST(KeyPageModel, ConditionsShowReverseAndIndentTheirBlocks) {
    KeyPageModel page(emptyBindings());
    page.SelectSlot(kF5, false, false);
    for (int id : {15001, 3, 9002, 10004, 9001}) {
        page.selectLine(int(page.lines().size()) - 1);
        page.chooseCommand(rowOf(id));
    }
    page.selectLine(0);
    page.setOperand1(1);  // Reverse
    const QStringList lines = texts(page);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[0].startsWith("if (!")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("  ")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], "} else {");
    EXPECT_TRUE(lines[3].startsWith("  ") && !lines[3].startsWith("    "));
    EXPECT_EQ(lines[4], "}");
    EXPECT_EQ(lines[5], "(nop)");
}

TEST(KeyPageModel, OperandsAreEditedOnTheChosenLineOnly) {
    KeyPageModel page(emptyBindings());
    page.SelectSlot(kF5, false, true);
    page.chooseCommand(rowOf(10004));  // Posterization, default 8
    page.selectLine(1);
    page.chooseCommand(rowOf(29003));  // Change shader: a mode and a file name
    page.selectLine(0);
    KeyPageModel::Operands first = page.operands();
    EXPECT_TRUE(first.first);
    EXPECT_FALSE(first.second);
    EXPECT_EQ(first.value1, 8);
    EXPECT_FALSE(first.caption1.isEmpty());
    page.setOperand1(4);
    // Moving to another line and back changes nothing.
    page.selectLine(1);
    const KeyPageModel::Operands second = page.operands();
    EXPECT_TRUE(second.second && second.secondIsText);
    page.setOperandText("edge.fx\r\nsecond line");
    page.setOperand2(7);  // a text operand takes no number
    page.selectLine(0);
    EXPECT_EQ(page.operands().value1, 4);
    page.selectLine(1);
    EXPECT_EQ(page.operands().text, "edge.fx");
    // The final line has no operands.
    page.selectLine(2);
    EXPECT_FALSE(page.operands().first);
}

TEST(KeyPageModel, InsertDeleteCopyAndPaste) {
    KeyPageModel page(emptyBindings());
    page.SelectSlot(kF5, false, false);
    page.insertCommand();  // an empty command before the final line
    EXPECT_EQ(texts(page), (QStringList{"(nop)", "(nop)"}));
    page.selectLine(0);
    page.chooseCommand(rowOf(3));
    page.selectLine(0);
    page.insertCommand();
    EXPECT_EQ(page.lines()[1].id, 3);
    page.deleteCommand();
    EXPECT_EQ(page.lines().size(), 2u);
    EXPECT_FALSE(page.canPaste());
    page.copy();
    EXPECT_TRUE(page.canPaste());

    page.SelectSlot(kF5, true, true);
    EXPECT_FALSE(page.pasteOverwrites());  // an empty slot: no question
    page.paste();
    EXPECT_EQ(page.bindings().Slot(kF5, true, true).size(), 1u);
    EXPECT_TRUE(page.pasteOverwrites());
    // No slot: nothing to edit.
    page.SelectSlot(-1, false, false);
    EXPECT_TRUE(page.lines().empty());
    page.insertCommand();
    EXPECT_FALSE(page.canDelete());
}

}  // namespace
}  // namespace tesuvo::commands
