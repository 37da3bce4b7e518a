#pragma once

#include "app/LibraryCommands.h"
#include "app/LooksMenus.h"
#include "app/ScreenSaverInhibitor.h"
#include "commands/KeySettings.h"
#include "commands/MainMenu.h"
#include "commands/MenuCommands.h"
#include "display/ImageView.h"
#include "filelist/Document.h"
#include "platform/SettingsStore.h"
#include "platform/SoundPlayer.h"
#include "widgets/OverlayLayer.h"

#include <QMainWindow>
#include <QTimer>
#include <QToolBar>

#include <map>
#include <memory>

class QMenuBar;

namespace tesuvo::app {

// The command numbers of the main menu, shared with the bindings that reach them.
namespace command = commands::menu;

// The main window: the view as its central widget, the menu, and the "Window" settings it
// restores at creation and writes when it is destroyed. GUI thread only.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(filelist::Document& document, platform::SettingsStore& store,
               QWidget* parent = nullptr);

    display::ImageView& view() { return *view_; }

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
    // What the menu shows of the window's and the view's state now.
    command::MenuRuntime menuRuntime() const;
    // Sets the caption from the page on screen and its place in the list.
    void updateTitle();

signals:
    // A command of the application object (open, exit, about, manual, web pages).
    void applicationCommand(int id);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildMenu();
    // The incremental search dialog over the file list, modal.
    void runIncrementalSearch();
    // The modal settings sheet; its OK brings the values into the program and its files.
    void runSettingsSheet();
    void openFolderDialog();
    // Texts, check marks and enabled states of these items, from the settings and the live
    // state (a menu's own items as it opens; the tool bar's after every change it shows).
    void updateItemStates(const std::vector<const command::MenuNode*>& items);
    void updateToolBarStates();
    void toggleAlwaysOnTop();
    // The Sort items, the slideshow's image-size items and "Show unknown file".
    bool runListOrFitItem(int id);
    // EffectMode from a transition item, written at once.
    void setEffectMode(int mode);
    void toggleFullScreen();
    void enterFullScreen();
    void leaveFullScreen();
    void buildToolBar();
    // The menu bar shown while the pointer is at the top edge, in full screen or with
    // AutoHideMenu (checked every 100 ms while the window is active).
    void autoHideMenuTick();
    void setMenuHidden(bool hidden);
    bool menuShown() const;
    void restoreWindowSettings();
    void saveExitSettings();

    filelist::Document& document_;
    platform::SettingsStore& store_;
    platform::SettingsSnapshot settings_;
    display::ImageView* view_ = nullptr;
    // In full screen the menus come on this bar over the top of the picture, so that showing
    // them does not shrink the view (and the picture with it); it shares the menu bar's menus.
    QMenuBar* overlayMenuBar_ = nullptr;
    // The panels over the picture; goes before the view (a child widget, deleted after the
    // members).
    std::unique_ptr<widgets::OverlayLayer> overlay_;
    // The desktop's screen saver is held off while the slideshow runs.
    ScreenSaverInhibitor screenSaverInhibitor_;
    platform::SoundPlayer soundPlayer_;  // the slide sound, loaded on the first one
    std::unique_ptr<LibraryCommands> library_;
    LooksMenus* looksMenus_ = nullptr;               // the folder-dependent filter and base items
    std::map<int, QAction*> actions_;                // the menu's items by command number
    std::map<int, const command::MenuNode*> nodes_;  // and their places in the menu tree
    QToolBar* toolBar_ = nullptr;
    std::vector<const command::MenuNode*> toolBarItems_;  // the tool bar's items in the tree
    // The placement before full screen, put back when leaving it and written at exit meanwhile.
    QPoint savedPosition_;
    QSize savedSize_;
    bool toolBarBeforeFullScreen_ = true;
    // Full screen as this window asked for it (a window manager may not report the state).
    bool fullScreen_ = false;
    QTimer autoHideTimer_;
    commands::KeySettings keySettings_;
    bool exitSettingsSaved_ = false;
};

}  // namespace tesuvo::app
