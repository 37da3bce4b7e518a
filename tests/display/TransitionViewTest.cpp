// Slide transitions in a real window: the old and the new picture blended on screen, input held
// until the transition ends, and the pages that come in without one.
#include "../support/TimeScale.h"
#include "ViewerHarness.h"
#include "decode/DecodeSettings.h"

#include <QElapsedTimer>

namespace tesuvo::display {
namespace {

using namespace harness;
using Step = ImageView::StepKind;
using commands::CommandId;

// One plain picture per name and colour, in a folder under the test's home.
QString writeColours(const QString& folder, const QList<QPair<QString, QRgb>>& pictures) {
    QDir().mkpath(home() + "/" + folder);
    for (const auto& [name, colour] : pictures) {
        const QString written = writeHalves("tmp-" + name, 64, 48, colour, colour, false);
        QFile::remove(home() + "/" + folder + "/" + name);
        EXPECT_TRUE(QFile::rename(written, home() + "/" + folder + "/" + name));
    }
    return home() + "/" + folder;
}

TEST(Transition, ASimpleBlendShowsBothPicturesHalfWayAndHoldsInputUntilItEnds) {
    const QString folder =
        writeColours("blend", {{"a.png", kRed}, {"b.png", kBlue}, {"c.png", kGreen}});
    Viewer viewer("[Effect]\nEnableEffect=1\nEffectMode=1\nEffectTime=2500\n", QSize(160, 120));
    viewer.open(folder);
    ASSERT_EQ(rgb(viewer.frame().pixel(80, 60)), kRed);

    ASSERT_TRUE(viewer.view().MovePage(true, Step::Image));
    EXPECT_EQ(viewer.view().transitionMode(), 1);
    EXPECT_TRUE(viewer.view().busy());
    // A move asked for meanwhile waits for the transition.
    viewer.view().RunCommand(CommandId::NextImage, 0);
    EXPECT_EQ(viewer.view().pendingInput(), 1u);
    EXPECT_EQ(viewer.shownNames(), QStringList{"b.png"});

    bool sawBlend = false;
    QElapsedTimer clock;
    clock.start();
    while (viewer.view().transitionMode() != 0 && clock.elapsed() < 10000) {
        const QRgb centre = viewer.frame().pixel(80, 60);
        if (qRed(centre) > 40 && qBlue(centre) > 40 && qGreen(centre) < 40) sawBlend = true;
        QTest::qWait(20);
    }
    EXPECT_TRUE(sawBlend) << "no frame showed red and blue together";
    // The queued move ran once the first transition ended, with a transition of its own.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return viewer.shownNames() == QStringList{"c.png"} &&
                   viewer.view().transitionMode() == 0;
        },
        tesuvo::test::scaledMs(10000)));
    EXPECT_EQ(viewer.view().pendingInput(), 0u);
    EXPECT_EQ(rgb(viewer.frame().pixel(80, 60)), kGreen);
}

struct QuietCase {
    const char* name;
    const char* ini;
};

// Pages that come in at once: effects off, mode none, a time of 0, a mode out of range.
TEST(Transition, PagesComeInAtOnceWhenNoTransitionRuns) {
    const QString folder = writeColours("quiet", {{"a.png", kRed}, {"b.png", kBlue}});
    for (const QuietCase& c :
         {QuietCase{"effects off", "EnableEffect=0\nEffectMode=1\n"},
          QuietCase{"mode none", "EnableEffect=1\nEffectMode=0\n"},
          QuietCase{"mode past the last", "EnableEffect=1\nEffectMode=12\n"},
          QuietCase{"time 0", "EnableEffect=1\nEffectMode=1\nEffectTime=0\n"},
          QuietCase{"negative time", "EnableEffect=1\nEffectMode=6\nEffectTime=-5\n"}}) {
        SCOPED_TRACE(c.name);
        Viewer viewer(QByteArray("[Effect]\n") + c.ini, QSize(160, 120));
        viewer.open(folder);
        ASSERT_TRUE(viewer.view().MovePage(true, Step::Image));
        EXPECT_EQ(rgb(viewer.frame().pixel(80, 60)), kBlue);
        EXPECT_EQ(viewer.view().transitionMode(), 0);
        EXPECT_FALSE(viewer.view().busy());
    }
}

TEST(Transition, AMovieOnTheNewPageComesInWithoutATransition) {
    const QString folder = writeColours("movie", {{"a.png", kRed}});
    QFile movie(folder + "/b.avi");
    ASSERT_TRUE(movie.open(QIODevice::WriteOnly));
    movie.write("a movie the test's hook opens");
    movie.close();
    decode::DecoderHooks::process().openMovie = [](decode::ImageSlot&,
                                                   const decode::DecodeSource&) { return 0; };
    Viewer viewer(
        "DefaultReachListEndPolicy=2\n[Effect]\nEnableEffect=1\nEffectMode=1\nEffectTime=5000\n",
        QSize(160, 120));
    viewer.open(folder);
    ASSERT_TRUE(viewer.view().MovePage(true, Step::Image));
    EXPECT_EQ(viewer.shownNames(), QStringList{"b.avi"});
    EXPECT_EQ(viewer.view().transitionMode(), 0);
    EXPECT_FALSE(viewer.view().busy());
    decode::DecoderHooks::process().openMovie = {};
}

// Every effect runs to its end on a real page change and leaves the new page drawn plainly.
TEST(Transition, EveryEffectEndsOnThePlainNewPage) {
    const QString folder = writeColours("all", {{"a.png", kRed}, {"b.png", kBlue}});
    Viewer viewer("DefaultReachListEndPolicy=1\n[Effect]\nEnableEffect=1\nEffectTime=150\n",
                  QSize(160, 120));
    viewer.open(folder);
    for (int mode = 1; mode <= 11; ++mode) {
        SCOPED_TRACE(mode);
        viewer.view().settings().setNumber(platform::NumberSetting::EffectMode, mode);
        ASSERT_TRUE(viewer.view().MovePage(true, Step::Image));
        EXPECT_EQ(viewer.view().transitionMode(), mode);
        EXPECT_TRUE(QTest::qWaitFor([&] { return viewer.view().transitionMode() == 0; },
                                    tesuvo::test::scaledMs(5000)));
        const QRgb expected = mode % 2 == 1 ? kBlue : kRed;
        EXPECT_EQ(rgb(viewer.frame().pixel(80, 60)), expected);
        for (const DisplayItem& item : viewer.view().items()) {
            EXPECT_DOUBLE_EQ(item.opacity, 1);
            EXPECT_TRUE(item.visible);
            EXPECT_FALSE(item.usePerPieceMatrices || item.usePieceMatrix);
        }
    }
}

}  // namespace
}  // namespace tesuvo::display
