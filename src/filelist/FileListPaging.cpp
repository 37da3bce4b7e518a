/*
 * Works out cursor moves and visible ranges from the arguments alone, keeping no state between
 * calls. The caller carries results forward: a cursor place is the input to the next move and to
 * the file list's range, and the first cell of one thumbnail range is the starting point for the
 * next.
 */
#include "filelist/FileListPaging.h"

#include <algorithm>

namespace tesuvo::filelist {

PanelMetrics panelMetrics(int thumbRow, int fileListColumn, int thumbPolygonSize, int textHeight) {
    PanelMetrics metrics;
    metrics.columns = std::clamp(thumbRow, 1, 16);
    metrics.rowsPerPage = std::clamp(fileListColumn, 1, 200);
    metrics.edge = std::clamp(thumbPolygonSize, 16, 256);
    metrics.textHeight = std::clamp(textHeight, 4, 64);
    return metrics;
}

CursorPlace placeCursor(CursorPlace current, int index, bool keepRow, int rowsPerPage) {
    index = std::max(0, index);
    if (!keepRow) return {index, current.row};
    const int lastRow = std::max(0, rowsPerPage - 1);
    // With 20 rows, going from index 10 on row 4 to index 13 gives row 7; going to 30 would give
    // 24 and stops at 19.
    const int row = std::clamp(current.row + index - std::max(0, current.index), 0, lastRow);
    return {index, row};
}

int cursorTarget(int cursor, int delta, int count) {
    if (count <= 0) return 0;
    const int from = std::clamp(cursor, 0, count - 1);
    if (delta < 0) return std::max(0, from + delta);
    return from + delta >= count - 1 ? count - 1 : from + delta;
}

PositionRange fileListRange(CursorPlace cursor, int rowsPerPage, int count) {
    rowsPerPage = std::max(1, rowsPerPage);
    count = std::max(0, count);
    PositionRange range;
    range.first = std::max(0, std::max(0, cursor.index) - cursor.row);
    range.last = range.first + rowsPerPage;
    if (range.last > count) {
        range.last = count;
        // The cursor's row on screen can then differ from `cursor.row`: index 45, row 4, 20 rows
        // and 50 entries show 30 to 50, the cursor on row 15.
        range.first = std::max(0, count - rowsPerPage);
    }
    return range;
}

int thumbnailRows(int clientHeight, int textHeight, int columns, int cellHeight, int rowCountMax) {
    if (cellHeight <= 0) return 0;
    int rows = (clientHeight - textHeight * columns - 104) / cellHeight;
    if (rowCountMax > 0) rows = std::min(rows, rowCountMax);
    return std::max(0, rows);
}

PositionRange ThumbnailRange(int previousFirst, int cursor, int cells, int columns, int count) {
    if (cells <= 0 || columns <= 0 || count <= 0) return {};
    cursor = std::clamp(cursor, 0, count - 1);
    int first = std::max(0, previousFirst);
    if (cursor < first) {
        first = columns * (cursor / columns);
    } else if (cursor >= first + cells) {
        const int last = columns * (cursor / columns + 1);
        first = std::max(0, last - cells);
    }
    const int last = std::min(first + cells, count);
    // Moves back only by whole rows, so `first` keeps its column alignment: 12 cells in 4 columns,
    // 22 entries and `first` 16 overshoot by 6, so one row back gives 12 to 22.
    first = std::max(0, first - columns * ((first + cells - last) / columns));
    return {first, last};
}

}  // namespace tesuvo::filelist
