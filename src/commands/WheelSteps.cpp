#include "commands/WheelSteps.h"

#include <algorithm>

namespace tesuvo::commands {

int WheelSteps::add(int delta) {
    if (delta == 0) return 0;
    // A delta beyond any real wheel cannot overflow the sum.
    delta = std::clamp(delta, -(1 << 20), 1 << 20);
    if ((delta > 0 && remainder_ < 0) || (delta < 0 && remainder_ > 0)) remainder_ = 0;
    remainder_ += delta;
    const int steps = remainder_ / kNotch;  // truncated toward zero: only whole notches
    remainder_ -= steps * kNotch;
    return steps;
}

}  // namespace tesuvo::commands
