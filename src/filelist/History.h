#pragma once

#include "platform/FileListEntry.h"

#include <QString>

#include <optional>
#include <vector>

namespace tesuvo::filelist {

// The two most-recent-first histories of what was shown: every image (no entry twice), and one
// image per folder or archive (the last shown there). Both are kept in memory for the run and
// stored as library files ("tesuvo.his", "tesuvo2.his") in the settings folder.
//
// Threads: the document records under its load lock; the menu reads on the GUI thread under the
// same lock.
class History {
public:
    enum Which { Images = 0, Folders = 1 };
    // Menu items per history (the menu numbers 32901.., 33001..).
    static constexpr int kMenuItems = 100;

    // Reads both files once (a missing or unreadable file gives an empty history).
    void Load(const QString& folder);
    // Writes both files (each through a temporary file); false when one could not be written.
    bool Save(const QString& folder) const;
    bool loaded() const { return loaded_; }

    // An image landed on the page. The lengths are HistoryCount and History2Count (below 0 acts
    // as 0).
    void Record(const FileListEntry& entry, int imageCount, int folderCount);

    const std::vector<FileListEntry>& entries(Which which) const { return lists_[which]; }
    // The entry at a position, if there is one.
    std::optional<FileListEntry> at(Which which, int position) const;
    void removeAt(Which which, int position);
    // The position of an equal entry in the image history, or -1.
    int HistoryOffset(const FileListEntry& entry) const;

    // What opening an entry opens: its folder, or the archive holding it.
    static QString containerPathOf(const FileListEntry& entry);
    // The file names in the settings folder.
    static QString fileName(Which which);

private:
    bool loaded_ = false;
    std::vector<FileListEntry> lists_[2];
};

}  // namespace tesuvo::filelist
