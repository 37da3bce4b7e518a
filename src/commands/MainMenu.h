#pragma once

#include "commands/CommandTable.h"
#include "platform/SettingsStore.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The main menu as one tree: every item with its command number, text (with its access key and
// the key shown after a tab), whether it carries a check mark, and the feature it waits for. The
// window builds its menu bar from it and `tesuvoctl menus` prints it, so both show the same menu.
namespace tesuvo::commands::menu {

struct MenuNode {
    enum class Kind { Item, Separator, Submenu };
    Kind kind = Kind::Item;
    int id = 0;  // an item's command number; 0 for separators and submenus
    QString text;
    bool checkable = false;
    Feature waits = Feature::Ready;  // an item (or submenu) of a feature not present is disabled
    std::vector<MenuNode> children;  // a submenu's items
};

// The menus of the menu bar, in order.
const std::vector<MenuNode>& mainMenu();

// Every item of the tree (submenus walked), in menu order.
std::vector<const MenuNode*> menuItems();

// What the program says of an item right now.
class MenuState {
public:
    virtual ~MenuState() = default;
    virtual bool checked(int id) const = 0;
    // Whether the item can be chosen now (a present feature may still be unavailable, like
    // "Save library" with nothing to save).
    virtual bool enabled(int id) const = 0;
    // The item's text now (the history items show their entries).
    virtual QString text(const MenuNode& node) const { return node.text; }
    // Whether the item is in the menu at all (history items beyond the history's length or
    // beyond what the history holds are not).
    virtual bool present(int) const { return true; }
};

// Whether a submenu shows at all: it does when any item under it is present.
bool submenuPresent(const MenuNode& submenu, const MenuState& state);

// The history items: 100 per history, the first 20 directly in the history's submenu, the rest
// in four submenus of 20 ("&W: [21-40]" to "&Z: [81-100]").
constexpr int kHistoryItems = 100;
// Which history a command number belongs to (0 images, 1 folders) and its position, or none.
struct HistoryItem {
    int history;
    int position;
};
std::optional<HistoryItem> historyItemOf(int id);

// The label of history position n: "&k: " (k = n mod 20; 0 to 9, then A to J) and the display
// path, cut to its first and last 40 characters around "..." when longer than 80; an "&" of the
// path is shown, not taken as an access key. Without an entry, the prefix alone.
// A history that holds nothing shows its first item alone, disabled, as "(empty)".
QString historyLabel(int position, const std::optional<QString>& displayPath);

// The filter items: the built-in effects, and the user's effects from 33324 (up to 201).
constexpr int kFirstUserFilter = 33324, kLastUserFilter = 33524;
bool isFilterItem(int id);
// The base-texture items after "&None": one per description file (up to 201).
constexpr int kFirstBaseTexture = 33123, kLastBaseTexture = 33323;

// What the menu shows that the settings do not hold: the window's and the view's state.
struct MenuRuntime {
    bool fullScreen = false, topMost = false, toolBar = false;
    bool twin = false, oneImageWhenWide = false, loupe = false, slideshow = false;
    bool fileList = false, imageInfo = false, thumbnails = false;
    bool libraryModified = false;
    int activeFilter = 0;         // the menu item of the active filter effect, 0 none
    bool baseTextureNone = true;  // no base texture is in use
    // Whether a filter item's effect can be used (unset: every one is offered).
    std::function<bool(int id)> filterUsable;
    // The display path of history position n (0 images, 1 folders), if there is an entry.
    std::function<std::optional<QString>(int history, int position)> historyPath;
    int sortAlgorithm = 0;
    bool sortWhenOpenTfl = false, showUnknownFile = true;
};
// The runtime state as a program started with these settings would show it.
MenuRuntime runtimeFromSettings(const platform::SettingsSnapshot& settings);

// The check marks and enabled states from the settings and the runtime state.
class SettingsMenuState : public MenuState {
public:
    SettingsMenuState(const platform::SettingsSnapshot& settings, const MenuRuntime& runtime)
        : settings_(settings), runtime_(runtime) {}
    bool checked(int id) const override;
    bool enabled(int id) const override;
    QString text(const MenuNode& node) const override;
    bool present(int id) const override;

private:
    const platform::SettingsSnapshot& settings_;
    MenuRuntime runtime_;
};

// The item is shown enabled: its feature is present and the state allows it.
bool itemEnabled(const MenuNode& node, const MenuState& state);

// One line per node: two spaces of indent per submenu level, then the command number ("-" for a
// submenu), the text with its tab written as "\t", for items "checked" or "unchecked", and
// "enabled" or "disabled", separated by tabs. Separators are "----".
QStringList menuListing(const MenuState& state);

}  // namespace tesuvo::commands::menu
