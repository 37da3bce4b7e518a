#pragma once

#include "decode/DecoderTables.h"
#include "decode/ImageSlot.h"
#include "filelist/FileListSettings.h"
#include "filelist/FileNameOrder.h"
#include "platform/FileListEntry.h"

#include <QFileInfo>
#include <QHash>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace tesuvo::filelist {

// Held for every list rebuild, while a list frees its image slots, and by the thumbnail worker.
// Re-entrant.
std::recursive_mutex& GlobalListLock();

// A failure while building a list that the user is told about.
class FileListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a list is made from: a folder ("/a/b/c/" gives folder "/a/b/" and name "c") or a file.
FileListEntry containerEntry(const QString& path, uint8_t kind);
// A file that opens as a list of its members: an archive of the set, or a document whose pages
// are listed. The entry form also knows archives of two-part extensions ("x.tar.gz").
bool opensAsArchive(const QString& ext, const decode::ExtensionSet& archives);
bool opensAsArchive(const FileListEntry& entry, const decode::ExtensionSet& archives);

// The entry of a plain file on disk: its folder, name, size and modification time.
FileListEntry fileEntryOf(const QFileInfo& info);

// The five groups a folder scan fills, unordered.
struct ScannedGroups {
    EntryGroup folders, libraries, archives, files, hidden;
};

// Lists a folder in the order the file system returns its items. Symbolic links are followed
// (a broken one is skipped); ".", "..", "System Volume Information" are skipped; ".lnk" files
// are dropped. Devices, pipes and sockets are not files here. With itemLimit above 0, at most
// that many items are looked at (".", ".." and skipped ones count). A folder that cannot be read
// gives empty groups; a read error in the middle raises FileListError.
ScannedGroups ScanFolder(const QString& folder, const decode::ExtensionSet& filter,
                         const decode::ExtensionSet& archives, int itemLimit,
                         const FileListSettings& settings = FileListSettings::process());

// One ordered file list: its entries in group order, what it was made from, the viewable
// positions, the entries set aside as hidden, one image slot per entry and the lookup map.
//
// Building runs under GlobalListLock with `building` set. Readers on other threads check
// isBuilding() and otherwise take the document's list lock.
class FileList {
public:
    FileList();
    virtual ~FileList();
    FileList(const FileList&) = delete;
    FileList& operator=(const FileList&) = delete;

    // Rebuild the list from a folder or an archive. The folder may end with "/".
    bool CreateFromFolder(const QString& folder, const decode::ExtensionSet& filter,
                          const decode::ExtensionSet& archives);
    bool CreateFromArchive(const QString& archivePath, const decode::ExtensionSet& filter,
                           const decode::ExtensionSet& archives);

    // A copy of the entries, the container and the indexes, without image slots: what a reader
    // on another thread may walk while this list changes or goes.
    std::unique_ptr<FileList> CopyEntries() const;

    // Orders the current entries again: folders, libraries, archives, files.
    void Resort(int ordering);

    // Appends an entry unless an equal one (same name, archive and folder) is listed already;
    // whether it was added. Call FinishChanges() after a batch of additions.
    bool Add(const FileListEntry& entry);
    // Removes the first equal entry; whether one was removed. The indexes are rebuilt.
    bool Remove(const FileListEntry& entry);
    void FinishChanges();
    // Lists a hidden entry (a file no decoder claims by its name) in its place after all: the
    // file the user opened by name stays in the list it was opened in. False when it is not
    // among the hidden entries.
    bool Reveal(const FileListEntry& entry);

    // A library file read into this list (file order, or ordered by SortAlgorithm with `order`);
    // false, the list unchanged, when the file cannot be read.
    bool Load(const QString& path, bool order);
    // The list written as a library file; false, the old file untouched, when it cannot be.
    bool Save(const QString& path) const;

    int IndexOf(const FileListEntry& entry) const;
    // (position + delta) wrapped into 0 .. count-1. Not for an empty list.
    int Step(int delta, int position) const;
    // The next viewable position after (forward) or before a position, wrapping; -1 when the
    // list has none.
    int StepViewable(bool forward, int position) const;
    bool anyMarked() const;
    // Flips the mark of the entry at a position (the caller checked the position).
    void ToggleMark(int position) {
        FileListEntry& entry = entries_[static_cast<size_t>(position)];
        entry.mark = entry.mark ? 0 : 1;
    }

    const std::vector<FileListEntry>& entries() const { return entries_; }
    const FileListEntry& at(int position) const { return entries_[static_cast<size_t>(position)]; }
    int count() const { return static_cast<int>(entries_.size()); }
    const FileListEntry& container() const { return container_; }
    void setContainer(const FileListEntry& container) { container_ = container; }
    const std::vector<int>& viewableIndexes() const { return viewable_; }
    const std::vector<FileListEntry>& hiddenEntries() const { return hidden_; }
    // Why an archive or document listed nothing, when its reader said ("" otherwise).
    const QString& listingProblem() const { return listingProblem_; }

    // The image slot of an entry, made on first use.
    decode::ImageSlot& slot(int position);

    bool isBuilding() const { return building_; }
    void setBuilding(bool building) { building_ = building; }

    // The panel's thumbnails: every entry waits for one from the time the list is (re)made; the
    // thumbnail worker takes them in turn and fills the entries' slots. Any thread.
    // The first waiting position at or after `from`, else the first one before it; -1 when none.
    int NextQueuedThumbnail(int from) const;
    void DequeueThumbnail(int position);
    // Still waiting: its slot may be in the worker's hands. Once dequeued, the slot holds what
    // the worker made and the worker does not touch it again.
    bool IsThumbnailQueued(int position) const;
    int queuedThumbnailCount() const;
    // Set by the worker when nothing waits any more.
    bool thumbnailsComplete() const { return thumbnailsComplete_; }
    void setThumbnailsComplete() { thumbnailsComplete_ = true; }

private:
    class RebuildScope;

    void fillGroups(ScannedGroups& groups, bool archiveOrder);
    void rebuildIndexes();
    bool isRevealed(const FileListEntry& entry) const;

    std::vector<FileListEntry> entries_;
    FileListEntry container_;
    std::vector<int> viewable_;
    std::vector<FileListEntry> hidden_;
    std::vector<FileListEntry> revealed_;  // listed though hidden by kind (Reveal)
    QString listingProblem_;
    decode::ExtensionSet archives_;
    QHash<EntryIdentity, int> positions_;
    std::vector<std::unique_ptr<decode::ImageSlot>> slots_;
    std::mutex slotsMutex_;  // guards making slots on first use
    std::atomic<bool> building_{false};
    mutable std::mutex thumbnailMutex_;  // guards the two fields below; a leaf
    std::vector<uint8_t> thumbnailQueued_;
    int queuedThumbnails_ = 0;
    std::atomic<bool> thumbnailsComplete_{false};
};

}  // namespace tesuvo::filelist
