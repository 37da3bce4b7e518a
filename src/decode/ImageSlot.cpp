/*
 * Holds one picture, or the movie in its place, from loading to display. Load runs dispatch, which
 * tries the movie path, the built-in JPEG decoder and the plug-ins in an order set by the settings
 * and the extension, and then sets the final state from the result. Each decoder leaves its
 * picture in info_ and pixels_, where it is scaled for a thumbnail or reduced for viewing, and
 * each try is recorded in attempts_. A process-wide set under a lock of its own tells which slots
 * exist.
 */
#include "decode/ImageSlot.h"

#include "decode/DecodeSettings.h"
#include "decode/DecoderTables.h"
#include "decode/ImageScaling.h"
#include "decode/JpegCodec.h"
#include "decode/Orientation.h"
#include "platform/Trace.h"

#include <QFileInfo>

#include <atomic>
#include <mutex>
#include <new>
#include <set>

namespace tesuvo::decode {

namespace {

// A static inside a function is built on first use. The slot constructor uses both this lock and
// the set, so they are built before a static slot is complete and destroyed after it.
std::mutex& slotSetLock() {
    static std::mutex lock;
    return lock;
}

std::set<const ImageSlot*>& slotSet() {
    static std::set<const ImageSlot*> liveSlots;
    return liveSlots;
}

bool equalsAnyCase(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

using Outcome = DecodeAttempt::Outcome;

const QString kJpegDecoderName = QStringLiteral("libjpeg");

QString pluginName(const DecoderRecord& plugin) {
    return QFileInfo(plugin.path).fileName();
}

// The attempts of a load that did not decode, one trace line each, when tracing is on.
void traceAttempts(const DecodeSource& source, const DecodeAttempts& attempts) {
    if (!platform::traceEnabled()) return;
    for (const DecodeAttempt& attempt : attempts)
        if (attempt.outcome != Outcome::Decoded)
            platform::trace("decode-attempt", source.entry.displayPath() + QStringLiteral(": ") +
                                                  describeAttempt(attempt));
}

}  // namespace

ImageSlot::ImageSlot() {
    const std::lock_guard lock(slotSetLock());
    slotSet().insert(this);
}

// Reset runs before the lock is taken, so the contents are released without holding up other
// threads, and the slot counts as live until that is done.
ImageSlot::~ImageSlot() {
    Reset();
    const std::lock_guard lock(slotSetLock());
    slotSet().erase(this);
}

size_t ImageSlot::liveSlotCount() {
    const std::lock_guard lock(slotSetLock());
    return slotSet().size();
}

// The pointer is compared and not followed, so it may belong to a slot that is gone. The answer
// holds for the moment of the lock; another thread may destroy the slot right after.
bool ImageSlot::isLiveSlot(const ImageSlot* slot) {
    const std::lock_guard lock(slotSetLock());
    return slotSet().count(slot) > 0;
}

// Leaves forThumbnail_ and failure_ as they are: dispatch and TakeDecodedImage set the mode after
// calling this, and failure_ is set again before each hook that may need it.
void ImageSlot::Reset() {
    setState(SlotState::Empty);
    entry_ = filelist::FileListEntry();
    decoderName_.clear();
    info_ = ImageInfo();
    pixels_.clear();
    textures_.reset();
    movie_.reset();
    attempts_.clear();
    thumbnailFromDatabase_ = false;
}

// Moves the picture without copying its pixels. A slot in another state, Textured included, is
// refused before anything changes. The test for the same slot comes first because Reset would
// otherwise wipe the picture about to be moved. On success the source ends up Empty.
bool ImageSlot::TakeDecodedImage(ImageSlot& from) {
    if (&from == this || from.state_ != SlotState::Decoded) return false;
    Reset();
    forThumbnail_ = from.forThumbnail_;
    thumbnailFromDatabase_ = from.thumbnailFromDatabase_;
    entry_ = std::move(from.entry_);
    decoderName_ = std::move(from.decoderName_);
    info_ = std::move(from.info_);
    pixels_ = std::move(from.pixels_);
    attempts_ = std::move(from.attempts_);
    setState(SlotState::Decoded);
    from.Reset();
    return true;
}

void ImageSlot::addAttempt(const QString& decoder, DecodeAttempt::Outcome outcome,
                           const QString& reason) {
    attempts_.push_back({decoder, outcome, reason});
}

// Records which entry is a movie without opening it or trying a decoder.
void ImageSlot::MarkMovieAhead(const filelist::FileListEntry& entry) {
    Reset();
    entry_ = entry;
    setState(SlotState::MovieAhead);
}

// Textures move a Decoded or Released slot to Textured; in other states they are stored and the
// state stays. Taking them away from a Textured slot leads back to Decoded while the pixels are
// still held, or to Released when they are gone.
void ImageSlot::setTextures(std::shared_ptr<SlotTextures> textures) {
    textures_ = std::move(textures);
    if (textures_) {
        if (state_ == SlotState::Decoded || state_ == SlotState::Released)
            setState(SlotState::Textured);
        return;
    }
    if (state_ == SlotState::Textured)
        setState(pixels_.empty() ? SlotState::Released : SlotState::Decoded);
}

// Drops the textures because they belong to the picture being replaced. The state is left to the
// caller; during a load, Load sets it once dispatch returns.
void ImageSlot::setImage(ImageInfo info, PixelStore pixels, const QByteArray& decoderName) {
    textures_.reset();
    info_ = std::move(info);
    pixels_ = std::move(pixels);
    decoderName_ = decoderName;
}

namespace {
std::atomic<uint64_t> loadCalls{0};
}  // namespace

uint64_t ImageSlot::loadCount() {
    return loadCalls;
}

// Exceptions derived from std::exception end here as a failed load, with no half-filled picture
// left behind. The attempts made before the exception stay in the list, so the trace still shows
// them.
bool ImageSlot::Load(const DecodeSource& source, bool forThumbnail) {
    ++loadCalls;
    bool held = false;
    try {
        held = dispatch(source, forThumbnail);
    } catch (const std::bad_alloc&) {
        // A decoder that throws (an allocation, say) ends this load with failure.
        info_ = ImageInfo();
        pixels_.clear();
        addAttempt(QStringLiteral("dispatch"), Outcome::Unreadable,
                   QStringLiteral("an allocation was refused"));
    } catch (const std::exception& error) {
        info_ = ImageInfo();
        pixels_.clear();
        addAttempt(QStringLiteral("dispatch"), Outcome::Unreadable,
                   QString::fromLocal8Bit(error.what()));
    }
    traceAttempts(source, attempts_);
    // Failure overrides the Movie state that dispatch sets before opening a movie. A movie that
    // opened keeps that state, while a movie's thumbnail is an ordinary picture and becomes
    // Decoded.
    if (!held)
        setState(SlotState::Failed);
    else if (state_ != SlotState::Movie)
        setState(SlotState::Decoded);
    return held;
}

// The decoder dispatch: which decoder is tried first, which next, and what ends the search.
bool ImageSlot::dispatch(const DecodeSource& source, bool forThumbnail) {
    // 1. Remember the mode; start empty.
    Reset();
    // Must follow Reset, which sets Empty.
    setState(SlotState::Decoding);
    forThumbnail_ = forThumbnail;
    entry_ = source.entry;
    const DecoderTables& tables = DecoderTables::process();
    const DecodeSettings& settings = DecodeSettings::process();
    const QString ext = source.entry.ext.toLower();

    // 2. Files that get no thumbnail.
    if (forThumbnail && tables.ignoreExtensions.contains(ext)) {
        addAttempt(QStringLiteral("dispatch"), Outcome::NotMine,
                   QStringLiteral("no thumbnails are made of \".%1\" files").arg(ext));
        return false;
    }

    // 3. Movies (animated GIFs among them) play through the movie path, which does not fall back.
    const bool movieCandidate = !source.inMemory && !(forThumbnail && ext == u"gif");
    // Data in memory is not tried as a movie, and a GIF's thumbnail goes on to the still decoders
    // below. Once this branch is entered it returns either way.
    if (movieCandidate && tables.enablePlayMovie && IsMovieEntry(source.entryToRead(), true)) {
        const DecoderHooks& hooks = DecoderHooks::process();
        const QString movie = QStringLiteral("movie");
        if (forThumbnail) {
            // A default reason, set before the hook runs; it is what the attempt reports unless it
            // is replaced during the call.
            failure_ = {QString(), Outcome::Unreadable,
                        QStringLiteral("no thumbnail could be made of the movie")};
            const bool made = hooks.makeMovieThumbnail && hooks.makeMovieThumbnail(*this, source);
            if (made)
                addAttempt(movie, Outcome::Decoded);
            else
                addAttempt(movie, failure_.outcome, failure_.reason);
            return made;
        }
        // Set before the hook so that the slot is already in the Movie state while the movie is
        // being opened.
        setState(SlotState::Movie);
        failure_ = {QString(), Outcome::Unreadable,
                    QStringLiteral("movies are not played by this program")};
        // A missing hook counts as -1, a failure; 0 and above mean the movie is open.
        const int opened = hooks.openMovie ? hooks.openMovie(*this, source) : -1;
        if (opened >= 0) {
            addAttempt(movie, Outcome::Decoded);
        } else {
            movie_.reset();
            addAttempt(movie, failure_.outcome, failure_.reason);
        }
        return opened >= 0;
    }

    // 4, 5. JPEG first to the built-in decoder when it is preferred.
    const bool isJpeg = equalsAnyCase(ext, "jpg") || equalsAnyCase(ext, "jpeg");
    // A failure here falls through to the plug-ins. Step 9 tests the opposite setting, so the
    // built-in decoder gets one try per load.
    if (settings.respectLibjpeg && isJpeg && LoadJpeg(source)) return true;

    // 6, 7. The vexlor plug-in first for its formats when preferred; never for JPEG.
    const bool gdiCandidate = !isJpeg && tables.gdiPlugin.extensions.contains(ext);
    // One setting moves the plug-in forward for PNG alone, the other for all its formats. Step 10
    // tests the same flag, so it is not tried twice.
    const bool gdiFirst =
        (settings.respectInternalPng && equalsAnyCase(ext, "png")) || settings.respectGdiplus;
    if (gdiFirst && gdiCandidate && tryPlugin(source, tables.gdiPlugin, true)) return true;

    // 8. Every other image plug-in that claims the extension, in table order.
    for (const DecoderRecord& record : tables.imageDecoders) {
        // The table also holds records that are not plug-ins, and the one with steps of its own is
        // left out here.
        if (!record.isPlugin || record.isGdiPlugin || !record.extensions.contains(ext)) continue;
        if (!tryPlugin(source, record, false)) continue;
        // A JPEG a plug-in decoded still shows its EXIF information, and stands upright by it.
        if (isJpeg && (!forThumbnail || settings.autoRotate)) {
            // The orientation comes from the EXIF data, so it is read before turning. If reading
            // fails, the decoded picture is still kept.
            ReadJpegExif(source);
            turnUpright();
        }
        return true;
    }

    // 9. JPEG to the built-in decoder last when the plug-ins are preferred.
    if (!settings.respectLibjpeg && isJpeg && LoadJpeg(source)) return true;

    // 10. The vexlor plug-in last when it was not preferred.
    if (!gdiFirst && gdiCandidate && tryPlugin(source, tables.gdiPlugin, true)) return true;

    // 11. Nothing could decode it.
    if (attempts_.empty())
        addAttempt(QStringLiteral("dispatch"), Outcome::NotMine,
                   ext.isEmpty() ? QStringLiteral("no decoder takes files without an extension")
                                 : QStringLiteral("no decoder takes \".%1\" files").arg(ext));
    return false;
}

// Success needs more than the plug-in's word: the picture must have a positive size and pixels,
// which the scaling afterwards divides by and reads.
bool ImageSlot::tryPlugin(const DecodeSource& source, const DecoderRecord& plugin,
                          bool allowReversedRows) {
    const DecoderHooks& hooks = DecoderHooks::process();
    // Set anew for each plug-in, so that the reason left by an earlier one is not reported for
    // this one.
    failure_ = {QString(), Outcome::Unreadable, QStringLiteral("the plug-in could not decode it")};
    if (!hooks.loadWithPlugin || !hooks.loadWithPlugin(*this, source, plugin, allowReversedRows)) {
        addAttempt(pluginName(plugin), failure_.outcome, failure_.reason);
        return false;
    }
    if (info_.width <= 0 || info_.height <= 0 || pixels_.empty()) {
        addAttempt(pluginName(plugin), Outcome::Unreadable,
                   QStringLiteral("the plug-in answered a picture of %1 x %2 without pixels")
                       .arg(info_.width)
                       .arg(info_.height));
        return false;
    }
    addAttempt(pluginName(plugin), Outcome::Decoded);
    decoderName_ = plugin.description;
    if (forThumbnail_)
        ScaleToThumbnail(DecodeSettings::process().thumbnailEdge);
    else
        ReduceToThreshold(DecodeSettings::process().imageSizeThreshold);
    return true;
}

// Decodes into local variables first, so a failure adds an attempt and leaves the slot's picture
// untouched.
bool ImageSlot::LoadJpeg(const DecodeSource& source) {
    int limit = 0;
    if (forThumbnail_)
        limit = DecodeSettings::process().thumbnailEdge;
    else
        limit = DecodeSettings::process().imageSizeThreshold;
    ImageInfo info;
    JpegPixels decoded;
    JpegError error;
    // A thumbnail is bounded by its edge alone, so the view's bound is replaced by an empty one.
    const ViewBound view = forThumbnail_ ? ViewBound{} : source.view;
    const int result =
        source.inMemory
            ? DecodeJpegMemory(source.data, info, &decoded, false, limit, limit, &error, view)
            : DecodeJpegFile(source.filePath(), info, &decoded, false, limit, limit, &error, view);
    if (result != 0) {
        addAttempt(kJpegDecoderName, error.notJpeg ? Outcome::NotMine : Outcome::Unreadable,
                   error.message);
        return false;
    }
    addAttempt(kJpegDecoderName, Outcome::Decoded);

    PixelStore store;
    store.storage = PixelStore::Owned;
    store.bitsPerPixel = static_cast<uint32_t>(decoded.bitsPerPixel);
    // Read before the move below, after which the size of rows can no longer be relied on.
    store.byteCount = static_cast<uint32_t>(decoded.rows.size());
    store.pixels = std::move(decoded.rows);
    store.topDown = false;
    // Grey pictures get a palette in which each index is its own opaque grey: 128 becomes
    // 0xFF808080.
    if (store.bitsPerPixel == 8) {
        store.palette.resize(256);
        for (uint32_t i = 0; i < 256; ++i) store.palette[i] = 0xFF000000u | (i * 0x010101u);
    }
    setImage(std::move(info), std::move(store),
             DecoderTables::process().imageDecoders.empty()
                 ? jpegLibraryBanner()
                 : DecoderTables::process().imageDecoders.front().description);
    // Scaling works on the slot's own picture, so it follows setImage. Turning comes last, when
    // there are fewer pixels to move; the thumbnail's box is square, so 160 x 120 still fits as
    // 120 x 160.
    if (forThumbnail_) ScaleToThumbnail(DecodeSettings::process().thumbnailEdge);
    turnUpright();
    return true;
}

void ImageSlot::turnUpright() {
    if (!DecodeSettings::process().autoRotate) return;
    applyOrientation(info_.exif.orientation, info_, pixels_);
}

// Reads without asking for pixels and copies the EXIF part alone, so the size and other details
// the plug-in reported stay.
bool ImageSlot::ReadJpegExif(const DecodeSource& source) {
    ImageInfo info;
    const int result = source.inMemory ? DecodeJpegMemory(source.data, info, nullptr, true)
                                       : DecodeJpegFile(source.filePath(), info, nullptr, true);
    if (result != 0) return false;
    info_.exif = std::move(info.exif);
    return true;
}

// The limit is twice the threshold: with 1000 the box is 2000, and 6000 x 4000 becomes 2000 x
// 1333. A threshold of 0 or less turns the reduction off.
void ImageSlot::ReduceToThreshold(int threshold) {
    if (threshold <= 0 || pixels_.empty()) return;
    const int width = info_.width;
    const int height = info_.height;
    const int box = 2 * threshold;
    if (width <= box && height <= box) return;
    if (pixels_.bitsPerPixel == 32) return;  // 32-bit images keep their size

    int newWidth = 0, newHeight = 0;
    fitIntoSquare(width, height, box, newWidth, newHeight);
    const PixelBuffer bgr =
        toBgr24(pixels_.rows(), width, height, int(pixels_.bitsPerPixel), pixels_.palette);
    PixelBuffer reduced = downscaleBgr24(bgr.data(), width, height, newWidth, newHeight);

    // Built apart from pixels_ because the row order is still read from the old store. It needs no
    // palette, as the 24-bit rows carry their colours.
    PixelStore store;
    store.bitsPerPixel = 24;
    store.byteCount = static_cast<uint32_t>(reduced.size());
    store.pixels = std::move(reduced);
    store.topDown = pixels_.topDown;  // rows were scaled in their stored order
    pixels_ = std::move(store);
    info_.width = newWidth;
    info_.height = newHeight;
}

void ImageSlot::ScaleToThumbnail(int edge) {
    if (edge <= 0 || pixels_.empty()) return;
    const int width = info_.width;
    const int height = info_.height;
    int newWidth = 0, newHeight = 0;
    fitIntoSquare(width, height, edge, newWidth, newHeight);
    // 100 x 50 with edge 160 would fit as 160 x 80, so it stays 100 x 50. It is still converted to
    // 24 bits below.
    if (width < newWidth || height < newHeight) {
        newWidth = width;  // no enlargement
        newHeight = height;
    }
    PixelBuffer bgr =
        toBgr24(pixels_.rows(), width, height, int(pixels_.bitsPerPixel), pixels_.palette);
    // The result is bottom-up whatever the source's row order.
    if (pixels_.topDown) {
        const int64_t stride = bitmapStride(width, 24);
        // Swaps rows from the outside in; with 5 rows, 0 and 4 then 1 and 3 change places and row
        // 2 stays.
        for (int y = 0; y < height / 2; ++y)
            std::swap_ranges(bgr.begin() + stride * y, bgr.begin() + stride * (y + 1),
                             bgr.begin() + stride * (height - 1 - y));
    }
    // An unchanged size takes over the converted rows without averaging them again.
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
