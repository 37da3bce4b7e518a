#include "plugin_archive/PluginInfo.h"

#include <spi/spi.h>

#include <cstring>

namespace tesuvo::archive {

namespace {

// Everything GetPluginInfo answers, kept in the plug-in's file-info section so that the host knows
// the archive extensions without loading this plug-in and libarchive. The host matches an
// archive's name against these extensions by its last part ("tgz") or by its last two parts
// ("tar.gz"), so compressed tar files are named in full: "gz" alone would make every compressed
// single file an archive. ZIP and CBZ stay with the program's own reader. The libarchive named is
// the one the plug-in was built with (its soname keeps the interface).
SPI_FILE_INFO(kFileInfo) = SPI_FILE_INFO_MAGIC
    "\0"
    "\0"
    "00AM\0"
    "RAR, 7-Zip, tar and LHA archives for Tesuvo, read with libarchive " TESUVO_LIBARCHIVE_VERSION
    "\0"
    "*.rar;*.cbr\0RAR archives\0"
    "*.7z;*.cb7\0"
    "7-Zip archives\0"
    "*.tar;*.tgz;*.tbz;*.tbz2;*.txz;*.tzst;*.cbt;*.tar.gz;*.tar.bz2;*.tar.xz;*.tar.zst\0"
    "tar archives\0"
    "*.lzh;*.lha\0LHA archives";

constexpr int kHeaderParts = 2;  // the magic and the flags

}  // namespace

std::string pluginInfo(int index) {
    if (index < 0) return {};
    const char* part = kFileInfo;
    const char* const end = kFileInfo + sizeof(kFileInfo);
    for (int skip = index + kHeaderParts; skip > 0 && part < end; --skip)
        part += std::strlen(part) + 1;
    return part < end ? std::string(part) : std::string();
}

}  // namespace tesuvo::archive
