/*
 * Checks the command catalogue and the key bindings built on it. The first tests read a fresh
 * KeySettings: its dialog order, its names and help texts, and its default operands. The rest work
 * on slots, numbered command lists picked by a trigger code together with Shift and Ctrl. They
 * fill slots through SetDefaults or SetSlot and read them back through Slot, SlotAt and Describe,
 * which joins the names of a slot's commands. Each test makes its own KeySettings, so no binding
 * carries over from one to the next.
 */
#include "commands/KeySettings.h"
#include "commands/Triggers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace tesuvo::commands {
namespace {

TEST(Catalogue, ListsEveryDefinitionOnceInDialogOrder) {
    const KeySettings settings;
    // The span does not own its ids; the storage behind DialogOrder has to outlive it.
    const std::span<const int> order = KeySettings::DialogOrder();
    std::set<int> listed(order.begin(), order.end());
    std::set<int> defined;
    for (const auto& [id, def] : settings.definitions()) defined.insert(id);
    EXPECT_EQ(listed, defined);
    // The set comparison above cannot see duplicates, because a set collapses them. An id listed
    // twice would leave both sets equal but make the order one longer than the set.
    EXPECT_EQ(listed.size(), order.size());

    std::vector<int> headings;
    std::copy_if(order.begin(), order.end(), std::back_inserter(headings),
                 [](int id) { return isHeading(id); });
    // Headings are compared in sequence, not as a set: their ids are deliberately not ascending in
    // the dialog (8508 comes before 8502).
    EXPECT_EQ(headings, (std::vector<int>{8501, 8508, 8502, 8505, 8503, 8507, 8509, 8504, 8506}));
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 4),
              (std::vector<int>{number(CommandId::Nop), 8501, 21, 53}));
    EXPECT_EQ(std::vector<int>(order.end() - 3, order.end()),
              (std::vector<int>{15016, number(CommandId::BlockEnd), number(CommandId::BlockElse)}));
}

TEST(Catalogue, BuildsNamesCaptionsAndHelps) {
    const KeySettings settings;
    struct Case {
        int id;
        QString name;
        QStringList captions;
        QStringList helps;
    };
    const Case cases[] = {
        {0, "(nop)", {}, {}},
        {8502, "File list", {}, {}},
        {52, "Incremental search", {}, {}},
        {15005, "if (isFullScreen) {", {"Reverse condition"}, {"0=normal, 1=reverse"}},
        {15013,
         "if (mouse is in window right-bottom) {",
         {"Reverse condition"},
         {"0=normal, 1=reverse"}},
        {number(CommandId::BlockEnd), "}", {}, {}},
        {number(CommandId::BlockElse), "} else {", {}, {}},
        {10016, "Fullscreen On/Off", {"mode"}, {"0=Off, 1=On, 2=toggle"}},
        {20003,
         "Rotate(Z)",
         {"Degrees", "Effect On/Off"},
         {"Specify degrees multiplied by 100. For example, 601 means 6.01 degrees.",
          "0 = Follow effect flag\n1 = On\n2 = Off"}},
        {29002,
         "Change base texture",
         {"Is base texture enabled?", "Base texture file name"},
         {"1 = enable\n0 = disable",
          "Specify an XML file in the BaseTextures folder.\nExample: washi.xml"}},
    };
    for (const Case& c : cases) {
        const CommandDef* def = settings.Definition(c.id);
        // A missing definition ends the whole test here, since the lines below dereference the
        // pointer.
        ASSERT_NE(def, nullptr) << c.id;
        EXPECT_EQ(def->name, c.name);
        EXPECT_EQ(def->captions, c.captions) << c.id;
        EXPECT_EQ(def->helps, c.helps) << c.id;
    }
    // Ids in the gaps and just past the ends of the ranges, such as 8500 and 8510 around the
    // headings 8501 to 8509. Of these, 18 and 43 are old toggles that UpgradeLegacyToggles
    // rewrites.
    for (int undefined : {8, 18, 43, 60, 8500, 8510, 10029, 15017, 29004})
        EXPECT_EQ(settings.Definition(undefined), nullptr) << undefined;
}

TEST(Catalogue, DefaultOperands) {
    const KeySettings settings;
    // Each case is a command holding the defaults of its identifier.
    const Command cases[] = {
        makeCommand(20002, 18000, 0), makeCommand(29003, 2, QString()),
        makeCommand(15010, 0),        makeCommand(10011, 0),
        makeCommand(10013, 80),       makeCommand(10028, 2),
        makeCommand(20011, 0, 100),   makeCommand(1),
        makeCommand(10029),
    };
    for (const Command& expected : cases) {
        Command command{expected.id, {}};
        const std::vector<std::any>& defaults = settings.DefaultOperands(expected.id);
        // The copy below writes into operand storage that it does not grow, so more than two
        // defaults would run past what a command is expected to hold.
        ASSERT_LE(defaults.size(), 2u);
        std::copy(defaults.begin(), defaults.end(), command.operands.begin());
        // Id 10029 has no definition, so its defaults must come back as an empty list; nothing is
        // copied and the command equals one made without operands.
        EXPECT_TRUE(command == expected) << expected.id;
    }
}

TEST(Bindings, DefaultsDescribedPerSlot) {
    KeySettings settings;
    settings.SetDefaults();
    // Four slots per code, with the modifiers in the low two bits: 'H' is 72, so 72 * 4 + 3 = 291.
    EXPECT_EQ(KeySettings::SlotIndex('H', true, true), 291);
    struct Case {
        int code;
        bool shift, ctrl;
        QString description;
    };
    // An empty slot and a code beyond the table (300) both describe as an empty string. Block
    // commands are joined with "; " like any other, so nesting shows only through the braces in
    // their names.
    const Case cases[] = {
        {'H', true, true, "Fit (preserve direction)"},
        {'H', false, false, "Rotate(Y)"},
        {'H', true, false, "Rotate(Y)"},
        {'S', true, false, "Auto slideshow; Hide mouse cursor"},
        {'F', false, true, "Incremental search"},
        {'F', true, true, ""},
        {kRightClick, false, false, "Next image"},
        {kWheelUp, false, false,
         "if (mouse is in file list window) {; Move file list cursor; } else {; "
         "if (mouse is in thumbnail window) {; Move file list cursor; } else {; Previous image; }; "
         "}"},
        {kScreenSaverStartup, false, false, "Sort file list; Auto slideshow; Hide mouse cursor"},
        {226, false, false, "Show context menu"},
        {300, false, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings.Describe(c.code, c.shift, c.ctrl), c.description)
            << c.code << " " << c.shift << c.ctrl;

    // Describe leaves operands out, so they are compared on the commands themselves. The -9000
    // below is in hundredths of a degree, a turn of -90 degrees, and its 0 follows the effect
    // flag.
    EXPECT_TRUE(settings.Slot(kWheelDown, false, false)[1] == makeCommand(10003, 1));
    EXPECT_TRUE(settings.Slot('L', false, false)[0] == makeCommand(20003, -9000, 0));
    EXPECT_TRUE(settings.Slot(109, false, false)[0] == makeCommand(20005, 10, 2));
}

TEST(Bindings, RemoveNopsUnknownNamesAndCopies) {
    KeySettings settings;
    // Slot 8 is code 2 without modifiers (2 * 4 + 0), the right click that Describe is asked for
    // below.
    settings.SetSlot(8, {makeCommand(number(CommandId::Nop)), makeCommand(1),
                         makeCommand(number(CommandId::Nop)), makeCommand(43)});
    EXPECT_EQ(settings.Describe(kRightClick, false, false), "(nop); Next image; (nop); unknown");
    settings.RemoveNops();
    // Only the no-operation entries go. Command 43 has no definition but stays, still shown as
    // unknown, and the order is kept.
    EXPECT_EQ(settings.Describe(kRightClick, false, false), "Next image; unknown");

    // A copy must own its slots: changing slot 8 in one object may not show in the other.
    KeySettings copy = settings;
    copy.SetSlot(8, {makeCommand(2)});
    EXPECT_EQ(settings.Describe(kRightClick, false, false), "Next image; unknown");
    EXPECT_EQ(copy.Describe(kRightClick, false, false), "Previous image");

    settings.SetSlot(KeySettings::kSlotCount, {makeCommand(1)});  // outside the table: ignored
    EXPECT_TRUE(settings.SlotAt(KeySettings::kSlotCount).empty());
    EXPECT_TRUE(settings.SlotAt(-1).empty());
}

TEST(Bindings, UpgradesLegacyTogglesToModeCommands) {
    KeySettings settings;
    // The 9 given to command 43 must not survive: each legacy toggle becomes its mode command with
    // operand 2, whatever it held before. Command 1 is no toggle and keeps its place and its form.
    settings.SetSlot(5, {makeCommand(18), makeCommand(1), makeCommand(43, 9), makeCommand(22)});
    settings.UpgradeLegacyToggles();
    const CommandList expected = {makeCommand(10014, 2), makeCommand(1), makeCommand(10028, 2),
                                  makeCommand(10015, 2)};
    EXPECT_TRUE(settings.SlotAt(5) == expected);
}

}  // namespace
}  // namespace tesuvo::commands
