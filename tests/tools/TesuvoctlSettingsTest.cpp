/*
 * Runs the settings verb of tesuvoctl as a separate process on a temporary settings folder and
 * compares the printed Section.Key=value lines with an ini file written beforehand, then checks
 * how an unknown verb is answered.
 */
#include "platform/SettingsStore.h"

#include <QFile>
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
        // Section and key are in lower case here, yet must be recognised. The count of -5 is
        // expected back as 0, while abc is kept as text.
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
    // TexSize was printed with its default but was not in the file, so finding it here would mean
    // that the run had saved defaults.
    EXPECT_FALSE(ini.readAll().contains("TexSize"));
}

TEST(TesuvoctlSettings, UnknownVerbShowsUsage) {
    QProcess tool;
    tool.start(TESUVO_PROGRAM_DIR "/tesuvoctl", {"no-such-verb"});
    tool.waitForFinished(20000);
    EXPECT_EQ(tool.exitCode(), 2);
    // The usage text goes to standard error and names the verbs that exist.
    EXPECT_TRUE(tool.readAllStandardError().contains("settings"));
}

}  // namespace
