#pragma once

#include "commands/KeySettings.h"
#include "display/CTesuvoView.h"
#include "filelist/CTesuvoDoc.h"
#include "platform/SettingsStore.h"

#include <QMainWindow>

namespace tesuvo::app {

// Command numbers of the main menu.
namespace command {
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
// Frame actions that bindings reach without a menu item.
inline constexpr int kMinimize = -55;
inline constexpr int kAutoHideMenu = -10012;
}  // namespace command

// The main window: the view as its central widget, the menu, and the "Window" settings it
// restores at creation and writes when it is destroyed. GUI thread only.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame(filelist::CTesuvoDoc& document, platform::SettingsStore& store,
               QWidget* parent = nullptr);

    display::CTesuvoView& view() { return *view_; }

    // Shows the window in the state the settings describe (normal, full screen, on top).
    void showAsSaved();
    // Comes to the front, out of a minimised state if need be.
    void bringToFront();
    // A drop of files from outside (or a path handed over by a second start): opens the first.
    void dropFiles(const QStringList& paths);

    void onCommand(int id);
    // Commands the view's bindings ask of the frame (menu numbers, or negative numbers for
    // actions without a menu item), with their operand.
    void onViewCommand(int id, int operand);

    const commands::KeySettings& keySettings() const { return keySettings_; }

signals:
    // A command of the application object (open, exit, about, manual, web pages).
    void applicationCommand(int id);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void updateTitle();
    void openFolderDialog();
    void updateTwinMenu();
    void toggleFullScreen();
    void setMenuHidden(bool hidden);
    void restoreWindowSettings();
    void saveExitSettings();

    filelist::CTesuvoDoc& document_;
    platform::SettingsStore& store_;
    platform::SettingsSnapshot settings_;
    display::CTesuvoView* view_ = nullptr;
    commands::KeySettings keySettings_;
    QAction* twinEnable_ = nullptr;
    QAction* oneImageWhenWide_ = nullptr;
    bool exitSettingsSaved_ = false;
};

}  // namespace tesuvo::app
