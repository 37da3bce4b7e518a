#pragma once

#include "decode/SlotMovie.h"
#include "widgets/TesuvoWidget.h"

#include <QString>

namespace tesuvo::widgets {

// Where the movie controller's parts sit: over the bottom-left half of the client, above the
// bottom edge by 4 pixels, with a text line of the information font's height on top.
struct MovieControllerLayout {
    WidgetRect controller, textLine, positionBar, playPause, rewind, fastForward, mute, volume;
    int rateX = 0, rateY = 0;  // origin of the rate read-out
};
MovieControllerLayout movieControllerLayout(int clientWidth, int clientBottom, int infoHeight);

// The position under x on a bar spanning left..right (4 pixels of margin at each end), clamped
// to earliest..latest. A bar too narrow for its margins gives earliest.
decode::MovieTime positionAtBar(int x, int left, int right, decode::MovieTime earliest,
                                decode::MovieTime latest);
// The volume under x on the volume bar, clamped to 0..1.
double volumeAtBar(int x, int left, int right);
// The knob's centre for the position: 10 + (clientWidth / 2 - 18) x the position's share of the
// range (a range of 0 counts as 1).
int knobCentre(int clientWidth, decode::MovieTime current, decode::MovieTime earliest,
               decode::MovieTime latest);

// A position as hours (wrapping at 60), minutes, seconds and hundredths.
struct MovieClock {
    int hours = 0, minutes = 0, seconds = 0, hundredths = 0;
};
MovieClock movieClock(decode::MovieTime position);

// "current / latest" as "m:ss / m:ss", or "h:mm:ss / h:mm:ss" when the latest needs hours.
QString movieTimeText(decode::MovieTime current, decode::MovieTime latest);
// One position in the format its own hours and minutes need.
QString movieClockText(decode::MovieTime position);
// "x " and the rate as a factor, six significant digits ("x 1", "x -2", "x 1.5").
QString movieRateText(int percent);
// The volume bar's label: "Volume", and while the controller is hovered " (80%)".
QString movieVolumeLabel(double volume, bool hovered);

}  // namespace tesuvo::widgets
