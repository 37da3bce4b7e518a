#pragma once

#include "platform/UniqueFd.h"
#include "thumbdb/CompoundFile.h"
#include "thumbdb/ThumbnailRecord.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace tesuvo::thumbdb {

// The thumbnail database: one container file per quality and size class,
// "<folder><base>Q50X128.kcf" by default in TesuvoThumb/ of the cache folder, holding one record
// per thumbnail under root -> key[0..1] (256 slots) -> key[2..3] (4 slots) -> stream named by the
// whole 32-digit key.
//
// Thread-safe: every public call takes the store's mutex, so the panel's worker, the batch tools
// and the command line may share one manager. The file is opened on first use and held with an
// exclusive lock (shared in read-only mode); when another process holds it, the database is
// simply absent for this one.
class ThumbDBManager {
public:
    enum AccessMode { NotUsed = 0, ReadWrite = 1, ReadOnly = 2 };

    ThumbDBManager();
    virtual ~ThumbDBManager();
    ThumbDBManager(const ThumbDBManager&) = delete;
    ThumbDBManager& operator=(const ThumbDBManager&) = delete;

    // The process's store, configured at start-up.
    static ThumbDBManager& process();

    // Closes the database and takes new values: storedEdge becomes 256 when displayEdge
    // (ThumbPolygonSize) is above 128, else 128.
    void Configure(const QString& baseName, const QString& folderSetting, int qualityCode,
                   int displayEdge);
    void setAccessMode(int mode);  // ThumbDBAccessMode: 0 not used, 1 read and write, 2 read only
    int accessMode() const;
    int qualityCode() const;
    int storedEdge() const;
    // The JPEG quality of stored thumbnails: 25, 50 or 75 by the quality code.
    int jpegQuality() const;
    // The folder setting when it holds more than spaces (with "/" added), else the cache folder's
    // TesuvoThumb/.
    QString DatabaseFolder() const;
    QString DatabasePath() const;
    QString DatabasePath(int qualityCode, int storedEdge) const;

    // Opens lazily; false (the database is absent) when not used, not openable, locked by another
    // process or not a container. Nothing is reported: callers treat it as "no thumbnail".
    bool OpenDatabase();
    void CloseDatabase();
    bool isOpen() const;
    // Deletes the files of the five other quality and size combinations.
    void DeleteOtherDatabases();

    // The record stored under a key; false when absent or not sound. With headerAndNamesOnly the
    // JPEG is not read.
    bool LoadRecord(const QString& key, ThumbnailRecord& record, bool headerAndNamesOnly = false);
    // Stores a record under a key (replacing an older one); false when not stored (read-only,
    // not used, not openable, or a write failed).
    bool StoreRecord(const QString& key, const ThumbnailRecord& record);

    // Calls `visit` for every record stream in slot order with its key and, when it could be read
    // and parsed, the record (ok true); `visit` returns false to stop. False when the database
    // cannot be opened.
    bool ForEachRecord(const std::function<bool(const QString& key, const ThumbnailRecord& record,
                                                bool ok)>& visit);

    // The store's lock, for a caller that needs several calls to be one step. Re-entrant.
    std::recursive_mutex& mutex() const { return mutex_; }

    // Lower-level access, with the mutex held by the caller.
    bool CreateThumbnailStream(const QString& key, CompoundStreamFile& stream);
    bool FindThumbnailStream(const QString& key, CompoundStreamFile& stream);

private:
    mutable std::recursive_mutex mutex_;
    bool isOpen_ = false;
    platform::UniqueFd dbFile_;
    CompoundFile container_;
    int accessMode_ = ReadWrite;
    QString baseName_ = QStringLiteral("Thumb");
    QString folderSetting_;
    int qualityCode_ = 1;
    int storedEdge_ = 128;
    // After a failed open the next try waits kRetryDelay, or until Configure or CloseDatabase, so
    // a missing or locked file is not opened again for every thumbnail asked for.
    bool openFailed_ = false;
    std::chrono::steady_clock::time_point failedAt_;
    static constexpr std::chrono::milliseconds kRetryDelay{2000};

    bool openFile();
};

}  // namespace tesuvo::thumbdb
