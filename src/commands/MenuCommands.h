#pragma once

// The command numbers of the main menu, each written only here (they are distinct from the
// numbers of the binding commands in CommandTable.def). The frame handles them; the command lists
// of the bindings reach some of them through the view.
namespace tesuvo::commands::menu {
inline constexpr int kFileNew = 57600;
inline constexpr int kFileOpen = 57601;
inline constexpr int kPrintSetup = 57606;
inline constexpr int kAbout = 57664;
inline constexpr int kExit = 57665;
inline constexpr int kManual = 32863;
inline constexpr int kImageHistoryFirst = 32901;
inline constexpr int kWebPage = 33113;
inline constexpr int kBoard = 33114;
inline constexpr int kOpenFolder = 33116;
inline constexpr int kNextImage = 131;
inline constexpr int kPreviousImage = 132;
inline constexpr int kNextFolder = 32818;
inline constexpr int kPreviousFolder = 32819;
inline constexpr int kParentFolder = 32836;
inline constexpr int kOpenAtCursor = 32837;
inline constexpr int kTwinEnable = 32790;
inline constexpr int kOneImageWhenWide = 32866;
inline constexpr int kNextOneImage = 32789;
inline constexpr int kPreviousOneImage = 32788;
inline constexpr int kFullScreen = 138;
// Frame actions that bindings reach without a menu item: numbers no menu item uses.
inline constexpr int kMinimize = -1;
inline constexpr int kAutoHideMenu = -2;
}  // namespace tesuvo::commands::menu
