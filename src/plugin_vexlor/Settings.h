// The plug-in's settings, kept in "vexlor.ini" (section "vexlor") beside the library file.
#pragma once

#include "Formats.h"

#include <array>
#include <string>
#include <string_view>

namespace vexlor {

inline constexpr int kDefaultDpi = 96;
inline constexpr int kMaxDpi = 1600;

struct Settings {
    int dpi = kDefaultDpi;  // resolution at which WMF and SVG pictures are rendered
    std::array<bool, kFormatCount> enabled{};  // by index into formats()

    static Settings defaults();
    bool operator==(const Settings&) const = default;
};

// The settings an ini text describes. Missing keys and values that are not numbers keep their
// defaults; a flag is on for any number but 0; a negative resolution becomes 1 and one above 1600
// becomes 1600 (0 is kept: vector pictures then have no pixels and fail to decode).
Settings settingsFromIni(std::string_view iniText);

// The ini text with every setting written: flags as "1" or "0", the resolution in decimal.
std::string settingsToIni(std::string_view existingText, const Settings& settings);

// The path of vexlor.ini: the folder of the loaded library file.
const std::string& settingsFilePath();

// The settings in force. The file is read on first use and again whenever it has changed on disk,
// so an edit by hand or by another process takes effect at the next call.
Settings currentSettings();

// Writes all settings to vexlor.ini (other content of the file is kept) and makes them current.
// False when the file cannot be written; the current settings then stay as they were.
bool saveSettings(const Settings& settings);

}  // namespace vexlor
