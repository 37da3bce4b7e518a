/*
 * Draws the image seek bar and turns mouse moves and presses over it into jumps in the list. A
 * draw that shows the bar refreshes its layout, its enabled flag and a copy of the viewable
 * positions; the jumps work from these, so they match what was last on screen. Moves switch the
 * hover, which drives the fade level and the pre-loading suspension, while a press starts a drag
 * whose later moves jump. When the bar is not to be shown, the draw itself ends both hover and
 * drag.
 */
#include "widgets/SeekBarWidget.h"

#include "display/ImageView.h"
#include "filelist/FileListPaging.h"
#include "widgets/PanelColours.h"
#include "widgets/ThumbnailTextures.h"

#include <QRect>

#include <algorithm>

namespace tesuvo::widgets {

namespace {

using display::PixelRect;
using platform::NumberSetting;

PixelRect pixelRect(const WidgetRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

}  // namespace

SeekBarWidget::SeekBarWidget(display::ImageView& view, WidgetRegistry& registry)
    : view_(view), registry_(registry) {}

// The registry holds a plain pointer to this widget, so the entry and any capture must go before
// the object does. The registry has to outlive the widget.
SeekBarWidget::~SeekBarWidget() {
    registry_.RemoveWidget(this);
}

void SeekBarWidget::setHover(bool hovered) {
    // A false return leaves the suspension as it is, so repeated calls with the same state neither
    // take it anew nor give it back early.
    if (!hover_.set(hovered, registry_, this)) return;
    if (hovered)
        suspension_.emplace();
    else
        suspension_.reset();
}

void SeekBarWidget::holdOpen() {
    // The start time lies two fade lengths in the past, so the first frame already finds the fade
    // finished. This goes round `setHover`, so pre-loading is not suspended.
    hover_.force(true, display::fadeClockMs() - 2 * ControllerFade::kFadeMs);
}

void SeekBarWidget::pointerLeft() {
    dragging_ = false;
    setHover(false);
    view_.Invalidate();
}

void SeekBarWidget::OnMouseMove(Qt::KeyboardModifiers, int x, int y) {
    const bool inside = enabled_ && rect.contains(x, y);
    // Entering and leaving redraw at once and return, so such a move does not jump. During a drag
    // the hover survives leaving the bar, and the jumps go on with x cut to the nearest end of the
    // track.
    if (inside && !hover_.on()) {
        setHover(true);
        view_.RedrawNow();
        return;
    }
    if (!inside && hover_.on() && !dragging_) {
        setHover(false);
        view_.RedrawNow();
        return;
    }
    if (dragging_)
        jumpTo(x);
    else if (inside)
        view_.Invalidate();
}

void SeekBarWidget::OnLButtonDown(Qt::KeyboardModifiers, int x, int y) {
    if (!view_.settings().flag(NumberSetting::EnableImageSeekBar) || view_.loupeOn() ||
        !rect.contains(x, y))
        return;
    dragging_ = true;
    registry_.SetCapture(this);
    // Forgets the last drag's target, so a new press may jump to the same image again.
    lastJump_ = -1;
    jumpTo(x);
}

// A cancelled capture also arrives here as a button release, so it ends the drag too.
void SeekBarWidget::OnLButtonUp(Qt::KeyboardModifiers, int x, int y) {
    dragging_ = false;
    // Still over the bar: it keeps the mouse for the hover; otherwise the hover ends now.
    if (!rect.contains(x, y)) setHover(false);
}

void SeekBarWidget::jumpTo(int x) {
    const std::optional<int> position =
        SeekBarEntryAt(x, layout_.track.left, layout_.track.right, viewable_);
    // Asked for before the early return, because the preview follows the pointer even when no jump
    // results.
    view_.Invalidate();
    // `firstShown_` changes only with a draw, so several moves within one image's share could come
    // before it catches up; `lastJump_` keeps them from opening the same image again.
    if (!position || *position == firstShown_ || *position == lastJump_) return;
    lastJump_ = *position;
    view_.SetFileListCursor(*position, true);
    view_.OpenAtCursor(true, true);
}

void SeekBarWidget::draw(display::SceneRenderer& scene, filelist::FileList* list,
                         const std::vector<int>& displayedPositions) {
    display::gpu::Device* device = view_.device();
    if (!device) return;
    const int width = device->viewport().width, height = device->viewport().height;
    const int infoHeight = view_.infoTextHeight();
    layout_ = seekBarLayout(0, width, height, infoHeight);
    rect = layout_.bar;
    // Registered once without handing over ownership, and before the check below, so the entry
    // exists even while the bar is hidden; `enabled_` then decides whether hit testing considers
    // it.
    if (!registered_) {
        registered_ = true;
        registry_.AddWidget(this);
    }
    const bool shown = view_.settings().flag(NumberSetting::EnableImageSeekBar) &&
                       !view_.loupeOn() && list && !list->viewableIndexes().empty();
    enabled_ = shown;
    if (!shown) {
        // Not drawn: no hover, no drag, no suspension of pre-loading.
        dragging_ = false;
        setHover(false);
        return;
    }
    viewable_ = list->viewableIndexes();
    firstShown_ = displayedPositions.empty() ? -1 : displayedPositions.front();

    const ControllerFade::Level fade = hover_.fadeLevel();
    if (fade.redraw) view_.Invalidate();
    const int level = fade.value;
    // At level 0 nothing is painted, but the rectangle and `enabled_` are already set, so a
    // pointer moving in can still start the hover.
    if (level == 0) return;

    device->setAlphaBlend(true);
    device->setDepthTest(false);
    const uint32_t textColour = hover_.on() ? 0xFFFFFFFFu : faded(0xFFFFFFFFu, level);
    scene.fillRect(pixelRect(layout_.bar),
                   hover_.on() ? colour::kPanelBackground : faded(colour::kPanelBackground, level));
    scene.outlineRect(pixelRect(layout_.bar), faded(colour::kFrame, level));
    const WidgetRect track = unfoldedTrack(layout_.track, level);
    scene.outlineRect(pixelRect(track),
                      hover_.on() ? colour::kFrame : faded(colour::kFrame, level));

    // Half the level becomes the alpha: at most 127 of 255, so the track stays visible through the
    // marks.
    const uint32_t markColour = (uint32_t(level / 2) << 24) | 0x00FCCF3Eu;
    for (int position : displayedPositions) {
        // Placed on the unfolding track, not the full one, so the marks spread out together with
        // the outline.
        const MarkSpan mark = seekBarMark(position, viewable_, track.left, track.right);
        scene.fillRect({mark.left, track.top, mark.right, track.bottom}, markColour);
    }

    display::TextObject& text = view_.infoText();
    // Inside the outline by a few pixels, so the frame does not cover the first letter.
    constexpr int kInset = 4;
    text.DrawTextAt(typingReveal(QStringLiteral("IMAGE SEEK BAR"), level),
                    layout_.bar.left + kInset, layout_.titleTop, textColour);
    const QString count = QString::number(viewable_.size()) + QStringLiteral(" images");
    // Measures the whole text plus one underscore rather than the part revealed so far, so the
    // count keeps its left edge while it types in.
    const int countWidth = text.MeasureText(count + u'_').width();
    text.DrawTextAt(typingReveal(count, level), layout_.bar.right - kInset - countWidth,
                    layout_.titleTop, textColour);

    const QPoint pointer = view_.clientPointer();
    // Tests the whole bar, title line included; only x then picks the image, on the full track
    // that the jumps use too.
    if (!layout_.bar.contains(pointer.x(), pointer.y())) return;
    if (const std::optional<int> position =
            SeekBarEntryAt(pointer.x(), layout_.track.left, layout_.track.right, viewable_))
        drawPreview(scene, *list, *position, level, pointer);
}

void SeekBarWidget::drawPreview(display::SceneRenderer& scene, filelist::FileList& list,
                                int position, int level, QPoint pointer) {
    const filelist::PanelMetrics m = view_.panelMetrics();
    const int clientRight = view_.device()->viewport().width;
    const int cellW = m.cellWidth(), cellH = m.cellHeight(), edge = m.edge;
    // The box stands 32 pixels right of the pointer unless that would pass the client's right
    // edge: with a client 1000 wide and a cell of 100, a pointer at 950 gives 900, not 982.
    const int x0 = std::min(pointer.x() + 32, clientRight - cellW);
    const int y0 = pointer.y() - cellH - 32;
    const PixelRect box{x0, y0, x0 + cellW, y0 + cellH};
    // Black whose alpha grows with the fade to 127 at level 255, about half opaque.
    scene.fillRect(box, uint32_t(double(level) / 255 * 127) << 24);
    scene.outlineRect(box, faded(colour::kFrame, level));

    const int squareLeft = x0 + (cellW - edge) / 2, squareTop = y0 + 2;
    display::TextObject& info = view_.infoText();
    std::shared_ptr<display::ImageTextures> picture;
    // The slot is read only once the thumbnail is no longer queued. The textures made from it are
    // held for this call alone.
    if (!list.IsThumbnailQueued(position)) {
        decode::ImageSlot& slot = list.slot(position);
        if (slot.loaded() && !slot.pixels().empty())
            picture = makeThumbnailTextures(slot, *view_.device());
    }
    if (picture && picture->width > 0 && picture->height > 0) {
        drawThumbnailInSquare(scene, *picture, squareLeft, squareTop, edge,
                              faded(0xFFFFFFFFu, level));
    } else {
        // Only a queued thumbnail is requested; one that has left the queue without pixels gets
        // just the text.
        if (list.IsThumbnailQueued(position)) view_.document().thumbnailPanel().request(position);
        info.DrawTextInRect(
            QStringLiteral("Making…"),
            QRect(squareLeft, squareTop + (edge - m.textHeight) / 2, edge, m.textHeight),
            0xFFFFFFFFu, 1);
    }
    const int nameTop = squareTop + edge;
    info.DrawTextInRect(
        list.at(position).leafName(),
        QRect(squareLeft, nameTop, box.right - squareLeft, std::max(1, box.bottom - nameTop)),
        hover_.on() ? 0xFFFFFFFFu : faded(0xFFFFFFFFu, level), 1);
}

}  // namespace tesuvo::widgets
