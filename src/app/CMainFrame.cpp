/*
 * Runs the main window around the document's view: menu bar, title, full-screen switching and the
 * saved window position. Menu items and the view's frame commands meet in onCommand, which tries
 * the view's commands, the library commands and the slide effects in turn before its own switch;
 * what belongs to the application leaves as a signal. The frame keeps its own settings snapshot
 * beside the view's, so a value must be read from the right one. The constructor creates the view
 * first because the overlay, the library commands and the menu state depend on it. Closing writes
 * the window settings back.
 */
#include "app/CMainFrame.h"

#include "app/SleepThreadUtil.h"
#include "app/ThumbnailTools.h"
#include "platform/Paths.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <cstdio>

namespace tesuvo::app {

using platform::NumberSetting;
using platform::SettingsSnapshot;

namespace {

// Limits in pixels for a believable saved edge. A rectangle whose right side lies left of its left
// side has a negative width and fails the lower limit too.
constexpr int kMinimumEdge = 100;
constexpr int kMaximumEdge = 32767;

// The saved rectangle, or the default one when it is degenerate or on no screen at all.
QRect usableWindowRect(QRect saved) {
    const SettingsSnapshot defaults;
    // Right and Bottom are stored one past the last pixel, while this QRect constructor takes the
    // last pixel itself, hence the -1. Left 100 and Right 740 give corners 100 and 739, a width of
    // 640.
    const QRect fallback(
        QPoint(defaults.number(NumberSetting::Left), defaults.number(NumberSetting::Top)),
        QPoint(defaults.number(NumberSetting::Right) - 1,
               defaults.number(NumberSetting::Bottom) - 1));
    if (saved.width() < kMinimumEdge || saved.height() < kMinimumEdge ||
        saved.width() > kMaximumEdge || saved.height() > kMaximumEdge)
        saved = fallback;
    // Overlapping a single screen is enough, so a window left partly outside the desktop returns
    // to where it was.
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(saved)) return saved;
    // Reached when no screen shows the rectangle, for example after a monitor was unplugged. Only
    // the position changes; the size is kept, and without a primary screen the rectangle is
    // returned as it is.
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        saved.moveTopLeft(primary->availableGeometry().topLeft());
    return saved;
}

}  // namespace

CMainFrame::CMainFrame(filelist::CTesuvoDoc& document, platform::SettingsStore& store,
                       QWidget* parent)
    : QMainWindow(parent), document_(document), store_(store) {
    setObjectName(QStringLiteral("Tesuvo Normal Window Class"));
    setWindowTitle(QStringLiteral("Tesuvo"));
    view_ = new display::CTesuvoView(document_, store_, this);
    setCentralWidget(view_);
    overlay_ = std::make_unique<widgets::OverlayLayer>(*view_);
    connect(view_, &display::CTesuvoView::autoSlideshowChanged, this,
            [this](bool running) { screenSaverInhibitor_.setInhibited(running); });
    // Only a missing player is reported, on stderr; other results of play() are passed over
    // without a message.
    view_->playSound = [this](const QString& path) {
        if (soundPlayer_.play(path) == platform::SoundPlayer::Result::PlayerUnavailable)
            std::fprintf(stderr, "tesuvo: cannot play %s: %s\n", path.toUtf8().constData(),
                         soundPlayer_.playerError().toUtf8().constData());
    };
    library_ = std::make_unique<LibraryCommands>(document_, *view_, this);
    buildMenu();
    restoreWindowSettings();
    connect(view_, &display::CTesuvoView::pageChanged, this, &CMainFrame::updateTitle);
    // The bindings: the defaults, then the key file of the settings folder when there is one.
    keySettings_.SetDefaults();
    keySettings_.LoadFile(platform::Paths::process().settingsDir() + QStringLiteral("Tesuvo.key"));
    view_->setKeySettings(&keySettings_);
    connect(view_, &display::CTesuvoView::frameCommand, this, &CMainFrame::onViewCommand);
    // Must come after restoreWindowSettings(), which loads settings_, and after buildMenu(), which
    // fills the menu bar hidden here.
    if (settings_.flag(NumberSetting::AutoHideMenu)) setMenuHidden(true);
}

// Receives the commands the view leaves to its frame. Minimizing and the menu switch are done
// here, since the latter needs the operand; any other id goes on to onCommand without it.
void CMainFrame::onViewCommand(int id, int operand) {
    switch (id) {
        case command::kMinimize:
            showMinimized();
            return;
        case command::kAutoHideMenu: {
            // Operand 2 flips the current setting, 1 switches it on and any other value switches
            // it off.
            const bool on =
                operand == 2 ? !settings_.flag(NumberSetting::AutoHideMenu) : operand == 1;
            settings_.setFlag(NumberSetting::AutoHideMenu, on);
            // The same as "on or full screen": in full screen the menu stays hidden whatever the
            // setting says, and the new setting shows its effect on return to the normal window.
            setMenuHidden(on && !isFullScreen() ? true : isFullScreen());
            return;
        }
        default:
            onCommand(id);
            return;
    }
}

// Changes the menu bar only, not the AutoHideMenu setting. Full screen can therefore hide the menu
// for a while and toggleFullScreen can restore what the user chose.
void CMainFrame::setMenuHidden(bool hidden) {
    menuBar()->setVisible(!hidden);
}

void CMainFrame::toggleFullScreen() {
    if (isFullScreen()) {
        showNormal();
        setMenuHidden(settings_.flag(NumberSetting::AutoHideMenu));
    } else {
        setMenuHidden(true);
        showFullScreen();
    }
    // The picture is fitted again to the new window size.
    const int mode = view_->settings().number(NumberSetting::FitAlways);
    // The fit waits for the event loop because the new window size has not necessarily arrived
    // when showFullScreen() or showNormal() returns. With the view as the timer's context, the
    // call is dropped if the view is destroyed first. The mode is the one read now; the direction
    // setting is read when the timer fires.
    if (mode != platform::choice::FitAlways::KeepPrevious)
        QTimer::singleShot(0, view_, [view = view_, mode] {
            view->ApplyFit(mode, view->settings().number(NumberSetting::PreserveDirWithFitAlways));
        });
}

// Connected to the view's pageChanged, so the twin-image items are refreshed with the title
// whenever the page changes. With no document title the program name stands alone.
void CMainFrame::updateTitle() {
    const QString title =
        document_.DocumentTitle(view_->settings().number(NumberSetting::FullPathTitle));
    setWindowTitle(title.isEmpty() ? QStringLiteral("Tesuvo")
                                   : title + QStringLiteral(" - Tesuvo"));
    updateTwinMenu();
}

// Copies the document's state into the two menu items found by buildMenu. setChecked() does not
// emit triggered(), so refreshing the marks never runs the commands behind them.
void CMainFrame::updateTwinMenu() {
    if (!twinEnable_) return;
    twinEnable_->setChecked(document_.imagesPerPage() == 2);
    oneImageWhenWide_->setChecked(document_.oneImageWhenWide());
    oneImageWhenWide_->setEnabled(document_.imagesPerPage() == 2);
}

// Runs each time the library menu is about to open, so the items need no updating when the library
// changes. They are recognised by the command id that buildMenu stored as action data.
void CMainFrame::updateLibraryMenu() {
    const filelist::LibraryToEdit& library = document_.libraryToEdit();
    for (QAction* action : libraryMenu_->actions()) {
        const int id = action->data().toInt();
        if (id == command::kLibrarySave) action->setEnabled(library.modified());
        if (id == command::kLibraryDontSort) {
            action->setCheckable(true);
            action->setChecked(library_->dontSort());
        }
    }
}

// The slideshow counterpart of updateLibraryMenu. The marks come from the view and its settings,
// not from the frame's settings_, and each effect item is checked if its own mode equals the
// current one.
void CMainFrame::updateSlideshowMenu() {
    const platform::SettingsSnapshot& settings = view_->settings();
    const int mode = settings.number(NumberSetting::EffectMode);
    for (QAction* action : slideshowMenu_->actions()) {
        const int id = action->data().toInt();
        if (id == command::kAutoSlideshow) {
            action->setCheckable(true);
            action->setChecked(view_->autoSlideshow());
        } else if (id == command::kEnableEffect) {
            action->setCheckable(true);
            action->setChecked(settings.flag(NumberSetting::EnableEffect));
        } else if (const std::optional<int> itemMode = commands::menu::effectModeOfMenu(id)) {
            action->setCheckable(true);
            action->setChecked(*itemMode == mode);
        }
    }
}

// Both places are needed: the view's snapshot is what the menu marks are read from, and the store
// receives the choice at once instead of at closing.
void CMainFrame::setEffectMode(int mode) {
    view_->settings().setNumber(NumberSetting::EffectMode, mode);
    store_.write(NumberSetting::EffectMode, mode);
}

void CMainFrame::openFolderDialog() {
    // Lives until the method returns, so it spans both the dialog and the opening of the folder.
    const SleepThreadUtil holdIdleWork;
    const QString folder = QFileDialog::getExistingDirectory(view_, QStringLiteral("Select folder"),
                                                             QString(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) return;
    // Set only after the cancelled case has returned: override cursors are stacked, and each one
    // needs its matching restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    document_.OpenPath(folder);
    QApplication::restoreOverrideCursor();
}

void CMainFrame::buildMenu() {
    struct Item {
        const char* text;
        int id;
        QKeySequence shortcut;
    };
    // An item without text is a separator. The text after a tab is the key shown beside it;
    // keys reach the commands through the key bindings.
    const auto addItems = [this](QMenu* menu, std::initializer_list<Item> items) {
        for (const Item& item : items) {
            if (!item.text) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromUtf8(item.text));
            if (!item.shortcut.isEmpty()) action->setShortcut(item.shortcut);
            // The id is copied because the item list is gone once addItems returns, while the
            // lambda lives as long as the action.
            const int id = item.id;
            action->setData(id);
            connect(action, &QAction::triggered, this, [this, id] { onCommand(id); });
        }
    };
    addItems(menuBar()->addMenu(tr("&File")),
             {{"&Open image/arc...\tCtrl+O", command::kFileOpen, {}},
              {"Open &Folder...", command::kOpenFolder, {}},
              {nullptr, 0, {}},
              {"&Next image\tSpace", command::kNextImage, {}},
              {"&Previous image\tBackspace", command::kPreviousImage, {}},
              {"&Goto next folder\tCtrl+Space", command::kNextFolder, {}},
              {"Go&to previous folder\tCtrl+Backspace", command::kPreviousFolder, {}},
              {nullptr, 0, {}},
              {"Goto &parent folder\tLeft", command::kParentFolder, {}},
              {"Open &file/folder under file list cursor\tRight", command::kOpenAtCursor, {}},
              {nullptr, 0, {}},
              // The thumbnail tools, until the settings dialog offers them on its page.
              {"Thumbnail &batch creation...", command::kThumbnailBatchCreation, {}},
              {"Optimi&ze thumbnail...", command::kThumbnailOptimisation, {}},
              {nullptr, 0, {}},
              {"&Exit\tEscape", command::kExit, {}}});
    QMenu* twin = menuBar()->addMenu(tr("&View"))->addMenu(tr("&Twin image"));
    addItems(twin, {{"&Enable\t2", command::kTwinEnable, {}},
                    {nullptr, 0, {}},
                    {"Enable &auto cancel when image width is larger than height",
                     command::kOneImageWhenWide,
                     {}},
                    {nullptr, 0, {}},
                    {"&Next one image\tShift+Space", command::kNextOneImage, {}},
                    {"&Previous one image\tShift+Backspace", command::kPreviousOneImage, {}}});
    // The two items are found by the beginning of their text, and the place of the ampersand tells
    // "&Enable" from "Enable &auto". When either text is changed, its prefix here must change too,
    // because both pointers are used right below.
    for (QAction* action : twin->actions()) {
        if (action->text().startsWith(u"&Enable")) twinEnable_ = action;
        if (action->text().startsWith(u"Enable &auto")) oneImageWhenWide_ = action;
    }
    twinEnable_->setCheckable(true);
    oneImageWhenWide_->setCheckable(true);
    // Sets the first state of the marks, before any page change has called updateTitle.
    updateTwinMenu();
    libraryMenu_ = menuBar()->addMenu(tr("&Library"));
    addItems(libraryMenu_,
             {{"&Open library to edit\tW", command::kLibraryOpenToEdit, {}},
              {"&Save library\tCtrl+S", command::kLibrarySave, {}},
              {"&Edit detail", command::kLibraryEditDetail, {}},
              {nullptr, 0, {}},
              {"&Add current image to library\tA", command::kLibraryAddDisplayed, {}},
              {"A&dd all images in file list to library\tShift+A", command::kLibraryAddAll, {}},
              {"&Remove current image from library\tD", command::kLibraryRemoveDisplayed, {}},
              {nullptr, 0, {}},
              {"&Browse library\tO", command::kLibraryBrowse, {}},
              {"Don't sort when library is opened", command::kLibraryDontSort, {}}});
    connect(libraryMenu_, &QMenu::aboutToShow, this, &CMainFrame::updateLibraryMenu);
    slideshowMenu_ = menuBar()->addMenu(tr("&Slideshow"));
    addItems(slideshowMenu_, {{"Auto slideshow", command::kAutoSlideshow, {}},
                              {nullptr, 0, {}},
                              {"Enable slide effect", command::kEnableEffect, {}},
                              {nullptr, 0, {}},
                              {"(Random)", command::kEffectRandom, {}},
                              {"None", command::kEffectNone, {}},
                              {"Simple blend", command::kEffectSimpleBlend, {}},
                              {"Blend and zoom", command::kEffectBlendAndZoom, {}},
                              {"Blend and zoom and rotate", command::kEffectBlendZoomRotate, {}},
                              {"Turn", command::kEffectTurn, {}},
                              {"Scroll", command::kEffectScroll, {}},
                              {"Book", command::kEffectBook, {}},
                              {"Blend and zoom X", command::kEffectBlendAndZoomX, {}},
                              {"Turn XY", command::kEffectTurnXY, {}},
                              {"Break", command::kEffectBreak, {}},
                              {"Explode", command::kEffectExplode, {}},
                              {"Regenerate", command::kEffectRegenerate, {}}});
    connect(slideshowMenu_, &QMenu::aboutToShow, this, &CMainFrame::updateSlideshowMenu);
    addItems(menuBar()->addMenu(tr("&Help")),
             {{"&Manual (Japanese)", command::kManual, {}},
              {"&Goto Tesuvo web page (Japanese)", command::kWebPage, {}},
              {"Goto Tesuvo &BBS (Japanese)", command::kBoard, {}},
              {"&About Tesuvo...", command::kAbout, {}}});
}

// The central dispatcher. The order matters: an id accepted by an earlier stage never reaches a
// later one, so a new case in the switch works only if the view, library and effect lookups do not
// claim its id.
void CMainFrame::onCommand(int id) {
    // A menu command during an animated view change runs when it has ended, in input order.
    if (view_ && view_->deferWhileBusy([this, id] { onCommand(id); })) return;
    // An item that does what a binding command does runs that command in the view.
    if (const std::optional<commands::menu::MenuCommand> run = commands::menu::commandOf(id)) {
        view_->RunCommand(run->command, run->operand);
        // Clicking a checkable item flips its mark before the command runs. Reading the state back
        // from the document puts the mark right if the command changed nothing.
        updateTwinMenu();
        return;
    }
    if (library_ && library_->run(id)) return;
    if (const std::optional<int> mode = commands::menu::effectModeOfMenu(id)) {
        setEffectMode(*mode);
        return;
    }
    switch (id) {
        case command::kFileNew:
        case command::kFileOpen:
        case command::kPrintSetup:
        case command::kAbout:
        case command::kExit:
        case command::kManual:
        case command::kWebPage:
        case command::kBoard:
            // The frame does not act on these itself; it passes the id on to whoever is connected
            // to the signal.
            emit applicationCommand(id);
            return;
        case command::kOpenFolder:
            openFolderDialog();
            return;
        case command::kThumbnailBatchCreation:
            runThumbnailBatchCreation(this, document_);
            return;
        case command::kThumbnailOptimisation:
            runThumbnailOptimisation(this, document_);
            return;
        case command::kFullScreen:
            toggleFullScreen();
            return;
        case command::kOneImageWhenWide:
            view_->SetOneImageWhenWide(!document_.oneImageWhenWide());
            updateTwinMenu();
            return;
        default:
            return;  // commands of features not present are ignored
    }
}

void CMainFrame::restoreWindowSettings() {
    // Loads just the keys that isFrameExitKey accepts; saveExitSettings writes with the same
    // filter, so the two must stay in step.
    settings_.load(store_, &SettingsSnapshot::isFrameExitKey);
    const QRect saved(
        QPoint(settings_.number(NumberSetting::Left), settings_.number(NumberSetting::Top)),
        QPoint(settings_.number(NumberSetting::Right) - 1,
               settings_.number(NumberSetting::Bottom) - 1));
    const QRect rect = usableWindowRect(saved);
    resize(rect.size());
    move(rect.topLeft());
    // Changing a window flag hides a window that is already visible. Here it is still unshown,
    // since this runs from the constructor.
    if (settings_.flag(NumberSetting::IsTopMostWindow))
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void CMainFrame::showAsSaved() {
    if (settings_.flag(NumberSetting::IsFullscreen))
        showFullScreen();
    else
        show();
}

void CMainFrame::bringToFront() {
    // Clears the minimized bit alone, so a maximized or full-screen window comes back in that
    // state; showNormal() would lose it.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// Opens the first path only and ignores the rest. The empty check is required, as front() must not
// be called on an empty list.
void CMainFrame::dropFiles(const QStringList& paths) {
    if (paths.isEmpty()) return;
    document_.OpenPath(paths.front());
}

// Works once per window: after the first call the flag makes later ones return, so a second close
// event does not overwrite the saved values.
void CMainFrame::saveExitSettings() {
    if (exitSettingsSaved_) return;
    exitSettingsSaved_ = true;
    // A full-screen or maximized window covers the screen, so the rectangle it would return to is
    // saved instead.
    const QRect normal = isFullScreen() || isMaximized() ? normalGeometry() : geometry();
    // pos() includes the window frame while geometry() does not. restoreWindowSettings uses
    // move(), which places the frame, so saving geometry()'s corner would shift a normal window by
    // its title bar on every run.
    const QPoint topLeft = isFullScreen() || isMaximized() ? normal.topLeft() : pos();
    settings_.setNumber(NumberSetting::Left, topLeft.x());
    settings_.setNumber(NumberSetting::Top, topLeft.y());
    // Stored one past the last pixel, matching the -1 when read: x 100 with width 640 is saved as
    // 740 and restored as 640 wide.
    settings_.setNumber(NumberSetting::Right, topLeft.x() + normal.width());
    settings_.setNumber(NumberSetting::Bottom, topLeft.y() + normal.height());
    settings_.setFlag(NumberSetting::IsFullscreen, isFullScreen());
    settings_.setFlag(NumberSetting::IsTopMostWindow,
                      windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    settings_.save(store_, &SettingsSnapshot::isFrameExitKey);
    view_->saveExitSettings();
}

// The close is accepted in every case, so a question that may keep the window open has to be asked
// before close() is called.
void CMainFrame::closeEvent(QCloseEvent* event) {
    saveExitSettings();
    event->accept();
}

}  // namespace tesuvo::app
