// Decoding a picture held in memory with GdkPixbuf.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <span>

namespace vexlor {

struct PixbufUnref {
    void operator()(GdkPixbuf* pixbuf) const { g_object_unref(pixbuf); }
};
using PixbufPtr = std::unique_ptr<GdkPixbuf, PixbufUnref>;

struct DecodedPicture {
    PixbufPtr pixbuf;       // 8 bits per sample, RGB or RGBA with straight alpha
    unsigned xDensity = 0;  // dots per inch; 0 when the file does not say
    unsigned yDensity = 0;
};

// Decodes `data` with the GdkPixbuf loader that recognises it; only loaders of the plug-in's own
// formats are used. Vector pictures (WMF, SVG) are rendered at `dpi` dots per inch and report it
// as their density. Returns an SPI result code; `out` is filled only on success.
int decodePicture(std::span<const unsigned char> data, int dpi, DecodedPicture& out);

}  // namespace vexlor
