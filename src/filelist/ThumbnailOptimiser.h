#pragma once

#include "filelist/ThumbnailBatch.h"
#include "thumbdb/ThumbDBManager.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <vector>

namespace tesuvo::filelist {

// What optimisation may drop besides thumbnails of files that are gone or changed.
struct OptimiseOptions {
    bool dropOptical = false;  // thumbnails of images that were on CD/DVD
    bool dropRemote = false;   // thumbnails of images that were on a network drive
};

// What becomes of one stored thumbnail.
enum class RecordFate {
    Keep,
    Drop,
    CheckInArchive  // an archive member: kept when the archive still lists it unchanged
};

// The fate of a record stored under `key`: optical and remote ones stay unless their option is
// set; a plain file stays while it exists with the same name, size and time (a file that cannot
// be looked at for another reason than being gone stays too).
RecordFate decideRecordFate(const QString& key, const thumbdb::ThumbnailRecord& record,
                            const OptimiseOptions& options);

struct OptimiseCounts {
    int kept = 0;
    int dropped = 0;
    bool stopped = false;
};

// Copies every thumbnail still in use from `main` into `work` (an empty database beside it);
// archive members are checked in a second pass, one listing per archive. Reports each record's
// path to `progress`; `stop` ends the copy at the next record.
OptimiseCounts CopyUsedThumbnails(thumbdb::ThumbDBManager& main, thumbdb::ThumbDBManager& work,
                                  const OptimiseOptions& options, BatchProgress& progress,
                                  const std::atomic<bool>& stop);

// The work database of an optimisation: "Temp" beside the main file, with the main's quality
// and size. Deletes the other combinations' files and a stale work file and opens both; the
// user's message (strings 358, 359) when one cannot be opened, else empty.
QString PrepareOptimisation(thumbdb::ThumbDBManager& main, thumbdb::ThumbDBManager& work);

// Puts the optimised work file in place of the main file, durably: the main file is kept as
// "<main>_bak" (a hard link) until the work file has been renamed over it and the folder
// synced, so the main database is never missing. Empty on success, else the user's message.
// The main manager is closed first and configured again after.
QString SwapOptimisedDatabase(thumbdb::ThumbDBManager& main, thumbdb::ThumbDBManager& work);

// The whole optimisation without a dialog (the command line): prepare, copy, swap; a stopped run
// deletes the work file and leaves the main database as it was.
struct OptimiseRun {
    QString error;
    OptimiseCounts counts;
};
OptimiseRun OptimiseThumbnailDatabase(thumbdb::ThumbDBManager& main, const OptimiseOptions& options,
                                      BatchProgress& progress, const std::atomic<bool>& stop);

}  // namespace tesuvo::filelist
