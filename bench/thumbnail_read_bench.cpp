// Reading stored thumbnails, measured in one process for both sides:
//   thumbnail_read_bench DB_FOLDER SOURCE_FOLDER PNG_FOLDER ROUNDS
// reads the thumbnail of every JPEG of SOURCE_FOLDER from the database in DB_FOLDER through
// ImageSlot::LoadThumbnail (a lookup, a small JPEG decode, the slot filled), and every PNG of
// PNG_FOLDER (freedesktop thumbnails) through GdkPixbuf. Prints the median of ROUNDS for each, in
// milliseconds for all files, and the ratio.
#include "decode/DecodeSettings.h"
#include "decode/DecoderTables.h"
#include "decode/ImageSlot.h"
#include "thumbdb/ThumbDBManager.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace tesuvo;

namespace {

// Times two ways of reading thumbnails in alternation: each round runs the whole store pass, then
// the whole PNG pass, and appends one total per side. The file lists are built once before the
// first round, so directory scanning stays outside the timings. A pass that comes up short ends
// the run with status 1 before any result is printed, so both medians rest on complete passes
// only.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // Needs at least one value. An even count gives the upper of the two middle values: for 4
    // rounds, index 2, the third smallest.
    return values[values.size() / 2];
}

std::vector<filelist::FileListEntry> sourceEntries(const QString& folder) {
    std::vector<filelist::FileListEntry> entries;
    for (const QFileInfo& info : QDir(folder).entryInfoList({"*.jpg"}, QDir::Files, QDir::Name)) {
        filelist::FileListEntry entry;
        // absolutePath() leaves off the trailing slash, so it is added here.
        entry.folder = info.absolutePath() + '/';
        entry.setName(info.fileName());
        entry.size = info.size();
        // Whole seconds; the fraction of the file's modification time is dropped.
        entry.time = info.lastModified().toSecsSinceEpoch();
        entries.push_back(entry);
    }
    return entries;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s DB_FOLDER SOURCE_FOLDER PNG_FOLDER ROUNDS\n", argv[0]);
        return 2;
    }
    decode::BuildDecoderTables({".avi;", ".rm;", true, {}});
    thumbdb::ThumbDBManager& store = thumbdb::ThumbDBManager::process();
    store.Configure("Thumb", QString::fromLocal8Bit(argv[1]), 1, 96);
    store.setAccessMode(thumbdb::ThumbDBManager::ReadOnly);
    const std::vector<filelist::FileListEntry> entries =
        sourceEntries(QString::fromLocal8Bit(argv[2]));
    const QFileInfoList pngs =
        QDir(QString::fromLocal8Bit(argv[3])).entryInfoList({"*.png"}, QDir::Files, QDir::Name);
    // atoi gives 0 for text that is not a number, which becomes one round; median() therefore has
    // a value to index.
    const int rounds = std::max(1, std::atoi(argv[4]));

    std::vector<double> ours, reference;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        int found = 0;
        for (const filelist::FileListEntry& entry : entries) {
            // A new slot for each entry, so its construction and destruction count towards the
            // measured time.
            decode::ImageSlot slot;
            found += slot.LoadThumbnail(entry, false);
        }
        ours.push_back(timer.nsecsElapsed() / 1e6);
        // Checked after the time is taken, so the comparison and the message stay out of it.
        if (found != static_cast<int>(entries.size())) {
            std::fprintf(stderr, "only %d of %zu thumbnails are stored\n", found, entries.size());
            return 1;
        }

        // Restarting drops the store pass and its check from the PNG time.
        timer.restart();
        int read = 0;
        for (const QFileInfo& png : pngs) {
            GError* error = nullptr;
            GdkPixbuf* pixbuf =
                gdk_pixbuf_new_from_file(png.absoluteFilePath().toLocal8Bit().constData(), &error);
            if (pixbuf) {
                ++read;
                // Released within the timed loop, so freeing the pixels is part of the cost, as
                // the slot's destruction is above.
                g_object_unref(pixbuf);
            }
            if (error) g_error_free(error);
        }
        reference.push_back(timer.nsecsElapsed() / 1e6);
        if (read != pngs.size()) {
            std::fprintf(stderr, "only %d of %lld PNGs could be read\n", read,
                         static_cast<long long>(pngs.size()));
            return 1;
        }
    }
    const double a = median(ours), b = median(reference);
    // The ratio is PNG time over store time: 12 ms for the store and 30 ms for the PNGs print 2.5,
    // and a value below 1 means the PNGs were faster.
    std::printf(
        "%zu stored thumbnails: %.1f ms; %lld freedesktop PNGs with GdkPixbuf: %.1f ms; "
        "GdkPixbuf / store: %.1f\n",
        entries.size(), a, static_cast<long long>(pngs.size()), b, b / a);
    return 0;
}
