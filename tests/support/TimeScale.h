// Time bounds of the tests, scaled to the machine they run on. A bound written in a test is what
// an ordinary, idle machine needs with room to spare; a sanitizer build runs several times slower,
// and a slow or busy machine asks for more with TESUVO_TEST_TIME_SCALE (a factor from 1 to 100).
// A test of a deadline scales both the deadline it sets and the bound it checks, so it still shows
// that the deadline works, not how fast the machine is.
#pragma once

#include <cstdlib>

namespace tesuvo::test {

inline double timeScale() {
    double factor = 1.0;
    if (const char* text = std::getenv("TESUVO_TEST_TIME_SCALE")) {
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        if (end != text && *end == '\0' && value >= 1.0 && value <= 100.0) factor = value;
    }
#ifdef TESUVO_SANITIZED_BUILD
    factor *= 3.0;
#endif
    return factor;
}

// A bound of MS milliseconds on this machine.
inline int scaledMs(int ms) {
    return int(ms * timeScale());
}

}  // namespace tesuvo::test
