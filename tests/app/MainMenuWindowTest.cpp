// The main window's menu bar: built from the same tree `tesuvoctl menus` prints, with the same
// check marks and enabled states, and its items doing what they say.
#include "../support/TimeScale.h"
#include "app/MainWindow.h"

#include "../support/GuiApplication.h"
#include "commands/MainMenu.h"
#include "filelist/FileListSettings.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QUrl>

#include <gtest/gtest.h>

namespace tesuvo::app {
namespace {

using platform::NumberSetting;

// The menu as the widgets hold it, in the listing's format.
void walk(const QList<QAction*>& actions, int depth, QStringList& out) {
    // Two spaces stand for each level, so an item inside a submenu of a menu bar entry (depth 2)
    // starts with four spaces, as the literal lines in the first test do.
    const QString indent(depth * 2, u' ');
    for (QAction* action : actions) {
        if (!action->isVisible()) continue;  // not in the menu now
        if (action->isSeparator()) {
            out << indent + QStringLiteral("----");
            continue;
        }
        QString text = action->text();
        // A real tab separates the fields of a line. A tab inside the text, which Qt uses to set
        // off a shortcut, is written as a backslash and a "t" so that it can't be taken for a
        // field boundary.
        text.replace(u'\t', QStringLiteral("\\t"));
        const QString enabled =
            action->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled");
        if (QMenu* menu = action->menu()) {
            // The submenu's own text and enabled state were read above, so they come from the
            // opening of its parent. The emission has to precede the walk into its children, or
            // they would show the states of an earlier opening.
            emit menu->aboutToShow();  // the states are set as a menu opens
            out << indent + QStringLiteral("-\t") + text + u'\t' + enabled;
            walk(menu->actions(), depth + 1, out);
            continue;
        }
        // Only a checkable action can count as checked, so a plain command is always printed as
        // "unchecked". Submenus carry "-" in place of the id and have no check field at all.
        out << indent + QString::number(action->data().toInt()) + u'\t' + text + u'\t' +
                   (action->isCheckable() && action->isChecked() ? QStringLiteral("checked")
                                                                 : QStringLiteral("unchecked")) +
                   u'\t' + enabled;
    }
}

// Builds a real main window over a fresh settings file for each test. widgetMenu() reads what the
// widgets show and listing() what the command tree says, both in the same line format, while
// action() finds the item a test triggers. Settings reached through process() are shared by the
// whole process and are not reset here.
class MainMenuWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the application, the store and the window are created, so that code reading
        // the variable while they start finds the temporary folder.
        qputenv("TESUVO_HOME", home_.path().toUtf8());
        guiApplication();
        store_ = std::make_unique<platform::SettingsStore>(home_.filePath("Tesuvo.ini"));
        // The document gets a plain pointer while store_ keeps ownership, so the store has to be
        // in place before this call and outlive the document.
        document_.setSettingsStore(store_.get());
        frame_ = std::make_unique<MainWindow>(document_, *store_);
        frame_->view().OnInitialUpdate();
    }
    QStringList widgetMenu() {
        QStringList lines;
        walk(frame_->menuBar()->actions(), 0, lines);
        return lines;
    }
    // The expected side of the comparison. The state is built anew on each call from the view's
    // settings and the window's runtime state, so it includes the effect of items triggered just
    // before.
    QStringList listing() {
        const commands::menu::SettingsMenuState state(frame_->view().settings(),
                                                      frame_->menuRuntime());
        return commands::menu::menuListing(state);
    }
    // Finds an item by the command id kept in its data, through all nested menus. Submenus and
    // separators are passed over because data without a number converts to 0. An unknown id
    // records a failure and gives null; the tests use the result at once, so the id must be in the
    // menu.
    QAction* action(int id) {
        const QList<QAction*> all = frame_->menuBar()->findChildren<QAction*>();
        for (QAction* a : all)
            if (!a->menu() && !a->isSeparator() && a->data().toInt() == id) return a;
        ADD_FAILURE() << "no item " << id;
        return nullptr;
    }

    // Members are destroyed in reverse order: the window first, then the document it shows, then
    // the store both use, and last the folder holding the store's file.
    QTemporaryDir home_;
    std::unique_ptr<platform::SettingsStore> store_;
    filelist::Document document_;
    std::unique_ptr<MainWindow> frame_;
};

TEST_F(MainMenuWindow, TheMenuBarIsTheListedTree) {
    // Comparing whole lists covers order, nesting, ids, texts, check marks and enabled states at
    // once.
    EXPECT_EQ(widgetMenu(), listing());
    // Items do what they say, and the menu shows it when it opens again.
    action(commands::menu::kEffectExplode)->trigger();
    action(commands::menu::kSlideshowFitWidth)->trigger();
    action(commands::menu::kLeftDragZoom)->trigger();
    action(commands::menu::kSortByTime)->trigger();
    const QStringList after = widgetMenu();
    EXPECT_EQ(after, listing());
    // The comparison above would also pass if a trigger changed neither side, so fixed lines show
    // that the check marks really moved.
    EXPECT_TRUE(after.contains(QStringLiteral("    32896\tEx&plode\tchecked\tenabled")));
    EXPECT_TRUE(
        after.contains(QStringLiteral("      33111\tFit to window &width\tchecked\tenabled")));
    EXPECT_TRUE(after.contains(QStringLiteral("    32823\t&Zoom in/out\tchecked\tenabled")));
    EXPECT_TRUE(after.contains(QStringLiteral("      32889\tBy &time\tchecked\tenabled")));
}

TEST_F(MainMenuWindow, ItemsWriteTheirSettings) {
    action(commands::menu::kEffectExplode)->trigger();
    EXPECT_EQ(store_->read(NumberSetting::EffectMode), 10);
    // The expected value is derived from the one read before, so the test holds whether effects
    // start on or off.
    const int effects = store_->read(NumberSetting::EnableEffect);
    action(commands::menu::kEnableEffect)->trigger();
    EXPECT_EQ(store_->read(NumberSetting::EnableEffect), effects ? 0 : 1);
    action(commands::menu::kSortBySizeReversed)->trigger();
    EXPECT_EQ(store_->read(NumberSetting::SortAlgorithm), 5);
    // Sorting must reach both the stored value and the process-wide settings.
    EXPECT_EQ(filelist::FileListSettings::process().sortAlgorithm, 5);
    // This value can carry over from another test in the same process, so only its reversal is
    // checked.
    const bool unknown = filelist::FileListSettings::process().showUnknownFile;
    action(commands::menu::kShowUnknownFile)->trigger();
    EXPECT_EQ(filelist::FileListSettings::process().showUnknownFile, !unknown);
    EXPECT_EQ(store_->read(NumberSetting::ShowUnknownFile), unknown ? 0 : 1);
    action(commands::menu::kSlideshowPreserveDirection)->trigger();
    // Read from the view's own settings rather than the store, which shows that the running view
    // took the change.
    EXPECT_FALSE(frame_->view().settings().flag(NumberSetting::PreserveDirWithFitAlways));
}

TEST_F(MainMenuWindow, AlwaysOnTopTogglesTheWindowsFlag) {
    frame_->show();
    action(commands::menu::kAlwaysOnTop)->trigger();
    EXPECT_TRUE(frame_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hides a top-level window when its flags change, so this checks that the window was shown
    // again afterwards.
    EXPECT_TRUE(frame_->isVisible());
    action(commands::menu::kAlwaysOnTop)->trigger();
    EXPECT_FALSE(frame_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(MainMenuWindow, FullScreenCoversTheScreenAndLeavingItRestoresThePlacement) {
    frame_->resize(400, 300);
    frame_->move(30, 40);
    frame_->show();
    // The placement is read only after this wait. The window system may not grant exactly the size
    // and position asked for, so the values it settled on are the ones to be restored.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    const QPoint position = frame_->pos();
    const QSize size = frame_->size();
    action(commands::menu::kFullScreen)->trigger();
    // The window system changes the geometry in its own time, so the test polls instead of
    // checking once. The limit is scaled for slow machines.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame_->geometry() == frame_->screen()->geometry(); },
                                tesuvo::test::scaledMs(5000)));
    EXPECT_FALSE(frame_->menuBar()->isVisible());
    EXPECT_FALSE(frame_->findChild<QToolBar*>("Tesuvo tool bar")->isVisible());
    action(commands::menu::kFullScreen)->trigger();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return frame_->size() == size; }, tesuvo::test::scaledMs(5000)));
    EXPECT_EQ(frame_->pos(), position);
    EXPECT_TRUE(frame_->menuBar()->isVisible());
    EXPECT_TRUE(frame_->findChild<QToolBar*>("Tesuvo tool bar")->isVisible());

    // Exiting while full screen writes the placement from before.
    action(commands::menu::kFullScreen)->trigger();
    frame_->close();
    // The width is taken as a difference, so it doesn't depend on where the window stood. If it
    // was 400 wide before, Right minus Left must be 400, not the width of the screen it covers at
    // closing.
    EXPECT_EQ(store_->read(NumberSetting::Right) - store_->read(NumberSetting::Left), size.width());
    EXPECT_EQ(store_->read(NumberSetting::IsFullscreen), 1);
}

TEST_F(MainMenuWindow, InFullScreenTheMenusComeOverThePictureWithoutShrinkingIt) {
    frame_->resize(400, 300);
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    QTest::qWait(50);  // the ticks need the window active
    frame_->activateWindow();
    action(commands::menu::kFullScreen)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame_->geometry() == frame_->screen()->geometry(); },
                                tesuvo::test::scaledMs(5000)));
    QTest::qWait(100);
    // Measured once full screen has settled, so that a later difference can only come from the
    // menus appearing.
    const QSize viewSize = frame_->view().size();
    // A second menu bar, separate from frame_->menuBar(), which stays hidden throughout.
    auto* overlay = frame_->findChild<QMenuBar*>("fullScreenMenuBar");
    ASSERT_TRUE(overlay);
    // The pointer at the top edge brings the menus; the view keeps its size.
    QCursor::setPos(frame_->mapToGlobal(QPoint(frame_->width() / 2, 2)));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return overlay->isVisible(); }, tesuvo::test::scaledMs(3000)));
    EXPECT_EQ(frame_->view().size(), viewSize);
    EXPECT_FALSE(frame_->menuBar()->isVisible());
    // The lists hold pointers, so equality means that both bars show the very same action objects
    // in the same order.
    EXPECT_EQ(overlay->actions(), frame_->menuBar()->actions());
    // On the menus they stay; below them they go.
    QCursor::setPos(frame_->mapToGlobal(QPoint(frame_->width() / 2, overlay->height() - 3)));
    // That nothing happens can't be polled for, so a fixed wait gives the menus time to hide
    // before they are checked. The pointer rests three pixels above their lower edge.
    QTest::qWait(300);
    EXPECT_TRUE(overlay->isVisible());
    QCursor::setPos(frame_->mapToGlobal(QPoint(frame_->width() / 2, frame_->height() / 2)));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !overlay->isVisible(); }, tesuvo::test::scaledMs(3000)));
    action(commands::menu::kFullScreen)->trigger();
}

TEST_F(MainMenuWindow, TheToolBarSharesTheMenuItemsAndItsStateIsSaved) {
    auto* bar = frame_->findChild<QToolBar*>("Tesuvo tool bar");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("Tesuvo tool bar"));
    QList<int> ids;
    for (QAction* a : bar->actions())
        if (!a->isSeparator()) ids << a->data().toInt();
    // The buttons carry the same ids as the menu items: 32823, for example, is the "Zoom in/out"
    // item of the first test. The order counts and separators are left out.
    EXPECT_EQ(ids, (QList<int>{57601, 32821, 32823, 32822, 32899, 133, 32790, 132, 131, 32819,
                               32818, 32836, 32837}));
    // A widget in a window that isn't shown is never visible, so without this the check after the
    // toggle would pass whatever the item did.
    frame_->show();
    action(commands::menu::kToolBar)->trigger();
    EXPECT_FALSE(bar->isVisible());
    frame_->close();
    EXPECT_FALSE(store_->read(platform::StringSetting::ToolBarPos).isEmpty());
}

TEST_F(MainMenuWindow, ADropOpensTheFirstPathThatOpens) {
    QTemporaryDir pictures;
    const QString folder = pictures.filePath("folder");
    QDir().mkpath(folder);
    QImage(8, 8, QImage::Format_RGB32).save(folder + "/a.png");
    QImage(8, 8, QImage::Format_RGB32).save(pictures.filePath("b.png"));
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    document_.SetDisplayReady();
    QMimeData data;
    // The order decides the result: the missing file is passed over, the folder opens, and b.png
    // is not reached. Had b.png been taken, the container would be the folder above.
    data.setUrls({QUrl::fromLocalFile(pictures.filePath("missing.png")),
                  QUrl::fromLocalFile(folder), QUrl::fromLocalFile(pictures.filePath("b.png")),
                  QUrl("https://example.org/c.png")});
    // The event keeps only a pointer to the data, which therefore has to live until both the enter
    // and the drop have been delivered. sendEvent() delivers at once.
    QDragEnterEvent enterWith(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
    QApplication::sendEvent(frame_.get(), &enterWith);
    // Qt creates drag events as not accepted, so this can only be true if the window accepted it.
    EXPECT_TRUE(enterWith.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame_.get(), &drop);
    EXPECT_EQ(document_.containerPath(), folder + "/");
    // Only remote addresses: nothing is taken.
    QMimeData remote;
    remote.setUrls({QUrl("https://example.org/c.png")});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &remote, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame_.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

}  // namespace
}  // namespace tesuvo::app
