/*
 * Makes the input files and process-wide decoder state that decode tests start from. The pattern
 * goes from rows in memory through the program's JPEG encoder to disk, and fileSourceIn turns such
 * a file into the source a slot loads. An empty array or false reports failure to the caller,
 * which has to check it.
 */
#include "DecodeFixtures.h"

#include "decode/DecodeSettings.h"
#include "decode/DecoderTables.h"
#include "decode/ImageInfo.h"
#include "decode/JpegCodec.h"

#include <QFile>
#include <QProcess>

namespace decode_fixtures {

std::vector<uint8_t> patternRows(int width, int height) {
    const int64_t stride = tesuvo::decode::bitmapStride(width, 24);
    std::vector<uint8_t> rows(size_t(stride * height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = rows.data() + stride * y + 3 * x;
            // Each channel runs from 0 to 255: at width 8, x = 7 gives 7 * 255 / 7 = 255. The max
            // keeps a one-pixel side from dividing by zero.
            pixel[0] = uint8_t((x * 255) / std::max(1, width - 1));
            pixel[1] = uint8_t((y * 255) / std::max(1, height - 1));
            pixel[2] = uint8_t(((x + y) * 255) / std::max(1, width + height - 2));
        }
    return rows;
}

QByteArray writePatternJpeg(const QString& path, int width, int height, int quality) {
    const std::vector<uint8_t> rows = patternRows(width, height);
    QByteArray jpeg;
    // A failed encode returns before the write, so the file at path stays as it was.
    if (tesuvo::decode::EncodeJpeg(width, height, rows.data(), quality, false, jpeg) != 0)
        return {};
    writeFile(path, jpeg);
    return jpeg;
}

bool runTool(const QString& program, const QStringList& arguments, QByteArray* output) {
    QProcess process;
    process.start(program, arguments);
    // False covers a tool that could not start as well as one still running after 60 seconds;
    // output is then untouched.
    if (!process.waitForFinished(60000)) return false;
    if (output) *output = process.readAllStandardOutput();
    // The exit code has a meaning only after a normal exit, so a crash counts as failure.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

tesuvo::decode::DecodeSource fileSourceIn(const QString& folder, const QString& name) {
    tesuvo::filelist::FileListEntry entry;
    entry.folder = folder + "/";
    entry.setName(name);
    tesuvo::decode::DecodeSource source;
    source.entry = entry;
    return source;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

void useBuiltInJpegDecoder() {
    tesuvo::decode::BuildDecoderTables({".avi;", ".rm;", true, {}});
    tesuvo::decode::DecodeSettings& settings = tesuvo::decode::DecodeSettings::process();
    settings.respectLibjpeg = true;
    settings.imageSizeThreshold = 0;
    settings.thumbnailEdge = 128;
}

}  // namespace decode_fixtures
