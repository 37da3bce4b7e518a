// The main window's menu bar: built from the same tree `tesuvoctl menus` prints, with the same
// check marks and enabled states, and its items doing what they say.
#include "app/CMainFrame.h"

#include "../support/GuiApplication.h"
#include "commands/MainMenu.h"
#include "filelist/FileListSettings.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tesuvo::app {
namespace {

using platform::NumberSetting;

// The menu as the widgets hold it, in the listing's format.
void walk(const QList<QAction*>& actions, int depth, QStringList& out) {
    const QString indent(depth * 2, u' ');
    for (QAction* action : actions) {
        if (!action->menu() && !action->isVisible()) continue;  // not in the menu now
        if (action->isSeparator()) {
            out << indent + QStringLiteral("----");
            continue;
        }
        QString text = action->text();
        text.replace(u'\t', QStringLiteral("\\t"));
        const QString enabled =
            action->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled");
        if (QMenu* menu = action->menu()) {
            emit menu->aboutToShow();  // the states are set as a menu opens
            out << indent + QStringLiteral("-\t") + text + u'\t' + enabled;
            walk(menu->actions(), depth + 1, out);
            continue;
        }
        out << indent + QString::number(action->data().toInt()) + u'\t' + text + u'\t' +
                   (action->isCheckable() && action->isChecked() ? QStringLiteral("checked")
                                                                 : QStringLiteral("unchecked")) +
                   u'\t' + enabled;
    }
}

class MainMenuWindow : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("TESUVO_HOME", home_.path().toUtf8());
        guiApplication();
        store_ = std::make_unique<platform::SettingsStore>(home_.filePath("Tesuvo.ini"));
        document_.setSettingsStore(store_.get());
        frame_ = std::make_unique<CMainFrame>(document_, *store_);
        frame_->view().OnInitialUpdate();
    }
    QStringList widgetMenu() {
        QStringList lines;
        walk(frame_->menuBar()->actions(), 0, lines);
        return lines;
    }
    QStringList listing() {
        const commands::menu::SettingsMenuState state(frame_->view().settings(),
                                                      frame_->menuRuntime());
        return commands::menu::menuListing(state);
    }
    QAction* action(int id) {
        const QList<QAction*> all = frame_->menuBar()->findChildren<QAction*>();
        for (QAction* a : all)
            if (!a->menu() && !a->isSeparator() && a->data().toInt() == id) return a;
        ADD_FAILURE() << "no item " << id;
        return nullptr;
    }

    QTemporaryDir home_;
    std::unique_ptr<platform::SettingsStore> store_;
    filelist::CTesuvoDoc document_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(MainMenuWindow, TheMenuBarIsTheListedTree) {
    EXPECT_EQ(widgetMenu(), listing());
    // Items do what they say, and the menu shows it when it opens again.
    action(commands::menu::kEffectExplode)->trigger();
    action(commands::menu::kSlideshowFitWidth)->trigger();
    action(commands::menu::kLeftDragZoom)->trigger();
    action(commands::menu::kSortByTime)->trigger();
    const QStringList after = widgetMenu();
    EXPECT_EQ(after, listing());
    EXPECT_TRUE(after.contains(QStringLiteral("    32896\tEx&plode\tchecked\tenabled")));
    EXPECT_TRUE(
        after.contains(QStringLiteral("      33111\tFit to window &width\tchecked\tenabled")));
    EXPECT_TRUE(after.contains(QStringLiteral("    32823\t&Zoom in/out\tchecked\tenabled")));
    EXPECT_TRUE(after.contains(QStringLiteral("      32889\tBy &time\tchecked\tenabled")));
}

TEST_F(MainMenuWindow, ItemsWriteTheirSettings) {
    action(commands::menu::kEffectExplode)->trigger();
    EXPECT_EQ(store_->read(NumberSetting::EffectMode), 10);
    const int effects = store_->read(NumberSetting::EnableEffect);
    action(commands::menu::kEnableEffect)->trigger();
    EXPECT_EQ(store_->read(NumberSetting::EnableEffect), effects ? 0 : 1);
    action(commands::menu::kSortBySizeReversed)->trigger();
    EXPECT_EQ(store_->read(NumberSetting::SortAlgorithm), 5);
    EXPECT_EQ(filelist::FileListSettings::process().sortAlgorithm, 5);
    const bool unknown = filelist::FileListSettings::process().showUnknownFile;
    action(commands::menu::kShowUnknownFile)->trigger();
    EXPECT_EQ(filelist::FileListSettings::process().showUnknownFile, !unknown);
    EXPECT_EQ(store_->read(NumberSetting::ShowUnknownFile), unknown ? 0 : 1);
    action(commands::menu::kSlideshowPreserveDirection)->trigger();
    EXPECT_FALSE(frame_->view().settings().flag(NumberSetting::PreserveDirWithFitAlways));
}

TEST_F(MainMenuWindow, AlwaysOnTopTogglesTheWindowsFlag) {
    frame_->show();
    action(commands::menu::kAlwaysOnTop)->trigger();
    EXPECT_TRUE(frame_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(frame_->isVisible());
    action(commands::menu::kAlwaysOnTop)->trigger();
    EXPECT_FALSE(frame_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

}  // namespace
}  // namespace tesuvo::app
