#pragma once

#include "platform/FileListEntry.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tesuvo::filelist {

// The rules of the "Edit library" dialog, apart from its widgets: the entries of the library to
// edit with a multiple selection, the buttons' moves and when they are enabled, and the option
// controls' values over the selection. A change of one option control writes that control's
// value only, so editing the sound path of several entries never resets their effects.
class LibraryEditModel {
public:
    // A check box over several entries: on, off, or mixed (the third state).
    enum class Tri { Off, On, Mixed };

    explicit LibraryEditModel(std::vector<FileListEntry> entries)
        : entries_(std::move(entries)), selected_(entries_.size(), 0) {}

    const std::vector<FileListEntry>& entries() const { return entries_; }
    std::vector<FileListEntry> takeEntries() { return std::move(entries_); }
    int count() const { return static_cast<int>(entries_.size()); }

    void setSelected(int row, bool on);
    bool isSelected(int row) const {
        return row >= 0 && row < count() && selected_[size_t(row)] != 0;
    }
    std::vector<int> selectedRows() const;

    // "Add": appends an entry unless an equal one is listed; false for a duplicate.
    bool add(const FileListEntry& entry);
    // "Delete": removes the selected entries; nothing stays selected.
    void deleteSelected();
    // "Up" and "Down": each selected entry one line, they stay selected.
    bool canMoveUp() const;
    bool canMoveDown() const;
    void moveUp();
    void moveDown();
    // "Swap": exactly two selected exchange places.
    bool canSwap() const { return selectedRows().size() == 2; }
    void swap();

    // The option controls over the selection (none selected: off and empty).
    Tri useSound() const;
    Tri useEffect() const;
    // The text or number when every selected entry has the same; none otherwise.
    std::optional<QString> sound() const;
    std::optional<int> effect() const;

    // One control changed: its value goes into every selected entry, nothing else.
    void setUseSound(bool on);
    void setSound(const QString& path);
    void setUseEffect(bool on);
    void setEffect(int effect);  // -1 random, 0 to 11

private:
    template <typename Get>
    Tri triOf(Get get) const;

    std::vector<FileListEntry> entries_;
    std::vector<uint8_t> selected_;  // 1 for a selected row
};

}  // namespace tesuvo::filelist
