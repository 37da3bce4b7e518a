#include "app/CMainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>

namespace tesuvo::app {

using platform::NumberSetting;
using platform::SettingsSnapshot;

namespace {

constexpr int kMinimumEdge = 100;
constexpr int kMaximumEdge = 32767;

// The saved rectangle, or the default one when it is degenerate or on no screen at all.
QRect usableWindowRect(QRect saved) {
    const SettingsSnapshot defaults;
    const QRect fallback(
        QPoint(defaults.number(NumberSetting::Left), defaults.number(NumberSetting::Top)),
        QPoint(defaults.number(NumberSetting::Right) - 1,
               defaults.number(NumberSetting::Bottom) - 1));
    if (saved.width() < kMinimumEdge || saved.height() < kMinimumEdge ||
        saved.width() > kMaximumEdge || saved.height() > kMaximumEdge)
        saved = fallback;
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(saved)) return saved;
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
    buildMenu();
    restoreWindowSettings();
}

void CMainFrame::buildMenu() {
    struct Item {
        const char* text;
        int id;
        QKeySequence shortcut;
    };
    const auto addItems = [this](QMenu* menu, std::initializer_list<Item> items) {
        for (const Item& item : items) {
            QAction* action = menu->addAction(QString::fromUtf8(item.text));
            if (!item.shortcut.isEmpty()) action->setShortcut(item.shortcut);
            const int id = item.id;
            connect(action, &QAction::triggered, this, [this, id] { onCommand(id); });
        }
    };
    addItems(
        menuBar()->addMenu(tr("&File")),
        {{"&Open image/arc...\tCtrl+O", command::kFileOpen, QKeySequence(Qt::CTRL | Qt::Key_O)},
         {"&Exit\tEscape", command::kExit, QKeySequence(Qt::Key_Escape)}});
    addItems(menuBar()->addMenu(tr("&Help")),
             {{"&Manual (Japanese)", command::kManual, {}},
              {"&Goto Tesuvo web page (Japanese)", command::kWebPage, {}},
              {"Goto Tesuvo &BBS (Japanese)", command::kBoard, {}},
              {"&About Tesuvo...", command::kAbout, {}}});
}

void CMainFrame::onCommand(int id) {
    switch (id) {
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
        default:
            return;  // commands of features not present are ignored
    }
}

void CMainFrame::restoreWindowSettings() {
    settings_.load(store_, &SettingsSnapshot::isFrameExitKey);
    const QRect saved(
        QPoint(settings_.number(NumberSetting::Left), settings_.number(NumberSetting::Top)),
        QPoint(settings_.number(NumberSetting::Right) - 1,
               settings_.number(NumberSetting::Bottom) - 1));
    const QRect rect = usableWindowRect(saved);
    resize(rect.size());
    move(rect.topLeft());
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
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void CMainFrame::dropFiles(const QStringList& paths) {
    if (paths.isEmpty()) return;
    document_.OpenPath(paths.front());
}

void CMainFrame::saveExitSettings() {
    if (exitSettingsSaved_) return;
    exitSettingsSaved_ = true;
    const QRect normal = isFullScreen() || isMaximized() ? normalGeometry() : geometry();
    const QPoint topLeft = isFullScreen() || isMaximized() ? normal.topLeft() : pos();
    settings_.setNumber(NumberSetting::Left, topLeft.x());
    settings_.setNumber(NumberSetting::Top, topLeft.y());
    settings_.setNumber(NumberSetting::Right, topLeft.x() + normal.width());
    settings_.setNumber(NumberSetting::Bottom, topLeft.y() + normal.height());
    settings_.setFlag(NumberSetting::IsFullscreen, isFullScreen());
    settings_.setFlag(NumberSetting::IsTopMostWindow,
                      windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    settings_.save(store_, &SettingsSnapshot::isFrameExitKey);
    view_->saveExitSettings();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    saveExitSettings();
    event->accept();
}

}  // namespace tesuvo::app
