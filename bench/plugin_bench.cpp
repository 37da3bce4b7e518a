// Plug-in speed, measured in one process so that both sides pay the same start-up:
//   plugin_bench png FILE REPEAT        a PNG through vexlor.spi (an image slot, as the viewer
//                                       decodes it) and through GdkPixbuf directly
//   plugin_bench make7z FILE COUNT      writes a 7z of COUNT small members (libarchive)
//   plugin_bench list ARCHIVE REPEAT    lists an archive through the archive plug-ins
#include "decode/DecodeSettings.h"
#include "decode/DecoderTables.h"
#include "decode/ImageSlot.h"
#include "decode/SusieHost.h"
#include "platform/Paths.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace tesuvo;

namespace {

// Sets process-wide state that both plug-in modes need before their first decode or listing: the
// tables are built with the plug-in folder, then the hooks are installed.
void loadShippedPlugins() {
    decode::BuildDecoderTables({".avi;", ".rm;", true, {platform::Paths::process().pluginDir()}});
    decode::InstallPluginHooks();
    // Zero is also what the JPEG benchmark sets for scale 1, so no reduced size is chosen.
    decode::DecodeSettings::process().imageSizeThreshold = 0;
}

int png(const char* file, int repeat) {
    loadShippedPlugins();
    const QFileInfo info(QString::fromLocal8Bit(file));
    decode::DecodeSource source;
    // absolutePath() normally ends without a slash, so one is added to the folder part of the
    // entry.
    source.entry.folder = info.absolutePath() + '/';
    source.entry.setName(info.fileName());
    decode::ImageSlot slot;
    // An untimed first load: it proves that the file decodes and keeps first-use costs out of the
    // measured loop.
    if (!slot.Load(source)) {
        std::fprintf(stderr, "vexlor did not decode %s\n", file);
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < repeat; ++i) slot.Load(source);
    const double viaPlugin = double(timer.nsecsElapsed()) / 1e6 / repeat;
    timer.restart();
    for (int i = 0; i < repeat; ++i) {
        // Without an error pointer a failure shows only as a null result. The pixbuf is released
        // inside the loop, so its release counts in the time and a single picture is held at once.
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(file, nullptr);
        if (!pixbuf) return 1;
        g_object_unref(pixbuf);
    }
    const double direct = double(timer.nsecsElapsed()) / 1e6 / repeat;
    std::printf("png %dx%d: vexlor %.1f ms, GdkPixbuf %.1f ms, ratio %.2f (target <= 1.10)\n",
                slot.info().width, slot.info().height, viaPlugin, direct, viaPlugin / direct);
    return 0;
}

// Writes the input for the list mode. libarchive fixes the order of the calls: format before
// opening, and for each member the header before its data.
int make7z(const char* file, int count) {
    archive* writer = archive_write_new();
    archive_write_set_format_7zip(writer);
    if (archive_write_open_filename(writer, file) != ARCHIVE_OK) return 1;
    for (int i = 0; i < count; ++i) {
        const std::string name = "pages/p" + std::to_string(i) + ".png";
        const std::string content = "page " + std::to_string(i);
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        // The size goes into the header, so it must be known before any data is written: member 12
        // holds "page 12", 7 bytes.
        archive_entry_set_size(entry, la_int64_t(content.size()));
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_write_header(writer, entry);
        archive_write_data(writer, content.data(), content.size());
        archive_entry_free(entry);
    }
    // Closing completes the archive, including the index that 7z keeps at its end; until then the
    // file cannot be listed.
    archive_write_close(writer);
    archive_write_free(writer);
    return 0;
}

// Times whole listings, each starting again from the path, and keeps the member count of the last
// one.
int list(const char* file, int repeat) {
    loadShippedPlugins();
    size_t members = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < repeat; ++i)
        members = decode::ListArchiveWithPlugins(QString::fromLocal8Bit(file)).size();
    std::printf("list %zu members: %.1f ms\n", members,
                double(timer.nsecsElapsed()) / 1e6 / repeat);
    // An empty result gives exit status 1, so a calling script can tell that nothing was listed.
    return members > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: plugin_bench png FILE REPEAT | make7z FILE COUNT | "
                     "list ARCHIVE REPEAT\n");
        return 2;
    }
    // Serves as repeat or member count depending on the mode. The minimum of 1 keeps the divisions
    // by repeat valid, and "make7z FILE 0" still writes one member.
    const int number = std::max(1, std::atoi(argv[3]));
    if (std::strcmp(argv[1], "png") == 0) return png(argv[2], number);
    if (std::strcmp(argv[1], "make7z") == 0) return make7z(argv[2], number);
    if (std::strcmp(argv[1], "list") == 0) return list(argv[2], number);
    // An unknown mode ends with the same status as too few arguments.
    return 2;
}
