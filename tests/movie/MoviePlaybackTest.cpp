// Movies and animated GIFs playing in a real view: end policies, twin pages, pausing, the movie
// commands, the on-screen controller driven with the mouse, and a lost GL context.
#include "../display/ViewerHarness.h"
#include "../support/MovieFixtures.h"
#include "../support/TimeScale.h"
#include "movie/MovieSupport.h"
#include "widgets/OverlayLayer.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStyleHints>

#include <set>

namespace tesuvo::movie {
namespace {

using decode::kMovieTimePerSecond;
using display::harness::home;
using display::harness::Viewer;

bool near(QRgb actual, QRgb expected) {
    return std::abs(qRed(actual) - qRed(expected)) < 48 &&
           std::abs(qGreen(actual) - qGreen(expected)) < 48 &&
           std::abs(qBlue(actual) - qBlue(expected)) < 48;
}

constexpr QRgb kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255), kLime = qRgb(0, 255, 0);

class MoviePlayback : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef TESUVO_SANITIZED_BUILD
        GTEST_SKIP() << "libmpv's own threads and allocations are outside the sanitizers' view";
#endif
    }

    // A fixture in its own folder, so a list holds only what the test puts beside it.
    static QString clipIn(const QString& folder, const QString& name, const QStringList& colours,
                          double secondsEach) {
        QDir().mkpath(home() + "/" + folder);
        const QString path = home() + "/" + folder + "/" + name;
        EXPECT_TRUE(testing::writeColourClip(path, colours, secondsEach, 160, 120));
        return path;
    }

    static void startViewer(std::unique_ptr<Viewer>& viewer, const QByteArray& ini,
                            int imagesPerPage = 1) {
        viewer = std::make_unique<Viewer>(ini, QSize(320, 240), imagesPerPage);
        InstallMovies(viewer->view());
    }

    static decode::SlotMovie* waitForFrames(Viewer& viewer) {
        decode::SlotMovie* movie = viewer.view().CurrentMovie();
        EXPECT_NE(movie, nullptr);
        if (!movie) return nullptr;
        // Playback starts once the page is on screen.
        EXPECT_TRUE(
            QTest::qWaitFor([movie] { return movie->framesRendered() > 0 && movie->playing(); },
                            tesuvo::test::scaledMs(10000)));
        return movie;
    }

    static QRgb centre(Viewer& viewer) {
        const QImage frame = viewer.frame();
        return frame.pixel(frame.width() / 2, frame.height() / 2);
    }
};

TEST_F(MoviePlayback, StopPolicyLeavesTheLastFrameAndRepeatPlaysOn) {
    const QString clip = clipIn("stop", "red-then-blue.avi", {"red", "blue"}, 0.5);
    std::unique_ptr<Viewer> viewer;
    startViewer(viewer, "[Movie]\nMovieEndPolicy=0\n");
    viewer->open(clip);
    decode::SlotMovie* movie = waitForFrames(*viewer);
    ASSERT_TRUE(movie);
    EXPECT_TRUE(movie->playing());
    EXPECT_TRUE(near(centre(*viewer), kRed));
    ASSERT_TRUE(
        QTest::qWaitFor([movie] { return !movie->playing(); }, tesuvo::test::scaledMs(10000)));
    QTest::qWait(100);
    EXPECT_TRUE(near(centre(*viewer), kBlue));
    EXPECT_EQ(viewer->view().CurrentMovie(), movie);  // still on the page
    // Playing again starts from the beginning.
    viewer->view().ToggleMoviePause();
    EXPECT_TRUE(movie->playing());
    decode::MovieTime position = 0;
    ASSERT_TRUE(movie->GetPosition(position));
    EXPECT_LT(position, kMovieTimePerSecond / 2);
}

TEST_F(MoviePlayback, RepeatPolicyRestartsWithoutStopping) {
    const QString clip = clipIn("repeat", "red-then-blue.avi", {"red", "blue"}, 0.4);
    std::unique_ptr<Viewer> viewer;
    startViewer(viewer, "[Movie]\nMovieEndPolicy=1\n");
    viewer->open(clip);
    decode::SlotMovie* movie = waitForFrames(*viewer);
    ASSERT_TRUE(movie);
    // Across two ends: never stopped, and the position comes back to the start.
    bool alwaysPlaying = true, wentBack = false;
    decode::MovieTime last = 0;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 2500) {
        QTest::qWait(40);
        alwaysPlaying = alwaysPlaying && movie->playing();
        decode::MovieTime now = 0;
        if (movie->GetCurrentPosition(now)) {
            if (now + kMovieTimePerSecond / 5 < last) wentBack = true;
            last = now;
        }
    }
    EXPECT_TRUE(alwaysPlaying);
    EXPECT_TRUE(wentBack);
}

TEST_F(MoviePlayback, NextPolicyOpensTheFollowingFile) {
    const QString clip = clipIn("next", "a-movie.avi", {"red"}, 0.5);
    display::harness::writeHalves("next/b-picture.png", 40, 40, display::harness::kGreen,
                                  display::harness::kGreen, false);
    std::unique_ptr<Viewer> viewer;
    startViewer(viewer, "[Movie]\nMovieEndPolicy=2\n");
    viewer->open(clip);
    ASSERT_TRUE(waitForFrames(*viewer));
    EXPECT_TRUE(
        QTest::qWaitFor([&viewer] { return viewer->shownNames() == QStringList{"b-picture.png"}; },
                        tesuvo::test::scaledMs(10000)));
}

TEST_F(MoviePlayback, TwinModeShowsEachMovieAloneAndEndsTheOneShown) {
    clipIn("twin", "1-left.avi", {"red"}, 0.6);
    clipIn("twin", "2-right.avi", {"blue"}, 0.9);
    std::unique_ptr<Viewer> viewer;
    startViewer(viewer, "[Movie]\nMovieEndPolicy=0\n", 2);
    filelist::Document& document = viewer->document();
    viewer->open(home() + "/twin");
    // A movie takes a page of its own.
    ASSERT_EQ(viewer->shownNames(), QStringList{"1-left.avi"});
    decode::SlotMovie* first = waitForFrames(*viewer);
    ASSERT_TRUE(first);
    viewer->view().MovePage(true, display::ImageView::StepKind::Image);
    ASSERT_EQ(viewer->shownNames(), QStringList{"2-right.avi"});
    decode::SlotMovie* second = waitForFrames(*viewer);
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(second->playing());
    // The page left behind fell silent, if its movie is still open.
    for (int ring = 0; ring < filelist::Document::kSlotCount; ++ring) {
        decode::SlotMovie* movie = document.slot(ring).movie();
        if (movie && movie != second) {
            EXPECT_FALSE(movie->playing());
        }
    }
    // The end of the movie shown reaches it, and it stays on the page.
    EXPECT_TRUE(
        QTest::qWaitFor([second] { return !second->playing(); }, tesuvo::test::scaledMs(10000)));
    EXPECT_EQ(viewer->shownNames(), QStringList{"2-right.avi"});
    EXPECT_TRUE(near(centre(*viewer), kBlue));
}

TEST_F(MoviePlayback, FramesAreDrawnAtTheViewsSizeUntilAZoomAsksForMore) {
    QDir().mkpath(home() + "/zoom");
    const QString clip = home() + "/zoom/large.avi";
    ASSERT_TRUE(testing::writeColourClip(clip, {"red"}, 2.0, 640, 480, false));
    std::unique_ptr<Viewer> viewer;
    startViewer(viewer, "[Movie]\nMovieEndPolicy=0\n");
    viewer->open(clip);
    decode::ImageSlot* slot = viewer->view().CurrentMovieSlot();
    ASSERT_TRUE(slot);
    ASSERT_TRUE(waitForFrames(*viewer));
    // 640 x 480 in a 320 x 240 view: frames of 320 x 240, the picture still 640 x 480.
    EXPECT_EQ(slot->info().width, 320);
    EXPECT_EQ(slot->info().shownWidth(), 640);
    viewer->view().ToggleMoviePause();
    viewer->view().Zoom(2.0);
    viewer->frame();
    EXPECT_TRUE(QTest::qWaitFor([slot] { return slot->info().width == 640; },
                                tesuvo::test::scaledMs(3000)));
    EXPECT_FALSE(slot->info().decodedForView());
    QTest::qWait(100);
    EXPECT_TRUE(near(centre(*viewer), kRed));
}

TEST_F(MoviePlayback, PauseKeepsTheFrameShown) {
    const QString clip = clipIn("pause", "red-then-blue.avi", {"red", "blue"}, 1.0);
    std::unique_ptr<Viewer> viewer;
    startViewer(viewer, "[Movie]\nMovieEndPolicy=0\n");
    viewer->open(clip);
    decode::SlotMovie* movie = waitForFrames(*viewer);
    ASSERT_TRUE(movie);
    viewer->view().RunCommand(commands::CommandId::MoviePause, 0);
    EXPECT_FALSE(movie->playing());
    QTest::qWait(100);
    const QImage before = viewer->frame();
    QTest::qWait(1500);  // past the change of colour, had it played on
    EXPECT_EQ(viewer->frame(), before);
    EXPECT_TRUE(near(before.pixel(160, 120), kRed));
}

TEST_F(MoviePlayback, CommandsSetVolumeMuteSeekAndRate) {
    const QString clip =
        clipIn("commands", "four-seconds.avi", {"red", "lime", "blue", "yellow"}, 1.0);
    std::unique_ptr<Viewer> viewer;
    startViewer(viewer, "MovieVolume=60\n[Movie]\nMovieEndPolicy=0\n");
    display::ImageView& view = viewer->view();
    viewer->open(clip);
    decode::SlotMovie* movie = waitForFrames(*viewer);
    ASSERT_TRUE(movie);
    using commands::CommandId;

    // Mute twice gives the volume back; a volume command clears the mute.
    EXPECT_DOUBLE_EQ(view.movieVolume(), 0.6);
    view.RunCommand(CommandId::MovieMute, 0);
    EXPECT_TRUE(view.movieMuted());
    view.RunCommand(CommandId::MovieMute, 0);
    EXPECT_FALSE(view.movieMuted());
    EXPECT_DOUBLE_EQ(view.movieVolume(), 0.6);
    view.RunCommand(CommandId::MovieMute, 0);
    view.RunCommand(CommandId::MovieVolume, 0);
    EXPECT_FALSE(view.movieMuted());
    EXPECT_DOUBLE_EQ(view.movieVolume(), 0.0);
    EXPECT_EQ(view.settings().number(platform::NumberSetting::MovieVolume), 0);
    view.RunCommand(CommandId::MovieVolume, 150);
    EXPECT_DOUBLE_EQ(view.movieVolume(), 1.0);

    // Seeking: absolute 3 s, then 5 s back lands on 0; half of the length is 2 s.
    const auto secondsNow = [movie] {
        decode::MovieTime position = -1;
        movie->GetCurrentPosition(position);
        return double(position) / kMovieTimePerSecond;
    };
    view.RunCommand(CommandId::MoviePause, 0);
    view.RunCommand(CommandId::MovieSeekSeconds, 0, 3);
    EXPECT_TRUE(movie->playing());  // a seek plays
    view.RunCommand(CommandId::MoviePause, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(secondsNow() - 3.0) < 0.3; },
                                tesuvo::test::scaledMs(3000)))
        << secondsNow();
    view.RunCommand(CommandId::MovieSeekSeconds, 1, -5);
    view.RunCommand(CommandId::MoviePause, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return secondsNow() < 0.3; }, tesuvo::test::scaledMs(3000)))
        << secondsNow();
    ASSERT_TRUE(QTest::qWaitFor([movie] {
        decode::MovieTime earliest = 0, latest = 0;
        return movie->GetAvailable(earliest, latest);
    }));
    view.RunCommand(CommandId::MovieSeekPercent, 0, 50);
    view.RunCommand(CommandId::MoviePause, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(secondsNow() - 2.0) < 0.3; },
                                tesuvo::test::scaledMs(3000)))
        << secondsNow();

    // Rates: absolute, backwards, refused, relative.
    view.RunCommand(CommandId::MovieSpeed, 0, 50);
    EXPECT_EQ(movie->ratePercent(), 50);
    view.RunCommand(CommandId::MovieSpeed, 0, 200);
    EXPECT_EQ(movie->ratePercent(), 200);
    view.RunCommand(CommandId::MovieSpeed, 0, -100);
    EXPECT_EQ(movie->ratePercent(), -100);
    view.RunCommand(CommandId::MovieSpeed, 0, 0);
    EXPECT_EQ(movie->ratePercent(), -100);  // mpv cannot stand still: the rate stays
    view.RunCommand(CommandId::MovieSpeed, 0, 100);
    view.RunCommand(CommandId::MovieSpeed, 1, 50);
    EXPECT_EQ(movie->ratePercent(), 150);
}

// Mouse input at client points of the view through the X server, as a user's. (No --sync:
// xdotool would wait for a move that does not come when the pointer is there already.)
void xdotool(const QStringList& arguments) {
    QProcess::execute("xdotool", arguments);
    QTest::qWait(150);
}

void moveTo(QWidget& window, QPoint at) {
    const QPoint global = window.mapToGlobal(at);
    xdotool({"mousemove", QString::number(global.x()), QString::number(global.y())});
}

void clickAt(QWidget& window, QPoint at) {
    moveTo(window, at);
    xdotool({"click", "1"});
    // Two clicks in a row would make a double click of the next one.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void dragFrom(QWidget& window, QPoint from, QPoint to) {
    moveTo(window, from);
    xdotool({"mousedown", "1"});
    moveTo(window, to);
    xdotool({"mouseup", "1"});
}

TEST_F(MoviePlayback, ControllerButtonsDriveTheMovie) {
    const QString clip = clipIn("controller", "long.avi", {"red", "blue"}, 10.0);
    std::unique_ptr<Viewer> viewer;
    startViewer(viewer, "[Movie]\nMovieEndPolicy=0\n");
    display::ImageView& view = viewer->view();
    widgets::OverlayLayer overlay(view);
    viewer->open(clip);
    decode::SlotMovie* movie = waitForFrames(*viewer);
    ASSERT_TRUE(movie);
    view.ToggleMoviePause();  // paused: the controller stays open
    viewer->frame();
    const widgets::MovieControllerLayout layout = overlay.movieController().layout();
    ASSERT_GT(layout.controller.width(), 0);
    const auto centreOf = [](const widgets::WidgetRect& r) {
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };

    clickAt(view, centreOf(layout.fastForward));
    EXPECT_EQ(movie->ratePercent(), 200);
    EXPECT_TRUE(movie->playing());  // a rate button plays
    clickAt(view, centreOf(layout.fastForward));
    EXPECT_EQ(movie->ratePercent(), 100);
    clickAt(view, centreOf(layout.fastForward));
    clickAt(view, centreOf(layout.rewind));
    EXPECT_EQ(movie->ratePercent(), -200);

    // Play/pause toggles.
    clickAt(view, centreOf(layout.playPause));
    EXPECT_FALSE(movie->playing());
    clickAt(view, centreOf(layout.playPause));
    EXPECT_TRUE(movie->playing());

    // Mute, then a drag on the volume bar past either end: clamped, and no longer muted.
    clickAt(view, centreOf(layout.mute));
    EXPECT_TRUE(view.movieMuted());
    dragFrom(view, centreOf(layout.volume), QPoint(view.width() - 2, centreOf(layout.volume).y()));
    EXPECT_DOUBLE_EQ(view.movieVolume(), 1.0);
    EXPECT_FALSE(view.movieMuted());
    dragFrom(view, centreOf(layout.volume),
             QPoint(layout.mute.left - 30, centreOf(layout.volume).y()));
    EXPECT_DOUBLE_EQ(view.movieVolume(), 0.0);

    // The position bar: a click near its right end seeks there.
    view.RunCommand(commands::CommandId::MovieSpeed, 0, 100);
    view.ToggleMoviePause();
    EXPECT_FALSE(movie->playing());
    clickAt(view, QPoint(layout.positionBar.right - 20, centreOf(layout.positionBar).y()));
    EXPECT_TRUE(movie->playing());  // a seek from the bar plays
    decode::MovieTime position = 0;
    ASSERT_TRUE(movie->GetPosition(position));
    EXPECT_GT(position, 15 * kMovieTimePerSecond);
    EXPECT_TRUE(QTest::qWaitFor([&] { return near(centre(*viewer), kBlue); },
                                tesuvo::test::scaledMs(3000)));
}

TEST_F(MoviePlayback, AnimatedGifFramesChangeOnScreen) {
    QDir().mkpath(home() + "/gif");
    const QString gif = home() + "/gif/red-lime-blue.gif";
    ASSERT_TRUE(testing::writeAnimatedGif(gif, {"red", "lime", "blue"}, 0.5, 64, 48));
    std::unique_ptr<Viewer> viewer;
    startViewer(viewer, "[Movie]\nMovieEndPolicy=1\n");
    viewer->open(gif);
    ASSERT_TRUE(waitForFrames(*viewer));
    std::set<QRgb> seen;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 2000 && seen.size() < 3) {
        const QRgb pixel = centre(*viewer);
        for (QRgb colour : {kRed, kLime, kBlue})
            if (near(pixel, colour)) seen.insert(colour);
        QTest::qWait(60);
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(MoviePlayback, PlayingMovieSurvivesTheLossOfTheGlContext) {
    const QString clip = clipIn("context", "red.avi", {"red"}, 4.0);
    std::unique_ptr<Viewer> viewer;
    startViewer(viewer, "[Movie]\nMovieEndPolicy=1\n");
    display::ImageView& view = viewer->view();
    viewer->open(clip);
    decode::SlotMovie* movie = waitForFrames(*viewer);
    ASSERT_TRUE(movie);
    QTest::qWait(1200);
    decode::MovieTime before = 0;
    ASSERT_TRUE(movie->GetCurrentPosition(before));
    QSignalSpy created(&view, &display::ImageView::deviceCreated);
    // A widget moved into another window gets a new context: the old one is lost.
    QWidget host;
    host.resize(320, 240);
    view.setParent(&host);
    host.show();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ASSERT_TRUE(created.count() > 0 || created.wait(10000));
    const uint64_t framesBefore = movie->framesRendered();
    EXPECT_TRUE(QTest::qWaitFor([&] { return movie->framesRendered() > framesBefore + 3; },
                                tesuvo::test::scaledMs(10000)));
    EXPECT_TRUE(movie->playing());
    EXPECT_TRUE(near(centre(*viewer), kRed));
    // It went on from where it stood, not from the start.
    decode::MovieTime after = 0;
    ASSERT_TRUE(movie->GetCurrentPosition(after));
    EXPECT_GE(after, before);
    view.setParent(nullptr);
}

}  // namespace
}  // namespace tesuvo::movie
