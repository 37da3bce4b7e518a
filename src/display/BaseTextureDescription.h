#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace tesuvo::display {

// How a base texture (a paper or canvas grain combined with every picture in the second
// texture stage) is mapped and blended. The numbers are the fixed-function values the
// description files name: colour operations 1..26, arguments, address modes 1..5.
struct BaseTextureConfig {
    QString fileName;  // the description's file name; empty: no base texture
    QString image;     // the picture, relative to the base-texture folder
    int32_t factorAlpha = 127;
    uint32_t colorOp = 4;    // modulate
    uint32_t colorArg1 = 2;  // texture
    uint32_t colorArg2 = 1;  // current
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    uint32_t addressU = 2, addressV = 2;  // mirror
};

struct BaseTextureDescription {
    bool ok = false;
    QString error;                           // why the file was refused
    std::vector<BaseTextureConfig> configs;  // one per "tesuvoBaseTexture" element, in order
};

// Reads a description: every element named "tesuvoBaseTexture", wherever it stands, gives one
// configuration. An element without "image", malformed XML, or a number out of range refuses the
// whole file. Names not in their table keep the default; numbers are read in the C locale (the
// leading number, the rest ignored); no external entity is ever resolved.
BaseTextureDescription parseBaseTextureDescription(const QByteArray& xml, const QString& fileName);

// The file `name` in `folder`, parsed; a file that cannot be read is refused with the reason.
BaseTextureDescription LoadBaseTextureFile(const QString& folder, const QString& name);

// The one power-of-two texture a base picture of width x height is put in: the smallest powers
// of two not below its sides. None (0 x 0) when a side would exceed the device's largest texture
// or 8192.
struct BaseTextureSize {
    int width = 0, height = 0;
    bool usable() const { return width > 0 && height > 0; }
};
BaseTextureSize baseTextureSize(int pictureWidth, int pictureHeight, int maxTextureSize);

// The description files ("*.xml") of a folder in name order, at most `limit` of them: the
// base-texture menu's items.
QStringList listBaseTextureDescriptions(const QString& folder, int limit = 201);

}  // namespace tesuvo::display
