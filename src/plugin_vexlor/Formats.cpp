/*
 * Matches the fixed table of offered formats against the loaders GdkPixbuf reports. The first
 * query walks GdkPixbuf's format list and keeps the result until the process ends, so a loader
 * added later is not noticed before a restart. Matching goes by file extension, since a loader's
 * own name can differ from the table's key: the key "tif" stands beside a loader named "tiff".
 */
#include "Formats.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <set>

namespace vexlor {
namespace {

struct Installed {
    std::set<std::string> extensions;  // claimed by some enabled loader
    std::set<std::string> loaders;     // loaders claiming one of our extensions
};

const Installed& installed() {
    static const Installed result = [] {
        Installed found;
        std::set<std::string_view> ours;
        for (const FormatInfo& format : formats())
            for (std::string_view ext : format.extensions)
                if (!ext.empty()) ours.insert(ext);

        // The list is freed below, but its items stay with GdkPixbuf. The name and the extension
        // array are copies to free in each round, after the sets have stored strings of their own.
        GSList* list = gdk_pixbuf_get_formats();
        for (GSList* item = list; item; item = item->next) {
            auto* format = static_cast<GdkPixbufFormat*>(item->data);
            if (gdk_pixbuf_format_is_disabled(format)) continue;
            gchar* name = gdk_pixbuf_format_get_name(format);
            gchar** extensions = gdk_pixbuf_format_get_extensions(format);
            for (gchar** ext = extensions; ext && *ext; ++ext) {
                found.extensions.insert(*ext);
                if (name && ours.count(*ext)) found.loaders.insert(name);
            }
            g_strfreev(extensions);
            g_free(name);
        }
        g_slist_free(list);
        return found;
    }();
    return result;
}

}  // namespace

const std::array<FormatInfo, kFormatCount>& formats() {
    // An entry's position is also the index of its flag in Settings::enabled and the number used
    // in the dialog's box order, so reordering the table affects both.
    static const std::array<FormatInfo, kFormatCount> table = {{
        {"bmp", "BMP", "*.bmp", "bmp(GdkPixbuf) files", {"bmp", ""}, true},
        {"jpg", "JPEG", "*.jpg;*.jpeg", "jpg(GdkPixbuf) files", {"jpg", "jpeg"}, false},
        {"png", "PNG", "*.png", "png(GdkPixbuf) files", {"png", ""}, true},
        {"gif", "GIF", "*.gif", "gif(GdkPixbuf) files", {"gif", ""}, true},
        {"tif", "TIFF", "*.tif;*.tiff", "tif(GdkPixbuf) files", {"tif", "tiff"}, true},
        {"ico", "ICO", "*.ico", "ico(GdkPixbuf) files", {"ico", ""}, true},
        {"wmf", "WMF", "*.wmf", "wmf(GdkPixbuf) files", {"wmf", ""}, true},
        {"emf", "EMF", "*.emf", "emf(GdkPixbuf) files", {"emf", ""}, true},
        {"webp", "WebP", "*.webp", "webp(GdkPixbuf) files", {"webp", ""}, true},
        {"avif", "AVIF", "*.avif", "avif(GdkPixbuf) files", {"avif", ""}, true},
        {"heif", "HEIF", "*.heif;*.heic", "heif(GdkPixbuf) files", {"heif", "heic"}, true},
        {"svg", "SVG", "*.svg;*.svgz", "svg(GdkPixbuf) files", {"svg", "svgz"}, true},
    }};
    return table;
}

bool formatInstalled(std::size_t index) {
    if (index >= kFormatCount) return false;
    const auto& claimed = installed().extensions;
    const auto& extensions = formats()[index].extensions;
    return std::any_of(extensions.begin(), extensions.end(), [&](std::string_view ext) {
        // One claimed extension is enough: HEIF counts as installed even if a loader claims only
        // "heic". The empty second slot is passed over.
        return !ext.empty() && claimed.count(std::string(ext));
    });
}

bool loaderBelongsToPlugin(std::string_view loaderName) {
    return installed().loaders.count(std::string(loaderName)) != 0;
}

std::string pixbufVersion() {
    return gdk_pixbuf_version;
}

}  // namespace vexlor
