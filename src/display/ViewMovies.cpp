// The view's side of movies: which movie the commands and the controller act on, starting the
// movies of the page shown, and the movie commands' arithmetic (volume, seeking, rate).
#include "display/ImageView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

namespace tesuvo::display {

using decode::kMovieTimePerSecond;
using decode::MovieTime;
using platform::NumberSetting;

void ImageView::runMovie(decode::SlotMovie& movie) {
    // Silent while muted; a movie playing already goes on as it is.
    movie.Run(movieMuted_ ? 0.0 : movieVolume_);
}

// Gives the first visible item, in page order, whose slot is loaded and holds a movie. With two
// movies on a twin page the commands therefore act on the first one.
decode::ImageSlot* ImageView::CurrentMovieSlot() {
    for (const DisplayItem& item : items_) {
        if (!item.visible || item.slot < 0 || item.slot >= filelist::Document::kSlotCount) continue;
        decode::ImageSlot& slot = document_.slot(item.slot);
        if (slot.loaded() && slot.movie()) return &slot;
    }
    return nullptr;
}

decode::SlotMovie* ImageView::CurrentMovie() {
    decode::ImageSlot* slot = CurrentMovieSlot();
    return slot ? slot->movie() : nullptr;
}

namespace {

// The ring slots of the items on the page.
std::set<int> shownSlots(const std::vector<DisplayItem>& items) {
    // A set, so that items sharing a slot count once. Numbers outside the ring are kept, and a
    // caller that indexes slots with them must check the range.
    std::set<int> shown;
    for (const DisplayItem& item : items) shown.insert(item.slot);
    return shown;
}

}  // namespace

void ImageView::RunShownMovies() {
    // Comes before the holdMovies_ test, so movies of other pages are paused even while starting
    // new ones is held back.
    PauseMoviesLeftBehind();
    if (holdMovies_) return;
    const std::set<int> shown = shownSlots(items_);
    for (int ring : shown) {
        if (ring < 0 || ring >= filelist::Document::kSlotCount) continue;
        decode::ImageSlot& slot = document_.slot(ring);
        if (slot.movie() && slot.loaded()) runMovie(*slot.movie());
    }
}

void ImageView::PauseMoviesLeftBehind() {
    const std::set<int> shown = shownSlots(items_);
    // Walks the whole ring, because a page left behind no longer has items to find its movies by.
    for (int ring = 0; ring < filelist::Document::kSlotCount; ++ring)
        if (decode::SlotMovie* movie = document_.slot(ring).movie(); movie && !shown.count(ring))
            movie->Pause();  // a page left behind falls silent
}

bool ImageView::anyMoviePlaying() {
    for (int ring = 0; ring < filelist::Document::kSlotCount; ++ring)
        if (decode::SlotMovie* movie = document_.slot(ring).movie(); movie && movie->playing())
            return true;
    return false;
}

void ImageView::ToggleMoviePause() {
    decode::SlotMovie* movie = CurrentMovie();
    if (!movie) return;
    if (!movie->playing()) {
        runMovie(*movie);
        return;
    }
    movie->Pause();
    update();
}

// The flag belongs to the view, so movies started later through runMovie() are silent too.
// movieVolume_ is left alone and is the level that unmuting returns to.
void ImageView::ToggleMovieMute() {
    decode::SlotMovie* movie = CurrentMovie();
    if (!movie) return;
    if (movieMuted_) {
        movie->SetVolume(movieVolume_);
        movieMuted_ = false;
    } else {
        movie->SetVolume(0);
        movieMuted_ = true;
    }
    if (!movie->playing()) update();
}

void ImageView::SetMovieVolume(double fraction) {
    decode::SlotMovie* movie = CurrentMovie();
    if (!movie) return;
    // NaN is caught first because clamp would pass it through.
    fraction = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    movie->SetVolume(fraction);
    movieVolume_ = fraction;
    // The setting holds whole percent, cut off: 0.579 is stored as 57, while movieVolume_ keeps
    // the exact fraction. Choosing a volume also ends muting.
    settings_.setNumber(NumberSetting::MovieVolume, int(fraction * 100));
    movieMuted_ = false;
    if (!movie->playing()) update();
}

void ImageView::SeekMovieTo(MovieTime position) {
    decode::SlotMovie* movie = CurrentMovie();
    if (!movie) return;
    movie->Seek(position);
    runMovie(*movie);
}

// Mode 0 seeks to a time counted from the start, where negative seconds mean the start itself;
// other modes move from the current position. Either way a paused movie runs again afterwards.
void ImageView::SeekMovieSeconds(int mode, int seconds) {
    decode::SlotMovie* movie = CurrentMovie();
    if (!movie) return;
    // Widened before abs, since the smallest int has no positive counterpart in int.
    const MovieTime offset = MovieTime(std::abs(int64_t(seconds))) * kMovieTimePerSecond;
    if (mode != 0) {
        // Relative: nothing moves when the position cannot be read.
        MovieTime current = 0;
        if (!movie->GetPosition(current)) return;
        // Compared before subtracting, so the result cannot fall below zero: 10 seconds back from
        // second 4 gives 0.
        const MovieTime target =
            seconds >= 0 ? current + offset : (offset > current ? 0 : current - offset);
        movie->Seek(target);
    } else {
        movie->Seek(seconds < 0 ? 0 : offset);
    }
    runMovie(*movie);
}

void ImageView::SeekMoviePercent(int mode, int percent) {
    decode::SlotMovie* movie = CurrentMovie();
    if (!movie) return;
    MovieTime earliest = 0, latest = 0;
    // A percentage needs a range to refer to, so without one nothing moves.
    if (!movie->GetAvailable(earliest, latest)) return;
    const double f = percent / 100.0;
    const MovieTime offset = MovieTime(std::abs(f) * double(latest - earliest)) + earliest;
    // The target for an absolute seek: with 20 to 220 seconds available, 25 percent gives 50 + 20
    // = 70 seconds.
    MovieTime target = offset;
    if (mode == 1) {
        MovieTime current = 0;
        if (!movie->GetPosition(current)) return;
        target = f > 0 ? current + offset : (offset > current ? 0 : current - offset);
    }
    // Keeps the seek inside what is available: 150 percent of that same range would be second 320
    // and ends at 220.
    movie->Seek(std::clamp(target, earliest, latest));
    runMovie(*movie);
}

void ImageView::SetMovieSpeed(int mode, int value) {
    decode::SlotMovie* movie = CurrentMovie();
    if (!movie) return;
    // Mode 1 adds to the current rate, so 25 at a rate of 100 gives 125; other modes take the
    // value as the new rate.
    const int speed = mode == 1 ? value + movie->ratePercent() : value;
    movie->SetRate(speed);
    runMovie(*movie);
}

void ImageView::StepMovieRate(int percent) {
    decode::SlotMovie* movie = CurrentMovie();
    if (!movie) return;
    // Works as a toggle: 200 sets the rate to 200, and a second 200 brings it back to 100.
    movie->SetRate(movie->ratePercent() == percent ? 100 : percent);
    runMovie(*movie);
}

gpu::TextureRef ImageView::makeMovieTexture(int width, int height) {
    if (!device_) return nullptr;
    // The device creates the texture in the current context, so the view's context has to be made
    // current first.
    makeCurrent();
    return device_->createTexture(width, height, gpu::TextureFormat::BGRA8, 1);
}

}  // namespace tesuvo::display
