#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace tesuvo::movie {

// What a movie file says about its first video stream.
struct MovieFacts {
    int width = 0, height = 0;   // pixels of a decoded frame
    double durationSeconds = 0;  // 0 when the file does not say
};

// 24-bit blue-green-red rows, each padded to a multiple of 4 bytes, bottom row first.
struct BottomUpFrame {
    int width = 0, height = 0;
    int stride = 0;
    std::vector<uint8_t> rows;
};

int bottomUpStride(int width);

// Reads frames of a local movie file with FFmpeg (loaded on first use): the first video stream,
// decoded and scaled to any size. Only the file protocol is allowed, so a file cannot make the
// reader fetch or open anything else. One reader per thread; readers on several threads at once
// are fine.
class MovieFrameReader {
public:
    MovieFrameReader();
    ~MovieFrameReader();
    MovieFrameReader(const MovieFrameReader&) = delete;
    MovieFrameReader& operator=(const MovieFrameReader&) = delete;

    // Opens the file; false with error() saying why (no FFmpeg, not a movie, no video stream,
    // no decoder, a frame size out of range).
    bool open(const QString& path);
    const MovieFacts& facts() const { return facts_; }
    const QString& error() const { return error_; }

    // The frame shown at `seconds` (the last frame when the time lies beyond the end), scaled to
    // width x height. False when no frame could be decoded.
    bool grab(double seconds, int width, int height, BottomUpFrame& out);

private:
    struct State;
    std::unique_ptr<State> state_;
    MovieFacts facts_;
    QString error_;
};

}  // namespace tesuvo::movie
