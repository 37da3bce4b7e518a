#pragma once

#include "platform/FileListEntry.h"

#include <QString>

#include <atomic>
#include <functional>
#include <vector>

namespace tesuvo::filelist {

// What list building reads beyond the files themselves. Set up at start-up before any worker
// runs; the atomics may change later from the GUI thread (menu commands) while workers read them.
struct FileListSettings {
    // Whether an entry has a decoder (the decoder tables). Defaults to "no".
    std::function<bool(const FileListEntry&)> isDecodable;
    // The pages of a PDF, PostScript, EPS or AI document as members, when Ghostscript renders
    // them; and the members any archive plug-in lists. Both list nothing when not set.
    std::function<std::vector<FileListEntry>(const QString& path, QString* problem)>
        listDocumentPages;
    std::function<std::vector<FileListEntry>(const QString& path)> listWithPlugins;

    std::atomic<bool> showUnknownFile{true};     // ShowUnknownFile
    std::atomic<int> sortAlgorithm{0};           // SortAlgorithm
    std::atomic<int> sortRule{0};                // SortRule
    std::atomic<bool> respectGhostscript{true};  // Respect_Ghostscript
    std::atomic<bool> sortWhenOpenTfl{false};    // SortWhenOpenTFL

    bool decodable(const FileListEntry& entry) const { return isDecodable && isDecodable(entry); }

    static FileListSettings& process();
};

}  // namespace tesuvo::filelist
