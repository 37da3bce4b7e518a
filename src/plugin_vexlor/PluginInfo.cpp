#include "PluginInfo.h"

#include <spi/spi.h>

namespace vexlor {
namespace {

// What the host may know without loading the plug-in and GdkPixbuf: the file types depend on the
// settings and on the GdkPixbuf loaders installed, so the host asks for them when it first needs
// them (a picture that is not a JPEG).
SPI_FILE_INFO(kFileInfo) = SPI_FILE_INFO_MAGIC
    "\0"
    "vexlor configurable deferred\0" VEXLOR_API_VERSION "\0" VEXLOR_DESCRIPTION;

char32_t asciiLower(char32_t c) {
    return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
}

bool endsWithExtension(std::u32string_view name, std::string_view extension) {
    if (name.size() < extension.size()) return false;
    const std::u32string_view tail = name.substr(name.size() - extension.size());
    for (size_t i = 0; i < extension.size(); ++i)
        if (asciiLower(tail[i]) != char32_t(extension[i])) return false;
    return true;
}

bool offered(const Settings& settings, size_t index) {
    return settings.enabled[index] && formatInstalled(index);
}

}  // namespace

std::vector<std::string> pluginInfoStrings(const Settings& settings) {
    std::vector<std::string> strings{std::string(kApiVersion), std::string(kDescription)};
    for (size_t i = 0; i < kFormatCount; ++i) {
        if (!offered(settings, i)) continue;
        strings.emplace_back(formats()[i].filter);
        strings.emplace_back(formats()[i].typeName);
    }
    return strings;
}

bool nameSupported(std::u32string_view name, const Settings& settings) {
    if (name.size() < 5) return false;
    for (size_t i = 0; i < kFormatCount; ++i) {
        if (!offered(settings, i)) continue;
        for (std::string_view extension : formats()[i].extensions)
            if (!extension.empty() && name.size() > extension.size() + 1 &&
                endsWithExtension(name, extension))
                return true;
    }
    return false;
}

}  // namespace vexlor
