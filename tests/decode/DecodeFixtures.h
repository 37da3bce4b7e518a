#pragma once

#include "decode/ImageSlot.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Pictures the decode tests make for themselves.
namespace decode_fixtures {

// Bottom-up 24-bit blue-green-red rows (stride padded to 4) of a smooth colour pattern.
std::vector<uint8_t> patternRows(int width, int height);

// Writes a JPEG of the pattern with the program's own encoder; returns its bytes.
QByteArray writePatternJpeg(const QString& path, int width, int height, int quality = 90);

// Runs a tool (ImageMagick, exiftool, djpeg) and returns whether it exited with 0.
bool runTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr);

// What a decoder reads for the file `name` of `folder` (a path without the closing "/").
tesuvo::decode::DecodeSource fileSourceIn(const QString& folder, const QString& name);

// The decoders of a fresh start with the built-in JPEG decoder first, no size threshold and
// 128-pixel thumbnails.
void useBuiltInJpegDecoder();

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

}  // namespace decode_fixtures
