#pragma once

#include <QString>

#include <cstdint>

namespace tesuvo::decode {

// Positions in a movie: 100-nanosecond units from its start; a second is 10,000,000.
using MovieTime = int64_t;
constexpr MovieTime kMovieTimePerSecond = 10'000'000;

// A movie open in an image slot. The movie library makes it and the slot owns it; the view, the
// commands and the controller drive it through this interface. GUI thread only.
class SlotMovie {
public:
    virtual ~SlotMovie() = default;

    // The file that plays.
    virtual QString path() const = 0;
    // Set by Run, cleared by Pause, by the end of the movie and when it closes.
    virtual bool playing() const = 0;
    // Sets the volume (a fraction 0..1; pass 0 while muted) and plays, when not playing already.
    virtual void Run(double volume) = 0;
    virtual void Pause() = 0;
    // The volume as a fraction 0..1 (clamped).
    virtual bool SetVolume(double fraction) = 0;
    // To an absolute position: the nearest key frame, or the exact frame.
    virtual bool Seek(MovieTime position, bool exact = false) = 0;
    // The rate in percent (100 normal, negative backwards); false, and the rate stays, when the
    // player cannot take it.
    virtual bool SetRate(int percent) = 0;
    virtual int ratePercent() const = 0;
    // The current position: the last the player reported, or the position sought since.
    virtual bool GetPosition(MovieTime& position) = 0;
    // The position and the seekable range as last reported: never waits.
    virtual bool GetCurrentPosition(MovieTime& position) const = 0;
    virtual bool GetAvailable(MovieTime& earliest, MovieTime& latest) const = 0;
    // Frames are drawn at the size the view needs when the movie opened; this draws them at the
    // video's own size from now on (the view zoomed in).
    virtual void ShowAtFullSize() = 0;
    // Frames drawn into the slot's texture so far.
    virtual uint64_t framesRendered() const = 0;
};

}  // namespace tesuvo::decode
