/*
 * Draws the thumbnail panel and the file list panel over the view and registers the widgets that
 * make cells, rows and the scroll bar respond to the mouse. Both draw methods take a Frame, a
 * snapshot of sizes, cursor and fade level, work out a half-open range of list positions, and
 * paint background, bars and contents in that order. In a frame, drawThumbnails has to run before
 * drawFileList, which reads the thumbnail rectangle to place itself and the cursor's cell to draw
 * a line to it. The rectangles and the first thumbnail position live in the view's PanelState and
 * last from frame to frame.
 */
#include "widgets/FileListPanel.h"

#include "decode/DocumentPages.h"
#include "display/ImageView.h"
#include "widgets/FileWidget.h"
#include "widgets/PanelColours.h"

#include <algorithm>

namespace tesuvo::widgets {

namespace {

// A row of the list: the entry's name as listed (an archive member with its folders), a page of
// a document as "report.pdf — page 3".
QString rowText(const filelist::FileListEntry& entry) {
    return decode::isDocumentPage(entry) ? decode::shownName(entry) : entry.name;
}

using display::PixelRect;
using filelist::PanelEntryKind;
using platform::NumberSetting;

// The text that stands in for a missing thumbnail. The queued flag matters for images only: one
// still in the queue is being made, one no longer in it has failed.
QString cellLabel(PanelEntryKind kind, bool queued) {
    switch (kind) {
        case PanelEntryKind::Folder:
            return QStringLiteral("Dir");
        case PanelEntryKind::Library:
            return QStringLiteral("Library");
        case PanelEntryKind::Archive:
            return QStringLiteral("Arc");
        case PanelEntryKind::Image:
            return queued ? QStringLiteral("Making…") : QStringLiteral("Error!");
        case PanelEntryKind::Other:
            break;
    }
    return QStringLiteral("Unknown");
}

}  // namespace

FileListPanel::FileListPanel(display::ImageView& view, WidgetRegistry& registry)
    : view_(view), registry_(registry) {}

// A linear search, run for each visible cell or row. Without a position list nothing counts as
// displayed.
bool FileListPanel::Frame::isDisplayed(int position) const {
    return displayed &&
           std::find(displayed->begin(), displayed->end(), position) != displayed->end();
}

// The frame keeps pointers to the caller's list and position vector, so it must not outlive the
// draw call that made it.
FileListPanel::Frame FileListPanel::frameOf(filelist::FileList* list,
                                            const std::vector<int>& displayedPositions) const {
    Frame frame;
    frame.list = list;
    frame.metrics = view_.panelMetrics();
    frame.level = view_.panels().fade.level();
    frame.clientWidth = view_.device() ? view_.device()->viewport().width : 0;
    frame.clientHeight = view_.device() ? view_.device()->viewport().height : 0;
    frame.count = list ? list->count() : 0;
    // Clamped because the stored cursor may lie beyond a list that has become shorter. The count
    // is tested first, as std::clamp is undefined when the upper bound, here count - 1, is below
    // the lower one. An empty list gives 0, which is then no valid position.
    frame.cursor = frame.count > 0 ? std::clamp(view_.fileListCursor(), 0, frame.count - 1) : 0;
    frame.displayed = &displayedPositions;
    return frame;
}

// An empty archives_ marks the extensions as not yet collected.
PanelEntryKind FileListPanel::kindOf(const filelist::FileListEntry& entry) {
    // The decoder tables are built once at start-up: their archive extensions are collected on
    // the first panel drawn, not at every frame.
    if (archives_.isEmpty()) decode::CollectArchiveExtensions(archives_);
    return filelist::panelEntryKind(entry, archives_);
}

void FileListPanel::drawThumbnails(display::SceneRenderer& scene, filelist::FileList* list,
                                   const std::vector<int>& displayedPositions) {
    display::PanelState& panels = view_.panels();
    // Cleared before any early return, so that drawFileList cannot draw its line to a cell of an
    // earlier frame.
    cursorCellVisible_ = false;
    // A panel that only faded out keeps its last rectangle: the pointer coming back over it is
    // what shows it again.
    if (!panels.thumbnailsShown || !list) panels.thumbnailRect = {};
    filelist::ThumbnailPanelState& worker = view_.document().thumbnailPanel();
    if (!view_.thumbnailsVisible() || !list) {
        // A hidden panel passes the empty range 0 to 0 to both the texture store and the worker,
        // so that neither is left with the range of the last frame drawn.
        thumbnails_.keepOnly(view_.document().listGeneration(), 0, 0);
        worker.setVisibleRange(0, 0);
        return;
    }
    const Frame frame = frameOf(list, displayedPositions);
    const filelist::PanelMetrics& m = frame.metrics;
    const int rows =
        filelist::thumbnailRows(frame.clientHeight, m.textHeight, m.columns, m.cellHeight(),
                                view_.settings().number(NumberSetting::ThumbnailRowCountMax));
    const filelist::PositionRange range = filelist::ThumbnailRange(
        panels.thumbnailFirst, frame.cursor, rows * m.columns, m.columns, frame.count);
    // Written back so that the next frame starts from the position settled here. The texture store
    // and the worker get the same range, which keeps what is loaded and what is made in line with
    // what is drawn.
    panels.thumbnailFirst = range.first;
    worker.setVisibleRange(range.first, range.last);
    thumbnails_.keepOnly(view_.document().listGeneration(), range.first, range.last);
    if (range.size() <= 0) {
        panels.thumbnailRect = {};
        return;
    }

    // Cell places: each column one text line lower than the one before.
    const auto cellAt = [&m, &range](int position) {
        // With 3 columns, cells of 100 by 120 and a text height of 16, the fifth visible entry has
        // i = 4, so column 1 and row 1, and lands at x = 104, y = 4 + 120 + 16 = 140.
        const int i = position - range.first;
        const int column = i % m.columns, row = i / m.columns;
        const int x = 4 + column * m.cellWidth();
        const int y = 4 + row * m.cellHeight() + column * m.textHeight;
        return PixelRect{x, y, x + m.cellWidth(), y + m.cellHeight()};
    };
    int bottom = 0;
    // The last cell need not be the lowest: as columns step down, the end of a full row can reach
    // below a short last row. Hence the maximum over all cells.
    for (int p = range.first; p < range.last; ++p) bottom = std::max(bottom, cellAt(p).bottom);
    const PixelRect box{4, 4, 4 + m.columns * m.cellWidth(), bottom + 4};
    // Starts at the window corner, not at the box, so the margin of 4 pixels belongs to the panel
    // too. A right edge above 0 also tells drawFileList that it has a neighbour.
    panels.thumbnailRect = {0, 0, box.right, box.bottom};

    display::gpu::Device& device = *view_.device();
    // Blending lets the faded colours show the picture beneath. With the depth test off, later
    // drawing covers earlier drawing, so the order of the calls below is the stacking order.
    device.setAlphaBlend(true);
    device.setDepthTest(false);
    scene.fillRect(box, faded(colour::kPanelBackground, frame.level));
    scene.outlineRect({box.left - 1, box.top - 1, box.right + 1, box.bottom + 1},
                      faded(colour::kFrame, frame.level));
    // Progress: shrinks to nothing as the worker's queue empties.
    const int queued = list->queuedThumbnailCount();
    if (queued > 0 && frame.count > 0) {
        // A queue as long as the list gives half the box width. With 50 of 200 entries queued and
        // a box 400 wide, the line is 0.25 * 400 / 2 = 50 pixels long.
        const int length = int(double(queued) / frame.count * (box.right - box.left) / 2);
        const int y = box.bottom - 8;
        scene.drawLineStrip({{box.left + 4, y, faded(colour::kFrame, frame.level)},
                             {box.left + 4 + length, y, faded(colour::kFrame, frame.level)}});
    }
    // The bars of all cells come first and their contents in a second loop, so pictures and names
    // lie on top. Within a cell the mark is painted last, over the cursor's gradient; the file
    // list stacks these two the other way round.
    for (int p = range.first; p < range.last; ++p) {
        const PixelRect cell = cellAt(p);
        if (frame.isDisplayed(p))
            scene.fillGradient(cell, faded(colour::kDisplayedBarTop, frame.level),
                               faded(colour::kDisplayedBar, frame.level));
        if (p == frame.cursor) {
            scene.fillGradient(cell, faded(colour::kCursorBarTop, frame.level),
                               faded(colour::kCursorBarBottom, frame.level));
            // Remembered for drawFileList, which joins the cursor's row to this cell.
            cursorCell_ = cell;
            cursorCellVisible_ = true;
        }
        if (list->at(p).mark) scene.fillRect(cell, faded(colour::kMarkedBar, frame.level));
    }
    for (int p = range.first; p < range.last; ++p) drawCell(scene, frame, p, cellAt(p));

    // The cursor's thumbnail first, when it still waits.
    if (list->IsThumbnailQueued(frame.cursor)) worker.request(frame.cursor);
}

void FileListPanel::drawCell(display::SceneRenderer& scene, const Frame& frame, int position,
                             const PixelRect& cell) {
    filelist::FileList& list = *frame.list;
    const filelist::FileListEntry& entry = list.at(position);
    const int edge = frame.metrics.edge;
    auto widget =
        std::make_unique<FileWidget>(view_, ListEntryRef::of(view_.document(), list, position),
                                     view_.settings().flag(NumberSetting::ThumbSingleClickMode));
    // Set before the widget is moved into the registry, since the local pointer is empty after
    // that.
    widget->rect = {cell.left, cell.top, cell.right, cell.bottom};
    registry_.AddWidget(std::move(widget));

    const PanelEntryKind kind = kindOf(entry);
    const int squareLeft = cell.left + 4, squareTop = cell.top + 4;
    const display::ImageTextures* picture =
        thumbnails_.texturesFor(list, position, *view_.device());
    // No textures, or textures without a size, lead to the label instead of the picture.
    if (picture && picture->width > 0 && picture->height > 0) {
        drawThumbnailInSquare(scene, *picture, squareLeft, squareTop, edge,
                              faded(0xFFFFFFFFu, frame.level));
    } else {
        const bool queued = list.IsThumbnailQueued(position);
        uint32_t labelColour = kindColour(kind);
        if (view_.settings().flag(NumberSetting::DebugMode) && kind == PanelEntryKind::Image)
            labelColour = colour::kMissingThumbnail;
        display::TextObject& info = view_.infoText();
        // At least 1, so the text rectangle below has a height. It is centred in the square: an
        // edge of 96 and a line of 16 put it 40 pixels down.
        const int lineHeight = std::max(1, info.cellSize());
        view_.infoText().DrawTextInRect(
            cellLabel(kind, queued),
            QRect(squareLeft, squareTop + (edge - lineHeight) / 2, edge, lineHeight),
            faded(labelColour, frame.level), 1);
    }
    // The name gets the part of the cell below the square, again at least 1 pixel high.
    const int nameTop = squareTop + edge;
    view_.mainText().DrawTextInRect(
        decode::shownName(entry),
        QRect(cell.left, nameTop, cell.right - cell.left, std::max(1, cell.bottom - nameTop)),
        faded(kindColour(kind), frame.level), 1);
}

void FileListPanel::drawFileList(display::SceneRenderer& scene, filelist::FileList* list,
                                 const std::vector<int>& displayedPositions) {
    display::PanelState& panels = view_.panels();
    // Kept while the panels are only faded out, as the thumbnail rectangle is.
    if (!panels.fileListShown || !list) panels.fileListRect = {};
    if (!view_.panelsVisible() || !list) return;
    const Frame frame = frameOf(list, displayedPositions);
    const filelist::PanelMetrics& m = frame.metrics;
    const int th = m.textHeight;

    // Hidden file list beside a shown thumbnail panel: only the title, the cursor's row and the
    // information line.
    const bool listShown = panels.fileListShown;
    const int rowsPerPage = listShown ? m.rowsPerPage : 1;
    // With the list hidden, a page of one row and a cursor placed on row 0 of it leave the
    // cursor's own entry as the single row.
    const filelist::CursorPlace place{frame.cursor, listShown ? view_.navigator().cursorRow() : 0};
    const filelist::PositionRange range = filelist::fileListRange(place, rowsPerPage, frame.count);
    const int rows = range.size();

    // Reads what drawThumbnails left for this frame. The list then starts 4 pixels right of the
    // thumbnail box, whose right edge is at 4 plus the width of the columns; alone, it starts at
    // the window margin.
    const bool besideThumbnails = panels.thumbnailRect.right > 0;
    const int left = besideThumbnails ? m.columns * m.cellWidth() + 8 : 4;
    const int textX = left + 12;
    const auto rowTop = [th](int k) { return th + 8 + k * th; };

    display::TextObject& text = view_.mainText();
    const QString title = view_.document().containerPath();
    // The count has to be tested before at(), because the cursor is 0 for an empty list as well.
    const QString info = frame.count > 0 ? filelist::EntryInfoText(list->at(frame.cursor),
                                                                   kindOf(list->at(frame.cursor)))
                                         : filelist::EmptyListInfoText();
    // The box fits the widest of title, information line and visible rows, so its width can change
    // while scrolling. Rows count 12 more because their text is indented by that much: a title of
    // 100, an information line of 140 and a row of 150 give 162, and the right edge is at left +
    // 182.
    int widest = std::max(text.MeasureText(title).width(), text.MeasureText(info).width());
    for (int p = range.first; p < range.last; ++p)
        widest = std::max(widest, 12 + text.MeasureText(rowText(list->at(p))).width());
    const int right = left + widest + 12 + 8;  // room for the scroll bar
    // Room for the title, the rows and the information line. With th = 16 and 10 rows the rows
    // start at 24, the information line at 184, and the bottom is 200, exactly one line below
    // that.
    const int bottom = (rows + 1) * th + th + 8;
    const PixelRect box{left, 8, right, bottom};
    panels.fileListRect = {left - 4, 0, right, bottom};

    display::gpu::Device& device = *view_.device();
    device.setAlphaBlend(true);
    device.setDepthTest(false);
    scene.fillRect(box, faded(colour::kPanelBackground, frame.level));
    scene.outlineRect(box, faded(colour::kFrame, frame.level));
    drawScrollBar(scene, frame, box, range);

    // Bars under the rows: shown, marked, then the cursor.
    const int barRight = right - 12;
    // The cursor's gradient comes last and stops 2 pixels short of the row's end, so a displayed
    // or marked bar beneath still shows along the bottom.
    for (int p = range.first; p < range.last; ++p) {
        const int top = rowTop(p - range.first);
        const PixelRect bar{textX - 4, top, barRight, top + th};
        if (frame.isDisplayed(p)) scene.fillRect(bar, faded(colour::kDisplayedBar, frame.level));
        if (list->at(p).mark) scene.fillRect(bar, faded(colour::kMarkedBar, frame.level));
        if (p == frame.cursor) {
            // Updated only when the cursor's row is within the range; otherwise the earlier point
            // stays.
            view_.panels().cursorRowPoint = QPoint(bar.left, top + th);
            scene.fillGradient({bar.left, top, bar.right, top + th - 2},
                               faded(colour::kCursorBarTop, frame.level),
                               faded(colour::kCursorBarBottom, frame.level));
            // The line leaves the row's bar to the left, crosses to the cell at half its height
            // and ends 4 pixels inside it. It needs the cell stored by drawThumbnails in this same
            // frame.
            if (cursorCellVisible_) {
                const int y = top + th / 2;
                const int cellY = (cursorCell_.top + cursorCell_.bottom) / 2;
                const uint32_t c = faded(colour::kPointer, frame.level);
                scene.drawLineStrip({{bar.left, y, c},
                                     {left - 2, y, c},
                                     {cursorCell_.right + 2, cellY, c},
                                     {cursorCell_.right - 4, cellY, c}});
            }
        }
    }

    text.DrawTextAt(title, left + 4, 8, faded(colour::kTitle, frame.level));
    // A second pass, so that text lies over all bars. Each row also gets its widget here, ending
    // at barRight, 2 pixels before the scroll track, so rows and scroll bar do not compete for a
    // click.
    for (int p = range.first; p < range.last; ++p) {
        const int top = rowTop(p - range.first);
        const filelist::FileListEntry& entry = list->at(p);
        text.DrawTextAt(rowText(entry), textX, top, faded(kindColour(kindOf(entry)), frame.level));
        auto widget = std::make_unique<FileWidget>(
            view_, ListEntryRef::of(view_.document(), *list, p),
            view_.settings().flag(NumberSetting::ThumbSingleClickMode));
        widget->rect = {textX, top, barRight, top + th};
        registry_.AddWidget(std::move(widget));
    }
    text.DrawTextAt(info, left + 4, rowTop(rows), faded(colour::kTitle, frame.level));
}

void FileListPanel::drawScrollBar(display::SceneRenderer& scene, const Frame& frame,
                                  const PixelRect& box, const filelist::PositionRange& range) {
    const int th = frame.metrics.textHeight;
    const WidgetRect track{box.right - 10, box.top + th, box.right - 3, box.bottom - th};
    // Leaves when the box has no room for a track between its first and last line, and keeps the
    // divisions below from dividing by zero.
    if (track.height() <= 0 || frame.count <= 0) return;
    // The range is scaled to the track: positions 50 to 70 of 200 on a track 300 high give a thumb
    // from 75 to 105. In a very long list both ends would round to the same pixel, so the thumb is
    // kept at least 2 high.
    const int thumbTop = track.top + int(double(range.first) / frame.count * track.height());
    const int thumbBottom =
        std::max(thumbTop + 2, track.top + int(double(range.last) / frame.count * track.height()));
    // A drag keeps its widget across frames; otherwise it is made anew.
    auto* scroll = dynamic_cast<ScrollWidget*>(registry_.capturing());
    // The cast gives null when nothing holds the mouse and also when a widget of another type
    // does; both cases need a new scroll widget.
    if (!scroll) {
        scroll = static_cast<ScrollWidget*>(
            registry_.AddWidget(std::make_unique<ScrollWidget>(view_, registry_)));
    }
    // Done for a dragged widget as well as a new one, since the box, the range and the count may
    // have changed since the last frame.
    scroll->setLayout(track, thumbTop, thumbBottom, frame.count);
    const PixelRect thumb{track.left, thumbTop, track.right, thumbBottom};
    scene.fillRect(thumb, faded(colour::kScrollThumb, frame.level));
    scene.outlineRect(thumb, faded(colour::kFrame, frame.level));
    scene.outlineRect({track.left, track.top, track.right, track.bottom},
                      faded(colour::kFrame, frame.level));
}

}  // namespace tesuvo::widgets
