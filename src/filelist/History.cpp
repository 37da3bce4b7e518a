/*
 * Keeps two lists of shown entries, newest first, and moves them between memory and two library
 * files. Record updates both lists at once, with a different idea of "the same" for each: an equal
 * entry for images, an equal folder and archive for folders. The loaded_ flag ties the calls
 * together: it lets Load read once and keeps Save from touching the files before anything was
 * loaded or recorded.
 */
#include "filelist/History.h"

#include "filelist/LibraryFile.h"

#include <QDir>

#include <algorithm>

namespace tesuvo::filelist {

namespace {

bool samePlace(const FileListEntry& a, const FileListEntry& b) {
    // A member belongs to its archive, a file to its folder: a member and a plain file of the
    // same folder are different places.
    return a.folder == b.folder && a.archive == b.archive;
}

// Rotates one element to the front and keeps the order of the others: a, b, c, d with position 2
// becomes c, a, b, d. The position must be below the size.
void moveToFront(std::vector<FileListEntry>& list, size_t position) {
    std::rotate(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(position),
                list.begin() + static_cast<std::ptrdiff_t>(position) + 1);
}

void trim(std::vector<FileListEntry>& list, int count) {
    const size_t limit = static_cast<size_t>(std::max(0, count));
    if (list.size() > limit) list.resize(limit);
}

}  // namespace

QString History::fileName(Which which) {
    return which == Images ? QStringLiteral("tesuvo.his") : QStringLiteral("tesuvo2.his");
}

void History::Load(const QString& folder) {
    if (loaded_) return;
    // Set before reading, so files that fail to read are not tried again.
    loaded_ = true;
    for (Which which : {Images, Folders}) {
        // Read into a list of its own, so a failed read leaves the history as it was.
        std::vector<FileListEntry> read;
        if (readLibraryFile(QDir(folder).filePath(fileName(which)), read))
            lists_[which] = std::move(read);
    }
}

bool History::Save(const QString& folder) const {
    if (!loaded_) return true;  // nothing was read or recorded: the files stay as they are
    bool saved = true;
    // The write stands before "&& saved", so the second file is still written after the first has
    // failed.
    for (Which which : {Images, Folders})
        saved = writeLibraryFile(QDir(folder).filePath(fileName(which)), lists_[which]) && saved;
    return saved;
}

void History::Record(const FileListEntry& entry, int imageCount, int folderCount) {
    // A Load after this does nothing and so cannot replace what is recorded here.
    loaded_ = true;
    std::vector<FileListEntry>& images = lists_[Images];
    const auto same = std::find_if(images.begin(), images.end(),
                                   [&](const FileListEntry& e) { return e.sameEntry(entry); });
    if (same == images.end()) {
        images.push_back(entry);
        moveToFront(images, images.size() - 1);
    } else {
        // The stored image entry is moved as it is, while a folder entry below is overwritten with
        // the new one. With A1, B1 in both lists, recording A2 from the folder of A1 gives the
        // images A2, A1, B1 and the folders A2, B1.
        moveToFront(images, static_cast<size_t>(same - images.begin()));
    }
    trim(images, imageCount);

    std::vector<FileListEntry>& folders = lists_[Folders];
    const auto place = std::find_if(folders.begin(), folders.end(),
                                    [&](const FileListEntry& e) { return samePlace(e, entry); });
    if (place == folders.end()) {
        folders.push_back(entry);
        moveToFront(folders, folders.size() - 1);
    } else {
        *place = entry;
        moveToFront(folders, static_cast<size_t>(place - folders.begin()));
    }
    trim(folders, folderCount);
}

std::optional<FileListEntry> History::at(Which which, int position) const {
    const std::vector<FileListEntry>& list = lists_[which];
    // The menu limit applies as well as the list size: position 100 gives nothing even in a longer
    // history. removeAt has no such limit.
    if (position < 0 || position >= kMenuItems || static_cast<size_t>(position) >= list.size())
        return std::nullopt;
    return list[static_cast<size_t>(position)];
}

void History::removeAt(Which which, int position) {
    std::vector<FileListEntry>& list = lists_[which];
    if (position < 0 || static_cast<size_t>(position) >= list.size()) return;
    list.erase(list.begin() + position);
}

int History::HistoryOffset(const FileListEntry& entry) const {
    const std::vector<FileListEntry>& images = lists_[Images];
    for (size_t i = 0; i < images.size(); ++i)
        if (images[i].sameEntry(entry)) return static_cast<int>(i);
    return -1;
}

QString History::containerPathOf(const FileListEntry& entry) {
    return entry.isArchiveMember() ? entry.folder + entry.archive : entry.folder;
}

}  // namespace tesuvo::filelist
