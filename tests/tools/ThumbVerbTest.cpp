// tesuvoctl thumb: keys, stored thumbnails, batch creation, verification and optimisation of
// the thumbnail database, and a database that survives a killed batch run.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the tesuvoctl program as a child process and judges it by exit code, printed text and the
// files it leaves behind. Each test gets fresh temporary directories, one as the program's home
// and one filled with sample pictures, so no test sees another's database. Within a test, order
// matters: the runs share one database on disk, and later checks count on what earlier runs
// stored. One test spoils bytes in that database directly, and another kills batch runs at varying
// moments before verifying what is left.
struct ThumbRun {
    int exitCode = -1;
    QString out, err;
};

class TesuvoctlThumb : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid() && images.isValid());
        for (const char* name :
             {"01-landscape-with-exif.jpg", "02-rotated-exif-orientation-6.jpg", "07-pages.zip"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(TESUVO_SOURCE_DIR "/samples/") + name,
                                    images.filePath(name)));
    }
    // Keeps the system environment and overrides only TESUVO_HOME, so the child works in the
    // temporary home and database() can find its file there.
    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TESUVO_HOME", home.path());
        return environment;
    }
    // Puts "thumb" before the arguments, so callers pass only the subcommand and its options.
    // Blocks for at most 60 seconds, then collects exit code and both output streams.
    ThumbRun tool(const QStringList& arguments) const {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(TESUVO_PROGRAM_DIR "/tesuvoctl", QStringList{"thumb"} + arguments);
        process.waitForFinished(60000);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    QString database() const { return home.filePath("TesuvoThumb/ThumbQ50X128.kcf"); }

    QTemporaryDir home, images;
};

TEST_F(TesuvoctlThumb, KeyGetCreateVerifyAndOptimize) {
    const QString photo = images.filePath("01-landscape-with-exif.jpg");
    const ThumbRun key = tool({"key", photo});
    EXPECT_EQ(key.exitCode, 0);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}\n$").match(key.out).hasMatch())
        << key.out.toStdString();

    const QString out = home.filePath("thumb.png");
    // Nothing is stored yet, so with --no-make this must fail. That proves the thumbnail below is
    // newly made and not found.
    EXPECT_EQ(tool({"get", photo, "--out", out, "--no-make"}).exitCode, 1);
    const ThumbRun made = tool({"get", photo, "--out", out});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_TRUE(made.err.contains("made"));
    const QImage thumbnail(out);
    EXPECT_EQ(std::max(thumbnail.width(), thumbnail.height()), 128);
    // The same call that failed above now succeeds, because the previous get also stored its
    // result.
    const ThumbRun stored = tool({"get", photo, "--out", out, "--no-make"});
    EXPECT_EQ(stored.exitCode, 0);
    EXPECT_TRUE(stored.err.contains("stored"));

    const ThumbRun create = tool({"create", images.path()});
    ASSERT_EQ(create.exitCode, 0) << create.err.toStdString();
    EXPECT_TRUE(create.out.contains("already stored")) << create.out.toStdString();
    // Two photos, the archive's pages and the archive itself.
    const ThumbRun verified = tool({"verify"});
    EXPECT_EQ(verified.exitCode, 0) << verified.err.toStdString();
    const QRegularExpressionMatch counts =
        QRegularExpression("^(\\d+) records, 0 bad\n$").match(verified.out);
    ASSERT_TRUE(counts.hasMatch()) << verified.out.toStdString();
    EXPECT_GE(counts.captured(1).toInt(), 4);

    // The photo goes: optimisation drops its thumbnail and keeps the others.
    ASSERT_TRUE(QFile::remove(photo));
    const ThumbRun optimized = tool({"optimize"});
    ASSERT_EQ(optimized.exitCode, 0) << optimized.err.toStdString();
    EXPECT_TRUE(optimized.out.contains(", 1 dropped")) << optimized.out.toStdString();
    EXPECT_FALSE(QFile::exists(database() + "_bak"));
    // Exactly one record may go: if the first verify counted 4, this one must print "3 records, 0
    // bad".
    EXPECT_EQ(tool({"verify"}).out,
              QString("%1 records, 0 bad\n").arg(counts.captured(1).toInt() - 1));
}

TEST_F(TesuvoctlThumb, VerifyFindsASpoiledRecordAndRefusesAForeignFile) {
    ASSERT_EQ(tool({"create", images.path()}).exitCode, 0);
    QFile file(database());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The width of the first record: 24 bytes after its header's "t000" tag.
    const qsizetype tag = bytes.indexOf(QByteArray("\x30\x00\x00\x00t000", 8));
    ASSERT_GT(tag, 0);
    // Adding one changes the byte whatever its value, and the file keeps its length.
    bytes[tag + 24] = char(bytes[tag + 24] + 1);
    // readAll left the position at the end; without the seek the write would append a second copy.
    file.seek(0);
    file.write(bytes);
    file.close();
    const ThumbRun spoiled = tool({"verify"});
    EXPECT_EQ(spoiled.exitCode, 1);
    EXPECT_TRUE(spoiled.out.endsWith(" records, 1 bad\n")) << spoiled.out.toStdString();

    const QString foreign = home.filePath("foreign.kcf");
    QFile junk(foreign);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'j'));
    junk.close();
    EXPECT_EQ(tool({"verify", foreign}).exitCode, 1);
    QFile again(foreign);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    // Refusing must also mean leaving the file untouched, byte for byte.
    EXPECT_EQ(again.readAll(), QByteArray(4096, 'j'));
}

TEST_F(TesuvoctlThumb, AKilledBatchRunLeavesADatabaseThatVerifies) {
    // Enough pictures that a run takes a while; each name is a key of its own.
    const QByteArray photo = [&] {
        QFile file(images.filePath("01-landscape-with-exif.jpg"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    for (int i = 0; i < 300; ++i) {
        // Pads the number to three digits, so 7 gives copy-007.jpg and the last is copy-299.jpg.
        QFile copy(images.filePath(QString("copy-%1.jpg").arg(i, 3, 10, QChar('0'))));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(photo);
    }
    // The fixed seed repeats the same delays on every run of the test; where a kill lands still
    // depends on the machine's speed.
    QRandomGenerator random(20261213);
    int killedMidway = 0;
    // A whole run takes about a quarter of a second here: the kills land anywhere in it.
    for (int round = 0; round < 10; ++round) {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(TESUVO_PROGRAM_DIR "/tesuvoctl", {"thumb", "create", images.path()});
        ASSERT_TRUE(process.waitForStarted());
        // Waits 20 to 249 ms, or less if the run ends first; the kill then has no effect and the
        // exit status stays normal.
        process.waitForFinished(int(random.bounded(20, 250)));
        process.kill();  // SIGKILL
        process.waitForFinished();
        // A kill may land before the database exists, which leaves nothing to verify. Once created
        // it is kept between rounds, so later runs start from what earlier ones stored.
        if (!QFile::exists(database())) continue;
        const ThumbRun verified = tool({"verify"});
        killedMidway += process.exitStatus() == QProcess::CrashExit;
        EXPECT_EQ(verified.exitCode, 0) << "round " << round << ": " << verified.err.toStdString();
        EXPECT_TRUE(verified.out.endsWith(" records, 0 bad\n")) << verified.out.toStdString();
    }
    // Without at least one run really cut short, the checks above would pass without testing a
    // kill.
    EXPECT_GT(killedMidway, 0);
    // A run to the end then finds what the killed runs stored and makes the rest.
    const ThumbRun finished = tool({"create", images.path()});
    ASSERT_EQ(finished.exitCode, 0) << finished.err.toStdString();
    const ThumbRun verified = tool({"verify"});
    EXPECT_EQ(verified.exitCode, 0);
    const QRegularExpressionMatch counts =
        QRegularExpression("^(\\d+) records, 0 bad\n$").match(verified.out);
    ASSERT_TRUE(counts.hasMatch()) << verified.out.toStdString();
    // 300 copies and the two original photos make 302; records from the archive come on top, hence
    // "at least".
    EXPECT_GE(counts.captured(1).toInt(), 302);
    // Samples the first and last copy; --no-make ensures that a missing thumbnail fails here and
    // isn't made on the spot.
    for (const char* name : {"copy-000.jpg", "copy-299.jpg"})
        EXPECT_EQ(tool({"get", images.filePath(name), "--out", home.filePath("t.png"), "--no-make"})
                      .exitCode,
                  0)
            << name;
}

}  // namespace
