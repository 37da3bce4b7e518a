/*
 * Builds one 24-bit bottom-up picture from a movie file and hands it to an ImageSlot. The
 * thumbnail size is settled first, since frames are requested from the reader in exactly the size
 * they occupy and are then only copied. In divided mode four grabs fill the quarters of one
 * buffer, otherwise a single grab fills it whole. The slot receives either a finished image or a
 * failure.
 */
#include "movie/MovieThumbnail.h"

#include "movie/MovieFrameReader.h"

#include <algorithm>
#include <cstring>

namespace tesuvo::movie {

using decode::DecodeAttempt;

// A side or edge of zero or less gives 0 x 0. A 1920 x 1080 movie at edge 160 gets height 160 *
// 1080 / 1920 = 90. The product is 64-bit so that large sides cannot overflow.
ThumbnailSize movieThumbnailSize(int videoWidth, int videoHeight, int edge, bool divided) {
    ThumbnailSize size;
    if (videoWidth <= 0 || videoHeight <= 0 || edge <= 0) return size;
    if (videoHeight < videoWidth) {
        size.width = edge;
        size.height = int(int64_t(edge) * videoHeight / videoWidth);
    } else {
        size.height = edge;
        size.width = int(int64_t(edge) * videoWidth / videoHeight);
    }
    // A very flat movie would round to nothing: 2000 x 10 at edge 100 gives height 0, raised to 1
    // here.
    size.width = std::max(1, size.width);
    size.height = std::max(1, size.height);
    if (divided) {
        size.width += size.width & 1;
        size.height += size.height & 1;
    }
    return size;
}

bool MakeMovieThumbnail(decode::ImageSlot& slot, const decode::DecodeSource& source, int edge,
                        bool divided) {
    if (source.inMemory) {
        slot.reportFailure(DecodeAttempt::Outcome::NotMine, QStringLiteral("a movie in memory"));
        return false;
    }
    MovieFrameReader reader;
    if (!reader.open(source.filePath())) {
        slot.reportFailure(DecodeAttempt::Outcome::Unreadable, reader.error());
        return false;
    }
    const MovieFacts& facts = reader.facts();
    const ThumbnailSize size = movieThumbnailSize(facts.width, facts.height, edge, divided);
    decode::PixelStore store;
    store.bitsPerPixel = 24;
    const int stride = bottomUpStride(size.width);
    store.byteCount = uint32_t(stride * size.height);
    // The zero fill is what makes a quarter without a frame black.
    store.pixels.assign(store.byteCount, 0);
    int framesMade = 0;
    BottomUpFrame frame;
    if (divided) {
        const int halfWidth = size.width / 2, halfHeight = size.height / 2;
        for (int k = 0; k < 4; ++k) {
            if (!reader.grab(k * facts.durationSeconds * 0.25, halfWidth, halfHeight, frame))
                continue;  // a quarter left black
            ++framesMade;
            // Row 0 is the bottom one, so frames 0 and 1 start at row halfHeight and frames 2 and
            // 3 at row 0.
            const int column = (k % 2) * halfWidth, firstRow = (1 - k / 2) * halfHeight;
            for (int row = 0; row < halfHeight; ++row)
                std::memcpy(store.pixels.data() + size_t(firstRow + row) * size_t(stride) +
                                size_t(column) * 3,
                            frame.rows.data() + size_t(row) * size_t(frame.stride),
                            size_t(halfWidth) * 3);
        }
    } else if (reader.grab(0, size.width, size.height, frame)) {
        ++framesMade;
        // Copying in one piece relies on the frame having the same stride as the store.
        std::memcpy(store.pixels.data(), frame.rows.data(), store.byteCount);
    }
    if (framesMade == 0) {
        slot.reportFailure(DecodeAttempt::Outcome::Unreadable,
                           QStringLiteral("no frame of the movie could be decoded"));
        return false;
    }
    decode::ImageInfo info;
    info.width = info.sourceWidth = size.width;
    info.height = info.sourceHeight = size.height;
    info.xDensity = info.yDensity = 1;
    info.colorDepth = 24;
    slot.setImage(std::move(info), std::move(store), QByteArrayLiteral("movie (FFmpeg)"));
    return true;
}

}  // namespace tesuvo::movie
