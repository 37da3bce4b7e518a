#pragma once

namespace tesuvo::display {
class ImageView;
}

namespace tesuvo::movie {

// Lets the view play movies and animated GIFs: the decoder dispatch opens them through libmpv
// on the GUI thread, their frames are drawn into textures of the view's device, their end
// policy and "next file" act on the view, and a lost GL context takes their render contexts
// with it and brings them back with the new one. Call once, on the GUI thread, before the first
// decode.
void InstallMovies(display::ImageView& view);

// Movie thumbnails through FFmpeg for the decoder dispatch: four frames in one picture when
// `divided`, else the first frame. Safe from any thread afterwards.
void InstallMovieThumbnails(bool divided);

}  // namespace tesuvo::movie
