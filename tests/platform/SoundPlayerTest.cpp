// The slide sound: only existing local files reach the player, and a real audio-only libmpv
// instance starts one without waiting for it.
#include "platform/SoundPlayer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace tesuvo::platform {
namespace {

// A tenth of a second of silence as 8-bit mono PCM.
QString writeSilentWave(const QString& path) {
    constexpr quint32 kRate = 8000, kSamples = 800;
    QByteArray wave("RIFF");
    const auto put32 = [&wave](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        wave.append(bytes, 4);
    };
    const auto put16 = [&wave](quint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        wave.append(bytes, 2);
    };
    put32(36 + kSamples);
    wave.append("WAVEfmt ");
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(kRate);
    put32(kRate);  // bytes per second
    put16(1);      // block alignment
    put16(8);      // bits per sample
    wave.append("data");
    put32(kSamples);
    wave.append(QByteArray(kSamples, char(0x80)));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wave);
    return path;
}

TEST(SoundPlayer, OnlyExistingLocalFilesArePlayed) {
    QTemporaryDir dir;
    const QString wave = writeSilentWave(dir.filePath("chime.wav"));
    QDir().mkdir(dir.filePath("folder.wav"));
    struct Case {
        QString path;
        QString expected;
    };
    for (const Case& c :
         {Case{wave, wave}, Case{"", ""}, Case{"http://example.org/chime.wav", ""},
          Case{"file://" + wave, ""}, Case{"av://lavfi:sine", ""}, Case{"lavfi:anullsrc", ""},
          Case{dir.filePath("missing.wav"), ""}, Case{dir.filePath("folder.wav"), ""},
          Case{wave + "\nhttp://example.org/x.wav", ""}}) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(SoundPlayer::localSoundFile(c.path), c.expected);
    }
    SoundPlayer player;
    EXPECT_EQ(player.play("http://example.org/chime.wav"), SoundPlayer::Result::NotALocalFile);
    // A relative path counts from the working folder and reaches the player made absolute.
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    EXPECT_EQ(SoundPlayer::localSoundFile("chime.wav"), wave);
    QDir::setCurrent(before);
}

TEST(SoundPlayer, StartsAWaveWithoutWaitingForIt) {
#ifdef TESUVO_SANITIZED_BUILD
    GTEST_SKIP() << "libmpv's own threads and allocations are outside the sanitizers' view";
#endif
    QTemporaryDir dir;
    const QString wave = writeSilentWave(dir.filePath("chime.wav"));
    SoundPlayer player;
    // No sound device is needed: the player starts the file and reports any output trouble
    // on its own threads.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(player.play(wave), SoundPlayer::Result::Started)
            << player.playerError().toStdString();
}

}  // namespace
}  // namespace tesuvo::platform
