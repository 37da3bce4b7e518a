/*
 * Draws the movie controller over the view and turns mouse input on it into seeking, volume, mute,
 * pause and rate changes on the view's current movie. draw() has to run first: it computes the
 * layout, gives the parts their hit rectangles and registers the controller, so presses find their
 * targets only after a drawn frame. A press goes to the part that childAt() finds, while later
 * moves and the release follow the dragging flags instead of the position. The hover state
 * supplies the fade level that draw() hands to the icon, text and callout code.
 */
#include "widgets/MovieWidget.h"

#include "display/ImageView.h"
#include "widgets/PanelColours.h"

#include <QRect>

#include <algorithm>
#include <array>

namespace tesuvo::widgets {

namespace {

using display::PixelRect;
using LinePoint = display::SceneRenderer::LinePoint;
using decode::MovieTime;

// ARGB: black at alpha 127. It is drawn without fading, so the backdrop has its full strength as
// soon as the level leaves 0.
constexpr uint32_t kControllerBackground = 0x7F000000u;
constexpr uint32_t kActiveRate = 0x7FF13F3Fu;
constexpr uint32_t kCalloutBackground = 0x40000000u;

PixelRect pixelRect(const WidgetRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// Icon fills: the frame colour at half the fade.
uint32_t iconFill(int level) {
    // Level 255 gives alpha 127 and level 128 gives 63 (63.7 truncated).
    return uint32_t(double(level) / 255 * 127) << 24 | 0x00FCCF3Eu;
}

// A closed outline through the points.
void outline(display::SceneRenderer& scene, std::vector<LinePoint> points) {
    // front() on an empty vector is undefined, so this test must come first.
    if (points.empty()) return;
    // The line strip ends at its last point; repeating the first one closes it. The vector is
    // passed by value, so the caller's points stay as they were.
    points.push_back(points.front());
    scene.drawLineStrip(points);
}

// A triangle, filled and outlined.
void triangle(display::SceneRenderer& scene, LinePoint a, LinePoint b, LinePoint c, uint32_t fill,
              uint32_t edge) {
    // The colours passed in with the points are overwritten, which is why callers can give 0.
    a.argb = b.argb = c.argb = fill;
    scene.fillTriangles({a, b, c});
    a.argb = b.argb = c.argb = edge;
    outline(scene, {a, b, c});
}

// Two triangles side by side in a 16 x 16 button, pointing left or right.
void doubleTriangle(display::SceneRenderer& scene, const WidgetRect& r, bool right, uint32_t fill,
                    uint32_t edge) {
    // For a button with left = 100 the triangles span x 102..108 and 108..114, which leaves 2
    // pixels free on either side and 4 above and below.
    const int top = r.top + 4, bottom = r.bottom - 4, middle = (r.top + r.bottom) / 2;
    for (int k = 0; k < 2; ++k) {
        const int x0 = r.left + 2 + k * 6, x1 = x0 + 6;
        if (right)
            triangle(scene, {x0, top, 0}, {x0, bottom, 0}, {x1, middle, 0}, fill, edge);
        else
            triangle(scene, {x1, top, 0}, {x1, bottom, 0}, {x0, middle, 0}, fill, edge);
    }
}

}  // namespace

// ---- the parts ----

void MovieScrollWidget::seekTo(int x) {
    decode::SlotMovie* movie = view_.CurrentMovie();
    if (!movie) return;
    MovieTime first = 0, last = 0;
    if (!movie->GetAvailable(first, last)) return;
    // Stored only after the range was read, so a failed read keeps the previous range for draw()
    // to fall back on.
    earliest = first;
    latest = last;
    lastSought = positionAtBar(x, rect.left, rect.right, first, last);
    view_.SeekMovieTo(lastSought);
    view_.Invalidate();
}

void MovieScrollWidget::OnLButtonDown(Qt::KeyboardModifiers, int x, int) {
    // Set before the seek: if no range can be read yet, the moves that follow try again.
    dragging = true;
    seekTo(x);
}

void MovieScrollWidget::OnMouseMove(Qt::KeyboardModifiers, int x, int) {
    if (dragging) seekTo(x);
}

void MoviePlayPauseWidget::OnLButtonDown(Qt::KeyboardModifiers, int, int) {
    view_.ToggleMoviePause();
}

void VolumeBarWidget::OnLButtonDown(Qt::KeyboardModifiers, int x, int) {
    dragging = true;
    if (view_.CurrentMovie()) view_.SetMovieVolume(volumeAtBar(x, rect.left, rect.right));
}

void VolumeBarWidget::OnMouseMove(Qt::KeyboardModifiers, int x, int) {
    if (dragging && view_.CurrentMovie())
        view_.SetMovieVolume(volumeAtBar(x, rect.left, rect.right));
}

void MovieMuteWidget::OnLButtonDown(Qt::KeyboardModifiers, int, int) {
    view_.ToggleMovieMute();
}

void MovieRateWidget::OnLButtonDown(Qt::KeyboardModifiers, int, int) {
    // The view works out the resulting rate; drawIcons() marks the button only when that rate
    // equals the button's own.
    view_.StepMovieRate(rate);
    view_.Invalidate();
}

// ---- the controller ----

MovieWidget::MovieWidget(display::ImageView& view, WidgetRegistry& registry)
    : view_(view),
      registry_(registry),
      scroll_(view),
      playPause_(view),
      volume_(view),
      mute_(view),
      rewind_(view, -200),
      fastForward_(view, 200) {}

// The registry was given a bare pointer to this controller, so the capture and the registration
// both have to end before the object does. This runs even if draw() never registered it.
MovieWidget::~MovieWidget() {
    registry_.ReleaseCapture(this);
    registry_.RemoveWidget(this);
}

// Tests the rectangles set by the last draw() and returns the first hit, or null in the gaps
// between the parts.
TesuvoWidget* MovieWidget::childAt(int x, int y) {
    for (TesuvoWidget* child : std::array<TesuvoWidget*, 6>{&playPause_, &scroll_, &volume_, &mute_,
                                                            &rewind_, &fastForward_})
        if (child->rect.contains(x, y)) return child;
    return nullptr;
}

void MovieWidget::setHover(bool hovered) {
    hover_.set(hovered, registry_, this);
}

void MovieWidget::pointerLeft() {
    // A drag may run out of the view; ending the hover here would fold the controller away under
    // it. OnLButtonUp() settles the hover afterwards.
    if (dragging_) return;
    setHover(false);
    view_.Invalidate();
}

void MovieWidget::OnLButtonDown(Qt::KeyboardModifiers modifiers, int x, int y) {
    if (TesuvoWidget* child = childAt(x, y)) child->OnLButtonDown(modifiers, x, y);
    if (!rect.contains(x, y)) return;
    // Any press inside counts as a drag, on buttons and in gaps as well as on the two bars. It
    // holds the hover until the release.
    registry_.SetCapture(this);
    dragging_ = true;
}

void MovieWidget::OnLButtonUp(Qt::KeyboardModifiers modifiers, int x, int y) {
    // Chosen by flag, not by position, so a release far off the bar still ends its drag.
    if (scroll_.dragging)
        scroll_.OnLButtonUp(modifiers, x, y);
    else if (volume_.dragging)
        volume_.OnLButtonUp(modifiers, x, y);
    dragging_ = false;
    // Still over the controller: it keeps the mouse for the hover.
    if (!rect.contains(x, y)) setHover(false);
}

void MovieWidget::OnMouseMove(Qt::KeyboardModifiers modifiers, int x, int y) {
    if (scroll_.dragging)
        scroll_.OnMouseMove(modifiers, x, y);
    else if (volume_.dragging)
        volume_.OnMouseMove(modifiers, x, y);
    // A controller that is not being drawn never counts as hovered, whatever its old rectangle
    // says.
    const bool inside = enabled_ && rect.contains(x, y);
    // Entering takes effect at once, leaving only without a drag. If the pointer is dragged off
    // the controller, inside is false but dragging_ is true, so the hover stays.
    if (inside != hover_.on() && (inside || !dragging_)) setHover(inside);
    // The callout follows the pointer, so even a move that changes no state needs a new frame.
    view_.Invalidate();
}

void MovieWidget::draw(display::SceneRenderer& scene) {
    display::gpu::Device* device = view_.device();
    decode::SlotMovie* movie = view_.CurrentMovie();
    if (!device || !movie || view_.loupeOn()) {
        // Not drawn: its area belongs to the picture again.
        enabled_ = false;
        // A drag cut short here may never see its release; left set, the flags would carry it over
        // to the next movie.
        dragging_ = scroll_.dragging = volume_.dragging = false;
        setHover(false);
        return;
    }
    const int width = device->viewport().width, height = device->viewport().height;
    const int infoHeight = view_.infoTextHeight();
    layout_ = movieControllerLayout(width, height, infoHeight);
    // The parts are hit-tested against these rectangles, so they must follow the layout in each
    // frame, also when the level is 0 and nothing gets drawn.
    rect = layout_.controller;
    scroll_.rect = layout_.positionBar;
    playPause_.rect = layout_.playPause;
    rewind_.rect = layout_.rewind;
    fastForward_.rect = layout_.fastForward;
    mute_.rect = layout_.mute;
    volume_.rect = layout_.volume;
    enabled_ = true;
    // Registered once only; later frames just switch enabled_.
    if (!registered_) {
        registered_ = true;
        registry_.AddWidget(this);
    }

    const ControllerFade::Level fade = hover_.fadeLevel();
    // Each frame of a running fade asks for the next, so the animation needs no timer here.
    if (fade.redraw) view_.Invalidate();
    // A paused movie overrides the fade and keeps the controller fully open.
    const int level = movie->playing() ? fade.value : 255;
    // Folded away, but still enabled and registered, so the pointer can bring it back.
    if (level == 0) return;

    // Blending stays on after this method; OverlayLayer::draw() switches it off after the last
    // panel.
    device->setAlphaBlend(true);
    device->setDepthTest(false);
    scene.fillRect(pixelRect(rect), kControllerBackground);
    scene.outlineRect(pixelRect(rect), faded(colour::kFrame, level));

    // The position bar unfolds from its centre: first its width on a 1-pixel line, then its
    // height.
    const WidgetRect bar = layout_.positionBar;
    const int w = bar.width(), h = bar.height();
    WidgetRect unfolded = bar;
    if (level < 127) {
        // Grows from a tenth of the width to nearly all of it. With w = 400, level 63 gives 218
        // pixels, starting 91 from the left edge.
        const int lineWidth = int((level * 0.9 / 127 + 0.1) * w);
        unfolded.left = bar.left + (w - lineWidth) / 2;
        unfolded.right = unfolded.left + lineWidth;
        unfolded.top = bar.top + h / 2;
        unfolded.bottom = unfolded.top + 1;
    } else {
        // Starts at a tenth of the height and reaches all of it at 255: with h = 20, level 127
        // gives 2 and level 255 gives 20.
        const int barHeight = int(((level - 127) * 0.9 / 128 + 0.1) * h);
        unfolded.top = bar.top + (h - barHeight) / 2;
        // A bar under 10 pixels high truncates to 0 at level 127; the minimum of 1 keeps the line
        // visible.
        unfolded.bottom = unfolded.top + std::max(1, barHeight);
    }
    scene.outlineRect(pixelRect(unfolded), colour::kFrame);

    drawIcons(scene, *movie, level);

    // The range and position, or those the bar kept when the movie cannot say.
    MovieTime earliest = scroll_.earliest, latest = scroll_.latest, current = scroll_.lastSought;
    MovieTime first = 0, last = 0, now = 0;
    // Both reads must succeed before any value is replaced, so a live range is never combined with
    // a kept position.
    if (movie->GetAvailable(first, last) && movie->GetCurrentPosition(now)) {
        earliest = first;
        latest = last;
        current = now;
    }
    // Below 127 the bar is a line one pixel high, with no room for the knob.
    if (level >= 127) {
        const int centre = knobCentre(width, current, earliest, latest);
        const PixelRect knob{centre - 4, unfolded.top, centre + 4, unfolded.bottom};
        scene.fillRect(knob, iconFill(255));
        scene.outlineRect({knob.left + 1, knob.top + 1, knob.right - 1, knob.bottom - 1},
                          colour::kFrame);
    }

    display::TextObject& text = view_.infoText();
    const uint32_t textColour = hover_.on() ? 0xFFFFFFFFu : faded(0xFFFFFFFFu, level);
    const QString time = movieTimeText(current, latest);
    // Measures the whole time text plus one character, not the revealed part, so its left edge
    // stays put while the text is revealed.
    const int timeWidth = text.MeasureText(time + u'_').width();
    text.DrawTextAt(typingReveal(time, level), width / 2 - timeWidth, layout_.textLine.top,
                    textColour);
    // The path gets what is left of the time. With width 1000 and timeWidth 120, the time starts
    // at 380 and the path's box covers 2 to 380. In a narrow view the box keeps a width of at
    // least 1.
    text.DrawTextInRect(
        typingReveal(movie->path(), level),
        QRect(2, layout_.textLine.top, std::max(1, width / 2 - timeWidth - 2), infoHeight),
        textColour, 0);
    text.DrawTextAt(movieRateText(movie->ratePercent()), layout_.rateX, layout_.rateY, textColour);
    drawCallout(scene, level);
}

void MovieWidget::drawIcons(display::SceneRenderer& scene, decode::SlotMovie& movie, int level) {
    const uint32_t edge = faded(colour::kFrame, level), fill = iconFill(level);

    // Volume: a wedge rising to the right, filled up to the volume.
    const WidgetRect& v = layout_.volume;
    const double d = v.height(), y1 = v.bottom;
    // Shares count upwards from the bottom edge: with a bottom of 100 and a height of 20, y(0.2)
    // is 96 and y(0.8) is 84.
    const auto y = [&](double share) { return int(y1 - share * d); };
    outline(scene, {{v.left, y(0.2), edge},
                    {v.left, y(0.5), edge},
                    {v.right, y(0.8), edge},
                    {v.right, y(0.2), edge}});
    const double volume = view_.movieVolume();
    if (volume > 0.01) {
        const int fx = v.left + int(v.width() * volume);
        // Follows the wedge's slanted edge, which climbs from share 0.5 to 0.8: at volume 0.5 the
        // fill ends halfway across at share 0.65.
        const int top = int(y1 - (0.3 * volume + 0.5) * d);
        scene.fillTriangles({{v.left, y(0.2), fill},
                             {v.left, y(0.5), fill},
                             {fx, top, fill},
                             {v.left, y(0.2), fill},
                             {fx, top, fill},
                             {fx, y(0.2), fill}});
    }

    // Mute: a loudspeaker, with sound waves unless muted.
    const WidgetRect& m = layout_.mute;
    scene.outlineRect(pixelRect(m), edge);
    const int cy = (m.top + m.bottom) / 2;
    outline(scene, {{m.left + 3, cy - 2, edge},
                    {m.left + 6, cy - 2, edge},
                    {m.left + 9, cy - 5, edge},
                    {m.left + 9, cy + 5, edge},
                    {m.left + 6, cy + 2, edge},
                    {m.left + 3, cy + 2, edge}});
    if (!view_.movieMuted())
        for (int k = 0; k < 3; ++k)
            scene.drawLineStrip(
                {{m.left + 11 + k, cy - 4 + 2 * k, edge}, {m.left + 13 + k, cy - 4 + 2 * k, edge}});

    // Play/pause: two bars while playing, else a play triangle.
    const WidgetRect& p = layout_.playPause;
    scene.outlineRect(pixelRect(p), edge);
    if (movie.playing()) {
        scene.fillRect({p.left + 4, p.top + 4, p.left + 7, p.bottom - 4}, fill);
        scene.fillRect({p.right - 7, p.top + 4, p.right - 4, p.bottom - 4}, fill);
    } else {
        triangle(scene, {p.left + 4, p.top + 4, 0}, {p.left + 4, p.bottom - 4, 0},
                 {p.left + 12, (p.top + p.bottom) / 2, 0}, fill, edge);
    }

    // Rewind and fast forward, marked while their rate is the movie's.
    for (const MovieRateWidget* button : {&rewind_, &fastForward_}) {
        scene.outlineRect(pixelRect(button->rect), edge);
        // Filled before the triangles so that they stay visible on top. A rate other than exactly
        // -200 or 200 marks neither button.
        if (movie.ratePercent() == button->rate)
            scene.fillRect(pixelRect(button->rect), kActiveRate);
        doubleTriangle(scene, button->rect, button->rate > 0, fill, edge);
    }
}

// Maps x between the same bar edges as seekTo(), so the callout names the time a click there would
// seek to.
MovieTime MovieWidget::scrollTimeAt(int x) {
    MovieTime first = scroll_.earliest, last = scroll_.latest;
    if (decode::SlotMovie* movie = view_.CurrentMovie()) movie->GetAvailable(first, last);
    return positionAtBar(x, scroll_.rect.left, scroll_.rect.right, first, last);
}

void MovieWidget::drawCallout(display::SceneRenderer& scene, int level) {
    const QPoint pointer = view_.clientPointer();
    const int x = pointer.x(), y = pointer.y();
    // A bar being dragged keeps its label even when the pointer is over another part or outside.
    // The casts give the branches the common type that the conditional needs.
    const TesuvoWidget* under = scroll_.dragging   ? static_cast<TesuvoWidget*>(&scroll_)
                                : volume_.dragging ? static_cast<TesuvoWidget*>(&volume_)
                                                   : childAt(x, y);
    QString label;
    if (under == &mute_)
        label = QStringLiteral("Mute");
    else if (under == &fastForward_)
        label = QStringLiteral("FF");
    else if (under == &rewind_)
        label = QStringLiteral("REW");
    else if (under == &playPause_)
        label = QStringLiteral("Play/Pause");
    else if (under == &volume_)
        label = movieVolumeLabel(view_.movieVolume(), hover_.on());
    else if (under == &scroll_)
        label = movieClockText(scrollTimeAt(x));
    if (label.isEmpty()) return;
    display::TextObject& text = view_.infoText();
    const int infoHeight = view_.infoTextHeight();
    const int labelWidth = text.MeasureText(label).width();
    // With the pointer at (100, 200) the leader runs to (116, 184), then along under the label,
    // whose box stands on that line.
    const int lineY = y - 16, lineX = x + 16;
    scene.drawLineStrip({{x, y, colour::kFrame},
                         {lineX, lineY, colour::kFrame},
                         {lineX + labelWidth, lineY, colour::kFrame}});
    scene.fillRect({lineX, lineY - infoHeight, lineX + labelWidth, lineY}, kCalloutBackground);
    text.DrawTextAt(label, lineX, lineY - infoHeight,
                    hover_.on() ? 0xFFFFFFFFu : faded(0xFFFFFFFFu, level));
}

}  // namespace tesuvo::widgets
