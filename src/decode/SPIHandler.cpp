/*
 * Fills an image slot from a file or from memory and tracks what the slot holds. Load calls
 * dispatch, which tries the movie path, the built-in JPEG decoder and the plug-ins in an order
 * that depends on the settings; Load then turns the outcome into the slot's state. Images too
 * large for their use are reduced on the way, to a thumbnail or towards a size threshold. A locked
 * set shared by the slots records which of them are alive.
 */
#include "decode/SPIHandler.h"

#include "decode/DecodeSettings.h"
#include "decode/DecoderTables.h"
#include "decode/ImageScaling.h"
#include "decode/JpegCodec.h"

#include <atomic>
#include <mutex>
#include <set>

namespace tesuvo::decode {

namespace {

std::mutex& slotSetLock() {
    static std::mutex lock;
    return lock;
}

// Callers must hold slotSetLock. Both are local statics, made on first use, so a slot constructed
// during static initialisation finds them ready.
std::set<const SPIHandler*>& slotSet() {
    static std::set<const SPIHandler*> liveSlots;
    return liveSlots;
}

bool equalsAnyCase(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

SPIHandler::SPIHandler() {
    const std::lock_guard lock(slotSetLock());
    slotSet().insert(this);
}

SPIHandler::~SPIHandler() {
    // Done before the lock is taken, so that freeing pixels and textures does not hold up threads
    // that create or look up slots.
    Reset();
    const std::lock_guard lock(slotSetLock());
    slotSet().erase(this);
}

size_t SPIHandler::liveSlotCount() {
    const std::lock_guard lock(slotSetLock());
    return slotSet().size();
}

// The pointer is looked up, not followed, so it may belong to a slot already destroyed. A new slot
// at the same address counts as live.
bool SPIHandler::isLiveSlot(const SPIHandler* slot) {
    const std::lock_guard lock(slotSetLock());
    return slotSet().count(slot) > 0;
}

void SPIHandler::Reset() {
    setState(SlotState::Empty);
    entry_ = filelist::FileListEntry();
    decoderName_.clear();
    info_ = ImageInfo();
    pixels_.clear();
    textures_.reset();
}

void SPIHandler::MarkMovieAhead(const filelist::FileListEntry& entry) {
    Reset();
    // Reset clears the entry and sets the state to Empty, so both are set after it.
    entry_ = entry;
    setState(SlotState::MovieAhead);
}

// Keeps the state in step with the textures: Decoded or Released becomes Textured, other states
// stay. Passing null turns Textured back into Decoded if the pixels are still held, or into
// Released if they are gone.
void SPIHandler::setTextures(std::shared_ptr<SlotTextures> textures) {
    textures_ = std::move(textures);
    if (textures_) {
        if (state_ == SlotState::Decoded || state_ == SlotState::Released)
            setState(SlotState::Textured);
        return;
    }
    if (state_ == SlotState::Textured)
        setState(pixels_.empty() ? SlotState::Released : SlotState::Decoded);
}

// Leaves the state alone: during a load it is Load that sets the result afterwards. Textures of
// the previous image are dropped, as they no longer match.
void SPIHandler::setImage(ImageInfo info, PixelStore pixels, const QByteArray& decoderName) {
    textures_.reset();
    info_ = std::move(info);
    pixels_ = std::move(pixels);
    decoderName_ = decoderName;
}

namespace {
std::atomic<uint64_t> loadCalls{0};
}  // namespace

uint64_t SPIHandler::loadCount() {
    return loadCalls;
}

bool SPIHandler::Load(const DecodeSource& source, bool forThumbnail) {
    ++loadCalls;
    bool held = false;
    try {
        held = dispatch(source, forThumbnail);
    } catch (const std::exception&) {
        // A decoder that throws (an allocation, say) ends this load with failure.
        info_ = ImageInfo();
        pixels_.clear();
    }
    // dispatch has already set Movie for a movie that opened, and that must not be overwritten
    // with Decoded.
    if (!held)
        setState(SlotState::Failed);
    else if (state_ != SlotState::Movie)
        setState(SlotState::Decoded);
    return held;
}

// The decoder dispatch: which decoder is tried first, which next, and what ends the search.
bool SPIHandler::dispatch(const DecodeSource& source, bool forThumbnail) {
    // 1. Remember the mode; start empty.
    Reset();
    setState(SlotState::Decoding);
    forThumbnail_ = forThumbnail;
    entry_ = source.entry;
    const DecoderTables& tables = DecoderTables::process();
    const DecodeSettings& settings = DecodeSettings::process();
    const QString ext = source.entry.ext.toLower();

    // 2. Files that get no thumbnail.
    if (forThumbnail && tables.ignoreExtensions.contains(ext)) return false;

    // 3. Movies (animated GIFs among them) play through the movie path, which does not fall back.
    const bool movieCandidate = !source.inMemory && !(forThumbnail && ext == u"gif");
    if (movieCandidate && tables.enablePlayMovie && IsMovieEntry(source.entryToRead(), true)) {
        const DecoderHooks& hooks = DecoderHooks::process();
        if (forThumbnail)
            return hooks.makeMovieThumbnail && hooks.makeMovieThumbnail(*this, source);
        setState(SlotState::Movie);
        return hooks.openMovie && hooks.openMovie(*this, source) >= 0;
    }

    // 4, 5. JPEG first to the built-in decoder when it is preferred.
    const bool isJpeg = equalsAnyCase(ext, "jpg") || equalsAnyCase(ext, "jpeg");
    // A failure here goes on to the plug-ins; step 9 is then skipped, as it needs respectLibjpeg
    // off.
    if (settings.respectLibjpeg && isJpeg && LoadJpeg(source)) return true;

    // 6, 7. The vexlor plug-in first for its formats when preferred; never for JPEG.
    const bool gdiCandidate = !isJpeg && tables.gdiPlugin.extensions.contains(ext);
    // Also decides step 10, so the plug-in gets one try: a PNG with respectInternalPng set is
    // tried in step 7 and not again.
    const bool gdiFirst =
        (settings.respectInternalPng && equalsAnyCase(ext, "png")) || settings.respectGdiplus;
    if (gdiFirst && gdiCandidate && tryPlugin(source, tables.gdiPlugin, true)) return true;

    // 8. Every other image plug-in that claims the extension, in table order.
    for (const DecoderRecord& record : tables.imageDecoders) {
        if (!record.isPlugin || record.isGdiPlugin || !record.extensions.contains(ext)) continue;
        if (!tryPlugin(source, record, false)) continue;
        // A JPEG a plug-in decoded still shows its EXIF information.
        if (!forThumbnail && isJpeg) ReadJpegExif(source);
        return true;
    }

    // 9. JPEG to the built-in decoder last when the plug-ins are preferred.
    if (!settings.respectLibjpeg && isJpeg && LoadJpeg(source)) return true;

    // 10. The vexlor plug-in last when it was not preferred.
    if (!gdiFirst && gdiCandidate && tryPlugin(source, tables.gdiPlugin, true)) return true;

    // 11. Nothing could decode it.
    return false;
}

bool SPIHandler::tryPlugin(const DecodeSource& source, const DecoderRecord& plugin,
                           bool allowReversedRows) {
    const DecoderHooks& hooks = DecoderHooks::process();
    if (!hooks.loadWithPlugin || !hooks.loadWithPlugin(*this, source, plugin, allowReversedRows))
        return false;
    // The hook works on this slot, and its success alone is not enough: without a size and pixels
    // the next decoder gets its turn.
    if (info_.width <= 0 || info_.height <= 0 || pixels_.empty()) return false;
    decoderName_ = plugin.description;
    if (forThumbnail_)
        ScaleToThumbnail(DecodeSettings::process().thumbnailEdge);
    else
        ReduceToThreshold(DecodeSettings::process().imageSizeThreshold);
    return true;
}

bool SPIHandler::LoadJpeg(const DecodeSource& source) {
    int limit = 0;
    if (forThumbnail_)
        limit = DecodeSettings::process().thumbnailEdge;
    else
        limit = DecodeSettings::process().imageSizeThreshold;
    ImageInfo info;
    JpegPixels decoded;
    // The limit goes in as both maximum sides. For 5000 x 3000 and an edge of 200 the smaller
    // ratio is 15, so libjpeg decodes at 1/8 to 625 x 375, and ScaleToThumbnail does the rest. An
    // image decoded for the threshold is not scaled again here.
    const int result = source.inMemory
                           ? DecodeJpegMemory(source.data, info, &decoded, false, limit, limit)
                           : DecodeJpegFile(source.filePath(), info, &decoded, false, limit, limit);
    if (result != 0) return false;

    PixelStore store;
    store.storage = PixelStore::Owned;
    store.bitsPerPixel = static_cast<uint32_t>(decoded.bitsPerPixel);
    store.byteCount = static_cast<uint32_t>(decoded.rows.size());
    store.pixels = std::move(decoded.rows);
    store.topDown = false;
    if (store.bitsPerPixel == 8) {
        store.palette.resize(256);
        // A grey ramp, so that a grey value looks up its own colour: 128 becomes 0xFF808080.
        for (uint32_t i = 0; i < 256; ++i) store.palette[i] = 0xFF000000u | (i * 0x010101u);
    }
    setImage(std::move(info), std::move(store),
             DecoderTables::process().imageDecoders.empty()
                 ? jpegLibraryBanner()
                 : DecoderTables::process().imageDecoders.front().description);
    if (forThumbnail_) ScaleToThumbnail(DecodeSettings::process().thumbnailEdge);
    return true;
}

bool SPIHandler::ReadJpegExif(const DecodeSource& source) {
    ImageInfo info;
    const int result = source.inMemory ? DecodeJpegMemory(source.data, info, nullptr, true)
                                       : DecodeJpegFile(source.filePath(), info, nullptr, true);
    if (result != 0) return false;
    // Takes over the EXIF part alone; the size and pixels the plug-in delivered stay.
    info_.exif = std::move(info.exif);
    return true;
}

void SPIHandler::ReduceToThreshold(int threshold) {
    if (threshold <= 0 || pixels_.empty()) return;
    const int width = info_.width;
    const int height = info_.height;
    // Images up to twice the threshold are left alone. With 1000, 1800 x 1500 stays, while 4000 x
    // 3000 is fitted into a square of 2000 and becomes 2000 x 1500.
    const int box = 2 * threshold;
    if (width <= box && height <= box) return;
    if (pixels_.bitsPerPixel == 32) return;  // 32-bit images keep their size

    int newWidth = 0, newHeight = 0;
    fitIntoSquare(width, height, box, newWidth, newHeight);
    const PixelBuffer bgr =
        toBgr24(pixels_.rows(), width, height, int(pixels_.bitsPerPixel), pixels_.palette);
    PixelBuffer reduced = downscaleBgr24(bgr.data(), width, height, newWidth, newHeight);

    PixelStore store;
    store.bitsPerPixel = 24;
    store.byteCount = static_cast<uint32_t>(reduced.size());
    store.pixels = std::move(reduced);
    store.topDown = pixels_.topDown;  // rows were scaled in their stored order
    pixels_ = std::move(store);
    info_.width = newWidth;
    info_.height = newHeight;
}

void SPIHandler::ScaleToThumbnail(int edge) {
    if (edge <= 0 || pixels_.empty()) return;
    const int width = info_.width;
    const int height = info_.height;
    int newWidth = 0, newHeight = 0;
    fitIntoSquare(width, height, edge, newWidth, newHeight);
    // If fitting would enlarge the image, its size stays: 100 x 50 with an edge of 200 remains 100
    // x 50.
    if (width < newWidth || height < newHeight) {
        newWidth = width;  // no enlargement
        newHeight = height;
    }
    PixelBuffer bgr =
        toBgr24(pixels_.rows(), width, height, int(pixels_.bitsPerPixel), pixels_.palette);
    // The result is bottom-up whatever the source's row order.
    if (pixels_.topDown) {
        const int64_t stride = bitmapStride(width, 24);
        // Swaps rows from the outside in; with 5 rows, 0 and 4, then 1 and 3 change places and the
        // middle one stays.
        for (int y = 0; y < height / 2; ++y)
            std::swap_ranges(bgr.begin() + stride * y, bgr.begin() + stride * (y + 1),
                             bgr.begin() + stride * (height - 1 - y));
    }
    // An image that keeps its size skips the scaling, but is 24-bit like the rest by now.
    PixelBuffer scaled = (newWidth == width && newHeight == height)
                             ? std::move(bgr)
                             : downscaleBgr24(bgr.data(), width, height, newWidth, newHeight);
    PixelStore store;
    store.bitsPerPixel = 24;
    store.byteCount = static_cast<uint32_t>(scaled.size());
    store.pixels = std::move(scaled);
    pixels_ = std::move(store);
    info_.width = newWidth;
    info_.height = newHeight;
}

}  // namespace tesuvo::decode
