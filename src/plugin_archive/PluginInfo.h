#pragma once

#include <string>

namespace tesuvo::archive {

// The answers of GetPluginInfo: 0 the interface version, 1 a description, then pairs of a file
// filter and the name of its file type. Empty past the last one.
std::string pluginInfo(int index);

}  // namespace tesuvo::archive
