#pragma once

namespace tesuvo::movie {

// The attenuation of a volume fraction, in hundredths of a decibel: -(10000 ^ (1 - x)),
// truncated, 0 at most and -10000 (silence) at least. x = 1 gives -1, 0.8 gives -6, 0 gives
// -10000; out-of-range fractions are clamped first.
int volumeAttenuation(double fraction);

// mpv's volume (0..100, cubic in amplitude) for an attenuation: the amplitude 10 ^ (v / 2000),
// its cube root times 100; silence is 0.
double mpvVolumeForAttenuation(int hundredthsOfDecibel);

}  // namespace tesuvo::movie
