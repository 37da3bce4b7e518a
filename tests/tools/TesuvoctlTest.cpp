/*
 * Starts tesuvoctl, and in places the viewer, as separate processes and checks exit codes, both
 * output streams and the files they write. Helpers that create their own settings folder isolate
 * each run; runSettings takes the caller's folder instead, so that one run can read what another
 * saved. Inputs are samples from the source tree or are made on the spot, some by Ghostscript or
 * libarchive. Where a result needs an independent reference, djpeg or ImageMagick decodes the same
 * picture, so these programs must be on the PATH.
 */
#include "../support/ArchiveFixtures.h"
#include "../support/TimeScale.h"
#include "platform/SettingsStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <archive.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// The caller owns the folder, so settings survive from one call to the next. exitCode must point
// to an int; errors may be null when the messages do not matter.
QStringList runSettings(const QString& home, int* exitCode, const QStringList& options = {},
                        QByteArray* errors = nullptr) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESUVO_HOME", home);
    tool.setProcessEnvironment(environment);
    tool.start(TESUVO_PROGRAM_DIR "/tesuvoctl", QStringList{"settings"} + options);
    tool.waitForFinished(tesuvo::test::scaledMs(20000));
    *exitCode = tool.exitCode();
    if (errors) *errors = tool.readAllStandardError();
    // Skipping empty parts drops the piece after the last newline, so the number of lines equals
    // the number of settings printed.
    return QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

TEST(TesuvoctlSettings, SetWritesCheckedValuesAllOrNothing) {
    QTemporaryDir home;
    int exitCode = -1;
    // One run with three assignments. The second is in lower case and its path has no slash at the
    // end; the next run must print the proper key name and the path with a slash added.
    runSettings(home.path(), &exitCode,
                {"--set", "GS_Settings.GSDpi=300", "--set", "settings.susiepathname=/opt/spi",
                 "--set", "Settings.ImageSizeThreshold=1600"});
    ASSERT_EQ(exitCode, 0);
    // A second process reads the same folder, which shows that the values reached the disk.
    QStringList lines = runSettings(home.path(), &exitCode);
    EXPECT_TRUE(lines.contains("GS_Settings.GSDpi=300"));
    EXPECT_TRUE(lines.contains("Settings.SusiePathName=/opt/spi/"));
    EXPECT_TRUE(lines.contains("Settings.ImageSizeThreshold=1600"));
    // An assignment that must be turned down, with a part of the message that has to explain it.
    struct Refused {
        const char* assignment;
        const char* reason;
    };
    // The rows cover different reasons for refusal: a range, a fixed list, a switch of 0 or 1,
    // text for a number, an unknown key and an assignment without an equals sign.
    for (const Refused& r : {
             Refused{"Settings.FileListColumn=41", "between 1 and 40"},
             Refused{"Settings.HistoryCount=150", "in steps of 10"},
             Refused{"Settings.ImageSizeThreshold=900", "one of 0, 800, 1200, 1600, 2400"},
             Refused{"Settings.PrefetchFile=2", "0 or 1"},
             Refused{"Settings.TexSize=big", "not a whole number"},
             Refused{"Settings.NoSuchKey=1", "no such setting"},
             Refused{"GSDpi", "Section.Key=value"},
         }) {
        QByteArray errors;
        // A good value before the bad one is not written either.
        runSettings(home.path(), &exitCode,
                    {"--set", "GS_Settings.GSDpi=200", "--set", r.assignment}, &errors);
        EXPECT_EQ(exitCode, 1) << r.assignment;
        EXPECT_TRUE(errors.contains(r.reason)) << r.assignment << ": " << errors.constData();
    }
    lines = runSettings(home.path(), &exitCode);
    // Still the 300 of the first run. A 200 would mean that one of the refused runs had saved its
    // good assignment before meeting the bad one.
    EXPECT_TRUE(lines.contains("GS_Settings.GSDpi=300"));
}

TEST(TesuvoctlSettings, PrintsEveryEffectiveSetting) {
    QTemporaryDir home;
    {
        QFile ini(home.filePath("Tesuvo.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // Names in lower case must be matched all the same. The negative count is expected back as
        // 0, and abc stays as it is because LoopeRate is kept as text.
        ini.write("[settings]\nhistorycount=-5\nLoopeRate=abc\n[GS_Settings]\nGSDpi=300\n");
    }
    int exitCode = -1;
    const QStringList lines = runSettings(home.path(), &exitCode);
    EXPECT_EQ(exitCode, 0);
    // Compared with the counts of the settings tables, so a setting that is added but not printed
    // fails here.
    EXPECT_EQ(lines.size(),
              tesuvo::platform::kNumberSettingCount + tesuvo::platform::kStringSettingCount);
    for (const char* expected : {"Settings.HistoryCount=0", "Settings.LoopeRate=abc",
                                 "GS_Settings.GSDpi=300", "Settings.TexSize=6", "Window.Right=640",
                                 "Movie.Extensions=.avi;.wmv;.mpg;.mpa;.mpeg;"
                                 ".vob;.rm;.gif;.m2p;"})
        EXPECT_TRUE(lines.contains(expected)) << expected;
    // Reading never writes.
    QFile ini(home.filePath("Tesuvo.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // TexSize appears in the output as a default and was not in the file, so its presence now
    // would mean the run had saved something.
    EXPECT_FALSE(ini.readAll().contains("TexSize"));
}

// Runs tesuvoctl with a fresh settings folder; returns its standard output lines.
QStringList runTool(const QStringList& arguments, int* exitCode) {
    // The folder disappears when the function returns, so files a test wants to look at must be
    // written to a folder of its own. Standard error is not returned; use runToolFully for that.
    QTemporaryDir home;
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESUVO_HOME", home.path());
    tool.setProcessEnvironment(environment);
    tool.start(TESUVO_PROGRAM_DIR "/tesuvoctl", arguments);
    tool.waitForFinished(tesuvo::test::scaledMs(20000));
    *exitCode = tool.exitCode();
    return QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

TEST(TesuvoctlList, PrintsGroupLettersAndDisplayPaths) {
    QTemporaryDir dir;
    // The files are empty, so the expected group letters follow from the names alone: L for .tfl,
    // A for .cbz and F for the rest.
    for (const char* name : {"img10.jpg", "img2.jpg", "notes.txt", "book.tfl", "comic.cbz"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    const QString root = dir.path() + "/";

    struct Case {
        QStringList options;
        QStringList expected;
    };
    // The groups keep the order D, L, A, F in all rows. Without options img2 comes before img10,
    // as numbers are compared by value; rule 1 compares characters, so the 1 of img10 wins.
    // Turning unknown files off removes notes.txt.
    const Case cases[] = {
        {{},
         {"D\t" + root + "sub", "L\t" + root + "book.tfl", "A\t" + root + "comic.cbz",
          "F\t" + root + "img2.jpg", "F\t" + root + "img10.jpg", "F\t" + root + "notes.txt"}},
        {{"--show-unknown", "0", "--rule", "1"},
         {"D\t" + root + "sub", "L\t" + root + "book.tfl", "A\t" + root + "comic.cbz",
          "F\t" + root + "img10.jpg", "F\t" + root + "img2.jpg"}},
        {{"--sort", "1", "--show-unknown", "0"},
         {"D\t" + root + "sub", "L\t" + root + "book.tfl", "A\t" + root + "comic.cbz",
          "F\t" + root + "img10.jpg", "F\t" + root + "img2.jpg"}},
    };
    for (const Case& c : cases) {
        int exitCode = -1;
        const QStringList lines = runTool(QStringList{"list", dir.path()} + c.options, &exitCode);
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(lines, c.expected) << c.options.join(' ').toStdString();
    }
    // A single file lists its folder.
    int exitCode = -1;
    // The five files and the subfolder: the listing is that of the folder, not of the one file.
    EXPECT_EQ(runTool({"list", root + "img2.jpg"}, &exitCode).size(), 6);
}

TEST(TesuvoctlList, ListsALibraryLikeAnyContainer) {
    QTemporaryDir dir;
    QFile library(dir.filePath("set.tfl"));
    ASSERT_TRUE(library.open(QIODevice::WriteOnly));
    // The first entry names no archive and is shown as a plain path, the second is shown as a
    // member of book.zip. Its last number, 5000000000, does not fit in 32 bits and must not upset
    // the reading.
    library.write(
        "Tesuvo TFL v1.40\n"
        "D=/pictures/\nF=a.jpg\nA=\nX=\nUSE_WAVE=0\nWAVE=\nUSE_EF_N=0\nEF_N=-1\nT=1\nS=2\n"
        "D=/pictures/\nF=page01.png\nA=book.zip\nX=\nUSE_WAVE=0\nWAVE=\nUSE_EF_N=1\n"
        "EF_N=-1\nT=-5\nS=5000000000\n");
    // Closing writes out the buffered text; the tool could otherwise see an empty or partial
    // library.
    library.close();
    int exitCode = -1;
    QStringList lines = runTool({"list", library.fileName()}, &exitCode);
    EXPECT_EQ(exitCode, 0);
    // Sorted because the order of the entries is not what this test is about.
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"F\t/pictures/a.jpg", "F\t/pictures/book.zip[page01.png]"}));
}

TEST(TesuvoctlList, ListsZipMembersAndRejectsBadInput) {
    int exitCode = -1;
    const QString zip = TESUVO_SOURCE_DIR "/samples/07-pages.zip";
    EXPECT_EQ(
        runTool({"list", zip}, &exitCode),
        (QStringList{"F\t" + zip.left(zip.lastIndexOf('/') + 1) + "07-pages.zip[page01.png]",
                     "F\t" + zip.left(zip.lastIndexOf('/') + 1) + "07-pages.zip[page02.png]",
                     "F\t" + zip.left(zip.lastIndexOf('/') + 1) + "07-pages.zip[page10.png]"}));
    EXPECT_EQ(exitCode, 0);

    // A path that does not exist is a failure of the work and gives 1. A missing path argument and
    // an option without its value are wrong usage and give 2.
    runTool({"list", "/no/such/path"}, &exitCode);
    EXPECT_EQ(exitCode, 1);
    runTool({"list"}, &exitCode);
    EXPECT_EQ(exitCode, 2);
    runTool({"list", "/tmp", "--sort"}, &exitCode);
    EXPECT_EQ(exitCode, 2);
}

TEST(TesuvoctlDecode, InfoDescribesTheDecodedPictureAsJson) {
    int exitCode = -1;
    const QString jpeg = TESUVO_SOURCE_DIR "/samples/01-landscape-with-exif.jpg";
    // runTool has split the output at newlines, so the JSON is joined again before it is parsed.
    const QByteArray json =
        runTool({"info", jpeg, "--threshold", "200"}, &exitCode).join('\n').toUtf8();
    ASSERT_EQ(exitCode, 0);
    const QJsonObject info = QJsonDocument::fromJson(json).object();
    EXPECT_TRUE(info["decoder"].toString().startsWith("libjpeg-turbo"));
    EXPECT_EQ(info["width"].toInt(), 320);  // 640 x 427 at 1/2: 427 / 200 = 2
    EXPECT_EQ(info["sourceWidth"].toInt(), 640);
    EXPECT_EQ(info["bitsPerPixel"].toInt(), 24);
    const QJsonObject exif = info["exif"].toObject();
    EXPECT_EQ(exif["sModel"].toString(), "Synthetic Camera S1");
    // The aperture stays the fraction stored in the file; 28/5 is f/5.6.
    EXPECT_EQ(exif["rFNumber"].toString(), "28/5");
    EXPECT_EQ(exif["nISOSpeedRatings"].toInt(), 200);
    EXPECT_EQ(exif["bGpsN"].toBool(), true);
    EXPECT_EQ(exif["rGpsLatitude"].toArray().size(), 3);

    const QJsonObject thumbnail =
        QJsonDocument::fromJson(
            runTool({"info", jpeg, "--thumbnail"}, &exitCode).join('\n').toUtf8())
            .object();
    EXPECT_EQ(thumbnail["width"].toInt(), 128);
    // 640 x 427 brought to a width of 128 is a fifth of the size: 427 / 5 = 85.4, so 85 rows.
    EXPECT_EQ(thumbnail["height"].toInt(), 85);
}

TEST(TesuvoctlDecode, DecodeWritesTheTopRowFirst) {
    QTemporaryDir dir;
    const QString jpeg = TESUVO_SOURCE_DIR "/samples/01-landscape-with-exif.jpg";
    int exitCode = -1;
    runTool({"decode", jpeg, "--out", dir.filePath("out.ppm")}, &exitCode);
    ASSERT_EQ(exitCode, 0);
    // The oracle decodes the same file; the sky is at the top in both.
    ASSERT_EQ(
        QProcess::execute("djpeg", {"-dct", "fast", "-outfile", dir.filePath("ref.ppm"), jpeg}), 0);
    QFile ours(dir.filePath("out.ppm")), reference(dir.filePath("ref.ppm"));
    ASSERT_TRUE(ours.open(QIODevice::ReadOnly) && reference.open(QIODevice::ReadOnly));
    // Equal byte for byte, header included. That is possible only because djpeg was told to use
    // the fast DCT; another DCT rounds differently.
    EXPECT_EQ(ours.readAll(), reference.readAll());

    runTool({"decode", jpeg, "--out", dir.filePath("out.png"), "--threshold", "100"}, &exitCode);
    EXPECT_EQ(exitCode, 0);
    // The height is 427, and 427 / 100 = 4 in whole numbers, so the picture is decoded at a
    // quarter: 640 / 4 = 160.
    EXPECT_EQ(QImage(dir.filePath("out.png")).width(), 160);
}

// The depth reported is the file's own, whichever decoder read it: 8 for grey, as for a JPEG.
TEST(TesuvoctlDecode, AGreyPngReportsEightBitsAsAGreyJpegDoes) {
    QTemporaryDir dir;
    QImage grey(6, 4, QImage::Format_Grayscale8);
    grey.fill(128);
    // The same grey picture in both formats, so that the two decoding paths are asked the same
    // question.
    for (const char* name : {"grey.png", "grey.jpg"}) ASSERT_TRUE(grey.save(dir.filePath(name)));
    for (const char* name : {"grey.png", "grey.jpg"}) {
        int exitCode = -1;
        const QJsonObject info =
            QJsonDocument::fromJson(
                runTool({"info", dir.filePath(name)}, &exitCode).join('\n').toUtf8())
                .object();
        ASSERT_EQ(exitCode, 0) << name;
        EXPECT_EQ(info["colorDepth"].toInt(), 8) << name;
    }
}

// A plug-in's failure reaches the user in the library's words, and the library's own complaints
// stay off the terminal.
TEST(TesuvoctlDecode, APluginSaysWhyInTheLibrarysWords) {
    QTemporaryDir dir;
    const QString gif = dir.filePath("frame-of-no-width.gif");
    {
        QFile file(gif);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The length is given because the data contains zero bytes; without it the array would end
        // at the first of them.
        file.write(
            QByteArray("GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xff\xff\xff"
                       "\x2c\0\0\0\0\0\0\x01\0\0\x02\x02\x44\x01\0\x3b",
                       35));
    }
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESUVO_HOME", dir.path());
    tool.setProcessEnvironment(environment);
    tool.start(TESUVO_PROGRAM_DIR "/tesuvoctl", {"info", gif});
    ASSERT_TRUE(tool.waitForFinished(tesuvo::test::scaledMs(20000)));
    EXPECT_EQ(tool.exitCode(), 1);
    const QString errors = QString::fromUtf8(tool.readAllStandardError());
    // The whole chain is checked: the plug-in, the library behind it, the library's own sentence,
    // and the plug-in function with its answer.
    EXPECT_TRUE(
        errors.contains("vexlor.spi: unreadable: GdkPixbuf: "
                        "gdk_pixbuf_calculate_rowstride: assertion 'width > 0' failed "
                        "[GetPictureInfo answered 3 (broken data)]"))
        << errors.toStdString();
    // GLib marks such messages with this word when it prints them itself, so its absence shows
    // that the message was caught and not also printed.
    EXPECT_FALSE(errors.contains("CRITICAL")) << errors.toStdString();
}

// A document Ghostscript cannot open: each verb says why once, and fails.
TEST(TesuvoctlDecode, ALockedDocumentSaysItNeedsAPasswordOnce) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("locked.pdf");
    // The user password is the one needed to open the document; an owner password alone would
    // still let it be read.
    ASSERT_EQ(
        QProcess::execute("gs", {"-q", "-dSAFER", "-sDEVICE=pdfwrite", "-o", pdf,
                                 "-sOwnerPassword=owner", "-sUserPassword=user", "-c", "showpage"}),
        0);
    // Two ways in: the document as a container and one of its pages as a picture. The error must
    // name the document in both, without the page.
    const QStringList verbs[] = {{"list", pdf}, {"info", pdf + "[locked.pdf00001.bmp]"}};
    for (const QStringList& arguments : verbs) {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TESUVO_HOME", dir.path());
        tool.setProcessEnvironment(environment);
        tool.start(TESUVO_PROGRAM_DIR "/tesuvoctl", arguments);
        ASSERT_TRUE(tool.waitForFinished(tesuvo::test::scaledMs(20000)));
        EXPECT_EQ(tool.exitCode(), 1) << arguments.front().toStdString();
        // Compared as a whole instead of searched, so a repeated message or a stray line from
        // Ghostscript fails the test.
        EXPECT_EQ(QString::fromUtf8(tool.readAllStandardError()),
                  "tesuvoctl: " + pdf + ": the document needs a password\n");
    }
}

// A document lists one member per page and each page decodes through Ghostscript.
TEST(TesuvoctlDecode, DocumentPagesListAndDecode) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("doc.pdf");
    // The loop runs from 1 to 4 and puts its counter on the stack each time; pop removes it before
    // showpage. Each of the four pages gets the same blue square.
    ASSERT_EQ(QProcess::execute("gs", {"-q", "-dSAFER", "-sDEVICE=pdfwrite", "-o", pdf, "-c",
                                       "1 1 4 { 0 0 1 setrgbcolor 100 100 200 200 rectfill pop "
                                       "showpage } for"}),
              0);
    int exitCode = -1;
    const QStringList lines = runTool({"list", pdf}, &exitCode);
    ASSERT_EQ(exitCode, 0);
    EXPECT_EQ(lines, (QStringList{
                         "F\t" + pdf + "[doc.pdf00001.bmp]", "F\t" + pdf + "[doc.pdf00002.bmp]",
                         "F\t" + pdf + "[doc.pdf00003.bmp]", "F\t" + pdf + "[doc.pdf00004.bmp]"}));
    const QJsonObject info =
        QJsonDocument::fromJson(
            runTool({"info", pdf + "[doc.pdf00003.bmp]"}, &exitCode).join('\n').toUtf8())
            .object();
    ASSERT_EQ(exitCode, 0);
    EXPECT_EQ(info["width"].toInt(), 1190);  // A4 at 144 dpi
    runTool({"decode", pdf + "[doc.pdf00002.bmp]", "--out", dir.filePath("page.png")}, &exitCode);
    ASSERT_EQ(exitCode, 0);
    const QImage page(dir.filePath("page.png"));
    // PostScript counts from the bottom left and 144 dpi doubles the points, so the square covers
    // 200 to 600 pixels from the left and from the bottom. Column 400, 300 rows up, lies inside
    // it.
    EXPECT_EQ(page.pixel(400, page.height() - 300) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(page.pixel(20, 20) & 0xFFFFFF, 0xFFFFFFu);
    // A page past the end does not decode.
    runTool({"decode", pdf + "[doc.pdf00009.bmp]", "--out", dir.filePath("none.png")}, &exitCode);
    // The document has four pages, so the name is well formed but leads nowhere.
    EXPECT_NE(exitCode, 0);
    // The document's thumbnail is its first page, rendered small.
    runTool({"thumb", "get", pdf, "--out", dir.filePath("thumb.png")}, &exitCode);
    ASSERT_EQ(exitCode, 0);
    const QImage thumbnail(dir.filePath("thumb.png"));
    EXPECT_LE(std::max(thumbnail.width(), thumbnail.height()), 256);
    // Higher than wide, like the page itself.
    EXPECT_GT(thumbnail.height(), thumbnail.width());
}

// An installed program finds what ships beside it through the link in bin/.
TEST(TesuvoctlInstall, TheInstalledProgramFindsItsFolderThroughTheLink) {
    // Everything is installed below a temporary prefix, so the system stays untouched and the
    // folder goes away with the test.
    QTemporaryDir prefix;
    QProcess install;
    install.start(TESUVO_CMAKE_COMMAND,
                  {"--install", TESUVO_BINARY_DIR, "--prefix", prefix.path()});
    ASSERT_TRUE(install.waitForFinished(tesuvo::test::scaledMs(120000)));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().constData();
    // A selection from each kind of installed file: programs, plug-ins, shaders, textures, the
    // manual, desktop data, icons and manual pages.
    for (const char* file :
         {"lib/tesuvo/tesuvo", "lib/tesuvo/tesuvo-gs", "lib/tesuvo/DefaultSPIs/vexlor.spi",
          "lib/tesuvo/TesuvoShader/old/sepia.fx", "lib/tesuvo/BaseTextures/paper.xml",
          "lib/tesuvo/manual.html", "share/applications/io.github.tesuvo.Tesuvo.desktop",
          "share/metainfo/io.github.tesuvo.Tesuvo.metainfo.xml",
          "share/icons/hicolor/48x48/apps/tesuvo.png",
          "share/icons/hicolor/scalable/apps/tesuvo.svg", "share/man/man1/tesuvo.1.gz",
          "share/man/man1/tesuvoctl.1.gz"})
        EXPECT_TRUE(QFileInfo::exists(prefix.filePath(file))) << file;
    // Every picture the manual shows is installed beside it.
    QFile manual(prefix.filePath("lib/tesuvo/manual.html"));
    ASSERT_TRUE(manual.open(QIODevice::ReadOnly));
    // Captures the src value of each img tag. The white space demanded before src keeps attributes
    // that merely end in those letters from matching.
    const QRegularExpression image(R"re(<img[^>]*\ssrc="([^"]+)")re");
    int images = 0;
    for (auto match = image.globalMatch(QString::fromUtf8(manual.readAll())); match.hasNext();
         ++images) {
        const QString source = match.next().captured(1);
        EXPECT_TRUE(QFileInfo::exists(prefix.filePath("lib/tesuvo/" + source)))
            << source.toStdString();
    }
    // The loop passes if it finds nothing, so this makes sure that the expression still matches
    // the manual.
    EXPECT_GT(images, 0);
    QTemporaryDir home;
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESUVO_HOME", home.path());
    tool.setProcessEnvironment(environment);
    // Started through bin/, while the plug-in must be reported below lib/tesuvo. Looking beside
    // the link itself would not find it.
    tool.start(prefix.filePath("bin/tesuvoctl"), {"plugins"});
    ASSERT_TRUE(tool.waitForFinished(tesuvo::test::scaledMs(20000)));
    EXPECT_EQ(tool.exitCode(), 0);
    EXPECT_TRUE(tool.readAllStandardOutput().contains(
        prefix.filePath("lib/tesuvo/DefaultSPIs/vexlor.spi").toUtf8()));
}

// --help, --version and --man need no display and no settings folder; the manual page and the
// help text come from one table, so every verb and option of one is in the other.
TEST(TesuvoctlHelp, HelpAndManualPageNameTheSameVerbsAndOptions) {
    for (const char* program : {"tesuvo", "tesuvoctl"}) {
        // Runs the program with one option and returns its standard output. Both display variables
        // are removed, so a program that tried to open a window first would fail here.
        auto run = [program](const QString& option) {
            QProcess process;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.remove("DISPLAY");
            environment.remove("WAYLAND_DISPLAY");
            process.setProcessEnvironment(environment);
            process.start(QString(TESUVO_PROGRAM_DIR "/") + program, {option});
            process.waitForFinished(tesuvo::test::scaledMs(20000));
            // An exit code means something only after a normal end, so a crash is checked
            // separately.
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << program;
            EXPECT_EQ(process.exitCode(), 0) << program << " " << option.toStdString();
            return QString::fromUtf8(process.readAllStandardOutput());
        };
        const QString help = run("--help");
        const QString man = run("--man");
        EXPECT_TRUE(run("--version").startsWith(QString(program) + " 0."));
        ASSERT_TRUE(help.startsWith(QString("usage: ") + program));
        // Finds the terms set in bold at the start of a line of the manual page source. The
        // multiline option lets ^ match at each line, and the lazy group stops at the first return
        // to the normal font.
        const QRegularExpression boldTerm(R"(^\\fB(.*?)\\fR)", QRegularExpression::MultilineOption);
        int terms = 0;
        for (auto match = boldTerm.globalMatch(man); match.hasNext(); ++terms) {
            // The manual page writes a hyphen as \-, so \-\-out has to become --out before it is
            // looked up in the help.
            const QString term = match.next().captured(1).replace("\\-", "-");
            // The two spaces are the indentation of the help's list, so a term mentioned only in
            // running text after a single space does not count.
            EXPECT_TRUE(help.contains("  " + term)) << program << ": " << term.toStdString();
        }
        // Guards against an expression that matches nothing, which would let the loop pass without
        // a comparison.
        EXPECT_GT(terms, 5) << program;
    }
    int exitCode = -1;
    runTool({"no-such-verb"}, &exitCode);
    EXPECT_EQ(exitCode, 2);
}

TEST(TesuvoctlHelp, AnUnknownOptionPrintsTheUsageAndEndsTheViewerWithTwo) {
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESUVO_HOME", home.path());
    // Lets the viewer start without a screen. Unlike --help, an unknown option is tested here with
    // a platform available.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(TESUVO_PROGRAM_DIR "/tesuvo", {"--bogus-option", TESUVO_SOURCE_DIR "/samples"});
    ASSERT_TRUE(process.waitForFinished(tesuvo::test::scaledMs(20000)));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 2);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    // The message and the usage are matched as one string, so nothing may be printed between them.
    EXPECT_TRUE(errors.contains("tesuvo: unknown option '--bogus-option'\nusage: tesuvo"))
        << errors.toStdString();
}

TEST(TesuvoctlDecode, RefusesWhatNoDecoderTakes) {
    QTemporaryDir dir;
    QFile text(dir.filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    struct Case {
        QStringList arguments;
        int exitCode;
    };
    // Files and members that cannot be read give 1. Missing arguments give 2, even in the row
    // whose file could not be decoded anyway.
    const Case cases[] = {
        {{"info", dir.filePath("notes.txt")}, 1},
        {{"info", dir.filePath("missing.jpg")}, 1},
        {{"info", QString(TESUVO_SOURCE_DIR "/samples/07-pages.zip[nope.png]")}, 1},
        {{"decode", dir.filePath("notes.txt")}, 2},  // no --out
        {{"info"}, 2},
    };
    for (const Case& c : cases) {
        int exitCode = -1;
        runTool(c.arguments, &exitCode);
        EXPECT_EQ(exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
    }
}

// What a run of tesuvoctl printed, with a fresh settings folder.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Like runTool, but it keeps standard error and can prepare the run: environmentLines holds
// NAME=value pairs, and settings becomes the ini file. An empty settings array creates no file, so
// the defaults apply.
ToolRun runToolFully(const QStringList& arguments, const QStringList& environmentLines = {},
                     const QByteArray& settings = {}) {
    QTemporaryDir home;
    if (!settings.isEmpty()) {
        // The file object lives only in this block, so the text is written out and closed before
        // the tool starts.
        QFile ini(home.filePath("Tesuvo.ini"));
        if (ini.open(QIODevice::WriteOnly)) ini.write(settings);
    }
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESUVO_HOME", home.path());
    // Only the first equals sign separates: A=b=c sets A to b=c. These lines come after the
    // settings folder is set, so they could replace it.
    for (const QString& line : environmentLines)
        environment.insert(line.section('=', 0, 0), line.section('=', 1));
    tool.setProcessEnvironment(environment);
    tool.start(TESUVO_PROGRAM_DIR "/tesuvoctl", arguments);
    tool.waitForFinished(tesuvo::test::scaledMs(20000));
    return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()),
            QString::fromUtf8(tool.readAllStandardError())};
}

// Returns an empty array when the sample cannot be opened; the caller has to check for that.
QByteArray sampleBytes(const char* name) {
    QFile file(QString(TESUVO_SOURCE_DIR "/samples/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lines of standard error that describe decoder attempts.
QStringList attemptLines(const QString& err) {
    QStringList lines;
    // Attempts are recognised by their indentation of two spaces, which leaves out the heading
    // line that names the file.
    for (const QString& line : err.split('\n', Qt::SkipEmptyParts))
        if (line.startsWith("  ")) lines << line.trimmed();
    return lines;
}

TEST(TesuvoctlDecode, SaysWhyEveryDecoderFailed) {
    QTemporaryDir dir;
    const QByteArray jpeg = sampleBytes("01-landscape-with-exif.jpg");
    ASSERT_FALSE(jpeg.isEmpty());
    QByteArray badPrecision = jpeg;
    // FF C0 is the JPEG marker of a baseline frame header. Two bytes of length follow it, so the
    // sample precision is the fifth byte, at offset 4.
    const qsizetype frame = badPrecision.indexOf(QByteArray("\xFF\xC0", 2));
    // A missing marker gives -1, and the file starts with another marker, so a usable position is
    // greater than 0. The write below relies on it.
    ASSERT_GT(frame, 0);
    badPrecision[frame + 4] = 7;  // the sample precision of the frame header

    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList expectedAttempts;
    };
    // The expected wording separates "unreadable", for data that starts like the format but is
    // broken, from "not mine", for data of another kind. The words begin with j and u, hence 0x6a
    // 0x75. The ending picks the decoder, and an ending without one is reported by dispatch.
    const Case cases[] = {
        {"precision-7.jpg",
         badPrecision,
         {"libjpeg: unreadable: Unsupported JPEG data precision 7"}},
        {"header-only.jpg",
         jpeg.left(2),
         {"libjpeg: unreadable: JPEG datastream contains no image"}},
        {"text-named.jpg",
         "just some words",
         {"libjpeg: not mine: Not a JPEG file: starts with 0x6a 0x75"}},
        {"text-named.png",
         "just some words",
         {"vexlor.spi: not mine: Unrecognized image file format [GetPictureInfo answered 2 "
          "(unknown format)]"}},
        {"notes.xyz", "just some words", {"dispatch: not mine: no decoder takes \".xyz\" files"}},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        for (const char* verb : {"info", "decode"}) {
            QStringList arguments{verb, path};
            // Without an output file decode would stop with a usage error before it tried a
            // decoder.
            if (QByteArray(verb) == "decode") arguments << "--out" << dir.filePath("out.png");
            const ToolRun run = runToolFully(arguments);
            EXPECT_EQ(run.exitCode, 1) << c.name << ' ' << verb;
            EXPECT_TRUE(run.out.isEmpty()) << c.name << ' ' << verb;
            EXPECT_TRUE(run.err.startsWith("tesuvoctl: " + path + ": no decoder takes this file"))
                << run.err.toStdString();
            // The whole list is compared, so an additional attempt by another decoder fails as
            // well as a missing one.
            EXPECT_EQ(attemptLines(run.err), c.expectedAttempts) << c.name << ' ' << verb;
        }
        // Traced, each attempt is one line naming the entry.
        const ToolRun traced = runToolFully({"info", path}, {"TESUVO_TRACE=1"});
        for (const QString& attempt : c.expectedAttempts)
            EXPECT_TRUE(traced.err.contains(" decode-attempt " + path + ": " + attempt))
                << traced.err.toStdString();
    }
}

// A small PNG of one colour.
std::string pngOf(int width, int height, QRgb colour) {
    // Encodes in memory. The std::string carries its length, so the zero bytes of a PNG survive in
    // it.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A failed assertion leaves only this function, not the test that called it.
void writeBytes(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), qint64(bytes.size()));
}

// Members of every archive kind are named as the viewer lists them, and decode through the
// archive's reader: ZIP through the program's own, 7z and compressed tar through archive.spi.
TEST(TesuvoctlArchives, MembersOfEveryArchiveKindAreFoundListedAndDecoded) {
    QTemporaryDir dir;
    // Each member has its own size and colour, so a reader that returns the wrong member is
    // noticed.
    const std::vector<archive_fixtures::Item> items = {
        {"1.png", pngOf(4, 3, qRgb(255, 0, 0))},
        {"2.png", pngOf(6, 5, qRgb(0, 0, 255))},
        {"sub/3.png", pngOf(2, 7, qRgb(0, 255, 0))},
    };
    // The format and the filters are libarchive's constants. A compressed tar is the tar format
    // with one filter; 7z and ZIP compress by themselves and need none.
    struct Case {
        const char* name;
        int format;
        std::vector<int> filters;
    };
    const Case cases[] = {
        {"pages.7z", ARCHIVE_FORMAT_7ZIP, {}},
        {"pages.tar.gz", ARCHIVE_FORMAT_TAR_USTAR, {ARCHIVE_FILTER_GZIP}},
        {"pages.tar.bz2", ARCHIVE_FORMAT_TAR_USTAR, {ARCHIVE_FILTER_BZIP2}},
        {"pages.tar.xz", ARCHIVE_FORMAT_TAR_USTAR, {ARCHIVE_FILTER_XZ}},
        {"pages.tar.zst", ARCHIVE_FORMAT_TAR_USTAR, {ARCHIVE_FILTER_ZSTD}},
        {"pages.tgz", ARCHIVE_FORMAT_TAR_USTAR, {ARCHIVE_FILTER_GZIP}},
        {"pages.zip", ARCHIVE_FORMAT_ZIP, {}},
    };
    for (const Case& c : cases) {
        const QString archive = dir.filePath(c.name);
        writeBytes(archive, archive_fixtures::writeArchive(c.format, c.filters, items));

        // The list: the members in name order.
        int exitCode = -1;
        EXPECT_EQ(runTool({"list", archive}, &exitCode),
                  (QStringList{"F\t" + archive + "[1.png]", "F\t" + archive + "[2.png]",
                               "F\t" + archive + "[sub/3.png]"}))
            << c.name;
        EXPECT_EQ(exitCode, 0) << c.name;

        // Each member decodes, by info and by decode.
        for (const auto& [member, width, height, colour] :
             {std::tuple{"2.png", 6, 5, qRgb(0, 0, 255)},
              std::tuple{"sub/3.png", 2, 7, qRgb(0, 255, 0)}}) {
            // Neither member is the first in the archive, so the reader has to pass over others to
            // reach it. The second also needs its folder kept in the name.
            const QString argument = archive + "[" + member + "]";
            const ToolRun info = runToolFully({"info", argument});
            EXPECT_EQ(info.exitCode, 0) << argument.toStdString() << ' ' << info.err.toStdString();
            const QJsonObject object = QJsonDocument::fromJson(info.out.toUtf8()).object();
            EXPECT_EQ(object["width"].toInt(), width) << argument.toStdString();
            EXPECT_EQ(object["height"].toInt(), height) << argument.toStdString();

            const QString out = dir.filePath("out.png");
            // The same members come back in each archive, so an image left by the archive before
            // would satisfy the checks below if decode wrote nothing.
            QFile::remove(out);
            const ToolRun decoded = runToolFully({"decode", argument, "--out", out});
            EXPECT_EQ(decoded.exitCode, 0) << argument.toStdString();
            const QImage image(out);
            EXPECT_EQ(image.size(), QSize(width, height)) << argument.toStdString();
            // Reading a pixel of a null image is invalid, and the size check above does not stop
            // the test.
            if (!image.isNull()) {
                // Masks the alpha byte, so that only the colour is compared.
                EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, colour & 0xFFFFFF);
            }
        }
        const ToolRun missing = runToolFully({"info", archive + "[9.png]"});
        EXPECT_EQ(missing.exitCode, 1) << c.name;
        // The archive opens but has no such member; the message must say so instead of blaming the
        // archive.
        EXPECT_TRUE(missing.err.contains("no member 9.png")) << missing.err.toStdString();
    }

    // In a folder, the double-extension archives are archives, as the viewer groups them.
    int exitCode = -1;
    // The folder also holds the out.png written above, so the archives are looked up one by one
    // instead of comparing the whole list.
    const QStringList folder = runTool({"list", dir.path(), "--show-unknown", "0"}, &exitCode);
    for (const Case& c : cases)
        EXPECT_TRUE(folder.contains("A\t" + dir.filePath(c.name)))
            << folder.join('\n').toStdString();
}

// A photograph taken with the camera on its side comes out upright (portrait), as the reference
// tool turns it; with AutoRotate=0 its pixels stay as stored.
TEST(TesuvoctlDecode, PhotographsComeOutUpright) {
    QTemporaryDir dir;
    const QString jpeg = TESUVO_SOURCE_DIR "/samples/02-rotated-exif-orientation-6.jpg";
    const QString out = dir.filePath("out.png");
    ToolRun run = runToolFully({"decode", jpeg, "--out", out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Both pictures are brought to three bytes per pixel in the same order, so the loop below can
    // compare plain bytes.
    const QImage upright = QImage(out).convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(upright.size(), QSize(240, 320));

    const QString reference = dir.filePath("reference.png");
    ASSERT_EQ(QProcess::execute("convert", {jpeg, "-auto-orient", reference}), 0);
    const QImage expected = QImage(reference).convertToFormat(QImage::Format_RGB888);
    // The loop reads rows of both pictures by the size of one, so different sizes must end the
    // test here.
    ASSERT_EQ(expected.size(), upright.size());
    // The decoders differ in their DCT and upsampling: close on average, not equal.
    int64_t difference = 0;
    // Goes row by row because Qt may pad the end of a scan line; the padding holds no picture
    // data.
    for (int y = 0; y < expected.height(); ++y) {
        const uchar* a = upright.constScanLine(y);
        const uchar* b = expected.constScanLine(y);
        for (int i = 0; i < expected.width() * 3; ++i)
            difference += std::abs(int(a[i]) - int(b[i]));
    }
    // The mean difference per channel. 240 x 320 x 3 is 230400 values, so the sum must stay below
    // 1382400. An unturned or mirrored picture would be expected to differ far more.
    EXPECT_LT(double(difference) / (expected.width() * expected.height() * 3), 6.0);

    run = runToolFully({"info", jpeg}, {}, "[Settings]\nAutoRotate=0\n");
    const QJsonObject stored = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(stored["width"].toInt(), 320);
    EXPECT_EQ(stored["height"].toInt(), 240);
    run = runToolFully({"info", jpeg});
    const QJsonObject turned = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(turned["width"].toInt(), 240);
    EXPECT_EQ(turned["height"].toInt(), 320);
    // The source size is reported after turning too: 240, not the 320 stored in the file.
    EXPECT_EQ(turned["sourceWidth"].toInt(), 240);
}

TEST(TesuvoctlPlugins, ReportsTheShippedPluginsAndDecodesThroughThem) {
    int exitCode = -1;
    // The report is joined into one text because the checks look for fragments, and the folder
    // before the plug-in names depends on the build.
    const QString report = runTool({"plugins"}, &exitCode).join('\n');
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(report.startsWith("Susie plug-in information"));
    EXPECT_TRUE(report.contains("/DefaultSPIs/vexlor.spi"));
    EXPECT_TRUE(report.contains("/DefaultSPIs/archive.spi"));
    EXPECT_TRUE(report.contains("*.png"));
    EXPECT_TRUE(report.contains("*.7z"));

    // Two steps in one call: the member is taken out of the ZIP archive, then its PNG data goes to
    // the plug-in, whose library must appear as the decoder.
    const QString member = TESUVO_SOURCE_DIR "/samples/07-pages.zip[page10.png]";
    const QJsonObject info =
        QJsonDocument::fromJson(runTool({"info", member}, &exitCode).join('\n').toUtf8()).object();
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(info["decoder"].toString().startsWith("GdkPixbuf"));
    EXPECT_GT(info["width"].toInt(), 0);
}

TEST(TesuvoctlKeys, PrintsTheBoundSlots) {
    int exitCode = -1;
    const QStringList defaults = runTool({"keys"}, &exitCode);
    EXPECT_EQ(exitCode, 0);
    // Each line is the slot number, the key and the command, separated by tabs. A conditional
    // command is printed on one line, its parts joined with semicolons.
    for (const char* expected :
         {"8\tR click\tNext image", "291\tShift+Ctrl+H\tFit (preserve direction)",
          "33\tCtrl+BackSpace\tGo to previous folder", "428\tNUM(+)\tZoom in",
          "620\tWheel up\tif (mouse is in file list window) {; Move file list cursor; } else {; "
          "if (mouse is in thumbnail window) {; Move file list cursor; } else {; Previous image; "
          "}; }"})
        EXPECT_TRUE(defaults.contains(expected)) << expected;

    QTemporaryDir dir;
    QFile key(dir.filePath("mine.key"));
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    // A line with @ opens a slot and the lines after it are its commands. In slot 8 the two lines
    // after 29001 belong to that command and are not printed. Slot 1023 holds two commands, and 60
    // is printed as unknown instead of being dropped.
    key.write(
        "Tesuvo Key Settings v1.43\r\n@8\r\n29001\r\n%1\r\n\"viewer $MF\"\r\n"
        "@1023\r\n1\r\n60\r\n");
    key.close();
    EXPECT_EQ(runTool({"keys", "--file", key.fileName()}, &exitCode),
              (QStringList{"8\tR click\tExec application",
                           "1023\tShift+Ctrl+0xff\tNext image; unknown"}));
    EXPECT_EQ(exitCode, 0);

    // A key file that cannot be read gives 1, an option without its file name gives 2.
    runTool({"keys", "--file", dir.filePath("missing.key")}, &exitCode);
    EXPECT_EQ(exitCode, 1);
    runTool({"keys", "--file"}, &exitCode);
    EXPECT_EQ(exitCode, 2);
}

TEST(TesuvoctlSettings, UnknownVerbShowsUsage) {
    QProcess tool;
    tool.start(TESUVO_PROGRAM_DIR "/tesuvoctl", {"no-such-verb"});
    tool.waitForFinished(tesuvo::test::scaledMs(20000));
    EXPECT_EQ(tool.exitCode(), 2);
    // The usage is expected on standard error, so standard output stays free for results.
    EXPECT_TRUE(tool.readAllStandardError().contains("settings"));
}

}  // namespace
