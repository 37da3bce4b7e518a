#pragma once

#include "decode/DecoderTables.h"
#include "filelist/FileList.h"

#include <QSet>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tesuvo::filelist {

// What the search needs from the rest of the program.
struct FolderSearchServices {
    decode::ExtensionSet archives;  // extensions listed as archives
    // Reads a library file into a list; the search skips libraries when not set.
    std::function<bool(const QString& path, FileList& list)> readLibrary;
};

struct FolderSearchResult {
    bool found = false;
    std::unique_ptr<FileList> list;  // the list holding the image found
    int position = -1;               // its position there
};

// The search for the next (or previous) folder with images, run by a worker thread while the
// "Go to next folder?" dialog is up. Starting from the current list it looks, in this order, at
// libraries and files, then folders, then archives, entering each (a folder's own images come
// before its subfolders), and, past the end, goes up to the parent folder and on from the folder
// it left. A folder reached twice (through a link cycle) is searched once. The search stays on the
// file system it started on (it neither enters nor climbs into another mount) and never enters the
// kernel's and the runtime's own folders from outside them.
//
// Each search has its own cancel flag and status text, both safe to use from any thread while
// the search runs on another. A cancel asked for before the search starts stops it at once. The
// current list is only read; the caller keeps it unchanged while the search runs (the dialog
// searches a copy of it).
class FolderSearch {
public:
    explicit FolderSearch(FolderSearchServices services) : services_(std::move(services)) {}
    FolderSearch(const FolderSearch&) = delete;
    FolderSearch& operator=(const FolderSearch&) = delete;

    FolderSearchResult FindNextFolder(const FileList& current, bool forward, bool ascend);

    void requestCancel() { cancel_ = true; }
    bool cancelRequested() const { return cancel_; }
    // "Searching…" and the container being searched, or where the image was found.
    QString statusText() const;

    // The search order of a list: positions of libraries and files, then folders, then archives,
    // each group in list order.
    static std::vector<int> rankOrder(const FileList& list, const decode::ExtensionSet& archives);
    // "/proc", "/sys", "/dev", "/run" and what lies below them: never searched unless the search
    // started there (removable media are mounted below /run/media).
    static bool isSystemFolder(const QString& canonicalPath);

private:
    bool searchList(const FileList& list, bool forward, int start, bool topLevel, bool ascend,
                    FolderSearchResult& result);
    bool searchEntry(const FileListEntry& entry, bool forward, FolderSearchResult& result);
    bool ascendFrom(const FileList& list, bool forward, FolderSearchResult& result);
    std::unique_ptr<FileList> listOf(const FileListEntry& entry);
    // False for a folder (by its canonical path) listed before in this search.
    bool firstVisit(const QString& real);
    // A folder, by its canonical path, that is not a system folder and lies on the file system
    // the search started on.
    bool mayEnter(const QString& real) const;
    void setStatusText(const QString& text);

    FolderSearchServices services_;
    QSet<QString> visited_;                // real paths of the folders listed so far
    std::optional<uint64_t> startDevice_;  // the file system the search started on
    bool startsInSystemFolder_ = false;
    std::atomic<bool> cancel_{false};
    mutable std::mutex statusMutex_;
    QString status_;  // guarded by statusMutex_
};

}  // namespace tesuvo::filelist
