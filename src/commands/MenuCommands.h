#pragma once

#include "commands/CommandTable.h"

#include <optional>

// The command numbers of the main menu (MenuTable.def). The frame handles them; the command lists
// of the bindings reach some of them through the view.
namespace tesuvo::commands::menu {

#define TESUVO_MENU(Number, Symbol) inline constexpr int k##Symbol = Number;
#define TESUVO_MENU_COMMAND(Number, Symbol, Command, Operand) \
    inline constexpr int k##Symbol = Number;
#define TESUVO_MENU_COMMAND2(Number, Symbol, Command, Operand, Second) \
    inline constexpr int k##Symbol = Number;
#include "commands/MenuTable.def"

// The binding command a menu item runs, with its operands.
struct MenuCommand {
    CommandId command;
    int operand;
    int second = 0;
};

// The binding command of a menu item, or nullopt for an item the frame handles itself.
constexpr std::optional<MenuCommand> commandOf(int menuId) {
#define TESUVO_MENU_COMMAND(Number, Symbol, Command, Operand) \
    if (menuId == Number) return MenuCommand{CommandId::Command, Operand, 0};
#define TESUVO_MENU_COMMAND2(Number, Symbol, Command, Operand, Second) \
    if (menuId == Number) return MenuCommand{CommandId::Command, Operand, Second};
#include "commands/MenuTable.def"
    return std::nullopt;
}

// The transition a menu item chooses (-1 random, 0 none, 1 to 11), or nullopt for another item.
constexpr std::optional<int> effectModeOfMenu(int menuId) {
    constexpr int items[] = {
        kEffectRandom,          kEffectNone,   kEffectSimpleBlend, kEffectBlendAndZoom,
        kEffectBlendZoomRotate, kEffectTurn,   kEffectScroll,      kEffectBook,
        kEffectBlendAndZoomX,   kEffectTurnXY, kEffectBreak,       kEffectExplode,
        kEffectRegenerate};
    for (int mode = -1; mode <= 11; ++mode)
        if (items[mode + 1] == menuId) return mode;
    return std::nullopt;
}

// The list ordering (SortAlgorithm) a Sort item chooses, or nullopt for another item.
constexpr std::optional<int> sortOrderingOfMenu(int menuId) {
    constexpr int items[] = {kSortByName, kSortByNameReversed, kSortByTime,  kSortByTimeReversed,
                             kSortBySize, kSortBySizeReversed, kSortShuffle, kSortRotateRandom};
    for (int ordering = 0; ordering < 8; ++ordering)
        if (items[ordering] == menuId) return ordering;
    return std::nullopt;
}

// The fit mode (FitAlways) a slideshow image-size item chooses, or nullopt for another item
// (32813 switches the preserved direction instead).
constexpr std::optional<int> slideshowFitOfMenu(int menuId) {
    constexpr int items[] = {kSlideshowPreserved,       kSlideshowFit,
                             kSlideshowOriginalSize,    kSlideshowFitLargeOnly,
                             kSlideshowFitWidth,        kSlideshowFitHeight,
                             kSlideshowFitRotatingLeft, kSlideshowFitRotatingRight};
    for (int mode = 0; mode < 8; ++mode)
        if (items[mode] == menuId) return mode;
    return std::nullopt;
}

}  // namespace tesuvo::commands::menu
