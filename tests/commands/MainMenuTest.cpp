// The main menu's tree: every numbered item once, with its text, check mark and the feature it
// waits for; the state rules for check marks; the listing `tesuvoctl menus` prints.
#include "commands/MainMenu.h"
#include "commands/MenuCommands.h"

#include <gtest/gtest.h>

#include <set>

namespace tesuvo::commands::menu {
namespace {

// Linear search that returns the first node with this number, or null when the menu has none. The
// node is handed out by pointer, so it must belong to a tree that outlives the call.
const MenuNode* findItem(int id) {
    for (const MenuNode* node : menuItems())
        if (node->id == id) return node;
    return nullptr;
}

TEST(MainMenu, EveryItemAppearsOnceWithItsTextAndKind) {
    std::set<int> seen;
    for (const MenuNode* node : menuItems()) {
        // insert reports false in second when the number is already there, which is how a repeated
        // item is found and named.
        EXPECT_TRUE(seen.insert(node->id).second) << "twice: " << node->id;
        EXPECT_FALSE(node->text.isEmpty()) << node->id;
    }
    struct Expected {
        int id;
        const char* text;
        bool checkable;
        Feature waits;
    };
    // The texts hold the "&" mnemonic and, after a tab, the shortcut, so a change to either one
    // fails here.
    for (const Expected& e : {
             Expected{57601, "&Open image/arc...\tCtrl+O", false, Feature::Ready},
             Expected{33115, "Incremental &Search\tCtrl+F", false, Feature::Ready},
             Expected{59392, "Tool&bar", true, Feature::Ready},
             Expected{133, "&Fit\tCtrl+H", false, Feature::Ready},
             Expected{33103, "Ori&ginal size", false, Feature::Ready},
             Expected{136, "&Vertical reverse\tV", false, Feature::Ready},
             Expected{32861, "&Always on top", true, Feature::Ready},
             Expected{32793, "&Swap L-R\tS", false, Feature::Ready},
             Expected{32899, "Lou&pe", true, Feature::Ready},
             Expected{33119, "Fit (rotate &L for largest scale)", true, Feature::Ready},
             Expected{33107, "&Preserved", true, Feature::Ready},
             Expected{142, "&Enable slide effect\tE", true, Feature::Ready},
             Expected{32897, "Re&generate", true, Feature::Ready},
             Expected{32882, "D&efault", false, Feature::Ready},
             Expected{33102, "&Unsharpness", true, Feature::Ready},
             Expected{33122, "&None", true, Feature::Ready},
             Expected{32893, "&Rotate random", true, Feature::Ready},
             Expected{33105, "Don't sort when library is opened", true, Feature::Ready},
             Expected{32894, "Show &unknown file", true, Feature::Ready},
             Expected{32852, "&Remove current image from library\tD", false, Feature::Ready},
             Expected{144, "&Settings...", false, Feature::Ready},
             Expected{32822, "3D &Rotate", true, Feature::Ready},
             Expected{33113, "Tesuvo &web page", false, Feature::Ready},
             Expected{33114, "&Support", false, Feature::Ready},
         }) {
        const MenuNode* node = findItem(e.id);
        // Stops the test on a missing item, because the checks below read through the pointer.
        ASSERT_TRUE(node) << e.id;
        EXPECT_EQ(node->text, QString::fromUtf8(e.text)) << e.id;
        EXPECT_EQ(node->checkable, e.checkable) << e.id;
        EXPECT_EQ(node->waits, e.waits) << e.id;
    }
    // The numbered items of the menu's sections, each in the tree.
    for (int id :
         {33116, 131,   132,   32818, 32819, 32836, 32837, 57665, 32810, 33117, 33118, 33108,
          33109, 134,   135,   137,   140,   139,   138,   32790, 32866, 32789, 32788, 32855,
          155,   32813, 33120, 33106, 33111, 33112, 33104, 145,   146,   147,   148,   149,
          151,   152,   153,   154,   32895, 32896, 32876, 32877, 33121, 32868, 32870, 32872,
          32874, 32875, 32881, 32883, 32878, 32809, 32806, 32808, 33101, 32801, 32887, 32888,
          32889, 32890, 32892, 32891, 32885, 32800, 32814, 32840, 32841, 32898, 32850, 32865,
          32845, 32821, 32823, 57664, 32863, 33113})
        EXPECT_TRUE(findItem(id)) << id;
    EXPECT_FALSE(findItem(150)) << "no effect is called none in the menu";
}

// Each setting is given one value and the menu is asked for both the item that matches it and a
// neighbour that does not. This catches a group in which several marks show at once as well as one
// in which none does.
TEST(MainMenu, CheckMarksFollowTheSettingsAndTheRuntimeState) {
    using platform::NumberSetting;
    platform::SettingsSnapshot settings;
    settings.setNumber(NumberSetting::EffectMode, 9);
    // Zero selects the "preserved" item, so the fit item of the same group must be unchecked.
    settings.setNumber(NumberSetting::FitAlways, 0);
    settings.setFlag(NumberSetting::PreserveDirWithFitAlways, false);
    settings.setNumber(NumberSetting::MouseLDragMode, 3);
    MenuRuntime runtime;
    runtime.sortAlgorithm = 5;
    // The menu item is worded the other way round: sorting on opening is on, so "Don't sort" must
    // show no check mark.
    runtime.sortWhenOpenTfl = true;
    runtime.twin = false;
    const SettingsMenuState state(settings, runtime);
    struct Case {
        int id;
        bool checked;
    };
    for (const Case& c :
         {Case{kEffectBreak, true}, Case{kEffectRandom, false}, Case{kSlideshowPreserved, true},
          Case{kSlideshowFit, false}, Case{kSlideshowPreserveDirection, false},
          Case{kLeftDragRotate, true}, Case{kLeftDragPan, false}, Case{kSortBySizeReversed, true},
          Case{kSortBySize, false}, Case{kLibraryDontSort, false}}) {
        EXPECT_EQ(state.checked(c.id), c.checked) << c.id;
    }
    // Swapping sides needs a pair; saving needs a change.
    EXPECT_FALSE(state.enabled(kSwapLeftRight));
    // The runtime reports no library change by default, so saving is disabled, while an ordinary
    // command such as fit stays enabled.
    EXPECT_FALSE(state.enabled(kLibrarySave));
    EXPECT_TRUE(state.enabled(kFit));
}

TEST(MainMenu, FilterAndBaseTextureItemsFollowTheView) {
    platform::SettingsSnapshot settings;
    MenuRuntime runtime;
    // A default runtime has no base texture, so the "none" item carries the mark.
    EXPECT_TRUE(SettingsMenuState(settings, runtime).checked(kBaseTextureNone));
    // filterUsable is still unset here; the state has to take a missing callback as "usable"
    // instead of calling it.
    EXPECT_TRUE(SettingsMenuState(settings, runtime).enabled(kSepia));  // not judged yet
    runtime.activeFilter = kSepia;
    runtime.baseTextureNone = false;
    // Refuses a single filter, so the checks below can tell a filter that was judged unusable from
    // the others, which stay enabled.
    runtime.filterUsable = [](int id) { return id != kEdgeEmphasis; };
    // The state is built again after the runtime was changed, so the test does not rely on an
    // earlier state noticing the change.
    const SettingsMenuState state(settings, runtime);
    EXPECT_TRUE(state.checked(kSepia));
    EXPECT_FALSE(state.checked(kGrayscale));
    EXPECT_FALSE(state.checked(kBaseTextureNone));
    EXPECT_FALSE(state.enabled(kEdgeEmphasis));
    EXPECT_TRUE(state.enabled(kGrayscale));
    // The tone operations are always there; the filter items run their commands in toggle mode.
    EXPECT_TRUE(state.enabled(kAutoLevels));
    EXPECT_EQ(commandOf(kSepia)->command, CommandId::Sepia);
    EXPECT_EQ(commandOf(kSepia)->operand, 2);
    // Items that share a command differ in their operands; darkening is expressed as a negative
    // step.
    EXPECT_EQ(commandOf(kDarken)->operand, -10);
    EXPECT_EQ(commandOf(kAutoLevels)->second, 10);
    EXPECT_TRUE(isFilterItem(33324));
    EXPECT_FALSE(isFilterItem(kAutoLevels));
}

// Every line is indented by two spaces per level. A submenu prints "-", its text and its enabled
// state; an item prints its number, text, check state and enabled state, all separated by tabs. A
// separator prints as "----".
TEST(MainMenu, TheListingShowsDepthNumbersTextsAndStates) {
    platform::SettingsSnapshot settings;
    const SettingsMenuState state(settings, runtimeFromSettings(settings));
    const QStringList lines = menuListing(state);
    EXPECT_EQ(lines.front(), QStringLiteral("-\t&File\tenabled"));
    // The tab inside the item's own text is printed as a backslash and a "t", otherwise the
    // shortcut would look like another column. Items that cannot be checked still print
    // "unchecked", so each item line has four columns.
    EXPECT_TRUE(
        lines.contains(QStringLiteral("  57601\t&Open image/arc...\\tCtrl+O\tunchecked\tenabled")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  -\t&Recent images (by image)\tenabled")));
    // An empty history: one disabled item says so; no empty slots, no empty W to Z submenus.
    EXPECT_TRUE(lines.contains(QStringLiteral("    32901\t(empty)\tunchecked\tdisabled")));
    EXPECT_FALSE(lines.contains(QStringLiteral("    32920\t&J: \tunchecked\tdisabled")));
    EXPECT_FALSE(lines.contains(QStringLiteral("    -\t&W: [21-40]\tenabled")));
    // Six spaces put this item three levels down, inside a submenu of a submenu.
    EXPECT_TRUE(lines.contains(QStringLiteral("      155\t&Fit\tchecked\tenabled")));
    EXPECT_TRUE(lines.contains(QStringLiteral("    33102\t&Unsharpness\tunchecked\tenabled")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  ----")));
}

TEST(MainMenu, HistoryItemsShowTheirEntriesWithinTheHistoryLength) {
    platform::SettingsSnapshot settings;
    settings.setNumber(platform::NumberSetting::HistoryCount, 25);
    // A length of 0 turns the second history off altogether, while the first keeps 25 positions, 0
    // to 24.
    settings.setNumber(platform::NumberSetting::History2Count, 0);
    MenuRuntime runtime;
    // 109 characters: the slash, 100 letters and the 8 of "/b&c.jpg". That is long enough to be
    // shortened, with an "&" in the part that is kept.
    const QString longPath = "/" + QString(100, u'a') + "/b&c.jpg";
    // Positions count from 0. Only 0 and 22 of the first history answer, so every other position
    // is empty even where the length allows it. The lambda refers to longPath, which must live as
    // long as the runtime uses it.
    runtime.historyPath = [&](int history, int position) -> std::optional<QString> {
        if (history == 0 && position == 0) return QStringLiteral("/p/first.jpg");
        if (history == 0 && position == 22) return longPath;
        return std::nullopt;
    };
    const SettingsMenuState state(settings, runtime);
    const MenuNode* first = findItem(kImageHistoryFirst);
    const MenuNode* w2 = findItem(kImageHistoryFirst + 22);
    ASSERT_TRUE(first && w2);
    // The label's "&0" makes the digit the item's mnemonic.
    EXPECT_EQ(state.text(*first), QStringLiteral("&0: /p/first.jpg"));
    EXPECT_TRUE(state.enabled(kImageHistoryFirst));
    EXPECT_FALSE(state.enabled(kImageHistoryFirst + 1));
    // Cut to 40 + "..." + 40 characters; "&" doubled so it shows.
    EXPECT_EQ(state.text(*w2),
              "&2: " + longPath.left(40) + "..." + QString(32, u'a') + "/b&&c.jpg");
    // Only what the history holds, within its length.
    EXPECT_TRUE(state.present(kImageHistoryFirst + 22));
    EXPECT_FALSE(state.present(kImageHistoryFirst + 1));
    // Position 24 lies within the length of 25 but holds nothing; 25 lies beyond it. Either reason
    // is enough to leave an item out.
    EXPECT_FALSE(state.present(kImageHistoryFirst + 24));
    EXPECT_FALSE(state.present(kImageHistoryFirst + 25));
    EXPECT_FALSE(state.present(kFolderHistoryFirst));
    // The address is kept past this statement, so mainMenu() must hand out a tree that stays
    // alive.
    const MenuNode* fileMenu = &mainMenu().front();
    const auto submenuNamed = [&](const QString& text) -> const MenuNode* {
        for (const MenuNode& node : fileMenu->children)
            if (node.text == text) return &node;
        return nullptr;
    };
    const MenuNode* recent = submenuNamed("&Recent images (by image)");
    ASSERT_TRUE(recent);
    // Looks up by prefix because the text goes on with the range it covers, such as "[21-40]".
    const auto submenuOf = [&](const char* prefix) -> const MenuNode* {
        for (const MenuNode& node : recent->children)
            if (node.text.startsWith(prefix)) return &node;
        return nullptr;
    };
    // "W" covers entries 21 to 40 counted from 1, positions 20 to 39, and a submenu is shown when
    // at least one item in it is present.
    EXPECT_TRUE(submenuPresent(*submenuOf("&W:"), state));   // holds position 22
    EXPECT_FALSE(submenuPresent(*submenuOf("&X:"), state));  // beyond the history

    struct Label {
        int position;
        const char* prefix;
    };
    // Labels repeat every 20 positions: 0 to 9 use the digits and 10 to 19 the letters A to J.
    // Position 99 is 19 after removing four rounds of 20, hence "J". Without a path the label ends
    // after the colon and space.
    for (const Label& l : {Label{0, "&0: "}, Label{9, "&9: "}, Label{10, "&A: "}, Label{19, "&J: "},
                           Label{20, "&0: "}, Label{99, "&J: "}})
        EXPECT_EQ(historyLabel(l.position, std::nullopt), QString::fromUtf8(l.prefix));
    EXPECT_FALSE(historyItemOf(kImageHistoryFirst - 1));
    // A history has 100 numbers, so the first number plus 99 is its last item and plus 100 already
    // belongs to none.
    EXPECT_EQ(historyItemOf(kFolderHistoryFirst + 99)->position, 99);
    EXPECT_FALSE(historyItemOf(kFolderHistoryFirst + 100));
}

}  // namespace
}  // namespace tesuvo::commands::menu
