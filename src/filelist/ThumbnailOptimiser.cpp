/*
 * Rebuilds a thumbnail database by copying the records still in use into a work database and
 * renaming that over the main file. Both managers must be open for the copy, and the swap closes
 * both before it touches the files. The walk over the main database settles plain files at once
 * but only collects archive members, which are then checked archive by archive. Both passes share
 * one OptimiseCounts, whose stopped flag makes the whole run discard the work file instead of
 * swapping it in.
 */
#include "filelist/ThumbnailOptimiser.h"

#include "filelist/FileList.h"
#include "filelist/ThumbnailListing.h"
#include "platform/DriveType.h"
#include "platform/StringTable.h"
#include "platform/UniqueFd.h"
#include "thumbdb/ThumbnailKey.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tesuvo::filelist {

using thumbdb::ThumbDBManager;
using thumbdb::ThumbnailRecord;

namespace {

QString displayPathOf(const ThumbnailRecord& record) {
    if (record.archive.isEmpty()) return record.folder + record.name;
    // Folder "/p/", archive "a.zip" and name "b.jpg" give "/p/a.zip (b.jpg)"; the folder must
    // bring its own trailing slash.
    QString path = record.folder + record.archive;
    path.append(QStringLiteral(" (")).append(record.name).append(u')');
    return path;
}

// Flushes a file or a folder to the disk; false when the system refuses.
bool syncPath(const QString& path, bool folder) {
    // Syncing a folder makes changes to its entries durable, such as a rename; O_DIRECTORY lets
    // the open fail when the path is no folder.
    const int flags = (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC;
    const platform::UniqueFd fd(::open(QFile::encodeName(path).constData(), flags));
    return fd && ::fsync(fd.get()) == 0;
}

// Loads the record again by its key, because the first pass remembers only the name and key of an
// archive member. A failed load and a failed store both give false, which the caller counts as
// dropped.
bool copyRecord(ThumbDBManager& from, ThumbDBManager& to, const QString& key) {
    ThumbnailRecord record;
    return from.LoadRecord(key, record) && to.StoreRecord(key, record);
}

// The remembered members of one archive: their names and keys.
using ArchiveMembers = std::vector<std::pair<QString, QString>>;

void checkArchive(const QString& archivePath, const ArchiveMembers& remembered,
                  ThumbDBManager& main, ThumbDBManager& work, BatchProgress& progress,
                  const std::atomic<bool>& stop, OptimiseCounts& counts) {
    // Stays empty when the archive is gone or cannot be listed, and then the remembered members
    // count as dropped.
    QHash<QString, FileListEntry> listed;
    const QFileInfo info(archivePath);
    if (info.isFile())
        for (FileListEntry& member : ListForThumbnail(fileEntryOf(info)))
            listed.insert(member.name, std::move(member));
    for (const auto& [name, key] : remembered) {
        if (stop) {
            counts.stopped = true;
            return;
        }
        const auto it = listed.constFind(name);
        // The key is computed afresh from the member as listed now, so finding the name alone is
        // not enough.
        if (it == listed.constEnd() || thumbdb::thumbnailKey(*it) != key) {
            ++counts.dropped;
            continue;
        }
        progress.report(it->displayPath());
        if (copyRecord(main, work, key))
            ++counts.kept;
        else
            ++counts.dropped;
    }
}

}  // namespace

RecordFate decideRecordFate(const QString& key, const ThumbnailRecord& record,
                            const OptimiseOptions& options) {
    // The drive type is tested before any path is looked at, so a disc that is not inserted or a
    // share that is offline does not cost its thumbnails. This covers archive members on such
    // drives too.
    if (record.header.driveType == platform::DriveOptical)
        return options.dropOptical ? RecordFate::Drop : RecordFate::Keep;
    if (record.header.driveType == platform::DriveRemote)
        return options.dropRemote ? RecordFate::Drop : RecordFate::Keep;
    if (!record.archive.isEmpty()) return RecordFate::CheckInArchive;

    struct stat info {};
    const QByteArray path = QFile::encodeName(record.folder + record.name);
    // Only these two errors show that the file is gone; after others, such as a denied permission,
    // it may still exist.
    if (::stat(path.constData(), &info) != 0)
        return (errno == ENOENT || errno == ENOTDIR) ? RecordFate::Drop : RecordFate::Keep;
    // Rebuilds the entry from what the disk reports now; the record stays only if this gives the
    // key it was stored under.
    FileListEntry entry;
    entry.folder = record.folder;
    entry.setName(record.name);
    entry.size = info.st_size;
    entry.time = info.st_mtime;
    return thumbdb::thumbnailKey(entry) == key ? RecordFate::Keep : RecordFate::Drop;
}

OptimiseCounts CopyUsedThumbnails(ThumbDBManager& main, ThumbDBManager& work,
                                  const OptimiseOptions& options, BatchProgress& progress,
                                  const std::atomic<bool>& stop) {
    OptimiseCounts counts;
    QHash<QString, ArchiveMembers> archives;
    std::vector<QString> archiveOrder;
    main.ForEachRecord([&](const QString& key, const ThumbnailRecord& record, bool ok) {
        if (stop) {
            counts.stopped = true;
            return false;
        }
        if (!ok) {
            ++counts.dropped;
            return true;
        }
        progress.report(displayPathOf(record));
        switch (decideRecordFate(key, record, options)) {
            case RecordFate::Keep:
                if (work.StoreRecord(key, record))
                    ++counts.kept;
                else
                    ++counts.dropped;
                break;
            case RecordFate::Drop:
                ++counts.dropped;
                break;
            case RecordFate::CheckInArchive: {
                // Archives are grouped so that each is listed once, however many members it has.
                // QHash has no dependable order, so archiveOrder keeps the order in which the
                // archives first turned up.
                const QString archive = record.folder + record.archive;
                auto it = archives.find(archive);
                if (it == archives.end()) {
                    it = archives.insert(archive, {});
                    archiveOrder.push_back(archive);
                }
                it->emplace_back(record.name, key);
                break;
            }
        }
        return true;
    });
    for (const QString& archive : archiveOrder) {
        // Covers a stop during the walk, inside the previous archive, or between two archives.
        if (counts.stopped || stop) {
            counts.stopped = true;
            break;
        }
        checkArchive(archive, archives.value(archive), main, work, progress, stop, counts);
    }
    return counts;
}

QString PrepareOptimisation(ThumbDBManager& main, ThumbDBManager& work) {
    if (!main.OpenDatabase()) return platform::loadString(358);
    main.DeleteOtherDatabases();
    work.Configure(QStringLiteral("Temp"), main.DatabaseFolder(), main.qualityCode(),
                   main.storedEdge());
    work.setAccessMode(ThumbDBManager::ReadWrite);
    // Must come after Configure, which sets up the work database's name and folder, and before
    // OpenDatabase, so that records of an earlier run do not reach the main file.
    QFile::remove(work.DatabasePath());
    if (!work.OpenDatabase()) return platform::loadString(359);
    return {};
}

QString SwapOptimisedDatabase(ThumbDBManager& main, ThumbDBManager& work) {
    const QString mainPath = main.DatabasePath();
    const QString workPath = work.DatabasePath();
    const QString backup = mainPath + QStringLiteral("_bak");
    const QString folder = main.DatabaseFolder();
    work.CloseDatabase();
    main.CloseDatabase();
    const QString cannotReplace = platform::loadString(361) + u'\n' + platform::loadString(362);
    // The data must be on the disk before the rename; otherwise a crash could leave the main name
    // on a file whose contents were never written.
    if (!syncPath(workPath, false)) return cannotReplace;

    // The old file stays reachable under the backup name until the new one is in place.
    QFile::remove(backup);
    const QByteArray mainName = QFile::encodeName(mainPath);
    const QByteArray backupName = QFile::encodeName(backup);
    // A hard link gives the old file a second name without copying its data; where the file system
    // refuses links, a real copy is made. Failure here returns with the main file still in place.
    if (QFileInfo::exists(mainPath) && ::link(mainName.constData(), backupName.constData()) != 0 &&
        !QFile::copy(mainPath, backup))
        return platform::loadString(284);
    // rename() replaces the main file in one step: it is never missing, never half written.
    if (::rename(QFile::encodeName(workPath).constData(), mainName.constData()) != 0) {
        QFile::remove(backup);
        return cannotReplace;
    }
    // The rename is made durable before the backup name goes; the second sync does the same for
    // the removal.
    syncPath(folder, true);
    QFile::remove(backup);
    syncPath(folder, true);
    return {};
}

OptimiseRun OptimiseThumbnailDatabase(ThumbDBManager& main, const OptimiseOptions& options,
                                      BatchProgress& progress, const std::atomic<bool>& stop) {
    OptimiseRun run;
    ThumbDBManager work;
    run.error = PrepareOptimisation(main, work);
    if (!run.error.isEmpty()) return run;
    run.counts = CopyUsedThumbnails(main, work, options, progress, stop);
    // A stopped copy lacks the records not reached yet, so swapping it in would lose them. The
    // error stays empty here; callers recognise this case by counts.stopped.
    if (run.counts.stopped) {
        const QString workPath = work.DatabasePath();
        work.CloseDatabase();
        QFile::remove(workPath);
        return run;
    }
    run.error = SwapOptimisedDatabase(main, work);
    return run;
}

}  // namespace tesuvo::filelist
