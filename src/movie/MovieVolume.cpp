/*
 * Converts a volume fraction to an attenuation, and an attenuation to the volume mpv expects.
 */
#include "movie/MovieVolume.h"

#include <algorithm>
#include <cmath>

namespace tesuvo::movie {

int volumeAttenuation(double fraction) {
    // A NaN would pass through the clamp, so it is turned into silence first.
    if (std::isnan(fraction)) fraction = 0;
    const double a = std::clamp(1.0 - fraction, 0.0, 1.0);
    const int v = int(-std::pow(10000.0, a));  // truncated towards zero
    if (v >= 0) return 0;
    return v < -9999 ? -10000 : v;
}

double mpvVolumeForAttenuation(int hundredthsOfDecibel) {
    if (hundredthsOfDecibel <= -10000) return 0;
    // For example, -600 gives an amplitude of about 0.501 and a volume of about 79.4.
    const double amplitude = std::pow(10.0, std::min(0, hundredthsOfDecibel) / 2000.0);
    return 100.0 * std::cbrt(amplitude);
}

}  // namespace tesuvo::movie
