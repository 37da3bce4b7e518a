// Moving through lists with the real view and document: pages, the end-of-list rules, folders,
// twin pages, pre-loading and the "Goto next folder?" dialog.
#include "ViewerHarness.h"
#include "decode/SPIHandler.h"
#include "display/FileListBoundDialog.h"
#include "display/ImageTextures.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

namespace tesuvo::display {
namespace {

using namespace harness;
using Step = CTesuvoView::StepKind;

// One plain picture per name, in a folder under the test's home.
QString writePictures(const QString& folder, const QStringList& names, QSize size = {64, 48}) {
    QDir().mkpath(home() + "/" + folder);
    for (const QString& name : names) {
        const QString written =
            writeHalves("tmp-" + name, size.width(), size.height(), kRed, kRed, false);
        QFile::remove(home() + "/" + folder + "/" + name);
        EXPECT_TRUE(QFile::rename(written, home() + "/" + folder + "/" + name));
    }
    return home() + "/" + folder;
}

void writeBroken(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
}

// Presses a button of the next modal dialog as soon as it shows.
void pressInNextDialog(const char* button) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, button] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) return;
        poll->stop();
        poll->deleteLater();
        if (auto* target = dialog->findChild<QPushButton*>(button)) target->click();
    });
    poll->start();
}

TEST(Navigation, NextAndPreviousWalkTheFolder) {
    const QString folder = writePictures("walk", {"a.png", "b.png", "c.png"});
    Viewer viewer("DefaultReachListEndPolicy=2\n", QSize(160, 120));
    viewer.open(folder);
    EXPECT_EQ(viewer.shownNames(), QStringList{"a.png"});
    EXPECT_TRUE(viewer.view().MovePage(true, Step::Image));
    EXPECT_TRUE(viewer.view().MovePage(true, Step::Image));
    EXPECT_EQ(viewer.shownNames(), QStringList{"c.png"});
    EXPECT_TRUE(viewer.view().MovePage(false, Step::Image));
    EXPECT_EQ(viewer.shownNames(), QStringList{"b.png"});
    EXPECT_EQ(viewer.view().fileListCursor(),
              viewer.document().list()->IndexOf(
                  viewer.document().slot(viewer.document().currentSlot()).entry()));
    EXPECT_EQ(rgb(viewer.frame().pixel(80, 60)), kRed);
}

struct EndCase {
    const char* name;
    QByteArray settings;
    bool mark;
    bool moved;
    const char* shown;
};

class EndOfList : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndOfList, FollowsThePolicy) {
    const EndCase& c = GetParam();
    const QString folder = writePictures(QString("end-%1").arg(c.name), {"a.png", "b.png"});
    QDir().mkpath(folder + "/not-an-image-folder");
    Viewer viewer(c.settings, QSize(160, 120));
    viewer.open(folder);
    ASSERT_TRUE(viewer.view().MovePage(true, Step::Image));
    if (c.mark) {
        filelist::FileListUtil* list = viewer.document().list();
        const_cast<filelist::FileListEntry&>(list->at(list->count() - 1)).mark = 1;
    }
    EXPECT_EQ(viewer.view().MovePage(true, Step::Image), c.moved);
    EXPECT_EQ(viewer.shownNames(), QStringList{c.shown});
}

INSTANTIATE_TEST_SUITE_P(
    Policies, EndOfList,
    ::testing::Values(
        EndCase{"RepeatWrapsToTheFirstViewable", "DefaultReachListEndPolicy=1\n", false, true,
                "a.png"},
        EndCase{"NothingToDoStays", "DefaultReachListEndPolicy=2\n", false, false, "b.png"},
        EndCase{"AMarkStopsTheRepeat", "DefaultReachListEndPolicy=1\nNoMoveDirWhenMark=1\n", true,
                false, "b.png"},
        EndCase{"AMarkIsIgnoredWhenNotAsked", "DefaultReachListEndPolicy=1\nNoMoveDirWhenMark=0\n",
                true, true, "a.png"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Navigation, NextFolderEntersASubfolderFirst) {
    const QString root = writePictures("tree/root", {"r.png"});
    writePictures("tree/root/sub", {"s.png"});
    writePictures("tree/zz-sibling", {"z.png"});
    Viewer viewer("DefaultReachListEndPolicy=0\n", QSize(160, 120));
    viewer.open(root);
    EXPECT_TRUE(viewer.view().MovePage(true, Step::Image));
    EXPECT_EQ(viewer.shownNames(), QStringList{"s.png"});
    EXPECT_TRUE(viewer.document().containerPath().endsWith("tree/root/sub/"));
    EXPECT_TRUE(viewer.view().MovePage(true, Step::Folder));
    EXPECT_EQ(viewer.shownNames(), QStringList{"z.png"});
}

TEST(Navigation, PreviousFolderLandsOnTheFirstImageOfTheFolderFound) {
    writePictures("back/A", {"a1.png", "a2.png", "a3.png"});
    const QString b = writePictures("back/B", {"b.png"});
    Viewer viewer("", QSize(160, 120));
    viewer.open(b);
    EXPECT_TRUE(viewer.view().MovePage(false, Step::Folder));
    EXPECT_EQ(viewer.shownNames(), QStringList{"a1.png"});
}

TEST(Navigation, TheDialogsRepeatButtonWrapsToTheStart) {
    const QString folder = writePictures("ask", {"a.png", "b.png"});
    writePictures("ask-zz", {"other.png"});
    Viewer viewer("DefaultReachListEndPolicy=3\n", QSize(160, 120));
    viewer.open(folder);
    ASSERT_TRUE(viewer.view().MovePage(true, Step::Image));
    pressInNextDialog("repeat");
    EXPECT_TRUE(viewer.view().MovePage(true, Step::Image));
    EXPECT_EQ(viewer.shownNames(), QStringList{"a.png"});
}

TEST(Navigation, CancellingTheDialogChangesNothing) {
    const QString folder = writePictures("cancel/here", {"a.png"});
    for (int i = 0; i < 2000; ++i) QDir().mkpath(home() + QString("/cancel/here/empty%1").arg(i));
    Viewer viewer("DefaultReachListEndPolicy=3\n", QSize(160, 120));
    viewer.open(folder);
    pressInNextDialog("cancel");
    EXPECT_TRUE(viewer.view().MovePage(true, Step::Image));  // cancel reports success
    EXPECT_EQ(viewer.shownNames(), QStringList{"a.png"});
    EXPECT_FALSE(filelist::FolderSearch::statusText().isEmpty());
}

TEST(Navigation, AFolderOfBrokenFilesLeavesTheOldPage) {
    const QString good = writePictures("broken/good", {"fine.png"});
    QDir().mkpath(home() + "/broken/zz-bad");
    writeBroken(home() + "/broken/zz-bad/bad1.png");
    writeBroken(home() + "/broken/zz-bad/bad2.png");
    Viewer viewer("DefaultReachListEndPolicy=0\n", QSize(160, 120));
    viewer.open(good);
    QTimer::singleShot(200, [] {
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    viewer.view().MovePage(true, Step::Folder);
    EXPECT_EQ(viewer.shownNames(), QStringList{"fine.png"});
    EXPECT_EQ(rgb(viewer.frame().pixel(80, 60)), kRed);
}

TEST(Navigation, APageMoveWithNothingOnScreenMovesNothing) {
    QDir().mkpath(home() + "/nothing/here");
    Viewer viewer("DefaultReachListEndPolicy=1\n", QSize(160, 120));
    viewer.open(home() + "/nothing/here");
    EXPECT_FALSE(viewer.view().MovePage(true, Step::Image));
    EXPECT_TRUE(viewer.shownNames().isEmpty());
}

struct TwinCase {
    const char* name;
    QByteArray settings;
    QSize second;  // size of the second picture
    int moves;     // page moves before looking
    QStringList shown;
};

class TwinPages : public ::testing::TestWithParam<TwinCase> {};

TEST_P(TwinPages, ShrinkToOneImageWhenTheyMust) {
    const TwinCase& c = GetParam();
    const QString folder = writePictures(QString("twin-%1").arg(c.name), {"a.png", "c.png"});
    writePictures(QString("twin-%1").arg(c.name), {"b.png"}, c.second);
    Viewer viewer("DefaultReachListEndPolicy=2\n" + c.settings, QSize(200, 120), 2);
    viewer.open(folder);
    for (int i = 0; i < c.moves; ++i) viewer.view().MovePage(true, Step::Image);
    EXPECT_EQ(viewer.shownNames(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TwinPages,
    ::testing::Values(
        TwinCase{"TwoAtTheStart", "", {48, 64}, 0, {"a.png", "b.png"}},
        TwinCase{"OneAtTheEndOfTheList", "", {48, 64}, 1, {"c.png"}},
        TwinCase{"OneWhenTheSecondIsWide", "ShowOneImageWhenWgtH=1\n", {64, 48}, 0, {"a.png"}},
        TwinCase{
            "WideIsFineWhenNotAsked", "ShowOneImageWhenWgtH=0\n", {64, 48}, 0, {"a.png", "b.png"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Navigation, OneImageMovesShiftThePair) {
    const QString folder = writePictures("shift", {"a.png", "b.png", "c.png"}, {48, 64});
    Viewer viewer("", QSize(200, 120), 2);
    viewer.open(folder);
    EXPECT_TRUE(viewer.view().MoveOneImage(true));
    EXPECT_EQ(viewer.shownNames(), (QStringList{"b.png", "c.png"}));
    EXPECT_TRUE(viewer.view().MoveOneImage(false));
    EXPECT_EQ(viewer.shownNames(), (QStringList{"a.png", "b.png"}));
}

TEST(Navigation, APreloadedPageIsShownWithoutDecodingAgain) {
    const QString folder = writePictures("preload", {"a.png", "b.png", "c.png"});
    Viewer viewer("", QSize(160, 120));
    viewer.open(folder);
    {
        const std::lock_guard load(viewer.document().loadLock());
        viewer.document().PreloadAhead();
    }
    EXPECT_TRUE(viewer.document().preloadDone());
    // Idle time also makes the textures of the page ahead.
    const std::vector<int> ahead = viewer.document().slotsAhead();
    ASSERT_EQ(ahead.size(), 1u);
    viewer.view().PrepareAhead();
    const auto premade = viewer.document().slot(ahead.front()).textures();
    ASSERT_NE(premade, nullptr);
    EXPECT_TRUE(viewer.document().slotsAhead().empty());

    const uint64_t loads = decode::SPIHandler::loadCount();
    EXPECT_TRUE(viewer.view().MovePage(true, Step::Image));
    EXPECT_EQ(viewer.shownNames(), QStringList{"b.png"});
    EXPECT_EQ(rgb(viewer.frame().pixel(80, 60)), kRed);
    EXPECT_EQ(decode::SPIHandler::loadCount(), loads);
    EXPECT_EQ(static_cast<decode::SlotTextures*>(viewer.view().items().front().textures.get()),
              premade.get());
}

TEST(Navigation, ParentFolderPutsTheCursorOnTheFolderLeft) {
    const QString child = writePictures("up/child", {"c.png"});
    writePictures("up", {"p.png"});
    Viewer viewer("", QSize(160, 120));
    viewer.open(child);
    viewer.view().GotoParent();
    EXPECT_TRUE(viewer.document().containerPath().endsWith("/up/"));
    const filelist::FileListUtil* list = viewer.document().list();
    ASSERT_NE(list, nullptr);
    ASSERT_GE(viewer.view().fileListCursor(), 0);
    EXPECT_EQ(list->at(viewer.view().fileListCursor()).name, "child");
    // Opening the entry under the cursor goes back in.
    viewer.view().OpenAtCursor(false, true);  // files only: a folder is left alone
    EXPECT_TRUE(viewer.document().containerPath().endsWith("/up/"));
    viewer.view().OpenAtCursor(false, false);
    EXPECT_EQ(viewer.shownNames(), QStringList{"c.png"});
}

}  // namespace
}  // namespace tesuvo::display
