#pragma once

#include <QString>

#include <optional>
#include <span>

namespace tesuvo::commands {

// Trigger codes (0 to 255): keys use their Windows virtual-key code, mouse input uses codes no
// key of the name table uses.
enum TriggerCode : int {
    kRightClick = 2,
    kWheelClick = 4,
    kXButton1 = 5,
    kXButton2 = 6,
    kRightWheelDown = 136,
    kX1WheelClick = 137,
    kX1WheelUp = 138,
    kX1WheelDown = 139,
    kX2WheelClick = 140,
    kX2WheelUp = 141,
    kX2WheelDown = 142,
    kLeftGesture = 151,
    kRightGesture = 152,
    kUpGesture = 153,
    kDownGesture = 154,
    kWheelUp = 155,
    kWheelDown = 156,
    kScreenSaverStartup = 157,
    kRightWheelClick = 158,
    kRightWheelUp = 159,
};

struct TriggerName {
    int code;
    QString name;
};

// The 117 bindable triggers in the order the key settings dialog lists them.
std::span<const TriggerName> triggerNames();

// The name of a trigger code, or an empty text for a code without one.
QString triggerName(int code);

// Whether image and folder steps count the trigger as a mouse trigger (clicks, wheel and
// gestures; the X buttons and their wheel chords other than X button1 + wheel click/up are not).
bool IsMouseTrigger(int code);

// The trigger of a right-button release after moving (dx, dy) pixels: R click within 9 pixels,
// a gesture along the dominant axis from 11 pixels on (equal movement counts as vertical), and
// nothing for a dominant movement of exactly 10.
std::optional<int> gestureCode(int dx, int dy);

// The trigger of one wheel message; a delta below one notch (120) counts as down. The view feeds
// it whole notches from a WheelSteps.
int wheelCode(int delta, bool rightHeld, bool x1Held, bool x2Held);

// The trigger of a middle-button release.
int middleUpCode(bool rightHeld, bool x1Held, bool x2Held);

// The virtual-key code of a Qt::Key (a keypad key when `keypad`), 0 for keys without one. Goes by
// the symbol, so a shifted key may have none; a key press goes by virtualKeyFromKeyPress.
int virtualKeyFromQt(int qtKey, bool keypad);

}  // namespace tesuvo::commands
