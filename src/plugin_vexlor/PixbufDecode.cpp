#include "PixbufDecode.h"

#include "Completeness.h"
#include "Formats.h"
#include "Problem.h"

#include <spi/spi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace vexlor {
namespace {

// GdkPixbuf picks its loader once it holds this much data (or at the end of shorter data); the
// first write is cut there so that a loader we do not use is turned away before the rest arrives.
constexpr size_t kHeadBytes = 4096;

// The largest rendering a vector picture may ask for; a bigger one is scaled down to fit, so that
// a high resolution setting cannot make a small file claim gigabytes.
constexpr int64_t kMaxVectorSide = 32767;
constexpr int64_t kMaxVectorPixels = int64_t(1) << 28;

// WMF goes through libwmf's GdkPixbuf loader, which does not free the raster it renders into: each
// WMF decoded costs its size in memory until the process ends. The second pass below, needed only
// for a WMF without a placeable header at a resolution other than 96, costs it twice.

// Vector pictures state their size for this resolution: CSS pixels for SVG, and a plain WMF's
// logical units are taken as pixels of a 96 dpi display.
constexpr int kReferenceDpi = 96;

struct Size {
    int64_t width = 0, height = 0;
};

struct LoaderUnref {
    void operator()(GdkPixbufLoader* loader) const { g_object_unref(loader); }
};
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

std::string loaderName(GdkPixbufLoader* loader) {
    GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
    if (!format) return {};
    gchar* name = gdk_pixbuf_format_get_name(format);
    std::string result = name ? name : "";
    g_free(name);
    return result;
}

bool isVectorLoader(GdkPixbufLoader* loader) {
    GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
    if (!format) return false;
    const std::string name = loaderName(loader);
    return gdk_pixbuf_format_is_scalable(format) || name == "wmf" || name == "emf";
}

// `natural` (at `fromDpi`) at `dpi`, fractions dropped, shrunk to fit the rendering limits.
Size scaled(Size natural, int64_t dpi, int64_t fromDpi) {
    Size size{natural.width * dpi / fromDpi, natural.height * dpi / fromDpi};
    if (size.width <= 0 || size.height <= 0) return {};
    const double shrink =
        std::min({1.0, double(kMaxVectorSide) / double(size.width),
                  double(kMaxVectorSide) / double(size.height),
                  std::sqrt(double(kMaxVectorPixels) / double(size.width) / double(size.height))});
    if (shrink < 1.0) {
        size.width = std::max<int64_t>(1, int64_t(double(size.width) * shrink));
        size.height = std::max<int64_t>(1, int64_t(double(size.height) * shrink));
    }
    return size;
}

// A placeable WMF begins with its bounding box in units of which `inch` make an inch, which gives
// its size at any resolution without rendering it first.
std::optional<Size> placeableWmfSize(std::span<const unsigned char> d, int dpi) {
    if (d.size() < 22 || d[0] != 0xD7 || d[1] != 0xCD || d[2] != 0xC6 || d[3] != 0x9A)
        return std::nullopt;
    const auto s16 = [&](size_t at) { return int64_t(int16_t(uint16_t(d[at] | d[at + 1] << 8))); };
    const int64_t width = std::llabs(s16(10) - s16(6)), height = std::llabs(s16(12) - s16(8));
    const int64_t inch = uint16_t(d[14] | d[15] << 8);
    if (inch == 0 || width == 0 || height == 0) return std::nullopt;
    return scaled({width, height}, dpi, inch);
}

// One run of a loader over the data.
struct Pass {
    int dpi = kReferenceDpi;
    std::optional<Size> target;  // the rendering size of a vector picture, when known beforehand
    bool sizeChosen = false;
    bool vector = false;
    bool empty = false;  // the picture would have no pixels at this resolution
};

void onSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* pass = static_cast<Pass*>(data);
    // Some loaders report their size more than once; it can only be set the first time.
    if (pass->sizeChosen) return;
    pass->sizeChosen = true;
    if (!isVectorLoader(loader)) return;
    pass->vector = true;
    // The WMF loader does not know its size here (it reports -1); without a target it renders at
    // its own default, which measures the picture for a second pass.
    if (!pass->target && width > 0 && height > 0 && pass->dpi != kReferenceDpi)
        pass->target = scaled({width, height}, pass->dpi, kReferenceDpi);
    if (!pass->target) return;
    if (pass->target->width <= 0 || pass->target->height <= 0) {
        pass->empty = true;
        gdk_pixbuf_loader_set_size(loader, 1, 1);  // nothing will be used; keep the work small
        return;
    }
    gdk_pixbuf_loader_set_size(loader, int(pass->target->width), int(pass->target->height));
}

int codeForError(const GError* error) {
    if (error && error->domain == GDK_PIXBUF_ERROR) {
        switch (error->code) {
            case GDK_PIXBUF_ERROR_UNKNOWN_TYPE:
            case GDK_PIXBUF_ERROR_UNSUPPORTED_OPERATION:
                return SPI_UNKNOWN_FORMAT;
            case GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY:
                return SPI_NO_MEMORY;
            default:
                break;
        }
    }
    return SPI_BROKEN_DATA;
}

// Checks that can be made once the loader is known: is it one of ours, is the data all there.
int screen(GdkPixbufLoader* loader, std::span<const unsigned char> data) {
    const std::string name = loaderName(loader);
    if (name.empty()) return SPI_OK;  // not chosen yet
    if (!loaderBelongsToPlugin(name)) {
        setProblem("a " + name + " file, which this plug-in does not decode");
        return SPI_UNKNOWN_FORMAT;
    }
    if (!dataIsComplete(name, data)) {
        setProblem("the " + name + " data ends before the picture does");
        return SPI_BROKEN_DATA;
    }
    return SPI_OK;
}

// Compressed SVG (".svgz") starts as any gzip stream, which GdkPixbuf's sniffing does not give
// to the SVG loader; that loader unpacks it itself when asked by name.
bool isGzip(std::span<const unsigned char> data) {
    return data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B;
}

GdkPixbufLoader* newLoaderFor(std::span<const unsigned char> data) {
    if (isGzip(data))
        if (GdkPixbufLoader* svg = gdk_pixbuf_loader_new_with_type("svg", nullptr)) return svg;
    return gdk_pixbuf_loader_new();
}

int runPass(std::span<const unsigned char> data, Pass& pass, PixbufPtr& out, std::string& name) {
    const std::unique_ptr<GdkPixbufLoader, LoaderUnref> loader(newLoaderFor(data));
    if (!loader) return SPI_NO_MEMORY;
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(onSizePrepared), &pass);

    GError* rawError = nullptr;
    const size_t head = std::min(data.size(), kHeadBytes);
    // A failed write closes the loader itself; every other way out closes it here, so that
    // GdkPixbuf does not complain about a loader dropped while open.
    bool ok = gdk_pixbuf_loader_write(loader.get(), data.data(), head, &rawError);
    int code = ok ? screen(loader.get(), data) : SPI_OK;
    if (ok && code == SPI_OK && data.size() > head)
        ok = gdk_pixbuf_loader_write(loader.get(), data.data() + head, data.size() - head,
                                     &rawError);
    if (ok && code == SPI_OK)
        ok = gdk_pixbuf_loader_close(loader.get(), &rawError);
    else
        gdk_pixbuf_loader_close(loader.get(), nullptr);
    const std::unique_ptr<GError, ErrorFree> error(rawError);

    if (code == SPI_OK) code = screen(loader.get(), data);
    if (code == SPI_OK && !ok) {
        // A library assertion on the way (a frame of no width, say) is damaged data, whatever
        // the error the loader then returns.
        code = problem().empty() ? codeForError(error.get()) : SPI_BROKEN_DATA;
        if (error && error->message) setProblem(error->message);
    }
    if (code != SPI_OK) return code;
    name = loaderName(loader.get());
    if (name.empty()) return SPI_UNKNOWN_FORMAT;
    // A vector picture with no pixels at this resolution (a resolution of 0) cannot be shown.
    if (pass.empty) return SPI_INTERNAL_ERROR;

    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (!pixbuf || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        gdk_pixbuf_get_n_channels(pixbuf) != (gdk_pixbuf_get_has_alpha(pixbuf) ? 4 : 3) ||
        gdk_pixbuf_get_width(pixbuf) <= 0 || gdk_pixbuf_get_height(pixbuf) <= 0) {
        setProblem("the " + name + " loader gave no picture in 8-bit RGB");
        return SPI_BROKEN_DATA;
    }
    out.reset(GDK_PIXBUF(g_object_ref(pixbuf)));
    return SPI_OK;
}

// GdkPixbuf's TIFF loader reads through libtiff's RGBA interface, which hands out colours already
// multiplied by their alpha; the bitmap we deliver has straight alpha, as every other loader
// gives. Premultiplying lost some precision that cannot come back: the result is the nearest
// straight colour.
void unpremultiply(GdkPixbuf* pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const size_t rowstride = size_t(gdk_pixbuf_get_rowstride(pixbuf));
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < height; ++y) {
        guchar* pixel = pixels + size_t(y) * rowstride;
        for (int x = 0; x < width; ++x, pixel += 4) {
            const unsigned alpha = pixel[3];
            if (alpha == 0 || alpha == 255) continue;
            for (int c = 0; c < 3; ++c)
                pixel[c] = guchar(std::min(255u, (pixel[c] * 255u + alpha / 2) / alpha));
        }
    }
}

// A "x-dpi"-style option of the pixbuf as a number, 0 when absent or unusable.
unsigned densityOption(GdkPixbuf* pixbuf, const char* key) {
    const gchar* text = gdk_pixbuf_get_option(pixbuf, key);
    if (!text) return 0;
    gchar* end = nullptr;
    const guint64 value = g_ascii_strtoull(text, &end, 10);
    return end != text && value <= 0xFFFF ? unsigned(value) : 0;
}

}  // namespace

int decodePicture(std::span<const unsigned char> data, int dpi, DecodedPicture& out) {
    if (data.empty()) return SPI_UNKNOWN_FORMAT;
    Pass pass;
    pass.dpi = dpi;
    pass.target = placeableWmfSize(data, dpi);
    PixbufPtr pixbuf;
    std::string name;
    int code = runPass(data, pass, pixbuf, name);
    if (code != SPI_OK) return code;

    if (pass.vector && !pass.target && dpi != kReferenceDpi) {
        // The first pass rendered at the loader's own size; now that it is known, render again
        // at the size the resolution asks for.
        const Size natural{gdk_pixbuf_get_width(pixbuf.get()), gdk_pixbuf_get_height(pixbuf.get())};
        Pass second;
        second.dpi = dpi;
        second.target = scaled(natural, dpi, kReferenceDpi);
        code = runPass(data, second, pixbuf, name);
        if (code != SPI_OK) return code;
    }

    if (name == "tiff" && gdk_pixbuf_get_has_alpha(pixbuf.get())) unpremultiply(pixbuf.get());
    out.pixbuf = std::move(pixbuf);
    if (pass.vector) {
        out.xDensity = out.yDensity = unsigned(std::clamp(dpi, 0, 0xFFFF));
    } else {
        out.xDensity = densityOption(out.pixbuf.get(), "x-dpi");
        out.yDensity = densityOption(out.pixbuf.get(), "y-dpi");
    }
    return SPI_OK;
}

}  // namespace vexlor
