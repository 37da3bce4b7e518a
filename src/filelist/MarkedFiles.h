#pragma once

#include "filelist/FileList.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tesuvo::filelist {

// Marks on the entries of the current list and the two commands that use them: moving the marked
// files to the trash, and starting another program on them. Qt Core only; the caller holds the
// document's list lock.

// Toggles the mark of the entries at these positions (positions outside the list are skipped).
void toggleMarks(FileList& list, const std::vector<int>& positions);

// ---- moving marked files to the trash ----
struct TrashPlan {
    QStringList paths;      // the marked files, in list order
    int refused = 0;        // marked folders and archive members (never trashed)
    int stayPosition = -1;  // from the cursor on, the first entry that stays in the list
};
TrashPlan planTrash(const FileList& list, int cursor);
// The same for files chosen otherwise (the file menu's entry under the cursor): every path is
// trashed, and the entry that stays is the first from the cursor on that is not among them.
TrashPlan planTrashOf(const FileList& list, const QStringList& paths, int cursor);

// Moves each path to the freedesktop trash (a symbolic link itself, never its target); the paths
// that could not be moved. Nothing is ever deleted for good.
using TrashFunction = std::function<bool(const QString& path)>;
QStringList moveToTrash(const QStringList& paths, const TrashFunction& trash);

// The list without the files that went to the trash (every entry of a trashed path); files the
// trash refused stay, marked as they were. Returns the new position of `stayEntry` (-1 when none).
int removeTrashed(FileList& list, const QStringList& trashed,
                  const std::optional<FileListEntry>& stayEntry);

// ---- starting a program on the files ----
// The parameter text split into words: spaces separate, a double quote starts and ends a part in
// which spaces belong to the word, "|" escapes the next character ("|\"" a quote, "||" a bar).
// Two spaces in a row give an empty word. Nothing for an invalid escape.
std::optional<QStringList> splitParameters(const QString& text);

struct PlaceholderSource {
    const FileList* list = nullptr;  // none: a placeholder ends the command
    int cursor = -1;
    std::vector<FileListEntry> displayed;  // the entries on screen, in display order
    // The path of an archive member's copy in the temporary folder, or nothing.
    std::function<std::optional<QString>(const FileListEntry&)> memberCopy;
};
// "$F" (the entry under the cursor), "$MF" (the marked entries, else "$F"), "$DF" (the entries on
// screen) and "$P" (what the list was made from) replaced by paths; other words unchanged.
// Nothing when a placeholder meets no list.
std::optional<QStringList> expandPlaceholders(const QStringList& words,
                                              const PlaceholderSource& source);

// The command line as the message shows it: each argument in double quotes, joined by spaces.
QString quotedCommandLine(const QStringList& arguments);

}  // namespace tesuvo::filelist
