/*
 * Walks folders, libraries and archives depth first until it meets an image outside the current
 * list. FindNextFolder sets the state of one search and hands the current list to searchList,
 * which goes through a list in rank order and passes containers to searchEntry, which lists them
 * and calls searchList again. When a list runs out and climbing is allowed, ascendFrom lists the
 * parent and goes on beside the folder just left. The visited set and the start device are used by
 * the searching thread without a lock; the cancel flag is atomic and the status text has its
 * mutex.
 */
#include "filelist/FolderSearch.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <algorithm>

namespace tesuvo::filelist {

namespace {

const QString kSearching = QStringLiteral("Searching… ");

bool isLibrary(const FileListEntry& entry) {
    return isLibraryExtension(entry.ext);
}

// A member of an archive does not count as an archive, so an archive inside another one is not
// entered.
bool isArchive(const FileListEntry& entry, const decode::ExtensionSet& archives) {
    return !entry.isFolder() && !entry.isArchiveMember() && opensAsArchive(entry, archives);
}

// stat follows symbolic links, so a link gives the device of its target. A path that cannot be
// queried gives no value.
std::optional<uint64_t> deviceOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return std::nullopt;
    return uint64_t(status.st_dev);
}

}  // namespace

QString FolderSearch::statusText() const {
    const std::lock_guard lock(statusMutex_);
    return status_;
}

void FolderSearch::setStatusText(const QString& text) {
    const std::lock_guard lock(statusMutex_);
    status_ = text;
}

// The stable sort keeps list order within a rank. A list of image, folder, archive, library has
// the ranks 1, 2, 3, 1 and gives the order 0, 3, 1, 2.
std::vector<int> FolderSearch::rankOrder(const FileList& list,
                                         const decode::ExtensionSet& archives) {
    std::vector<int> order(size_t(list.count()));
    for (int i = 0; i < list.count(); ++i) order[size_t(i)] = i;
    auto rank = [&](int position) {
        const FileListEntry& entry = list.at(position);
        if (entry.isFolder()) return 2;
        return isArchive(entry, archives) ? 3 : 1;
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return rank(a) < rank(b); });
    return order;
}

bool FolderSearch::isSystemFolder(const QString& canonicalPath) {
    for (const char* root : {"/proc", "/sys", "/dev", "/run"}) {
        const QLatin1String prefix(root);
        // "/proc" and "/proc/1" match but "/process" does not, since a slash must follow the
        // prefix. A path that starts with the prefix and is not equal to it is longer, so at()
        // stays in range.
        if (canonicalPath == prefix ||
            (canonicalPath.startsWith(prefix) && canonicalPath.at(prefix.size()) == u'/'))
            return true;
    }
    return false;
}

bool FolderSearch::mayEnter(const QString& real) const {
    if (real.isEmpty() || (!startsInSystemFolder_ && isSystemFolder(real))) return false;
    // Without a known start device there is no file system limit. With one, a folder whose device
    // cannot be read compares unequal and is refused.
    return !startDevice_ || deviceOf(real) == startDevice_;
}

FolderSearchResult FolderSearch::FindNextFolder(const FileList& current, bool forward,
                                                bool ascend) {
    visited_.clear();
    const FileListEntry& container = current.container();
    // A folder is its own start; an archive or a library starts in the folder that holds it.
    const QString start = QFileInfo(container.isFolder() ? container.fullPath() : container.folder)
                              .canonicalFilePath();
    startDevice_ = deviceOf(start);
    // Removable media are mounted below /run: a search that starts there may go on there.
    startsInSystemFolder_ = isSystemFolder(start);
    // A link further down that leads back to the start folder is then not listed again.
    if (container.isFolder()) firstVisit(start);
    FolderSearchResult result;
    // The current folder's own images are the ones being left: the top level skips them, and
    // the walk starts at the first position of the search order in both directions.
    result.found = searchList(current, forward, 0, true, ascend, result);
    if (result.found && result.list) {
        const FileListEntry& entry = result.list->at(result.position);
        setStatusText(entry.folder + entry.archive);
    }
    return result;
}

bool FolderSearch::firstVisit(const QString& real) {
    if (real.isEmpty()) return false;
    if (visited_.contains(real)) return false;
    visited_.insert(real);
    return true;
}

std::unique_ptr<FileList> FolderSearch::listOf(const FileListEntry& entry) {
    auto list = std::make_unique<FileList>();
    try {
        if (entry.isFolder()) {
            const QString real = QFileInfo(entry.fullPath()).canonicalFilePath();
            // The folder is recorded before it is listed, so one that turns out empty or
            // unreadable is not tried a second time.
            if (!mayEnter(real) || !firstVisit(real)) return nullptr;
            setStatusText(kSearching + entry.displayPath());
            list->CreateFromFolder(platform::Paths::withTrailingSlash(entry.fullPath()), {},
                                   services_.archives);
        } else if (isLibrary(entry)) {
            if (!services_.readLibrary) return nullptr;
            list->setContainer(entry);
            if (!services_.readLibrary(entry.fullPath(), *list)) return nullptr;
            list->FinishChanges();
        } else {
            list->CreateFromArchive(entry.fullPath(), {}, services_.archives);
        }
    } catch (const std::exception&) {
        return nullptr;  // a folder or archive that cannot be listed holds nothing useful
    }
    if (list->count() == 0) return nullptr;
    return list;
}

bool FolderSearch::searchEntry(const FileListEntry& entry, bool forward,
                               FolderSearchResult& result) {
    std::unique_ptr<FileList> inner = listOf(entry);
    if (!inner) return false;
    const int start = forward ? 0 : inner->count() - 1;
    // The inner search must not climb: the caller is still walking the list that holds this entry
    // and goes on there by itself after a false.
    if (!searchList(*inner, forward, start, false, false, result)) return false;
    if (!result.list) result.list = std::move(inner);  // found in this very list
    return true;
}

bool FolderSearch::searchList(const FileList& list, bool forward, int start, bool topLevel,
                              bool ascend, FolderSearchResult& result) {
    const FileListEntry& container = list.container();
    setStatusText(kSearching + container.displayPath());
    const std::vector<int> order = rankOrder(list, services_.archives);
    const int step = forward ? 1 : -1;
    for (int i = start; i >= 0 && i < int(order.size()); i += step) {
        // The flag is checked between entries, so a listing already under way is finished first.
        if (cancel_) return false;
        const FileListEntry& entry = list.at(order[size_t(i)]);
        if (entry.isFolder() || isLibrary(entry) || isArchive(entry, services_.archives)) {
            if (searchEntry(entry, forward, result)) return true;
            continue;
        }
        if (!topLevel && FileListSettings::process().decodable(entry)) {
            // An empty list pointer means "in the list being walked". The nearest caller owning
            // that list, searchEntry or ascendFrom, moves it into the result; callers further out
            // find the pointer set and leave it alone.
            result.list.reset();
            result.position = order[size_t(i)];
            return true;
        }
    }
    return ascend && !cancel_ && ascendFrom(list, forward, result);
}

bool FolderSearch::ascendFrom(const FileList& list, bool forward, FolderSearchResult& result) {
    const FileListEntry& container = list.container();
    // Trailing slashes have to go: for "/a/b/" fileName() would be empty and the folder could not
    // be found in its parent. The size check keeps "/" itself.
    QString path = container.link.isEmpty() ? container.fullPath() : container.link;
    while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    const QFileInfo left(path);
    if (path.isEmpty() || path == u"/" || left.isRoot()) return false;
    const QString parentFolder = platform::Paths::withTrailingSlash(left.absolutePath());
    // A folder that is its own parent would make the climb endless.
    if (QDir(parentFolder).absolutePath() == QDir(path).absolutePath()) return false;
    // Climbing stops at the top of the file system the search started on.
    if (!mayEnter(QFileInfo(parentFolder).canonicalFilePath())) return false;

    auto parent = std::make_unique<FileList>();
    try {
        parent->CreateFromFolder(parentFolder, {}, services_.archives);
    } catch (const std::exception&) {
        return false;
    }
    const std::vector<int> order = rankOrder(*parent, services_.archives);
    const QString name = left.fileName();
    const auto it = std::find_if(order.begin(), order.end(),
                                 [&](int position) { return parent->at(position).name == name; });
    // Without the place of the folder just left there is no position to go on from, so the climb
    // ends here.
    if (it == order.end()) return false;
    // With the order x.jpg, a, b, c and b just left, a forward search goes on at index 3 (c), a
    // backward one at index 1 (a) and then x.jpg. An index outside the order skips the loop in
    // searchList, which then climbs one level more.
    const int from = int(it - order.begin()) + (forward ? 1 : -1);
    if (!searchList(*parent, forward, from, false, true, result)) return false;
    if (!result.list) result.list = std::move(parent);
    return true;
}

}  // namespace tesuvo::filelist
