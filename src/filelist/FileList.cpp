/*
 * Builds the ordered list of entries of a folder, an archive or a library file and answers
 * questions of position about it. Folder and archive listings are split into groups, sorted and
 * joined into entries_, with undecodable files set aside in hidden_, from where Reveal or a Resort
 * can bring them back. The indexes, image slots and thumbnail queue are all keyed by position, so
 * a change of entries_ has to end in rebuildIndexes before they are used. Rebuilds hold one lock
 * shared by all lists, while slots and thumbnail flags have mutexes of their own.
 */
#include "filelist/FileList.h"

#include "filelist/LibraryFile.h"

#include "decode/ZipArchive.h"
#include "platform/LockLifetime.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace tesuvo::filelist {

namespace {

class DirectoryHandle {
public:
    explicit DirectoryHandle(const QString& path)
        : dir_(opendir(QFile::encodeName(path).constData())) {}
    ~DirectoryHandle() {
        if (dir_) closedir(dir_);
    }
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

// Archives and libraries are taken before the filter is looked at, so a filter does not drop them.
// A file that passes the filter but is not decodable goes to hidden when showUnknownFile is off,
// so that it can be brought back later.
void classifyFile(FileListEntry&& entry, ScannedGroups& groups, const decode::ExtensionSet& filter,
                  const decode::ExtensionSet& archives, const FileListSettings& settings) {
    if (archives.matchesName(entry.lowerName)) {
        groups.archives.push_back(std::move(entry));
    } else if (isLibraryExtension(entry.ext)) {
        groups.libraries.push_back(std::move(entry));
    } else if (entry.ext == u"lnk") {
        // an unresolved shortcut: dropped
    } else if (!filter.isEmpty() && !filter.contains(entry.ext)) {
        // not wanted by the caller
    } else if (settings.showUnknownFile || settings.decodable(entry)) {
        groups.files.push_back(std::move(entry));
    } else {
        groups.hidden.push_back(std::move(entry));
    }
}

}  // namespace

// Marks a list as being rebuilt, then holds the global list lock, for one rebuild.
class FileList::RebuildScope {
public:
    // The comma expression raises the flag first: building_ is declared before lock_, so the flag
    // already shows while this thread still waits for the lock.
    explicit RebuildScope(std::atomic<bool>& building)
        : building_((building = true, building)), lock_(GlobalListLock()) {}
    ~RebuildScope() { building_ = false; }
    RebuildScope(const RebuildScope&) = delete;
    RebuildScope& operator=(const RebuildScope&) = delete;

private:
    std::atomic<bool>& building_;
    std::lock_guard<std::recursive_mutex> lock_;
};

// Documents count as archives even when the set does not hold their extension.
bool opensAsArchive(const QString& ext, const decode::ExtensionSet& archives) {
    return archives.contains(ext) || decode::isDocumentExtension(ext);
}

bool opensAsArchive(const FileListEntry& entry, const decode::ExtensionSet& archives) {
    return archives.matchesName(entry.lowerName) || decode::isDocumentExtension(entry.ext);
}

FileListEntry fileEntryOf(const QFileInfo& info) {
    FileListEntry entry;
    entry.folder = platform::Paths::withTrailingSlash(info.absolutePath());
    entry.setName(info.fileName());
    entry.size = info.size();
    entry.time = info.lastModified().toSecsSinceEpoch();
    return entry;
}

// Splits at the last slash after dropping one trailing slash: "/a/b/" gives folder "/a/" and name
// "b". The root "/" is left whole and gives folder "/" with an empty name.
FileListEntry containerEntry(const QString& path, uint8_t kind) {
    QString trimmed = path;
    if (trimmed.size() > 1 && trimmed.endsWith(u'/')) trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    FileListEntry container;
    container.kind = kind;
    container.folder = trimmed.left(slash + 1);
    container.setName(trimmed.mid(slash + 1));
    return container;
}

std::recursive_mutex& GlobalListLock() {
    static std::recursive_mutex lock;
    return lock;
}

FileListSettings& FileListSettings::process() {
    static FileListSettings settings;
    return settings;
}

// Reads the folder unsorted into groups. A folder that cannot be opened gives empty groups, while
// a read error part way throws.
ScannedGroups ScanFolder(const QString& folder, const decode::ExtensionSet& filter,
                         const decode::ExtensionSet& archives, int itemLimit,
                         const FileListSettings& settings) {
    ScannedGroups groups;
    const QString folderPath = platform::Paths::withTrailingSlash(folder);
    const DirectoryHandle dir(folderPath);
    if (!dir.get()) return groups;
    const int dirFd = dirfd(dir.get());

    int taken = 0;
    for (;;) {
        // Zero or a negative limit reads the whole folder. The count takes in every record read,
        // also the dot entries and those skipped below.
        if (itemLimit > 0 && taken >= itemLimit) break;
        // readdir returns null both at the end and on an error, and only errno tells them apart,
        // so it has to be cleared before each call.
        errno = 0;
        const dirent* item = readdir(dir.get());
        if (!item) {
            if (errno != 0) throw FileListError("return invalid handle at FindNextFile");
            break;
        }
        ++taken;
        const char* rawName = item->d_name;
        if (std::strcmp(rawName, ".") == 0 || std::strcmp(rawName, "..") == 0) continue;

        struct stat info {};
        // Without flags the call follows links, so a link to a folder is listed as a folder, and
        // one to a file gets the size and time of its target.
        if (fstatat(dirFd, rawName, &info, 0) != 0) continue;  // a broken link, or gone
        FileListEntry entry;
        entry.folder = folderPath;
        entry.setName(QString::fromUtf8(rawName));  // file names are UTF-8 here
        entry.time = static_cast<int64_t>(info.st_mtim.tv_sec);
        if (S_ISDIR(info.st_mode)) {
            if (entry.name == u"System Volume Information") continue;
            entry.kind = FileListEntry::Folder;
            groups.folders.push_back(std::move(entry));
        } else if (S_ISREG(info.st_mode)) {
            entry.size = static_cast<int64_t>(info.st_size);
            classifyFile(std::move(entry), groups, filter, archives, settings);
        }
    }
    return groups;
}

FileList::FileList() = default;

FileList::~FileList() {
    {
        const std::lock_guard lock(GlobalListLock());
        slots_.clear();
    }
    platform::endLock(slotsMutex_);
}

bool FileList::CreateFromFolder(const QString& folder, const decode::ExtensionSet& filter,
                                const decode::ExtensionSet& archives) {
    const RebuildScope rebuilding(building_);

    container_ = containerEntry(folder, FileListEntry::Folder);
    archives_ = archives;
    hidden_.clear();
    revealed_.clear();
    ScannedGroups groups = ScanFolder(folder, filter, archives, -1);
    fillGroups(groups, false);
    return true;
}

bool FileList::CreateFromArchive(const QString& archivePath, const decode::ExtensionSet& filter,
                                 const decode::ExtensionSet& archives) {
    const RebuildScope rebuilding(building_);

    container_ = containerEntry(archivePath, FileListEntry::File);
    archives_ = archives;
    hidden_.clear();
    revealed_.clear();
    listingProblem_.clear();
    // Emptied before the archive is read, so the entries of the earlier container are already gone
    // if reading throws.
    entries_.clear();
    slots_.clear();
    positions_.clear();

    const FileListSettings& settings = FileListSettings::process();
    std::vector<FileListEntry> members;
    const QString& ext = container_.ext;
    if (ext == u"zip" || ext == u"cbz") {
        decode::ZipArchive zip(archivePath);
        for (decode::ZipMember& member : zip.members()) {
            if (member.isFolderRecord) continue;
            FileListEntry entry;
            entry.folder = container_.folder;
            entry.archive = container_.name;
            entry.setName(member.name);
            entry.size = static_cast<int64_t>(member.uncompressedSize);
            entry.time = member.time;
            members.push_back(std::move(entry));
        }
    } else if (decode::isDocumentExtension(ext) && settings.respectGhostscript) {
        // With respectGhostscript set, a document does not fall through to the plugins, even when
        // there is no page lister; the list is then empty.
        if (settings.listDocumentPages)
            members = settings.listDocumentPages(archivePath, &listingProblem_);
    } else if (settings.listWithPlugins) {
        members = settings.listWithPlugins(archivePath);
    }

    ScannedGroups groups;
    // The same order of tests as in classifyFile, except that shortcuts get no special treatment
    // here.
    for (FileListEntry& entry : members) {
        if (archives.matchesName(entry.lowerName))
            groups.archives.push_back(std::move(entry));
        else if (isLibraryExtension(entry.ext))
            groups.libraries.push_back(std::move(entry));
        else if (!filter.isEmpty() && !filter.contains(entry.ext))
            continue;
        else if (!settings.showUnknownFile && !settings.decodable(entry))
            groups.hidden.push_back(std::move(entry));
        else
            groups.files.push_back(std::move(entry));
    }
    fillGroups(groups, true);
    return true;
}

// Orders the groups and fills the entries: folders, libraries, archives, files; or for an
// archive's members files, libraries, archives.
void FileList::fillGroups(ScannedGroups& groups, bool archiveOrder) {
    const FileListSettings& settings = FileListSettings::process();
    // The hidden group is left unsorted; Resort orders its files along with the others.
    EntryGroup* const toOrder[] = {&groups.folders, &groups.libraries, &groups.archives,
                                   &groups.files};
    sortGroups(toOrder, settings.sortAlgorithm, settings.sortRule);

    entries_.clear();
    entries_.reserve(groups.folders.size() + groups.libraries.size() + groups.archives.size() +
                     groups.files.size());
    const auto append = [this](EntryGroup& group) {
        for (FileListEntry& entry : group) entries_.push_back(std::move(entry));
    };
    if (archiveOrder) {
        append(groups.files);
        append(groups.libraries);
        append(groups.archives);
    } else {
        append(groups.folders);
        append(groups.libraries);
        append(groups.archives);
        append(groups.files);
    }
    hidden_ = std::move(groups.hidden);
    rebuildIndexes();
}

// Pools shown and hidden entries and groups them anew, so a changed showUnknownFile or a newly
// revealed file takes effect without reading the container again.
void FileList::Resort(int ordering) {
    const RebuildScope rebuilding(building_);

    const FileListSettings& settings = FileListSettings::process();
    ScannedGroups groups;
    const auto place = [&](FileListEntry&& entry) {
        if (entry.isFolder())
            groups.folders.push_back(std::move(entry));
        else if (isLibraryExtension(entry.ext))
            groups.libraries.push_back(std::move(entry));
        else if (archives_.matchesName(entry.lowerName))
            groups.archives.push_back(std::move(entry));
        else
            groups.files.push_back(std::move(entry));
    };
    for (FileListEntry& entry : entries_) place(std::move(entry));
    for (FileListEntry& entry : hidden_) place(std::move(entry));
    hidden_.clear();

    EntryGroup* const toOrder[] = {&groups.folders, &groups.libraries, &groups.archives,
                                   &groups.files};
    sortGroups(toOrder, ordering, settings.sortRule);

    EntryGroup shown;
    shown.reserve(groups.files.size());
    // Filtered only after sorting, so a file brought back from hidden_ lands at its sorted place.
    for (FileListEntry& entry : groups.files) {
        if (!settings.showUnknownFile && !settings.decodable(entry) && !isRevealed(entry))
            groups.hidden.push_back(std::move(entry));
        else
            shown.push_back(std::move(entry));
    }
    // toOrder points at groups.files itself, so the loop below picks up the reduced group.
    groups.files = std::move(shown);

    entries_.clear();
    for (EntryGroup* group : toOrder)
        for (FileListEntry& entry : *group) entries_.push_back(std::move(entry));
    hidden_ = std::move(groups.hidden);
    rebuildIndexes();
}

// The copy starts with empty slots and no thumbnail queue: decoded images stay with this list, and
// NextQueuedThumbnail on the copy answers -1 until its indexes are rebuilt.
std::unique_ptr<FileList> FileList::CopyEntries() const {
    auto copy = std::make_unique<FileList>();
    copy->entries_ = entries_;
    copy->container_ = container_;
    copy->viewable_ = viewable_;
    copy->hidden_ = hidden_;
    copy->revealed_ = revealed_;
    copy->archives_ = archives_;
    copy->positions_ = positions_;
    copy->slots_.resize(entries_.size());
    return copy;
}

// Refuses an entry whose identity is already listed. Only positions_ follows the new entry;
// viewable_, slots_ and the thumbnail queue catch up in FinishChanges, so call that after the last
// Add.
bool FileList::Add(const FileListEntry& entry) {
    const EntryIdentity identity(entry);
    if (positions_.contains(identity)) return false;
    positions_.insert(identity, static_cast<int>(entries_.size()));
    entries_.push_back(entry);
    return true;
}

bool FileList::Reveal(const FileListEntry& entry) {
    const auto hidden =
        std::find_if(hidden_.begin(), hidden_.end(),
                     [&entry](const FileListEntry& e) { return e.sameEntry(entry); });
    if (hidden == hidden_.end()) return false;
    // Copied before Resort, which empties hidden_ and asks isRevealed whether the file may be
    // shown.
    revealed_.push_back(*hidden);
    Resort(FileListSettings::process().sortAlgorithm);
    return true;
}

bool FileList::isRevealed(const FileListEntry& entry) const {
    return std::any_of(revealed_.begin(), revealed_.end(),
                       [&entry](const FileListEntry& e) { return e.sameEntry(entry); });
}

bool FileList::Remove(const FileListEntry& entry) {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&entry](const FileListEntry& e) { return e.sameEntry(entry); });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    rebuildIndexes();
    return true;
}

bool FileList::Load(const QString& path, bool order) {
    // Read into a separate vector first, so a file that cannot be read leaves the list as it was.
    std::vector<FileListEntry> read;
    if (!readLibraryFile(path, read)) return false;
    entries_.clear();
    hidden_.clear();
    // Add finds duplicates through positions_, so stale positions would make it refuse entries
    // that are no longer listed.
    positions_.clear();
    for (const FileListEntry& entry : read) Add(entry);
    if (order)
        Resort(FileListSettings::process().sortAlgorithm);
    else
        rebuildIndexes();
    return true;
}

bool FileList::Save(const QString& path) const {
    return writeLibraryFile(path, entries_);
}

void FileList::FinishChanges() {
    rebuildIndexes();
}

// Brings everything kept by position back in line with entries_. viewable_ is filled in rising
// order, which the binary searches of StepViewable need.
void FileList::rebuildIndexes() {
    const FileListSettings& settings = FileListSettings::process();
    viewable_.clear();
    positions_.clear();
    positions_.reserve(static_cast<qsizetype>(entries_.size()));
    for (size_t i = 0; i < entries_.size(); ++i) {
        const FileListEntry& entry = entries_[i];
        positions_.insert(EntryIdentity(entry), static_cast<int>(i));
        if (!entry.isFolder() && !isLibraryExtension(entry.ext) &&
            !archives_.matchesName(entry.lowerName) && settings.decodable(entry))
            viewable_.push_back(static_cast<int>(i));
    }
    {
        const std::lock_guard lock(slotsMutex_);
        // A slot belongs to a position, not to an entry, so none is kept across a rebuild;
        // references handed out by slot() end here.
        slots_.clear();
        slots_.resize(entries_.size());
    }
    const std::lock_guard lock(thumbnailMutex_);
    thumbnailQueued_.assign(entries_.size(), 1);
    queuedThumbnails_ = static_cast<int>(entries_.size());
    thumbnailsComplete_ = false;
}

// Searches from the given position to the end, then from the start up to it: with 4 entries, only
// 1 queued and from 2, it looks at 2, 3, 0, 1 and returns 1. A start past the end is clamped to 4,
// which leaves just the second loop.
int FileList::NextQueuedThumbnail(int from) const {
    const std::lock_guard lock(thumbnailMutex_);
    const int n = static_cast<int>(thumbnailQueued_.size());
    if (queuedThumbnails_ == 0 || n == 0) return -1;
    from = std::clamp(from, 0, n);
    for (int i = from; i < n; ++i)
        if (thumbnailQueued_[static_cast<size_t>(i)]) return i;
    for (int i = 0; i < from; ++i)
        if (thumbnailQueued_[static_cast<size_t>(i)]) return i;
    return -1;
}

void FileList::DequeueThumbnail(int position) {
    const std::lock_guard lock(thumbnailMutex_);
    if (position < 0 || position >= static_cast<int>(thumbnailQueued_.size())) return;
    uint8_t& queued = thumbnailQueued_[static_cast<size_t>(position)];
    // Counted down only for a set flag, so dequeuing a position twice does not upset
    // queuedThumbnails_.
    if (queued) --queuedThumbnails_;
    queued = 0;
}

bool FileList::IsThumbnailQueued(int position) const {
    const std::lock_guard lock(thumbnailMutex_);
    if (position < 0 || position >= static_cast<int>(thumbnailQueued_.size())) return false;
    return thumbnailQueued_[static_cast<size_t>(position)] != 0;
}

int FileList::queuedThumbnailCount() const {
    const std::lock_guard lock(thumbnailMutex_);
    return queuedThumbnails_;
}

int FileList::IndexOf(const FileListEntry& entry) const {
    return positions_.value(EntryIdentity(entry), -1);
}

// Wraps both ways; the list must not be empty, as n is the divisor. With 5 entries, position 0 and
// delta -7: -7 % 5 is -2, the sum stays -2, and adding 5 gives 3.
int FileList::Step(int delta, int position) const {
    const int n = count();
    const int wrapped = (position + delta % n) % n;
    return wrapped < 0 ? wrapped + n : wrapped;
}

// The position need not be viewable itself. With viewable_ 1, 4, 6: forward from 4 gives 6 and
// from 6 wraps to 1; backward from 5 gives 4 and from 1 wraps to 6. -1 means there is nothing to
// view.
int FileList::StepViewable(bool forward, int position) const {
    if (viewable_.empty()) return -1;
    if (forward) {
        const auto it = std::upper_bound(viewable_.begin(), viewable_.end(), position);
        return it == viewable_.end() ? viewable_.front() : *it;
    }
    const auto it = std::lower_bound(viewable_.begin(), viewable_.end(), position);
    return it == viewable_.begin() ? viewable_.back() : *std::prev(it);
}

bool FileList::anyMarked() const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [](const FileListEntry& entry) { return entry.mark != 0; });
}

// Made on first use, so a position nobody visits costs only a null pointer. A position out of
// range throws from at(), a negative one too, as the cast turns it into a huge index.
decode::ImageSlot& FileList::slot(int position) {
    const std::lock_guard lock(slotsMutex_);
    std::unique_ptr<decode::ImageSlot>& slot = slots_.at(static_cast<size_t>(position));
    if (!slot) slot = std::make_unique<decode::ImageSlot>();
    return *slot;
}

}  // namespace tesuvo::filelist
