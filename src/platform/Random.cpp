/*
 * Keeps two process-wide generators, each behind its own mutex, so reseeding or drawing from one
 * does not disturb the other.
 */
#include "platform/Random.h"

namespace tesuvo::platform {

std::mutex TransitionRandom::mutex_;
std::mt19937 TransitionRandom::engine_{1u};

void TransitionRandom::seed(uint32_t value) {
    std::lock_guard lock(mutex_);
    engine_.seed(value);
}

double TransitionRandom::uniform(double low, double high) {
    std::lock_guard lock(mutex_);
    // One 32-bit output a draw: low + (high - low) * r / 2^32.
    return low + (high - low) * static_cast<double>(engine_()) / 4294967296.0;
}

std::mutex SimpleRandom::mutex_;
// From state 1 the first draw is 41: 214013 + 2531011 = 2745024, shifted right by 16 bits.
SimpleRandom::Engine SimpleRandom::engine_{1u};

void SimpleRandom::seed(uint32_t value) {
    std::lock_guard lock(mutex_);
    engine_.state = value;
}

int SimpleRandom::next() {
    std::lock_guard lock(mutex_);
    return engine_.next();
}

}  // namespace tesuvo::platform
