#include "plugin_archive/PluginInfo.h"

#include <archive.h>

#include <iterator>

namespace tesuvo::archive {

namespace {

// The host matches an archive's name against these extensions by its last part ("tgz") or by its
// last two parts ("tar.gz"), so compressed tar files are named in full: "gz" alone would make
// every compressed single file an archive. ZIP and CBZ stay with the program's own reader.
constexpr const char* kFilters[][2] = {
    {"*.rar;*.cbr", "RAR archives"},
    {"*.7z;*.cb7", "7-Zip archives"},
    {"*.tar;*.tgz;*.tbz;*.tbz2;*.txz;*.tzst;*.cbt;*.tar.gz;*.tar.bz2;*.tar.xz;*.tar.zst",
     "tar archives"},
    {"*.lzh;*.lha", "LHA archives"},
};

}  // namespace

std::string pluginInfo(int index) {
    if (index == 0) return "00AM";
    if (index == 1) {
        return std::string("RAR, 7-Zip, tar and LHA archives for Tesuvo, read with ") +
               archive_version_string();
    }
    const int pair = (index - 2) / 2;
    if (index < 2 || pair >= int(std::size(kFilters))) return {};
    return kFilters[pair][(index - 2) % 2];
}

}  // namespace tesuvo::archive
