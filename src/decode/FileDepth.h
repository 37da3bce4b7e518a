#pragma once

#include <QByteArray>

namespace tesuvo::decode {

// The bits per pixel a picture file's own header gives, for the formats whose depth a decoder
// plug-in does not pass on: a PNG's IHDR (bit depth times samples: 8 for grey, 24 for RGB, 8 for
// a palette of 256) and a BMP's info header. 0 for other data or a header cut short.
int fileBitsPerPixel(const QByteArray& header);

}  // namespace tesuvo::decode
