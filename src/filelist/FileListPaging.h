#pragma once

namespace tesuvo::filelist {

// The rules of the file-list cursor and of the two panels' visible ranges, as plain arithmetic
// on positions and counts: the view keeps the state, these decide what it becomes. A position
// below 0 (no cursor yet) counts as the first entry.

// The panels' sizes from their settings, each clamped to what can be drawn: a setting of 0 or a
// negative one never reaches a division.
struct PanelMetrics {
    int columns = 4;       // ThumbRow: thumbnail columns, 1 to 16
    int rowsPerPage = 20;  // FileListColumn: file-list rows, 1 to 200
    int edge = 96;         // ThumbPolygonSize: the thumbnail square, 16 to 256
    int textHeight = 16;   // TextHeight: 4 to 64
    int cellWidth() const { return edge + 8; }
    int cellHeight() const { return edge + 2 * textHeight + 8; }
};
PanelMetrics panelMetrics(int thumbRow, int fileListColumn, int thumbPolygonSize, int textHeight);

// The file-list cursor: its list position and its row on the visible page.
struct CursorPlace {
    int index = 0;
    int row = 4;
};

// Sets the cursor to `index` (at least 0). With keepRow the row moves by as many entries as the
// index did, within the page (0 to rowsPerPage - 1), so that the list scrolls only when the
// cursor reaches an edge of the page; without it only the index changes.
CursorPlace placeCursor(CursorPlace current, int index, bool keepRow, int rowsPerPage);

// The position `delta` entries away from the cursor, within 0 to count - 1 (0 for an empty list).
int cursorTarget(int cursor, int delta, int count);

// A half-open range of list positions.
struct PositionRange {
    int first = 0;
    int last = 0;  // excluded
    bool contains(int position) const { return position >= first && position < last; }
    int size() const { return last - first; }
};

// The rows of the file list shown: from the cursor's position less its row, a page long; a page
// that would run past the end is moved back so that the last page is full.
PositionRange fileListRange(CursorPlace cursor, int rowsPerPage, int count);

// How many rows of thumbnail cells fit the client height (each column is one text line lower than
// the one before), at most rowCountMax when that is above 0; never below 0.
int thumbnailRows(int clientHeight, int textHeight, int columns, int cellHeight, int rowCountMax);

// The visible thumbnail cells (`ThumbnailRange`): keeps the previous first cell while the cursor
// is inside the previous range, else scrolls by whole rows until the cursor's row is the first
// (cursor above) or the last (cursor below); the last page is always full. Empty when no cell
// fits.
PositionRange ThumbnailRange(int previousFirst, int cursor, int cells, int columns, int count);

}  // namespace tesuvo::filelist
