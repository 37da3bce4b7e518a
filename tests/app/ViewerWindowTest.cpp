// The real program in a real window: start-up, exit keys, single-instance hand-over, the temporary
// folder, a stale instance lock and screen-saver runs.
#include "../support/MovieFixtures.h"
#include "ViewerProcess.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const QString kSamples = QStringLiteral(TESUVO_SOURCE_DIR "/samples/");

// The caption of the viewer's one window once it holds `part` (the last one read when it never
// does within five seconds).
QString captionOnceItHolds(ViewerProcess& viewer, const QString& part) {
    const QStringList windows = viewer.visibleWindows(true);
    if (windows.size() != 1) return QStringLiteral("(%1 windows)").arg(windows.size());
    QString caption;
    for (int i = 0; i < 100 && !caption.contains(part); ++i) {
        caption = ViewerProcess::run("xdotool", {"getwindowname", windows.front()}).trimmed();
        QThread::msleep(50);
    }
    return caption;
}

class ViewerWindowTest : public ::testing::Test {
protected:
    QString home() const { return home_.path(); }
    QString tempFolder() const { return home_.path() + "/TesuvoTemp/"; }

    void writeSettings(const QByteArray& text) const {
        QFile file(home_.filePath("Tesuvo.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QByteArray settingsText() const {
        QFile file(home_.filePath("Tesuvo.ini"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void touch(const QString& path) const {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A folder holding 1.jpg, 2.jpg and 3.jpg, copies of one sample.
    QString folderOfThreeJpegs(const QString& name) const {
        const QString folder = home() + "/" + name;
        QDir().mkpath(folder);
        for (const char* file : {"1.jpg", "2.jpg", "3.jpg"})
            EXPECT_TRUE(QFile::copy(kSamples + "01-landscape-with-exif.jpg", folder + "/" + file));
        return folder;
    }
    ViewerProcess::Options options(QStringList arguments) const {
        ViewerProcess::Options o;
        o.home = home();
        o.arguments = std::move(arguments);
        return o;
    }

    QTemporaryDir home_;
};

TEST_F(ViewerWindowTest, ShowsTheSavedWindowInItsBackgroundAndWritesExitKeys) {
    writeSettings(
        "[Window]\nLeft=20\nTop=30\nRight=520\nBottom=430\n"
        "[Settings]\nBGColorR=200\nBGColorG=30\nBGColorB=60\n");
    // A folder without images: the view shows its background alone.
    const QString empty = home() + "/empty";
    QDir().mkpath(empty);
    ViewerProcess viewer(options({empty}));
    ASSERT_TRUE(viewer.waitForTrace("first-frame"));
    const QStringList windows = viewer.visibleWindows(true);
    ASSERT_EQ(windows.size(), 1);

    const QString geometry =
        ViewerProcess::run("xdotool", {"getwindowgeometry", "--shell", windows.front()});
    EXPECT_TRUE(geometry.contains("X=20\n")) << geometry.toStdString();
    EXPECT_TRUE(geometry.contains("WIDTH=500\n")) << geometry.toStdString();
    EXPECT_TRUE(geometry.contains("HEIGHT=400")) << geometry.toStdString();

    const QString shot = home() + "/window.png";
    ViewerProcess::run("import", {"-window", windows.front(), shot});
    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    // The bottom half is the view, cleared to the background colour.
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() * 3 / 4).rgb(), qRgb(200, 30, 60));

    viewer.pressKey("Escape");
    ASSERT_TRUE(viewer.waitForExit());
    EXPECT_EQ(viewer.exitCode(), 0);
    const QByteArray written = settingsText();
    for (const char* line :
         {"Left=20\n", "Top=30\n", "Right=520\n", "Bottom=430\n", "IsFullscreen=0\n",
          "AutoHideMenu=0\n", "FitAlways=1\n", "BGColorR=200\n"})
        EXPECT_TRUE(written.contains(line)) << line;
    EXPECT_TRUE(written.contains("LastPathName=" + empty.toUtf8() + "/\n")) << written.data();
    EXPECT_FALSE(written.contains("TexSize"));  // a dialog key is not written at exit
}

TEST_F(ViewerWindowTest, CaptionNamesThePageAndTheNextPageIsPreloadedAtIdleTime) {
    ViewerProcess viewer(options({kSamples}));
    ASSERT_TRUE(viewer.waitForTrace("shown"));
    // Idle time after the first page decodes the next one.
    ASSERT_TRUE(viewer.waitForTrace("preloaded"));
    const QString caption = captionOnceItHolds(viewer, "(1/");
    // The count is of the viewable entries: the four pictures, not the folder or the archive.
    EXPECT_TRUE(caption.startsWith("01-landscape-with-exif.jpg (1/4) [")) << caption.toStdString();
    EXPECT_TRUE(caption.contains("x24]")) << caption.toStdString();
    viewer.terminate();
    ASSERT_TRUE(viewer.waitForExit());
}

TEST_F(ViewerWindowTest, ADocumentPageIsNamedByItsNumberAndRenderedOffTheGuiThread) {
#ifdef TESUVO_THREAD_SANITIZED_BUILD
    GTEST_SKIP() << "the thread sanitizer stops a program that starts the Ghostscript helper";
#endif
    const QString pdf = home() + "/three-pages.pdf";
    ASSERT_EQ(QProcess::execute("gs", {"-q", "-dSAFER", "-sDEVICE=pdfwrite", "-o", pdf, "-c",
                                       "showpage showpage showpage"}),
              0);
    ViewerProcess viewer(options({pdf}));
    ASSERT_TRUE(viewer.waitForTrace("shown"));
    const QString caption = captionOnceItHolds(viewer, "page 1/3");
    EXPECT_TRUE(caption.startsWith("three-pages.pdf \u2014 page 1/3 [")) << caption.toStdString();
    // The window never waits for Ghostscript: the document is listed and its pages rendered on
    // the prefetch thread, also for the moves.
    for (const auto& [key, page] :
         {std::pair{"space", "00002"}, {"space", "00003"}, {"BackSpace", "00002"}}) {
        viewer.pressKey(key);
        const std::optional<QString> shown = viewer.waitForTrace("shown");
        ASSERT_TRUE(shown.has_value()) << key;
        EXPECT_TRUE(shown->endsWith(QString("three-pages.pdf%1.bmp]").arg(page)))
            << shown->toStdString();
    }
    EXPECT_EQ(viewer.traceCount("document-listing"), 1);
    EXPECT_GE(viewer.traceCount("ghostscript-start"), 3);
    EXPECT_EQ(viewer.traceCount("ghostscript-on-gui-thread"), 0);
    viewer.terminate();
    ASSERT_TRUE(viewer.waitForExit());
}

TEST_F(ViewerWindowTest, CaptionOfASingleImageShowsItsPlaceOnceTheFolderIsListed) {
    // The image is shown before its folder is listed; the list worker lists it at idle time, and
    // the caption follows without any move.
    const QString folder = folderOfThreeJpegs("single");
    ViewerProcess viewer(options({folder + "/1.jpg"}));
    ASSERT_TRUE(viewer.waitForTrace("listed"));
    const QString caption = captionOnceItHolds(viewer, "(1/3)");
    EXPECT_TRUE(caption.startsWith("1.jpg (1/3) [")) << caption.toStdString();
    viewer.terminate();
    ASSERT_TRUE(viewer.waitForExit());
}

TEST_F(ViewerWindowTest, FileListCursorOfASingleImageStandsOnItOnceTheFolderIsListed) {
    // Opened alone, 2.jpg has no list position until its folder is listed; the cursor then moves
    // to it, so Down and Right open the entry after it, not the folder's first one.
    const QString folder = folderOfThreeJpegs("cursor");
    ViewerProcess viewer(options({folder + "/2.jpg"}));
    ASSERT_TRUE(viewer.waitForTrace("listed"));
    // The caption and the cursor follow the listing by one queued call each: once the caption
    // shows the place, the cursor stands on it (on a loaded machine the keys could come first).
    EXPECT_TRUE(captionOnceItHolds(viewer, "(2/3)").contains("(2/3)"));
    viewer.pressKey("Down");
    viewer.pressKey("Right");
    std::optional<QString> shown;
    while ((shown = viewer.waitForTrace("shown")) && !shown->endsWith("3.jpg"))
        EXPECT_FALSE(shown->endsWith("1.jpg"));
    EXPECT_TRUE(shown.has_value());
    viewer.terminate();
    ASSERT_TRUE(viewer.waitForExit());
}

// The nearly white pixels of the band below the window's middle, where the view's own middle is
// (under the menu and tool bars): the text of a notice.
int whiteBelowTheMiddle(ViewerProcess& viewer, const QString& shot) {
    const QStringList windows = viewer.visibleWindows(true);
    if (windows.size() != 1) return -1;
    ViewerProcess::run("import", {"-window", windows.front(), shot});
    const QImage image(shot);
    int white = 0;
    for (int y = image.height() / 2; y < image.height() * 3 / 4; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) > 230) ++white;
    return white;
}

TEST_F(ViewerWindowTest, AFileThatCannotBeShownSaysWhyAndTheMovesGoOnFromIt) {
    // An empty 2a.jpg between 2.jpg and 3.jpg, opened by name: the reason is on screen, and the
    // next and previous moves start from its place.
    const QString folder = folderOfThreeJpegs("unshown");
    touch(folder + "/2a.jpg");
    ViewerProcess viewer(options({folder + "/2a.jpg"}));
    const std::optional<QString> why = viewer.waitForTrace("unshown");
    ASSERT_TRUE(why.has_value());
    EXPECT_TRUE(why->endsWith("2a.jpg: the file is empty")) << why->toStdString();
    int white = 0;
    for (int i = 0; i < 50 && white <= 20; ++i) {
        white = whiteBelowTheMiddle(viewer, home() + "/notice.png");
        QThread::msleep(50);
    }
    EXPECT_GT(white, 20) << "the reason is written in the middle of the view";

    viewer.pressKey("space");
    std::optional<QString> shown = viewer.waitForTrace("shown");
    ASSERT_TRUE(shown.has_value());
    EXPECT_TRUE(shown->endsWith("/3.jpg")) << shown->toStdString();
    viewer.pressKey("BackSpace");
    shown = viewer.waitForTrace("shown");
    ASSERT_TRUE(shown.has_value());
    EXPECT_TRUE(shown->endsWith("/2.jpg")) << shown->toStdString();
    viewer.terminate();
    ASSERT_TRUE(viewer.waitForExit());
}

TEST_F(ViewerWindowTest, ADocumentGhostscriptCannotOpenIsToldAfterOneRun) {
#ifdef TESUVO_THREAD_SANITIZED_BUILD
    GTEST_SKIP() << "the thread sanitizer stops a program that starts the Ghostscript helper";
#endif
    // A file that only starts like a PDF: one count run says it is damaged, and no page of a
    // fallback count is tried.
    const QString folder = folderOfThreeJpegs("document");
    {
        QFile pdf(folder + "/header-only.pdf");
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4\n%nothing else follows\n");
    }
    ViewerProcess viewer(options({folder + "/header-only.pdf"}));
    const std::optional<QString> why = viewer.waitForTrace("unshown");
    ASSERT_TRUE(why.has_value());
    EXPECT_TRUE(why->contains("header-only.pdf: the document is damaged")) << why->toStdString();
    EXPECT_EQ(viewer.traceCount("ghostscript-start"), 1);
    EXPECT_EQ(viewer.traceCount("ghostscript-on-gui-thread"), 0);
    viewer.pressKey("BackSpace");  // the document is listed after the pictures
    const std::optional<QString> shown = viewer.waitForTrace("shown");
    ASSERT_TRUE(shown.has_value());
    EXPECT_TRUE(shown->endsWith("/3.jpg")) << shown->toStdString();
    viewer.terminate();
    ASSERT_TRUE(viewer.waitForExit());
}

TEST_F(ViewerWindowTest, WithoutOpenGL33ItSaysWhatTheDriverOffersAndEndsWithStatusOne) {
    ViewerProcess::Options o = options({folderOfThreeJpegs("old-driver") + "/1.jpg"});
    // Mesa offers only what these say.
    o.environment << "MESA_GL_VERSION_OVERRIDE=2.1"
                  << "MESA_GLSL_VERSION_OVERRIDE=120";
    ViewerProcess viewer(o);
    const std::optional<QString> fatal = viewer.waitForTrace("fatal");
    ASSERT_TRUE(fatal.has_value());
    EXPECT_TRUE(fatal->startsWith("Tesuvo needs OpenGL 3.3; this driver offers 2.1"))
        << fatal->toStdString();
    viewer.pressKeyInEveryWindow("Return");
    ASSERT_TRUE(viewer.waitForExit());
    EXPECT_EQ(viewer.exitCode(), 1);
    EXPECT_TRUE(viewer.errorLines().contains("tesuvo: " + *fatal));
    QFile log(home() + "/tesuvo_d3d.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("Version = 2.1")) << text.constData();
    EXPECT_TRUE(text.contains("Device = not made: OpenGL 3.3 core is not available"));
}

// The libraries of the running process whose file names contain `part`.
QStringList mappedLibraries(qint64 pid, const QString& part) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly)) return {};
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (line.contains(part.toUtf8()))
            found << QString::fromUtf8(line.mid(line.lastIndexOf(' ') + 1));
    found.removeDuplicates();
    return found;
}

TEST_F(ViewerWindowTest, MovieLibrariesLoadWithTheFirstMovieOnly) {
#ifdef TESUVO_SANITIZED_BUILD
    GTEST_SKIP() << "libmpv's own threads and allocations are outside the sanitizers' view";
#endif
    {
        ViewerProcess viewer(options({kSamples}));
        ASSERT_TRUE(viewer.waitForTrace("preloaded"));
        for (const char* library : {"libmpv", "libavcodec", "libavformat", "libswscale"})
            EXPECT_TRUE(mappedLibraries(viewer.pid(), library).isEmpty()) << library;
        viewer.terminate();
        ASSERT_TRUE(viewer.waitForExit());
    }
    // A movie loads them, plays, and the window still closes cleanly.
    const QString clip = home() + "/red.avi";
    ASSERT_TRUE(tesuvo::testing::writeColourClip(clip, {"red"}, 3.0, 160, 120));
    ViewerProcess viewer(options({clip}));
    ASSERT_TRUE(viewer.waitForTrace("movie-opened"));
    EXPECT_FALSE(mappedLibraries(viewer.pid(), "libmpv").isEmpty());
    viewer.terminate();
    ASSERT_TRUE(viewer.waitForExit());
    EXPECT_EQ(viewer.exitCode(), 0);
    const std::optional<QString> closed = viewer.waitForTrace("movie-closed", 1000);
    ASSERT_TRUE(closed);
    EXPECT_TRUE(closed->startsWith("frames=")) << closed->toStdString();
}

TEST_F(ViewerWindowTest, TerminationSignalClosesLikeTheExitCommand) {
    ViewerProcess viewer(options({kSamples + "subfolder"}));
    ASSERT_TRUE(viewer.waitForTrace("first-frame"));
    viewer.terminate();
    ASSERT_TRUE(viewer.waitForExit());
    EXPECT_EQ(viewer.exitCode(), 0);
    EXPECT_TRUE(settingsText().contains("LastPathName=" + kSamples.toUtf8() + "subfolder/\n"));
}

TEST_F(ViewerWindowTest, SecondStartHandsItsPathToTheRunningWindow) {
    ViewerProcess first(options({kSamples}));
    ASSERT_TRUE(first.waitForTrace("first-frame"));

    // A relative path is resolved where the second start ran.
    ViewerProcess::Options second = options({"03-transparent.png"});
    second.workingDirectory = kSamples;
    ViewerProcess withPath(second);
    ASSERT_TRUE(withPath.waitForExit());
    EXPECT_EQ(withPath.exitCode(), 0);
    EXPECT_EQ(first.waitForTrace("activation"), kSamples + "03-transparent.png");
    EXPECT_EQ(first.waitForTrace("open"), kSamples + "03-transparent.png");

    ViewerProcess withoutPath(options({}));
    ASSERT_TRUE(withoutPath.waitForExit());
    EXPECT_EQ(first.waitForTrace("activation"), "");
    EXPECT_EQ(first.visibleWindows(false).size(), 1);

    // A path that is not there is said so by the running window.
    ViewerProcess missing(options({home() + "/no-such-picture.jpg"}));
    ASSERT_TRUE(missing.waitForExit());
    EXPECT_EQ(first.waitForTrace("told"), home() + "/no-such-picture.jpg does not exist.");
    first.pressKeyInEveryWindow("Return");

    first.pressKey("Escape");
    ASSERT_TRUE(first.waitForExit());
    // A single image keeps its folder as the last path.
    EXPECT_TRUE(settingsText().contains("LastPathName=" + kSamples.toUtf8() + "\n"));
}

TEST_F(ViewerWindowTest, OnlyAFirstInstanceEmptiesTheTemporaryFolder) {
    writeSettings("[Settings]\nOnly1Instance=0\n");
    touch(tempFolder() + "left-by-an-earlier-run.jpg");
    ViewerProcess first(options({kSamples}));
    ASSERT_TRUE(first.waitForTrace("first-frame"));
    EXPECT_FALSE(QFile::exists(tempFolder() + "left-by-an-earlier-run.jpg"));

    touch(tempFolder() + "in-use-by-the-first.jpg");
    ViewerProcess second(options({kSamples}));
    ASSERT_TRUE(second.waitForTrace("first-frame"));
    EXPECT_TRUE(QFile::exists(tempFolder() + "in-use-by-the-first.jpg"));
    EXPECT_EQ(first.visibleWindows(false).size(), 1);
    EXPECT_EQ(second.visibleWindows(false).size(), 1);
}

TEST_F(ViewerWindowTest, StaleInstanceLockDoesNotBlockTheNextStart) {
    {
        ViewerProcess crashed(options({kSamples}));
        ASSERT_TRUE(crashed.waitForTrace("first-frame"));
        crashed.kill();  // its lock file and socket stay behind
    }
    touch(tempFolder() + "left-by-the-crash.jpg");
    ViewerProcess next(options({kSamples}));
    ASSERT_TRUE(next.waitForTrace("first-frame"));
    EXPECT_FALSE(QFile::exists(tempFolder() + "left-by-the-crash.jpg"));  // a first instance again

    ViewerProcess third(options({}));  // and the hand-over works again
    ASSERT_TRUE(third.waitForExit());
    EXPECT_TRUE(next.waitForTrace("activation"));
}

TEST_F(ViewerWindowTest, ScreenSaverCopyPreviewsNothingAndRunsOnce) {
    writeSettings("[Settings]\nLastPathName=" + kSamples.toUtf8() + "\n");
    const QString saver = home() + "/Tesuvo.SCR";
    ASSERT_TRUE(QFile::link(TESUVO_PROGRAM_DIR "/tesuvo", saver));

    ViewerProcess::Options preview = options({"-p", "1234"});
    preview.program = saver;
    ViewerProcess previewRun(preview);
    ASSERT_TRUE(previewRun.waitForExit());
    EXPECT_EQ(previewRun.exitCode(), 0);
    EXPECT_FALSE(previewRun.sawTrace("open", kSamples));

    ViewerProcess::Options run = options({"-s"});
    run.program = saver;
    ViewerProcess saverRun(run);
    ASSERT_TRUE(saverRun.waitForTrace("first-frame"));
    EXPECT_EQ(saverRun.waitForTrace("open"), kSamples);  // opened once the window is up

    ViewerProcess secondSaver(run);  // another screen-saver run is active: end at once
    ASSERT_TRUE(secondSaver.waitForExit());
    EXPECT_FALSE(secondSaver.sawTrace("open", kSamples));

    saverRun.pressKey("Escape");
    EXPECT_TRUE(saverRun.waitForExit());
}

TEST_F(ViewerWindowTest, StartingWithoutAPathShowsTheLastImageAgain) {
    QString second;
    {
        ViewerProcess first(options({kSamples}));
        ASSERT_TRUE(first.waitForTrace("shown"));
        ASSERT_EQ(first.visibleWindows(true).size(), 1);
        first.pressKey("space");
        const std::optional<QString> shown = first.waitForTrace("shown");
        ASSERT_TRUE(shown);
        second = *shown;
        first.pressKey("Escape");
        ASSERT_TRUE(first.waitForExit());
    }
    EXPECT_TRUE(QFile::exists(home() + "/tesuvo.his"));
    EXPECT_TRUE(settingsText().contains("LastShowImageHistoryOffset=0\n"));

    // No path: the history's entry is shown, and the start-up folder's own page never is.
    ViewerProcess again(options({}));
    const std::optional<QString> shown = again.waitForTrace("shown");
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, second);
    again.pressKey("Escape");
    ASSERT_TRUE(again.waitForExit());

    // An offset outside the history opens nothing from it.
    for (const char* offset : {"-1", "-49", "120"}) {
        QString text = QString::fromUtf8(settingsText());
        text.replace(QRegularExpression("LastShowImageHistoryOffset=[-0-9]*"),
                     QStringLiteral("LastShowImageHistoryOffset=") + offset);
        writeSettings(text.toUtf8());
        ViewerProcess odd(options({}));
        ASSERT_TRUE(odd.waitForTrace("first-frame")) << offset;
        QThread::msleep(300);
        EXPECT_FALSE(odd.sawTrace("shown", second)) << offset;
        odd.terminate();
        ASSERT_TRUE(odd.waitForExit());
    }
}

}  // namespace
