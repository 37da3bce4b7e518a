#pragma once

namespace tesuvo::commands {

// Turns the vertical angle deltas of a wheel into whole steps. Notched wheels deliver 120 per
// notch; high-resolution wheels and touchpads deliver fractions of it, which add up per direction
// until a whole 120 fires one step. Turning the other way drops what the old direction had
// gathered, so a small movement is never a step the other way.
class WheelSteps {
public:
    static constexpr int kNotch = 120;

    // Adds one delta (positive away from the user); returns the whole steps it completes,
    // positive up, negative down, 0 for none.
    int add(int delta);
    // Drops the gathered remainder.
    void reset() { remainder_ = 0; }

private:
    int remainder_ = 0;  // always within -119 to 119
};

}  // namespace tesuvo::commands
