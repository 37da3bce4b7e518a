#pragma once

#include <cstdint>
#include <mutex>
#include <random>

namespace tesuvo::platform {

// The two process-wide random generators. Both are seeded once at start-up and may be drawn from
// any thread; each guards its state with its own lock.

// Mersenne Twister for the slide transitions and the random choice of a transition. Seed 1 until
// start-up seeds it with the calendar time.
class TransitionRandom {
public:
    static void seed(uint32_t value);
    // A uniform real number in [low, high).
    static double uniform(double low, double high);

private:
    static std::mutex mutex_;
    static std::mt19937 engine_;
};

// The simple linear congruential generator used to shuffle and rotate file lists: the 32-bit state
// becomes state * 214013 + 2531011 (mod 2^32) at each draw, and the value is bits 16 to 30 of the
// new state (0 to 32767).
class SimpleRandom {
public:
    static constexpr int kMax = 32767;

    static void seed(uint32_t value);
    static int next();

    // The same generator as a value, for callers that want a private sequence (and for tests).
    struct Engine {
        uint32_t state;
        int next() {
            state = state * 214013u + 2531011u;
            return static_cast<int>((state >> 16) & 0x7FFF);
        }
    };

private:
    static std::mutex mutex_;
    static Engine engine_;
};

}  // namespace tesuvo::platform
