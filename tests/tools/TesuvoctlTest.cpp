#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList runSettings(const QString& home, int* exitCode) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESUVO_HOME", home);
    tool.setProcessEnvironment(environment);
    tool.start(TESUVO_PROGRAM_DIR "/tesuvoctl", {"settings"});
    tool.waitForFinished(20000);
    *exitCode = tool.exitCode();
    return QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

TEST(TesuvoctlSettings, PrintsEveryEffectiveSetting) {
    QTemporaryDir home;
    {
        QFile ini(home.filePath("Tesuvo.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[settings]\nhistorycount=-5\nLoopeRate=abc\n[GS_Settings]\nGSDpi=300\n");
    }
    int exitCode = -1;
    const QStringList lines = runSettings(home.path(), &exitCode);
    EXPECT_EQ(exitCode, 0);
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
    EXPECT_FALSE(ini.readAll().contains("TexSize"));
}

// Runs tesuvoctl with a fresh settings folder; returns its standard output lines.
QStringList runTool(const QStringList& arguments, int* exitCode) {
    QTemporaryDir home;
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESUVO_HOME", home.path());
    tool.setProcessEnvironment(environment);
    tool.start(TESUVO_PROGRAM_DIR "/tesuvoctl", arguments);
    tool.waitForFinished(20000);
    *exitCode = tool.exitCode();
    return QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

TEST(TesuvoctlList, PrintsGroupLettersAndDisplayPaths) {
    QTemporaryDir dir;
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
    EXPECT_EQ(runTool({"list", root + "img2.jpg"}, &exitCode).size(), 6);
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
    EXPECT_EQ(exif["rFNumber"].toString(), "28/5");
    EXPECT_EQ(exif["nISOSpeedRatings"].toInt(), 200);
    EXPECT_EQ(exif["bGpsN"].toBool(), true);
    EXPECT_EQ(exif["rGpsLatitude"].toArray().size(), 3);

    const QJsonObject thumbnail =
        QJsonDocument::fromJson(
            runTool({"info", jpeg, "--thumbnail"}, &exitCode).join('\n').toUtf8())
            .object();
    EXPECT_EQ(thumbnail["width"].toInt(), 128);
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
    EXPECT_EQ(ours.readAll(), reference.readAll());

    runTool({"decode", jpeg, "--out", dir.filePath("out.png"), "--threshold", "100"}, &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(QImage(dir.filePath("out.png")).width(), 160);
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

TEST(TesuvoctlPlugins, ReportsTheShippedPluginsAndDecodesThroughThem) {
    int exitCode = -1;
    const QString report = runTool({"plugins"}, &exitCode).join('\n');
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(report.startsWith("susie plug-in informations"));
    EXPECT_TRUE(report.contains("/DefaultSPIs/vexlor.spi"));
    EXPECT_TRUE(report.contains("/DefaultSPIs/archive.spi"));
    EXPECT_TRUE(report.contains("*.png"));
    EXPECT_TRUE(report.contains("*.7z"));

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
    for (const char* expected :
         {"8\tR click\tNext image", "291\tShift+Ctrl+H\tFit (preserve direction)",
          "33\tCtrl+BackSpace\tGoto previous folder", "428\tNUM(+)\tZoom in",
          "620\tWheel up\tif (mouse is in file list window) {; Move file list cursor; } else {; "
          "if (mouse is in thumbnail window) {; Move file list cursor; } else {; Previous image; "
          "}; }"})
        EXPECT_TRUE(defaults.contains(expected)) << expected;

    QTemporaryDir dir;
    QFile key(dir.filePath("mine.key"));
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.write(
        "Tesuvo Key Settings v1.43\r\n@8\r\n29001\r\n%1\r\n\"viewer $MF\"\r\n"
        "@1023\r\n1\r\n60\r\n");
    key.close();
    EXPECT_EQ(runTool({"keys", "--file", key.fileName()}, &exitCode),
              (QStringList{"8\tR click\tExec application",
                           "1023\tShift+Ctrl+0xff\tNext image; unknown"}));
    EXPECT_EQ(exitCode, 0);

    runTool({"keys", "--file", dir.filePath("missing.key")}, &exitCode);
    EXPECT_EQ(exitCode, 1);
    runTool({"keys", "--file"}, &exitCode);
    EXPECT_EQ(exitCode, 2);
}

TEST(TesuvoctlSettings, UnknownVerbShowsUsage) {
    QProcess tool;
    tool.start(TESUVO_PROGRAM_DIR "/tesuvoctl", {"no-such-verb"});
    tool.waitForFinished(20000);
    EXPECT_EQ(tool.exitCode(), 2);
    EXPECT_TRUE(tool.readAllStandardError().contains("settings"));
}

}  // namespace
