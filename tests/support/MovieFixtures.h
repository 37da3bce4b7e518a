// Movie files the tests make with ffmpeg: clips of solid colours with a tone, animated GIFs,
// sound without video.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace tesuvo::testing {

inline bool runFfmpeg(const QStringList& arguments) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{"-y", "-loglevel", "error", "-nostdin"} + arguments);
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg failed: " << ffmpeg.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// One input of solid colour per colour, each `secondsEach` long at `rate` frames a second;
// returns the filter inputs that join them ("[0:v][1:v]...").
inline QString addColourInputs(QStringList& arguments, const QStringList& colours,
                               double secondsEach, int width, int height, int rate) {
    QString concat;
    for (int i = 0; i < colours.size(); ++i) {
        arguments << "-f"
                  << "lavfi"
                  << "-i"
                  << QStringLiteral("color=c=%1:s=%2x%3:d=%4:r=%5")
                         .arg(colours[i])
                         .arg(width)
                         .arg(height)
                         .arg(secondsEach)
                         .arg(rate);
        concat += QStringLiteral("[%1:v]").arg(i);
    }
    return concat;
}

// A clip showing each colour (ffmpeg colour names or 0xRRGGBB) for `secondsEach`, at
// `width` x `height` and 25 frames a second, with a 440 Hz tone when `tone` is set. The
// container follows the file's extension.
inline bool writeColourClip(const QString& path, const QStringList& colours, double secondsEach,
                            int width, int height, bool tone = true) {
    QStringList arguments;
    const QString concat = addColourInputs(arguments, colours, secondsEach, width, height, 25);
    const double total = secondsEach * colours.size();
    if (tone)
        arguments << "-f"
                  << "lavfi"
                  << "-i" << QStringLiteral("sine=f=440:d=%1").arg(total);
    arguments << "-filter_complex"
              << concat +
                     QStringLiteral("concat=n=%1:v=1:a=0,format=yuv420p[v]").arg(colours.size())
              << "-map"
              << "[v]";
    if (tone)
        arguments << "-map" << QStringLiteral("%1:a").arg(colours.size()) << "-c:a"
                  << "mp2";
    // Every frame a key frame: seeks land where they are asked to.
    arguments << "-c:v"
              << "mpeg4"
              << "-q:v"
              << "2"
              << "-g"
              << "1" << path;
    return runFfmpeg(arguments);
}

// An animated GIF of the colours, each shown for `secondsEach`.
inline bool writeAnimatedGif(const QString& path, const QStringList& colours, double secondsEach,
                             int width, int height) {
    QStringList arguments;
    const QString concat = addColourInputs(arguments, colours, secondsEach, width, height, 10);
    arguments << "-filter_complex"
              << concat + QStringLiteral(
                              "concat=n=%1:v=1:a=0,split[a][b];[a]palettegen[p];"
                              "[b][p]paletteuse")
                              .arg(colours.size())
              << path;
    return runFfmpeg(arguments);
}

// Two seconds of a tone and no picture.
inline bool writeSoundOnly(const QString& path) {
    return runFfmpeg({"-f", "lavfi", "-i", "sine=f=440:d=2", "-c:a", "mp2", path});
}

}  // namespace tesuvo::testing
