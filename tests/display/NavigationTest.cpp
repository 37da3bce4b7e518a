// The view still moves pages with the real document and window: the page drawn after a move, the
// real "Go to next folder?" dialog (its buttons, its event loop drawing while the move waits), the
// message for a folder that cannot be shown, and pre-made textures of a pre-loaded page. The rules
// of moving themselves are tested without a display (tests/filelist/NavigatorTest.cpp).
#include "../support/TimeScale.h"
#include "ViewerHarness.h"
#include "decode/ImageSlot.h"
#include "display/FileListBoundDialog.h"
#include "display/ImageTextures.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <thread>

namespace tesuvo::display {
namespace {

using namespace harness;
using Step = ImageView::StepKind;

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

// Presses a button of the next modal dialog as soon as it shows, after `look` has seen it.
void pressInNextDialog(const char* button, std::function<void(QWidget*)> look = {}) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, button, look] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) return;
        poll->stop();
        poll->deleteLater();
        if (look) look(dialog);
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

// The view's tick moves the slideshow on: with "End auto slideshow" it stops on the last image,
// with "Repeat file list" it goes round to the first one.
TEST(Navigation, TheSlideshowStepsToTheEndAndStopsOrGoesRound) {
    const QString folder = writePictures("show", {"a.png", "b.png", "c.png"});
    for (int policy : {1, 0}) {
        Viewer viewer("AutoSlideShowIntervalTime=20\nAutoSlideShowEndListPolicy=" +
                          QByteArray::number(policy) + "\n",
                      QSize(160, 120));
        viewer.open(folder);
        QSignalSpy changed(&viewer.view(), &ImageView::autoSlideshowChanged);
        viewer.view().RunCommand(commands::CommandId::AutoSlideshow, 1);
        ASSERT_TRUE(viewer.view().autoSlideshow());
        if (policy == 1) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !viewer.view().autoSlideshow(); },
                                        tesuvo::test::scaledMs(10000)));
            EXPECT_EQ(viewer.shownNames(), QStringList{"c.png"});
            ASSERT_EQ(changed.count(), 2);
            EXPECT_FALSE(changed.at(1).at(0).toBool());
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return viewer.shownNames() == QStringList{"c.png"}; },
                                        tesuvo::test::scaledMs(10000)));
            EXPECT_TRUE(QTest::qWaitFor([&] { return viewer.shownNames() == QStringList{"a.png"}; },
                                        tesuvo::test::scaledMs(10000)));
            EXPECT_TRUE(viewer.view().autoSlideshow());
            viewer.view().RunCommand(commands::CommandId::AutoSlideshow, 2);  // toggles off
            EXPECT_FALSE(viewer.view().autoSlideshow());
        }
    }
}

TEST(Navigation, TheDialogsRepeatButtonWrapsToTheStartAndTheViewDrawsMeanwhile) {
    const QString folder = writePictures("ask", {"a.png", "b.png"});
    writePictures("ask-zz", {"other.png"});
    Viewer viewer("DefaultReachListEndPolicy=3\n", QSize(160, 120));
    viewer.open(folder);
    ASSERT_TRUE(viewer.view().MovePage(true, Step::Image));
    bool loadLockFree = false;
    uint64_t framesBefore = 0, framesDuring = 0;
    pressInNextDialog("repeat", [&](QWidget*) {
        // No document lock is held while the dialog runs: a worker could take the load lock, and
        // the view draws a frame (which takes the load lock) without waiting.
        std::thread([&] {
            std::unique_lock load(viewer.document().loadLock(), std::try_to_lock);
            loadLockFree = load.owns_lock();
        }).join();
        framesBefore = viewer.view().frameCounter();
        viewer.view().grabFramebuffer();
        framesDuring = viewer.view().frameCounter();
    });
    EXPECT_TRUE(viewer.view().MovePage(true, Step::Image));
    EXPECT_EQ(viewer.shownNames(), QStringList{"a.png"});
    EXPECT_TRUE(loadLockFree);
    EXPECT_GT(framesDuring, framesBefore);
}

TEST(Navigation, CancellingTheDialogChangesNothing) {
    const QString folder = writePictures("cancel/here", {"a.png"});
    for (int i = 0; i < 2000; ++i) QDir().mkpath(home() + QString("/cancel/here/empty%1").arg(i));
    Viewer viewer("DefaultReachListEndPolicy=3\n", QSize(160, 120));
    viewer.open(folder);
    QString status;
    pressInNextDialog("cancel", [&](QWidget* dialog) {
        if (auto* label = dialog->findChild<QLabel*>("status")) status = label->text();
    });
    EXPECT_TRUE(viewer.view().MovePage(true, Step::Image));  // cancel reports success
    EXPECT_EQ(viewer.shownNames(), QStringList{"a.png"});
    EXPECT_TRUE(status.startsWith("Searching…")) << status.toStdString();
}

TEST(Navigation, AFolderOfBrokenFilesLeavesTheOldPage) {
    const QString good = writePictures("broken/good", {"fine.png"});
    QDir().mkpath(home() + "/broken/zz-bad");
    writeBroken(home() + "/broken/zz-bad/bad1.png");
    writeBroken(home() + "/broken/zz-bad/bad2.png");
    Viewer viewer("DefaultReachListEndPolicy=0\n", QSize(160, 120));
    viewer.open(good);
    int boxes = 0;
    auto* closer = new QTimer;
    closer->setInterval(50);
    QObject::connect(closer, &QTimer::timeout, [&boxes] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++boxes;
            box->close();
        }
    });
    closer->start();
    viewer.view().MovePage(true, Step::Folder);
    closer->stop();
    delete closer;
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(viewer.shownNames(), QStringList{"fine.png"});
    EXPECT_EQ(rgb(viewer.frame().pixel(80, 60)), kRed);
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
    EXPECT_EQ(viewer.document().slot(ahead.front()).state(), decode::SlotState::Textured);
    EXPECT_TRUE(viewer.document().slotsAhead().empty());

    const uint64_t loads = decode::ImageSlot::loadCount();
    EXPECT_TRUE(viewer.view().MovePage(true, Step::Image));
    EXPECT_EQ(viewer.shownNames(), QStringList{"b.png"});
    EXPECT_EQ(rgb(viewer.frame().pixel(80, 60)), kRed);
    EXPECT_EQ(decode::ImageSlot::loadCount(), loads);
    EXPECT_EQ(static_cast<decode::SlotTextures*>(viewer.view().items().front().textures.get()),
              premade.get());
}

}  // namespace
}  // namespace tesuvo::display
