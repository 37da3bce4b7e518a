// The picture formats the plug-in offers, in the order GetPluginInfo lists them, and which of them
// the GdkPixbuf installation can actually decode.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace vexlor {

struct FormatInfo {
    std::string_view key;                        // the flag's key in vexlor.ini
    std::string_view label;                      // the settings dialog's check box
    std::string_view filter;                     // GetPluginInfo: the file filter...
    std::string_view typeName;                   // ...and the type name after it
    std::array<std::string_view, 2> extensions;  // lower case, no dot; an unused slot is empty
    bool enabledByDefault;
};

inline constexpr std::size_t kFormatCount = 12;

const std::array<FormatInfo, kFormatCount>& formats();

// True when a GdkPixbuf loader on this system claims one of the format's extensions. EMF has no
// loader in a stock installation, so it is normally never offered.
bool formatInstalled(std::size_t index);

// True for the name of a GdkPixbuf loader that decodes one of the plug-in's formats. Only these
// loaders get to see data: PNM, TGA, XPM and the like are left to other plug-ins.
bool loaderBelongsToPlugin(std::string_view loaderName);

// "2.42.10": the GdkPixbuf library in use, for the about box.
std::string pixbufVersion();

}  // namespace vexlor
