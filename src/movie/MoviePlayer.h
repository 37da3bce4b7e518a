#pragma once

#include "decode/ImageSlot.h"
#include "display/gpu/Texture.h"
#include "platform/MpvLibrary.h"

#include <QString>

#include <cstdint>

namespace tesuvo::movie {

// One movie open in an image slot: a libmpv instance rendering through the render API, on the
// GUI thread, into a framebuffer whose colour buffer is the slot's single texture tile. The
// slot owns the player; the player knows its slot to hand it the tile.
//
// mpv starts paused on the first frame; Run and Pause follow. The end of the movie is seen in
// "eof-reached" (mpv keeps the last frame open and reports no end of file), and the end policy
// then stops, repeats from the start, or asks for the next file.
//
// Threads: GUI only. Destroying a player on another thread hands its mpv instance to the GUI
// thread, which closes it.
class MoviePlayer : public decode::SlotMovie {
public:
    // Opens the source's file in the slot: waits (bounded) until mpv knows the video's size,
    // then gives the slot its size and texture. Null, with the slot's failure reported, when
    // libmpv or the GL context is missing, the file cannot be played or has no video stream.
    static std::unique_ptr<MoviePlayer> Open(decode::ImageSlot& slot,
                                             const decode::DecodeSource& source);
    ~MoviePlayer() override;

    QString path() const override { return path_; }
    bool playing() const override { return playing_; }
    void Run(double volume) override;
    void Pause() override;
    bool SetVolume(double fraction) override;
    bool Seek(decode::MovieTime position, bool exact) override;
    bool SetRate(int percent) override;
    int ratePercent() const override { return ratePercent_; }
    bool GetPosition(decode::MovieTime& position) override;
    bool GetCurrentPosition(decode::MovieTime& position) const override;
    bool GetAvailable(decode::MovieTime& earliest, decode::MovieTime& latest) const override;

    void ShowAtFullSize() override;
    uint64_t framesRendered() const override { return framesRendered_; }

    // Drains mpv's events (queued here by its wakeup callback).
    void HandleMovieEvents();
    // Draws mpv's newest frame into the texture (queued here by its update callback).
    void drawNewFrame() { draw(false); }
    // The view's context goes away, or came back.
    void releaseGl(bool contextCurrent);
    void restoreGl();

private:
    MoviePlayer() = default;
    bool start(const QString& file, const decode::ViewBound& view, QString& error);
    // Loads the file into mpv, from the option "start" (the beginning unless set).
    bool loadFile();
    // Draws mpv's frame into the texture when it has a new one, or always with `force`.
    void draw(bool force);
    bool waitForVideoSize(QString& error);
    bool createRenderContext(QString& error);
    // The texture and framebuffer of the frame size; false when either cannot be made.
    bool makeFrameTarget();
    bool createFrameBuffer();
    void giveSlotItsTile();
    // Keeps a reported position or length; true when the event says the end was reached.
    bool notePropertyChange(const mpv_event& event);
    void handleEnd();
    void setPlaying(bool playing);
    bool setFlag(const char* name, bool value);
    bool setDouble(const char* name, double value);
    bool setString(const char* name, const char* value);

    const platform::MpvApi* api_ = nullptr;
    mpv_handle* handle_ = nullptr;
    mpv_render_context* render_ = nullptr;
    uint64_t number_ = 0;  // in the engine's table
    decode::ImageSlot* slot_ = nullptr;
    QString path_;
    int width_ = 0, height_ = 0;            // the video
    int frameWidth_ = 0, frameHeight_ = 0;  // its frames as drawn into the texture
    display::gpu::TextureRef texture_;
    unsigned fbo_ = 0;
    bool playing_ = false;
    bool atEnd_ = false;
    bool backward_ = false;
    bool reloading_ = false;  // the GL context went: the file ends and loads again
    double resumeAt_ = 0;     // where it loads again, in seconds
    int ratePercent_ = 100;
    double timePos_ = -1, duration_ = -1;
    uint64_t framesRendered_ = 0;
    uint64_t framesDropped_ = 0;  // as mpv counts them
};

// The hook the decoder dispatch calls for a movie: 0 when it opened, below 0 when not. Movies
// open on the GUI thread only.
int OpenMovie(decode::ImageSlot& slot, const decode::DecodeSource& source);

}  // namespace tesuvo::movie
