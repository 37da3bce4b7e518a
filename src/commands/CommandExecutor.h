#pragma once

#include "commands/CommandTarget.h"
#include "commands/KeySettings.h"

namespace tesuvo::commands {

// Whether the executor answers a condition itself from the context (the window quarters); the
// target answers the others.
constexpr bool executorAnswers(int id) {
    return id >= number(CommandId::MouseLeftTop) && id <= number(CommandId::MouseRightBottom);
}

// Runs the list bound to a trigger for the given Shift and Ctrl state, front to back, with the
// "if (" / "} else {" / "}" blocks of the list. Does nothing while a LockCommand is held or when
// Alt is down (the key belongs to the menu then). Fills the context's trigger code and
// mouse-trigger flag; the caller fills the cursor and the client centre.
void ExecuteKeyCommands(const KeySettings& settings, int code, bool shift, bool ctrl, bool alt,
                        ExecutionContext context, CommandTarget& target);

// The mode rule of the On/Off commands (mode 0 off, 1 on, 2 toggle): whether the toggling
// operation is to run given the current state.
constexpr bool modeToggles(int mode, bool stateOn) {
    return (mode == 0 && stateOn) || (mode == 1 && !stateOn) || mode == 2;
}

// The sort method of "Sort file list" as the list sorting takes it: the size and time pairs of
// the operand (2/3 size, 4/5 time) are swapped in the list's numbering.
constexpr int mapSortMethod(int method) {
    switch (method) {
        case 2:
            return 4;
        case 3:
            return 5;
        case 4:
            return 2;
        case 5:
            return 3;
        default:
            return method;
    }
}

// Whether a zoom or rotation animates: effect operand 1 always, 2 never, 0 (and any other value)
// when the slide-effect flag is set.
constexpr bool effectAnimates(int effectOperand, bool effectFlag) {
    if (effectOperand == 1) return true;
    if (effectOperand == 2) return false;
    return effectFlag;
}

}  // namespace tesuvo::commands
