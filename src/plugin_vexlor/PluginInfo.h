// What the plug-in tells a host about itself: the GetPluginInfo strings and the IsSupported rule.
#pragma once

#include "Settings.h"

#include <string>
#include <string_view>
#include <vector>

namespace vexlor {

#define VEXLOR_API_VERSION "00IN"
inline constexpr std::string_view kApiVersion = VEXLOR_API_VERSION;
#define VEXLOR_DESCRIPTION "GdkPixbuf susie plug-in v0.8 (Tesuvo's built-in decoder)"
inline constexpr std::string_view kDescription = VEXLOR_DESCRIPTION;

// "00IN", the description, then a filter and a type name for every format that is enabled and
// installed, in the order of formats().
std::vector<std::string> pluginInfoStrings(const Settings& settings);

// True when the name ends with an extension of an enabled, installed format, without regard to
// case and with no dot required ("xxbmp" counts), and is longer than that extension plus one
// character. Names of fewer than five characters are never supported.
bool nameSupported(std::u32string_view name, const Settings& settings);

}  // namespace vexlor
