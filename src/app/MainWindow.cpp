/*
 * Joins the picture view, menus, tool bar and document in one window and turns menu choices, key
 * bindings and dropped files into calls on them. A chosen item reaches onCommand, which offers its
 * number to one handler after another until one takes it; commands from the view pass through
 * onViewCommand first. Item texts, check marks and enabled states are computed from the current
 * settings and window state when a menu opens. The fullScreen_ flag decides which of two menu bars
 * is in use. Frame settings are loaded during construction and saved once on exit.
 */
#include "app/MainWindow.h"

#include "app/FileContextMenu.h"
#include "app/IdleWorkSuspension.h"
#include "app/SearchDialog.h"
#include "app/SettingsSheet.h"
#include "app/ThumbnailTools.h"
#include "commands/MainMenu.h"
#include "decode/DocumentPages.h"
#include "display/WaitCursor.h"
#include "filelist/FileListSettings.h"
#include "movie/MovieSupport.h"
#include "platform/Paths.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <array>
#include <cstdio>
#include <functional>

namespace tesuvo::app {

using platform::NumberSetting;
using platform::SettingsSnapshot;
using platform::StringSetting;

namespace {

constexpr int kMinimumEdge = 100;
constexpr int kMaximumEdge = 32767;

// The saved rectangle, or the default one when it is degenerate or on no screen at all.
QRect usableWindowRect(QRect saved) {
    const SettingsSnapshot defaults;
    // Right and Bottom name the edge just past the window, while QRect takes inclusive corners,
    // hence the minus one: left 100 and right 900 cover columns 100 to 899, a width of 800.
    const QRect fallback(
        QPoint(defaults.number(NumberSetting::Left), defaults.number(NumberSetting::Top)),
        QPoint(defaults.number(NumberSetting::Right) - 1,
               defaults.number(NumberSetting::Bottom) - 1));
    // A saved window of 80 by 600 is replaced by the default rectangle; one of 100 by 100 is still
    // kept.
    if (saved.width() < kMinimumEdge || saved.height() < kMinimumEdge ||
        saved.width() > kMaximumEdge || saved.height() > kMaximumEdge)
        saved = fallback;
    // Any overlap with a screen's available area keeps the position. Without one, the size stays
    // and only the corner moves to the primary screen; if there is no primary screen, the
    // rectangle is returned unmoved.
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(saved)) return saved;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        saved.moveTopLeft(primary->availableGeometry().topLeft());
    return saved;
}

}  // namespace

MainWindow::MainWindow(filelist::Document& document, platform::SettingsStore& store,
                       QWidget* parent)
    : QMainWindow(parent), document_(document), store_(store) {
    setObjectName(QStringLiteral("Tesuvo Normal Window Class"));
    setWindowTitle(QStringLiteral("Tesuvo"));
    view_ = new display::ImageView(document_, store_, this);
    setCentralWidget(view_);
    overlay_ = std::make_unique<widgets::OverlayLayer>(*view_);
    movie::InstallMovies(*view_);
    movie::InstallMovieThumbnails(store_.readFlag(platform::NumberSetting::DividedThumbMode));
    // The screen saver waits while the slideshow runs or a movie plays.
    const auto holdScreenSaver = [this] {
        // Both signals run this same test, so the end of the slideshow does not release the screen
        // saver while a movie still plays, nor the other way round.
        screenSaverInhibitor_.setInhibited(view_->autoSlideshow() || view_->anyMoviePlaying());
    };
    connect(view_, &display::ImageView::autoSlideshowChanged, this, holdScreenSaver);
    connect(view_, &display::ImageView::moviePlayingChanged, this, holdScreenSaver);
    view_->playSound = [this](const QString& path) {
        if (soundPlayer_.play(path) == platform::SoundPlayer::Result::PlayerUnavailable)
            std::fprintf(stderr, "tesuvo: cannot play %s: %s\n", path.toUtf8().constData(),
                         soundPlayer_.playerError().toUtf8().constData());
    };
    library_ = std::make_unique<LibraryCommands>(document_, *view_, this);
    // The order of these three calls matters. The tool bar reuses the actions made for the menu,
    // and restoring the window state finds the tool bar by its object name, so it must exist by
    // then.
    buildMenu();
    buildToolBar();
    restoreWindowSettings();
    setAcceptDrops(true);
    // Ten ticks a second let autoHideMenuTick follow the pointer by its global position, without
    // needing mouse events from the widget under it.
    autoHideTimer_.setInterval(100);
    connect(&autoHideTimer_, &QTimer::timeout, this, &MainWindow::autoHideMenuTick);
    autoHideTimer_.start();
    connect(view_, &display::ImageView::pageChanged, this, &MainWindow::updateTitle);
    // The bindings: the defaults, then the key file of the settings folder when there is one.
    keySettings_.SetDefaults();
    keySettings_.LoadFile(platform::Paths::process().settingsDir() + QStringLiteral("Tesuvo.key"));
    view_->setKeySettings(&keySettings_);
    connect(view_, &display::ImageView::frameCommand, this, &MainWindow::onViewCommand);
    connect(view_, &display::ImageView::fileMenuRequested, this,
            [this](const QStringList& paths, const QStringList& extracted, QPoint at) {
                execFileMenu({paths, extracted}, at, this,
                             [this](const QStringList& chosen) { view_->TrashFiles(chosen); });
            });
    if (settings_.flag(NumberSetting::AutoHideMenu)) setMenuHidden(true);
}

// Takes commands sent by the view together with the binding's operand. Minimising and the
// auto-hide switch are handled here; the rest go on to onCommand, which gets no operand.
void MainWindow::onViewCommand(int id, int operand) {
    switch (id) {
        case command::kMinimize:
            showMinimized();
            return;
        case command::kAutoHideMenu: {
            // Operand 2 toggles, 1 switches on and any other value switches off: with auto-hide
            // already on, 2 turns it off and 1 changes nothing.
            const bool on =
                operand == 2 ? !settings_.flag(NumberSetting::AutoHideMenu) : operand == 1;
            settings_.setFlag(NumberSetting::AutoHideMenu, on);
            // In full screen the bar is hidden whatever the new flag says; in a normal window it
            // is hidden just when the flag is on. autoHideMenuTick shows it again when the pointer
            // is at the top.
            setMenuHidden(on && !fullScreen_ ? true : fullScreen_);
            return;
        }
        default:
            onCommand(id);
            return;
    }
}

// Acts on the window's own bar in a normal window and on the overlay bar in full screen, hiding
// the other one each time. fullScreen_ picks the bar, so callers that change the mode must set the
// flag before calling this.
void MainWindow::setMenuHidden(bool hidden) {
    if (!fullScreen_) {
        if (overlayMenuBar_) overlayMenuBar_->hide();
        menuBar()->setVisible(!hidden);
        return;
    }
    menuBar()->hide();
    if (!overlayMenuBar_) return;
    if (!hidden) {
        // No layout manages the overlay, so it takes the current window width each time it is
        // shown, and is raised so that the picture does not cover it.
        overlayMenuBar_->setGeometry(0, 0, width(), overlayMenuBar_->sizeHint().height());
        overlayMenuBar_->raise();
    }
    overlayMenuBar_->setVisible(!hidden);
}

bool MainWindow::menuShown() const {
    return fullScreen_ ? overlayMenuBar_ && overlayMenuBar_->isVisible() : menuBar()->isVisible();
}

void MainWindow::toggleFullScreen() {
    if (fullScreen_)
        leaveFullScreen();
    else
        enterFullScreen();
    // The picture is fitted again to the new window size.
    const int mode = view_->settings().number(NumberSetting::FitAlways);
    // The fit is posted to the event loop, so it runs after this function has returned rather than
    // in the middle of the change. With the view as context object, the call is dropped if the
    // view is destroyed first. KeepPrevious posts nothing.
    if (mode != platform::choice::FitAlways::KeepPrevious)
        QTimer::singleShot(0, view_, [view = view_, mode] {
            view->ApplyFit(mode, view->settings().number(NumberSetting::PreserveDirWithFitAlways));
        });
}

void MainWindow::enterFullScreen() {
    if (fullScreen_) return;
    fullScreen_ = true;
    view_->setFullScreen(true);
    // Position, size and tool bar visibility are recorded before anything is hidden or resized.
    // Taken later they would describe the full-screen window, and both leaveFullScreen and
    // saveExitSettings rely on them.
    savedPosition_ = pos();
    savedSize_ = size();
    toolBarBeforeFullScreen_ = toolBar_->isVisible();
    toolBar_->hide();
    setMenuHidden(true);
    // The whole screen the window is on (which need not start at 0, 0), whether or not the
    // window manager honours the full-screen state.
    const QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
    showFullScreen();
    if (on) setGeometry(on->geometry());
}

void MainWindow::leaveFullScreen() {
    if (!fullScreen_) return;
    fullScreen_ = false;
    view_->setFullScreen(false);
    // The window returns to its normal state first, so that the recorded size and position are
    // applied to a normal window.
    showNormal();
    if (savedSize_.isValid()) {
        resize(savedSize_);
        move(savedPosition_);
    }
    toolBar_->setVisible(toolBarBeforeFullScreen_);
    // fullScreen_ is already false here, so this hides the overlay and shows the window's own bar,
    // unless auto-hide is on.
    setMenuHidden(settings_.flag(NumberSetting::AutoHideMenu));
}

// Runs on each timer tick and shows the menu while the pointer is at the top, hiding it otherwise.
// Nothing changes while the window is inactive or a popup is open, so a bar does not vanish while
// one of its menus is in use.
void MainWindow::autoHideMenuTick() {
    if (!isActiveWindow() || QApplication::activePopupWidget()) return;
    // In a normal window without auto-hide the bar belongs on screen, so the pointer is not
    // consulted and a hidden bar is shown again.
    if (!fullScreen_ && !settings_.flag(NumberSetting::AutoHideMenu)) {
        if (!menuShown()) setMenuHidden(false);
        return;
    }
    const QPoint global = QCursor::pos();
    const QPoint at = view_->mapFromGlobal(global);
    // Over the top edge, or over the menus once they show over the picture.
    const int edge = fullScreen_ && menuShown() ? std::max(8, overlayMenuBar_->height()) : 8;
    // y has no lower limit. Over the window's own menu bar or title the pointer is above the view
    // and y is negative, which still counts as the top; the frame test rules out points outside
    // the window.
    const bool atTop =
        at.x() >= 0 && at.x() < view_->width() && at.y() < edge && frameGeometry().contains(global);
    // The bar is touched only when its state has to change, so most ticks end here without effect.
    if (atTop != menuShown()) setMenuHidden(!atTop);
}

void MainWindow::buildToolBar() {
    toolBar_ = addToolBar(QStringLiteral("Tesuvo tool bar"));
    toolBar_->setObjectName(QStringLiteral("Tesuvo tool bar"));
    // Text buttons: no picture has to be loaded while the window first shows.
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    struct Button {
        int id;  // 0: a separator
        const char* label;
    };
    for (const Button& button :
         {Button{command::kFileOpen, "Open"}, Button{0, nullptr},
          Button{command::kLeftDragPan, "Pan"}, Button{command::kLeftDragZoom, "Zoom"},
          Button{command::kLeftDragRotate, "3D"}, Button{command::kLoupe, "Loupe"},
          Button{0, nullptr}, Button{command::kFit, "Fit"}, Button{command::kTwinEnable, "Twin"},
          Button{0, nullptr}, Button{command::kPreviousImage, "Prev"},
          Button{command::kNextImage, "Next"}, Button{0, nullptr},
          Button{command::kPreviousFolder, "Prev folder"},
          Button{command::kNextFolder, "Next folder"}, Button{0, nullptr},
          Button{command::kParentFolder, "Parent"},
          Button{command::kOpenAtCursor, "Open at cursor"}}) {
        if (button.id == 0) {
            toolBar_->addSeparator();
            continue;
        }
        // A number without a menu action gets no button. buildMenu fills actions_ and nodes_
        // together, so nodes_.at below finds its entry whenever the action was found.
        const auto found = actions_.find(button.id);
        if (found == actions_.end()) continue;
        // A text-only button shows the icon text, so the short label appears here while the menu
        // keeps its full text. An icon text set explicitly survives the setText calls of
        // updateItemStates.
        found->second->setIconText(QString::fromUtf8(button.label));
        toolBar_->addAction(found->second);
        toolBarItems_.push_back(nodes_.at(button.id));
    }
    // Without a focus policy the buttons cannot take the keyboard focus, so a click leaves the
    // keys going where they went before.
    for (QWidget* child : toolBar_->findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // One local file among the URLs is enough to accept the drag; dropEvent then leaves out the
    // URLs that are not local.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
}

void MainWindow::dropEvent(QDropEvent* event) {
    // A modal dialog is open: the drop waits for nothing.
    if (!isEnabled()) return;
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    activateWindow();
    dropFiles(paths);
}

// Runs on each page change and is also the callback given to the settings sheet. It refreshes the
// tool bar too, so both callers get that with the title. An empty document title leaves just the
// program's name.
void MainWindow::updateTitle() {
    const QString title =
        document_.DocumentTitle(view_->settings().number(NumberSetting::FullPathTitle));
    setWindowTitle(title.isEmpty() ? QStringLiteral("Tesuvo")
                                   : title + QStringLiteral(" - Tesuvo"));
    updateToolBarStates();
}

// The mode goes to the view's settings and straight to the store, so keeping it does not depend on
// the save at exit.
void MainWindow::setEffectMode(int mode) {
    view_->settings().setNumber(NumberSetting::EffectMode, mode);
    store_.write(NumberSetting::EffectMode, mode);
}

void MainWindow::openFolderDialog() {
    const IdleWorkSuspension holdIdleWork;
    const QString folder = QFileDialog::getExistingDirectory(view_, QStringLiteral("Select folder"),
                                                             QString(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) return;
    const display::WaitCursor busy;
    document_.OpenPath(folder);
}

void MainWindow::buildMenu() {
    // The tree is the one `tesuvoctl menus` prints. The text after a tab is the key shown beside
    // an item; keys reach the commands through the key bindings, never through the menu.
    looksMenus_ = new LooksMenus(*view_, this);
    // A named std::function, because the lambda calls itself for submenus. Capturing it by
    // reference works since every call ends before buildMenu returns; the lambdas connected to
    // signals do not capture it.
    std::function<void(QMenu*, const std::vector<command::MenuNode>&)> fill;
    fill = [this, &fill](QMenu* menu, const std::vector<command::MenuNode>& nodes) {
        // A menu refreshes its own items as it opens.
        std::vector<const command::MenuNode*> items;
        for (const command::MenuNode& node : nodes)
            if (node.kind == command::MenuNode::Kind::Item) items.push_back(&node);
        // Submenus of history items show only when the history reaches into them.
        auto submenus =
            std::make_shared<std::vector<std::pair<QAction*, const command::MenuNode*>>>();
        // items is complete and is copied into the lambda, but the submenus are found only in the
        // loop below. Their list is therefore shared, so that entries added after this connection
        // are seen when the menu opens.
        connect(menu, &QMenu::aboutToShow, this, [this, items, submenus] {
            updateItemStates(items);
            if (submenus->empty()) return;
            const command::SettingsMenuState state(view_->settings(), menuRuntime());
            for (const auto& [action, node] : *submenus)
                action->setVisible(command::submenuPresent(*node, state));
        });
        for (const command::MenuNode& node : nodes) {
            switch (node.kind) {
                case command::MenuNode::Kind::Separator:
                    menu->addSeparator();
                    break;
                case command::MenuNode::Kind::Submenu: {
                    QMenu* sub = menu->addMenu(node.text);
                    sub->setEnabled(node.waits == commands::Feature::Ready);
                    // The first child alone decides whether a submenu belongs to a history; a
                    // submenu without children never does.
                    const bool ofHistory =
                        !node.children.empty() &&
                        command::historyItemOf(node.children.front().id).has_value();
                    if (ofHistory) submenus->emplace_back(sub->menuAction(), &node);
                    fill(sub, node.children);
                    break;
                }
                case command::MenuNode::Kind::Item: {
                    QAction* action = menu->addAction(node.text);
                    action->setCheckable(node.checkable);
                    action->setData(node.id);
                    const int id = node.id;
                    connect(action, &QAction::triggered, this, [this, id] { onCommand(id); });
                    // emplace keeps the first entry, so of two items with one number only the
                    // first would have its state updated. nodes_ stores addresses, so the menu
                    // tree must live as long as they are used.
                    actions_.emplace(id, action);
                    nodes_.emplace(id, &node);
                    break;
                }
            }
        }
        // The items that depend on the program folder follow the fixed ones.
        for (const command::MenuNode& node : nodes) {
            // A menu is recognised by one fixed item it contains, and the extra items go to the
            // end of that same menu. They are not in actions_: LooksMenus runs them and refreshes
            // their states itself.
            if (node.id == command::kUnsharpness) looksMenus_->fillFilterMenu(menu);
            if (node.id == command::kBaseTextureNone) looksMenus_->fillBaseTextureMenu(menu);
        }
    };
    for (const command::MenuNode& top : command::mainMenu())
        fill(menuBar()->addMenu(top.text), top.children);
    // This first pass runs before buildToolBar, hence the null test of toolBar_ in menuRuntime.
    updateItemStates(command::menuItems());
    overlayMenuBar_ = new QMenuBar(this);
    overlayMenuBar_->setObjectName(QStringLiteral("fullScreenMenuBar"));
    // Both bars hold the same actions and so open the same menus; one update of the items serves
    // both.
    overlayMenuBar_->addActions(menuBar()->actions());
    overlayMenuBar_->hide();
}

// Gathers the state that menu items show but that the settings alone do not give: window, view,
// document and list state. It is built anew for each update, and its function members refer back
// to this window.
command::MenuRuntime MainWindow::menuRuntime() const {
    command::MenuRuntime runtime = command::runtimeFromSettings(view_->settings());
    runtime.fullScreen = fullScreen_;
    runtime.topMost = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    // enterFullScreen hides the bar, so in full screen the item shows the recorded visibility, the
    // one that returns on leaving.
    runtime.toolBar = toolBar_ && (fullScreen_ ? toolBarBeforeFullScreen_ : toolBar_->isVisible());
    runtime.twin = document_.imagesPerPage() == 2;
    runtime.oneImageWhenWide = document_.oneImageWhenWide();
    runtime.loupe = view_->loupeOn();
    runtime.slideshow = view_->autoSlideshow();
    runtime.fileList = view_->panels().fileListShown;
    runtime.imageInfo = view_->panels().imageInfoShown;
    runtime.thumbnails = view_->panels().thumbnailsShown;
    runtime.libraryModified = document_.isLibraryModified();
    const int effect = view_->activeEffect();
    // The view reports an index into the catalogue, while the menu works with command numbers, so
    // the index is translated; 0 stands for no active filter.
    runtime.activeFilter =
        effect >= 0 ? view_->shaders().catalogue().records()[size_t(effect)].commandId : 0;
    runtime.baseTextureNone = view_->baseTexture().fileName.isEmpty();
    runtime.filterUsable = [this](int id) {
        const int index = view_->shaders().catalogue().indexOfCommand(id);
        return index >= 0 && view_->EffectUsable(index);
    };
    // The histories as they are now, copied once, and only when a history item asks, rather
    // than locked per item.
    using Paths = std::array<std::vector<QString>, 2>;
    // Shared, so that copies of the function below use one cache. The optional tells histories not
    // yet read from histories that were read and found empty.
    auto histories = std::make_shared<std::optional<Paths>>();
    runtime.historyPath = [this, histories](int which, int position) -> std::optional<QString> {
        if (!*histories) {
            Paths copied;
            const std::lock_guard load(document_.loadLock());
            // For an archive member the archive itself is looked for, since the member has no file
            // of its own on disk.
            for (filelist::History::Which list :
                 {filelist::History::Images, filelist::History::Folders})
                for (const filelist::FileListEntry& entry : document_.history().entries(list)) {
                    // A file that is gone is marked; choosing it tells so and drops it.
                    const bool gone = !QFileInfo::exists(
                        entry.isArchiveMember() ? entry.archivePath() : entry.fullPath());
                    copied[list].push_back(decode::shownPath(entry) +
                                           (gone ? tr("  (missing)") : QString()));
                }
            *histories = std::move(copied);
        }
        const std::vector<QString>& paths = (**histories)[which == 0 ? 0 : 1];
        // With three entries, positions 0 to 2 give a path and position 3 gives none.
        if (position < 0 || position >= int(paths.size())) return std::nullopt;
        return paths[size_t(position)];
    };
    const filelist::FileListSettings& lists = filelist::FileListSettings::process();
    runtime.sortAlgorithm = lists.sortAlgorithm;
    runtime.sortWhenOpenTfl = lists.sortWhenOpenTfl;
    runtime.showUnknownFile = lists.showUnknownFile;
    return runtime;
}

void MainWindow::updateToolBarStates() {
    updateItemStates(toolBarItems_);
}

void MainWindow::updateItemStates(const std::vector<const command::MenuNode*>& items) {
    // One state serves all the items passed in, so the runtime is gathered once per call and not
    // once per item.
    const command::SettingsMenuState state(view_->settings(), menuRuntime());
    for (const command::MenuNode* node : items) {
        const auto found = actions_.find(node->id);
        if (found == actions_.end()) continue;
        QAction* action = found->second;
        action->setVisible(state.present(node->id));
        action->setText(state.text(*node));
        if (node->checkable) action->setChecked(state.checked(node->id));
        action->setEnabled(command::itemEnabled(*node, state));
    }
}

void MainWindow::toggleAlwaysOnTop() {
    const bool on = !windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown) show();  // changing the flags hides the window
}

// Handles the sort orders, the slideshow fits and two switches; false tells onCommand to go on to
// its next handler.
bool MainWindow::runListOrFitItem(int id) {
    if (const std::optional<int> ordering = command::sortOrderingOfMenu(id)) {
        view_->SortFileList(*ordering, true);
        return true;
    }
    if (const std::optional<int> fit = command::slideshowFitOfMenu(id)) {
        view_->settings().setNumber(NumberSetting::FitAlways, *fit);
        return true;
    }
    switch (id) {
        case command::kSlideshowPreserveDirection:
            view_->settings().setFlag(
                NumberSetting::PreserveDirWithFitAlways,
                !view_->settings().flag(NumberSetting::PreserveDirWithFitAlways));
            return true;
        case command::kShowUnknownFile: {
            filelist::FileListSettings& lists = filelist::FileListSettings::process();
            const bool on = !lists.showUnknownFile;
            // The process-wide setting changes before the reload, so that the list is read again
            // under the new rule; the store is written at once.
            lists.showUnknownFile = on;
            store_.write(NumberSetting::ShowUnknownFile, on);
            view_->ReloadFileList();
            return true;
        }
        default:
            return false;
    }
}

// The central dispatch for menu items and for view commands not handled earlier. Each step returns
// once it has taken the number, so an earlier handler wins over a later one. A deferred command
// enters here again with the same number and passes through all the steps then.
void MainWindow::onCommand(int id) {
    // A menu command during an animated view change runs when it has ended, in input order.
    if (view_ && view_->deferWhileBusy([this, id] { onCommand(id); })) return;
    // An item that does what a binding command does runs that command in the view.
    if (const std::optional<commands::menu::MenuCommand> run = commands::menu::commandOf(id)) {
        view_->RunCommand(run->command, run->operand, run->second);
        updateToolBarStates();
        return;
    }
    if (library_ && library_->run(id)) return;
    if (looksMenus_->run(id)) return;
    if (const std::optional<int> mode = commands::menu::effectModeOfMenu(id)) {
        setEffectMode(*mode);
        return;
    }
    if (runListOrFitItem(id)) return;
    // The number stands for a history and a position in it: 0 is the images, anything else the
    // folders, as in menuRuntime.
    if (const std::optional<command::HistoryItem> history = command::historyItemOf(id)) {
        const display::WaitCursor busy;
        document_.OpenHistoryEntry(
            history->history == 0 ? filelist::History::Images : filelist::History::Folders,
            history->position);
        return;
    }
    switch (id) {
        // These are not carried out by the window; they leave it as a signal for whoever is
        // connected.
        case command::kFileNew:
        case command::kFileOpen:
        case command::kPrintSetup:
        case command::kAbout:
        case command::kExit:
        case command::kManual:
        case command::kWebPage:
        case command::kBoard:
            emit applicationCommand(id);
            return;
        case command::kOpenFolder:
            openFolderDialog();
            return;
        case command::kIncrementalSearch:
            runIncrementalSearch();
            return;
        case command::kSettings:
            runSettingsSheet();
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
        case command::kAlwaysOnTop:
            toggleAlwaysOnTop();
            return;
        case command::kToolBar:
            toolBar_->setVisible(!toolBar_->isVisible());
            return;
        case command::kOneImageWhenWide:
            view_->SetOneImageWhenWide(!document_.oneImageWhenWide());
            updateToolBarStates();
            return;
        default:
            return;  // commands of features not present are ignored
    }
}

void MainWindow::runIncrementalSearch() {
    // The view is prepared before the dialog is created. exec returns only when the dialog has
    // closed, and the view is then repainted.
    view_->PrepareIncrementalSearch();
    SearchDialog dialog(*view_, store_, this);
    dialog.placeBesideFileList();
    dialog.exec();
    view_->update();
}

void MainWindow::runSettingsSheet() {
    // The sheet gets the same key file path the constructor loads from. The tool bar is refreshed
    // after exec whether or not the sheet was accepted.
    SettingsSheet sheet({*view_, document_, store_, settings_, keySettings_,
                         platform::Paths::process().settingsDir() + QStringLiteral("Tesuvo.key"),
                         [this] { updateTitle(); }},
                        this);
    sheet.exec();
    updateToolBarStates();
}

void MainWindow::restoreWindowSettings() {
    // saveExitSettings uses the same key filter, so the window saves the same set of settings it
    // loads.
    settings_.load(store_, &SettingsSnapshot::isFrameExitKey);
    const QRect saved(
        QPoint(settings_.number(NumberSetting::Left), settings_.number(NumberSetting::Top)),
        QPoint(settings_.number(NumberSetting::Right) - 1,
               settings_.number(NumberSetting::Bottom) - 1));
    const QRect rect = usableWindowRect(saved);
    resize(rect.size());
    move(rect.topLeft());
    // The constructor calls this before the window is shown, so no show() has to follow the change
    // of flags as it does in toggleAlwaysOnTop.
    if (settings_.flag(NumberSetting::IsTopMostWindow))
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    const QByteArray toolBarState =
        QByteArray::fromBase64(settings_.string(StringSetting::ToolBarPos).toLatin1());
    // Without a saved state the tool bar stays where buildToolBar put it.
    if (!toolBarState.isEmpty()) restoreState(toolBarState);
}

void MainWindow::showAsSaved() {
    // The saved placement first, so that leaving full screen returns to it.
    show();
    if (settings_.flag(NumberSetting::IsFullscreen)) enterFullScreen();
}

void MainWindow::bringToFront() {
    // Only the minimised bit is cleared, so a window that was maximised before comes back
    // maximised.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainWindow::dropFiles(const QStringList& paths) {
    // The first that opens; a path that is not there any more is passed over.
    const display::WaitCursor busy;
    for (const QString& path : paths)
        if (QFileInfo::exists(path) && document_.OpenPath(path)) break;
}

void MainWindow::saveExitSettings() {
    // The first call decides what is saved; a later one, such as from closeEvent, changes nothing.
    if (exitSettingsSaved_) return;
    exitSettingsSaved_ = true;
    QRect normal(pos(), size());
    // Full screen saves the placement recorded on entry and a maximised window its normal
    // geometry, so the next start has a normal size to return to.
    if (fullScreen_ && savedSize_.isValid())
        normal = QRect(savedPosition_, savedSize_);
    else if (isMaximized())
        normal = normalGeometry();
    // Stored as exclusive edges: x 100 and width 800 give Right 900, which restoreWindowSettings
    // turns back into a width of 800.
    settings_.setNumber(NumberSetting::Left, normal.x());
    settings_.setNumber(NumberSetting::Top, normal.y());
    settings_.setNumber(NumberSetting::Right, normal.x() + normal.width());
    settings_.setNumber(NumberSetting::Bottom, normal.y() + normal.height());
    // The tool bar is hidden on entering full screen, and a state taken then would restore it
    // hidden. The text already in settings_ is kept instead, and a minimised window keeps it too.
    if (!fullScreen_ && !isMinimized())
        settings_.setString(StringSetting::ToolBarPos, QString::fromLatin1(saveState().toBase64()));
    settings_.setFlag(NumberSetting::IsFullscreen, fullScreen_);
    settings_.setFlag(NumberSetting::IsTopMostWindow,
                      windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    settings_.save(store_, &SettingsSnapshot::isFrameExitKey);
    view_->saveExitSettings();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    saveExitSettings();
    event->accept();
}

}  // namespace tesuvo::app
