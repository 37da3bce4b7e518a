/*
 * Holds the entries of a library being edited, together with a selection flag for each row. The
 * two vectors run in parallel, so adding, deleting and moving rows must change both in the same
 * way. The other edits and the queries go through selectedRows, which gives the selected rows from
 * top to bottom; the queries combine their values into one answer for the whole selection.
 */
#include "filelist/LibraryEditModel.h"

#include <algorithm>

namespace tesuvo::filelist {

void LibraryEditModel::setSelected(int row, bool on) {
    if (row >= 0 && row < count()) selected_[size_t(row)] = on ? 1 : 0;
}

std::vector<int> LibraryEditModel::selectedRows() const {
    std::vector<int> rows;
    for (int i = 0; i < count(); ++i)
        if (selected_[size_t(i)]) rows.push_back(i);
    return rows;
}

// An entry equal to one already present is refused with false. A new row starts unselected.
bool LibraryEditModel::add(const FileListEntry& entry) {
    if (std::any_of(entries_.begin(), entries_.end(),
                    [&entry](const FileListEntry& e) { return e.sameEntry(entry); }))
        return false;
    entries_.push_back(entry);
    selected_.push_back(0);
    return true;
}

void LibraryEditModel::deleteSelected() {
    // From the bottom up, so the rows above keep their places.
    for (int row = count() - 1; row >= 0; --row) {
        if (!selected_[size_t(row)]) continue;
        entries_.erase(entries_.begin() + row);
        selected_.erase(selected_.begin() + row);
    }
    std::fill(selected_.begin(), selected_.end(), uint8_t{0});
}

// The first selected row is the topmost one. If it is already at row 0 the whole selection stays
// put, so its rows do not close up on each other.
bool LibraryEditModel::canMoveUp() const {
    const std::vector<int> rows = selectedRows();
    return !rows.empty() && rows.front() > 0;
}

bool LibraryEditModel::canMoveDown() const {
    const std::vector<int> rows = selectedRows();
    return !rows.empty() && rows.back() < count() - 1;
}

void LibraryEditModel::moveUp() {
    if (!canMoveUp()) return;
    // The rows are collected once, before the flags change. With rows 1 and 2 of A, B, C, D
    // selected, the steps give B, A, C, D and then B, C, A, D; starting at the bottom would carry
    // A between the two.
    for (int row : selectedRows()) {  // the topmost first
        std::swap(entries_[size_t(row)], entries_[size_t(row - 1)]);
        std::swap(selected_[size_t(row)], selected_[size_t(row - 1)]);
    }
}

void LibraryEditModel::moveDown() {
    if (!canMoveDown()) return;
    const std::vector<int> rows = selectedRows();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {  // the lowest first
        std::swap(entries_[size_t(*it)], entries_[size_t(*it + 1)]);
        std::swap(selected_[size_t(*it)], selected_[size_t(*it + 1)]);
    }
}

void LibraryEditModel::swap() {
    if (!canSwap()) return;
    const std::vector<int> rows = selectedRows();
    // Only the entries change places. Both rows are selected, so their flags are equal and stay.
    std::swap(entries_[size_t(rows[0])], entries_[size_t(rows[1])]);
}

// Each selected row sets one of the two flags, and both set means the rows differ. With nothing
// selected neither is set and the answer is Off.
template <typename Get>
LibraryEditModel::Tri LibraryEditModel::triOf(Get get) const {
    bool anyOn = false, anyOff = false;
    for (int row : selectedRows()) (get(entries_[size_t(row)]) ? anyOn : anyOff) = true;
    if (anyOn && anyOff) return Tri::Mixed;
    return anyOn ? Tri::On : Tri::Off;
}

LibraryEditModel::Tri LibraryEditModel::useSound() const {
    return triOf([](const FileListEntry& e) { return e.useSound != 0; });
}

LibraryEditModel::Tri LibraryEditModel::useEffect() const {
    return triOf([](const FileListEntry& e) { return e.useEffect != 0; });
}

// No value means either that nothing is selected or that the selected rows differ. An empty path
// shared by all of them is still a value.
std::optional<QString> LibraryEditModel::sound() const {
    std::optional<QString> value;
    for (int row : selectedRows()) {
        const QString& s = entries_[size_t(row)].sound;
        if (value && *value != s) return std::nullopt;
        value = s;
    }
    return value;
}

std::optional<int> LibraryEditModel::effect() const {
    std::optional<int> value;
    for (int row : selectedRows()) {
        const int e = entries_[size_t(row)].effect;
        if (value && *value != e) return std::nullopt;
        value = e;
    }
    return value;
}

void LibraryEditModel::setUseSound(bool on) {
    for (int row : selectedRows()) entries_[size_t(row)].useSound = on ? 1 : 0;
}

void LibraryEditModel::setSound(const QString& path) {
    for (int row : selectedRows()) entries_[size_t(row)].sound = path;
}

void LibraryEditModel::setUseEffect(bool on) {
    for (int row : selectedRows()) entries_[size_t(row)].useEffect = on ? 1 : 0;
}

void LibraryEditModel::setEffect(int effect) {
    // Values from -1 to 11 are kept and others become 0, so 12 and -2 are both stored as 0.
    const int checked = effect < -1 || effect > 11 ? 0 : effect;
    for (int row : selectedRows()) entries_[size_t(row)].effect = checked;
}

}  // namespace tesuvo::filelist
