// tesuvoctl thumb key PATH
// tesuvoctl thumb get PATH --out OUT.png [--no-make]
// tesuvoctl thumb create DIR
// tesuvoctl thumb optimize [--drop-optical] [--drop-remote]
// tesuvoctl thumb verify [DB]
//
// The thumbnail database of the settings folder's configuration: the key of an entry, its stored
// thumbnail (made and stored first unless --no-make), batch creation below a folder (a line of
// progress per 100 items on standard error), optimisation, and a check of every record.
#include "EntryArgument.h"
#include "SlotImage.h"
#include "Verbs.h"
#include "decode/ImageSlot.h"
#include "decode/JpegCodec.h"
#include "filelist/FileList.h"
#include "filelist/ListConfiguration.h"
#include "filelist/ThumbnailBatch.h"
#include "filelist/ThumbnailOptimiser.h"
#include "platform/SettingsStore.h"
#include "platform/UniqueFd.h"
#include "thumbdb/ThumbDBManager.h"
#include "thumbdb/ThumbnailKey.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace tesuvo::tools {

namespace {

using thumbdb::CompoundFile;
using thumbdb::CompoundStreamFile;

// A path as a list entry: a folder entry for a folder, else a file or "archive[member]".
std::optional<filelist::FileListEntry> thumbnailEntry(const QString& path) {
    // A folder starts from the ordinary file entry, then its kind is changed and its size set to
    // 0, so the size the file system reports for the directory itself is not carried along.
    // Everything else goes to entryFromArgument.
    const QFileInfo info(path);
    if (!info.isDir()) return entryFromArgument(path);
    filelist::FileListEntry entry = filelist::fileEntryOf(info);
    entry.kind = filelist::FileListEntry::Folder;
    entry.size = 0;
    return entry;
}

int runKey(const QStringList& arguments) {
    if (arguments.size() != 1) return usageError("thumb key PATH");
    const auto entry = thumbnailEntry(arguments.front());
    // No message is needed here, since entryFromArgument has already printed why there is no
    // entry.
    if (!entry) return 1;
    std::printf("%s\n", qPrintable(thumbdb::thumbnailKey(*entry)));
    return 0;
}

int runGet(const QStringList& arguments) {
    QString path, out;
    bool make = true;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"--no-make")
            make = false;
        else if (arguments[i] == u"--out" && i + 1 < arguments.size())
            out = arguments[++i];
        else if (path.isEmpty())
            path = arguments[i];
        else
            return usageError("thumb get PATH --out OUT.png [--no-make]");
    }
    if (path.isEmpty() || out.isEmpty())
        return usageError("thumb get PATH --out OUT.png [--no-make]");
    const auto entry = thumbnailEntry(path);
    if (!entry) return 1;
    decode::ImageSlot slot;
    // The database is asked first, and a thumbnail is made only when that fails and --no-make is
    // absent. The result is kept because the closing message tells "stored" from "made".
    const bool stored = slot.LoadThumbnail(*entry, false);
    if (!stored && make) slot.MakeThumbnail(*entry);
    // Loading and making are both judged by what the slot holds now, so one test covers a failed
    // making and a missing record under --no-make.
    if (!slot.loaded() || slot.pixels().empty()) {
        std::fprintf(stderr, "tesuvoctl: %s: no thumbnail%s\n", qPrintable(path),
                     make ? " could be made" : " is stored");
        return 1;
    }
    if (!slotImage(slot).save(out, "PNG")) {
        std::fprintf(stderr, "tesuvoctl: %s: cannot be written\n", qPrintable(out));
        return 1;
    }
    std::fprintf(stderr, "%s: %d x %d, %s\n", qPrintable(path), slot.info().width,
                 slot.info().height, stored ? "stored" : "made");
    return 0;
}

// Runs a batch tool on its own thread while this one prints its progress, every 100 items.
template <typename Work>
void runWithProgress(filelist::BatchProgress& progress, const char* what, Work work) {
    // The worker sets this flag last, and the calling thread looks at it every 100 ms, so even a
    // very short job takes about that long. The work must not throw, because an exception that
    // leaves a thread's function ends the program.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    int printed = 0;
    while (!done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto [count, current] = progress.snapshot();
        // Whole hundreds are compared, not differences. After a line at 130, a count of 199 prints
        // nothing (1 against 1) and 204 prints the next line (2 against 1). A jump over several
        // hundreds gives one line, and a run that stays below 100 gives none.
        if (count / 100 > printed / 100) {
            printed = count;
            std::fprintf(stderr, "%s (%d) %s\n", what, count, qPrintable(current));
        }
    }
    // The work writes its results through references into the caller's frame. Joining here makes
    // them complete and visible before the caller reads them, and keeps that frame alive while the
    // worker uses it.
    worker.join();
}

int runCreate(const QStringList& arguments) {
    if (arguments.size() != 1) return usageError("thumb create DIR");
    const QFileInfo root(arguments.front());
    if (!root.exists()) return usageError(arguments.front() + QStringLiteral(": no such folder"));
    thumbdb::ThumbDBManager& store = thumbdb::ThumbDBManager::process();
    // Tested before the database is opened, so that a read-only configuration gets its own message
    // instead of the one about a failed opening.
    if (store.accessMode() != thumbdb::ThumbDBManager::ReadWrite) {
        std::fprintf(stderr,
                     "tesuvoctl: the thumbnail database is not writable "
                     "(ThumbDBAccessMode is not 1)\n");
        return 1;
    }
    if (!store.OpenDatabase()) {
        std::fprintf(stderr, "tesuvoctl: %s: cannot be opened (in use or not a database)\n",
                     qPrintable(store.DatabasePath()));
        return 1;
    }
    filelist::BatchProgress progress;
    // Constant, so the batch is never told to stop and runs until it returns by itself. The same
    // holds in runOptimize.
    const std::atomic<bool> stop{false};
    filelist::BatchCounts counts;
    runWithProgress(progress, "Creating thumbnails...", [&] {
        counts = filelist::ThumbnailBatch(progress, stop).run(root.absoluteFilePath());
    });
    std::printf("%d made, %d already stored, %d without thumbnail\n", counts.made,
                counts.fromDatabase, counts.none);
    return 0;
}

int runOptimize(const QStringList& arguments) {
    filelist::OptimiseOptions options;
    for (const QString& argument : arguments) {
        if (argument == u"--drop-optical")
            options.dropOptical = true;
        else if (argument == u"--drop-remote")
            options.dropRemote = true;
        else
            return usageError("thumb optimize [--drop-optical] [--drop-remote]");
    }
    thumbdb::ThumbDBManager& store = thumbdb::ThumbDBManager::process();
    if (store.accessMode() != thumbdb::ThumbDBManager::ReadWrite) {
        std::fprintf(stderr,
                     "tesuvoctl: the thumbnail database is not writable "
                     "(ThumbDBAccessMode is not 1)\n");
        return 1;
    }
    filelist::BatchProgress progress;
    const std::atomic<bool> stop{false};
    filelist::OptimiseRun run;
    runWithProgress(progress, "Optimizing thumbnail...", [&] {
        run = filelist::OptimiseThumbnailDatabase(store, options, progress, stop);
    });
    // Filled in by the worker, so it may be read only after runWithProgress has returned.
    if (!run.error.isEmpty()) {
        std::fprintf(stderr, "tesuvoctl: %s\n", qPrintable(run.error));
        return 1;
    }
    std::printf("%d kept, %d dropped\n", run.counts.kept, run.counts.dropped);
    return 0;
}

// Reads one record stream whole and checks it, its picture included.
bool recordIsSound(CompoundStreamFile& stream, const QByteArray& name, QString& why) {
    // The first 8 bytes of the stream are not part of the record, so a stream of 8 bytes or fewer
    // leaves nothing and is refused. The upper limit comes to 1441838 bytes and is tested before
    // the buffer is allocated, so a damaged length cannot ask for a huge one.
    const int64_t length = stream.GetLength() - 8;
    constexpr int64_t kMaxRecord = 48 + 6 * 65535 + (1 << 20) + 4;
    if (length <= 0 || length > kMaxRecord) {
        why = QStringLiteral("a stream of %1 bytes").arg(length);
        return false;
    }
    QByteArray bytes(length, Qt::Uninitialized);
    if (stream.Seek(8, CompoundStreamFile::Begin) != 8 ||
        stream.Read(bytes.data(), length) != length) {
        why = QStringLiteral("the stream cannot be read");
        return false;
    }
    thumbdb::ThumbnailRecord record;
    if (!thumbdb::parseRecord(bytes, record, &why)) return false;
    decode::ImageInfo info;
    decode::JpegError error;
    if (decode::DecodeJpegMemory(record.jpeg, info, nullptr, true, 0, 0, &error) != 0) {
        why = QStringLiteral("the picture does not decode: ") + error.message;
        return false;
    }
    // A picture can decode well and still belong to another record, so its own dimensions must
    // agree with those in the header.
    if (info.sourceWidth != record.header.width || info.sourceHeight != record.header.height) {
        why = QStringLiteral("the picture is %1 x %2, the header says %3 x %4")
                  .arg(info.sourceWidth)
                  .arg(info.sourceHeight)
                  .arg(record.header.width)
                  .arg(record.header.height);
        return false;
    }
    if (name.size() != 32) {
        why = QStringLiteral("the stream's name is not a key");
        return false;
    }
    return true;
}

int runVerify(const QStringList& arguments) {
    if (arguments.size() > 1) return usageError("thumb verify [DB]");
    const QString path =
        arguments.isEmpty() ? thumbdb::ThumbDBManager::process().DatabasePath() : arguments.front();
    // The file is opened directly and read-only, not through the manager's OpenDatabase, so a
    // database other than the configured one can be checked as well.
    const platform::UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        std::fprintf(stderr, "tesuvoctl: %s: cannot be opened\n", qPrintable(path));
        return 1;
    }
    // A shared lock lets several readers in at once but is refused while another holder has an
    // exclusive one. LOCK_NB makes that refusal immediate instead of waiting.
    if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0) {
        std::fprintf(stderr, "tesuvoctl: %s: in use by another process\n", qPrintable(path));
        return 1;
    }
    // Declared after fd and therefore destroyed before it, so the descriptor outlives the
    // container that reads through it.
    CompoundFile container;
    if (!container.Open(fd.get())) {
        std::fprintf(stderr, "tesuvoctl: %s: not a thumbnail database\n", qPrintable(path));
        return 1;
    }
    // The two counters measure different things: records counts streams, while bad also counts
    // storages that cannot be enumerated. An unreadable root with no entries ends as "0 records, 1
    // bad" and exit status 1.
    int records = 0, bad = 0;
    const auto problem = [&](const QString& what) {
        ++bad;
        std::fprintf(stderr, "%s\n", qPrintable(what));
    };
    // Records are looked for exactly two storages below the root. Streams met higher up land in
    // none and storages further down in deeper, and neither is looked at.
    std::vector<int64_t> firstLevel, secondLevel;
    std::vector<thumbdb::StreamSlotRef> streams, none;
    if (!container.EnumerateEntries(0, firstLevel, none))
        problem(QStringLiteral("root: unreadable"));
    for (const int64_t first : firstLevel) {
        // The vector is reused for each storage, and emptying it keeps the entries of the previous
        // one from being checked again.
        secondLevel.clear();
        // An unreadable storage is reported without ending the walk, and the entries gathered
        // before the failure are still visited.
        if (!container.EnumerateEntries(first, secondLevel, none))
            problem(QStringLiteral("storage at %1: unreadable").arg(first));
        for (const int64_t second : secondLevel) {
            streams.clear();
            std::vector<int64_t> deeper;
            if (!container.EnumerateEntries(second, deeper, streams))
                problem(QStringLiteral("storage at %1: unreadable").arg(second));
            for (const thumbdb::StreamSlotRef& slot : streams) {
                ++records;
                CompoundStreamFile stream;
                QByteArray name;
                QString why;
                if (!container.OpenStreamAt(slot, stream, name))
                    why = QStringLiteral("no stream behind the slot");
                else
                    recordIsSound(stream, name, why);
                stream.Close();
                // The verdict is taken from why, not from the result of recordIsSound, so each new
                // check there must set a reason when it fails or the record counts as good.
                if (!why.isEmpty())
                    problem(QStringLiteral("record %1 (block %2, slot %3): %4")
                                .arg(QString::fromLatin1(name))
                                .arg(slot.blockPosition)
                                .arg(slot.slotIndex)
                                .arg(why));
            }
        }
    }
    container.Close();
    std::printf("%d records, %d bad\n", records, bad);
    return bad > 0 ? 1 : 0;
}

}  // namespace

int runThumb(const QStringList& arguments) {
    filelist::ConfigureListsFromSettings(platform::SettingsStore::process());
    // Without arguments, value(0) gives an empty string and mid(1) an empty list, so the call
    // falls through to the usage message.
    const QString sub = arguments.value(0);
    const QStringList rest = arguments.mid(1);
    if (sub == u"key") return runKey(rest);
    if (sub == u"get") return runGet(rest);
    if (sub == u"create") return runCreate(rest);
    if (sub == u"optimize") return runOptimize(rest);
    if (sub == u"verify") return runVerify(rest);
    return usageError("thumb key|get|create|optimize|verify ...");
}

}  // namespace tesuvo::tools
