/*
 * Holds the arithmetic of the movie controller: where its parts sit, how a mouse x becomes a
 * position or volume and back to a knob, and how times, rate and volume are written. The functions
 * keep no state and depend on their arguments alone. The bar functions must agree with the
 * rectangles of movieControllerLayout.
 */
#include "widgets/MovieControllerGeometry.h"

#include <algorithm>
#include <cmath>

namespace tesuvo::widgets {

using decode::MovieTime;

// For a client 800 wide with its bottom at 600 and a text height of 16, the controller spans
// 2..400 by 540..596, the position bar 6..396 by 556..572, and the buttons stand at 576..592.
MovieControllerLayout movieControllerLayout(int clientWidth, int clientBottom, int infoHeight) {
    const int half = clientWidth / 2, b = clientBottom;
    MovieControllerLayout l;
    l.controller = {2, b - infoHeight - 44, half, b - 4};
    l.textLine = {2, b - infoHeight - 44, half, b - 44};
    l.positionBar = {6, b - 44, half - 4, b - 28};
    l.playPause = {6, b - 24, 22, b - 8};
    l.rewind = {26, b - 24, 42, b - 8};
    l.fastForward = {46, b - 24, 62, b - 8};
    l.rateX = 78;
    l.rateY = b - 24;
    l.mute = {half - 88, b - 24, half - 72, b - 8};
    l.volume = {half - 68, b - 24, half - 4, b - 8};
    return l;
}

MovieTime positionAtBar(int x, int left, int right, MovieTime earliest, MovieTime latest) {
    const int span = right - left - 8;
    // Also guards the clamp below, which needs earliest not to exceed latest.
    if (span <= 0 || latest <= earliest) return earliest;
    // On a bar from 6 to 396 the span is 382, so x = 201 gives 191 / 382, exactly half.
    const double share = double(x - left - 4) / double(span);
    const auto position = MovieTime(double(earliest) + double(latest - earliest) * share);
    return std::clamp(position, earliest, latest);
}

double volumeAtBar(int x, int left, int right) {
    if (right <= left) return 0;
    return std::clamp(double(x - left) / double(right - left), 0.0, 1.0);
}

// Inverse of positionAtBar on the layout's position bar: at a client width of 800, half the range
// gives 10 + 382 / 2 = 201. The position is not clamped here.
int knobCentre(int clientWidth, MovieTime current, MovieTime earliest, MovieTime latest) {
    if (latest == earliest) latest = earliest + 1;
    const double ratio = double(current - earliest) / double(latest - earliest);
    return 10 + int(double(clientWidth / 2 - 18) * ratio);
}

MovieClock movieClock(MovieTime position) {
    const int64_t seconds = position / decode::kMovieTimePerSecond;
    MovieClock clock;
    // The step of 100000 units fits the seconds only while kMovieTimePerSecond is 100 times as
    // large.
    clock.hundredths = int((position / 100000) % 100);
    clock.seconds = int(seconds % 60);
    clock.minutes = int((seconds / 60) % 60);
    clock.hours = int(seconds / 3600);
    return clock;
}

namespace {

enum class ClockFormat { Hours, Minutes };

ClockFormat formatFor(const MovieClock& c) {
    return c.hours != 0 ? ClockFormat::Hours : ClockFormat::Minutes;
}

// "h:mm:ss" or "m:ss", as players show times.
QString clockText(const MovieClock& c, ClockFormat format) {
    if (format == ClockFormat::Hours)
        return QString::asprintf("%d:%02d:%02d", c.hours, c.minutes, c.seconds);
    // Hours are folded into the minutes, so a current time of 1:05:00 beside a latest below one
    // hour reads "65:00".
    return QString::asprintf("%d:%02d", c.hours * 60 + c.minutes, c.seconds);
}

}  // namespace

QString movieTimeText(MovieTime current, MovieTime latest) {
    const MovieClock end = movieClock(latest);
    // The end time sets the format for both, which keeps their shapes alike: "0:05:00 / 1:30:00".
    const ClockFormat format = formatFor(end);
    return clockText(movieClock(current), format) + QStringLiteral(" / ") + clockText(end, format);
}

QString movieClockText(MovieTime position) {
    const MovieClock clock = movieClock(position);
    return clockText(clock, formatFor(clock));
}

QString movieRateText(int percent) {
    return QStringLiteral("x ") + QString::asprintf("%g", percent / 100.0);
}

QString movieVolumeLabel(double volume, bool hovered) {
    QString label = QStringLiteral("Volume");
    // The small addition offsets binary rounding: 0.29 * 100 comes out just under 29 and would be
    // floored to 28.
    if (hovered) label += QStringLiteral(" (%1%)").arg(int(std::floor(volume * 100 + 1e-9)));
    return label;
}

}  // namespace tesuvo::widgets
