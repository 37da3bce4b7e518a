/*
 * Decodes single video frames with FFmpeg and scales them into bottom-up 24-bit BGR rows. open
 * builds a full State and hands it over only on success, so after a failed open grab returns
 * false. grab seeks if it must, then feeds packets to the decoder while drain keeps the newest
 * frame, until one reaches the wanted time. The kept frame and the decoder position carry over to
 * the next grab, so rising times decode onward without seeking.
 */
#include "movie/MovieFrameReader.h"

#include "movie/FfmpegLibrary.h"

#include <algorithm>
#include <cmath>

namespace tesuvo::movie {

namespace {

// Frames larger than this are refused: a header may claim anything.
constexpr int kMaxFrameEdge = 16384;
// How many packets one grab reads at most before it gives up on finding its frame.
constexpr int kMaxPacketsPerGrab = 20000;

}  // namespace

int bottomUpStride(int width) {
    // Rounds three bytes per pixel up to a multiple of four: width 5 gives 15 + 3 = 18, masked to
    // 16, and width 4 stays at 12.
    return (width * 3 + 3) & ~3;
}

struct MovieFrameReader::State {
    const FfmpegApi* api = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* kept = nullptr;  // the newest frame decoded so far
    bool haveKept = false;
    int stream = -1;
    double timeBase = 0;
    double lastSeconds = -1;  // time of the kept frame
    bool ended = false;

    ~State() {
        // The early returns in open rely on this destructor: what was not allocated yet is still
        // null and is skipped.
        if (!api) return;
        if (kept) api->frameFree(&kept);
        if (frame) api->frameFree(&frame);
        if (packet) api->packetFree(&packet);
        if (codec) api->freeCodecContext(&codec);
        if (format) api->closeInput(&format);
    }

    double secondsOf(const AVFrame* f) const {
        const int64_t pts =
            f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        // A frame without a timestamp is placed a microsecond after the previous one, so times
        // still rise. Otherwise ticks become seconds: 180000 at a time base of 1/90000 is 2.0.
        return pts == AV_NOPTS_VALUE ? lastSeconds + 1e-6 : double(pts) * timeBase;
    }

    // Receives every frame the decoder has; true once one at or after `target` was kept.
    bool drain(double target) {
        while (api->receiveFrame(codec, frame) == 0) {
            // Swapping pointers keeps the new frame without copying it; the older one lands in
            // frame and is unreferenced for the next receive.
            std::swap(frame, kept);
            haveKept = true;
            lastSeconds = secondsOf(kept);
            api->frameUnref(frame);
            // The millisecond of tolerance absorbs rounding: for target 2.0 a frame at 1.9995 is
            // accepted.
            if (lastSeconds + 1e-3 >= target) return true;
        }
        return false;
    }
};

MovieFrameReader::MovieFrameReader() = default;
MovieFrameReader::~MovieFrameReader() = default;

bool MovieFrameReader::open(const QString& path) {
    state_.reset();
    facts_ = MovieFacts();
    const FfmpegApi* api = ffmpegLibrary();
    if (!api) {
        error_ = QStringLiteral("FFmpeg is not available: ") + ffmpegLoadError();
        return false;
    }
    auto state = std::make_unique<State>();
    state->api = api;
    AVDictionary* options = nullptr;
    // With only the file protocol allowed, a playlist cannot make FFmpeg open a network stream.
    api->dictSet(&options, "protocol_whitelist", "file", 0);
    const QByteArray name = path.toUtf8();
    const int opened = api->openInput(&state->format, name.constData(), nullptr, &options);
    // openInput leaves the options it did not use in the dictionary, so it is freed on success and
    // failure alike.
    api->dictFree(&options);
    if (opened < 0) {
        state->format = nullptr;
        error_ = QStringLiteral("FFmpeg cannot open it as a movie");
        return false;
    }
    if (api->findStreamInfo(state->format, nullptr) < 0) {
        error_ = QStringLiteral("FFmpeg finds no streams in it");
        return false;
    }
    const AVCodec* decoder = nullptr;
    state->stream = api->findBestStream(state->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (state->stream < 0) {
        error_ = state->stream == AVERROR_DECODER_NOT_FOUND
                     ? QStringLiteral("no decoder for its video stream")
                     : QStringLiteral("it has no video stream");
        return false;
    }
    const AVStream* stream = state->format->streams[state->stream];
    const AVCodecParameters* parameters = stream->codecpar;
    if (parameters->width <= 0 || parameters->height <= 0 || parameters->width > kMaxFrameEdge ||
        parameters->height > kMaxFrameEdge) {
        error_ = QStringLiteral("its frame size %1 x %2 is out of range")
                     .arg(parameters->width)
                     .arg(parameters->height);
        return false;
    }
    state->codec = api->allocCodecContext(decoder);
    if (!state->codec || api->parametersToContext(state->codec, parameters) < 0 ||
        api->openCodec(state->codec, decoder, nullptr) < 0) {
        error_ = QStringLiteral("its video decoder cannot be opened");
        return false;
    }
    state->packet = api->packetAlloc();
    state->frame = api->frameAlloc();
    state->kept = api->frameAlloc();
    if (!state->packet || !state->frame || !state->kept) {
        error_ = QStringLiteral("out of memory");
        return false;
    }
    state->timeBase = av_q2d(stream->time_base);
    facts_.width = parameters->width;
    facts_.height = parameters->height;
    // The container's duration counts in units of AV_TIME_BASE, so 12500000 is 12.5 seconds; the
    // stream's own, in its time base, is the fallback. With neither, the default from MovieFacts
    // stays.
    if (state->format->duration != AV_NOPTS_VALUE && state->format->duration > 0)
        facts_.durationSeconds = double(state->format->duration) / AV_TIME_BASE;
    else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        facts_.durationSeconds = double(stream->duration) * state->timeBase;
    state_ = std::move(state);
    return true;
}

bool MovieFrameReader::grab(double seconds, int width, int height, BottomUpFrame& out) {
    if (!state_ || width <= 0 || height <= 0 || width > kMaxFrameEdge || height > kMaxFrameEdge)
        return false;
    State& s = *state_;
    const FfmpegApi& api = *s.api;
    seconds = std::max(0.0, seconds);
    // Back to the key frame before the time, unless the frame kept already comes before it and
    // the time lies ahead (decoding on is then as good, and works for files that cannot seek).
    const bool ahead = s.haveKept && s.lastSeconds <= seconds && !s.ended;
    // With a frame kept at 4 s, a request for 6 s decodes on and one for 2 s seeks. A first grab
    // at 0 needs no seek, and once the file has ended only a seek brings more packets.
    if (!ahead && (s.haveKept || seconds > 0)) {
        // Seconds become stream ticks: 2.5 at a time base of 1/90000 is 225000.
        const int64_t target = s.timeBase > 0 ? int64_t(seconds / s.timeBase) : 0;
        if (api.seekFrame(s.format, s.stream, target, AVSEEK_FLAG_BACKWARD) >= 0) {
            // Drops frames buffered from the old position and lets the decoder accept packets
            // again after an end-of-file flush. The kept frame is forgotten too, or it could pass
            // for the answer.
            api.flushBuffers(s.codec);
            s.haveKept = false;
            s.lastSeconds = -1;
            s.ended = false;
        } else if (s.haveKept && s.lastSeconds > seconds) {
            return false;  // cannot go back
        }
    }
    // The kept frame may already answer, as when the same time is asked for twice.
    bool found = s.haveKept && s.lastSeconds + 1e-3 >= seconds;
    for (int packets = 0; !found && !s.ended && packets < kMaxPacketsPerGrab; ++packets) {
        if (api.readFrame(s.format, s.packet) < 0) {
            s.ended = true;
            api.sendPacket(s.codec, nullptr);  // flush what the decoder still holds
            found = s.drain(seconds);
            break;
        }
        if (s.packet->stream_index == s.stream && api.sendPacket(s.codec, s.packet) >= 0)
            found = s.drain(seconds);
        // The packet holds a reference to its data, which must be released before the next read
        // reuses it.
        api.packetUnref(s.packet);
    }
    // Without a frame at the wanted time the newest one decoded still serves: asking for 100 s in
    // a 10 s movie gives its last frame.
    if (!s.haveKept) return false;

    const AVFrame* frame = s.kept;
    if (frame->width <= 0 || frame->height <= 0) return false;
    // Source size and format come from the frame itself, since they can differ from what the
    // stream header announced.
    SwsContext* scaler =
        api.swsGetContext(frame->width, frame->height, AVPixelFormat(frame->format), width, height,
                          AV_PIX_FMT_BGR24, SWS_AREA, nullptr, nullptr, nullptr);
    if (!scaler) return false;
    out.width = width;
    out.height = height;
    out.stride = bottomUpStride(width);
    out.rows.assign(size_t(out.stride) * size_t(height), 0);
    // Written from the last row upwards: the rows end up bottom row first.
    uint8_t* destination[4] = {out.rows.data() + size_t(out.stride) * size_t(height - 1), nullptr,
                               nullptr, nullptr};
    // The negative stride steps back through the buffer: at stride 16 and height 3 the rows go to
    // offsets 32, 16 and 0.
    const int strides[4] = {-out.stride, 0, 0, 0};
    const int scaled =
        api.swsScale(scaler, frame->data, frame->linesize, 0, frame->height, destination, strides);
    api.swsFreeContext(scaler);
    // swsScale returns the number of rows written, so a partly filled picture counts as failure.
    return scaled == height;
}

}  // namespace tesuvo::movie
