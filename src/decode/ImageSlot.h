#pragma once

#include "decode/DecodeAttempt.h"
#include "decode/ImageInfo.h"
#include "decode/SlotMovie.h"
#include "decode/SlotState.h"
#include "decode/ViewBound.h"
#include "platform/FileListEntry.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tesuvo::decode {

struct DecoderRecord;

// What a decoder is given: a file on disk, a temporary copy of an archive member, or bytes.
struct DecodeSource {
    filelist::FileListEntry entry;
    filelist::FileListEntry extractedEntry;
    bool useExtracted = false;
    QByteArray data;
    bool inMemory = false;
    // The view the picture is decoded for; a decoder may decode it smaller to fit (never for a
    // thumbnail). Empty: in full.
    ViewBound view;
    // A vector picture's scale, asked for by a zoom past what the view bound gives; 0: the view
    // bound's.
    double vectorScale = 0;

    // The file a decoder reads when the source is not in memory.
    QString filePath() const { return useExtracted ? extractedEntry.fullPath() : entry.fullPath(); }
    const filelist::FileListEntry& entryToRead() const {
        return useExtracted ? extractedEntry : entry;
    }
};

// The pixels of a decoded image, in device-independent bitmap layout: rows padded to a multiple of
// 4 bytes, 24-bit pixels blue-green-red, 32-bit blue-green-red-alpha.
struct PixelStore {
    enum Storage : uint8_t { Owned = 0, PluginMemory = 1 };

    Storage storage = Owned;
    PixelBuffer pixels;                         // rows when storage is Owned
    std::shared_ptr<const uint8_t> pluginRows;  // rows a plug-in returned, freed with the store
    uint32_t byteCount = 0;
    uint32_t bitsPerPixel = 0;      // 1, 4, 8, 24 or 32
    std::vector<uint32_t> palette;  // 2, 16 or 256 entries (blue, green, red, alpha)
    std::vector<std::array<uint32_t, 2>> nibbleTable;  // 4 bits per pixel: colours of both halves
    bool topDown = false;

    const uint8_t* rows() const { return storage == Owned ? pixels.data() : pluginRows.get(); }
    bool empty() const { return rows() == nullptr || byteCount == 0; }
    void clear() { *this = PixelStore(); }
};

// What the display made of a slot's image (its textures). The display library defines it; the
// slot only keeps it and lets go of it when its image goes, which hands the textures back to the
// display's pool.
struct SlotTextures {
    virtual ~SlotTextures() = default;
};

// An image slot: one decoded image (or movie) of a list entry. Not thread-safe by itself: its
// owner's lock guards it (the document's load lock for the ring, the list for panel slots).
// Every slot is registered in a process-wide set for its lifetime.
class ImageSlot {
public:
    ImageSlot();
    virtual ~ImageSlot();
    ImageSlot(const ImageSlot&) = delete;
    ImageSlot& operator=(const ImageSlot&) = delete;

    // Runs the decoder dispatch; true when an image (or a movie) is now held. Every decoder tried
    // leaves its attempt in attempts(), in order.
    bool Load(const DecodeSource& source, bool forThumbnail = false);
    // What each decoder of the last load made of the source.
    const DecodeAttempts& attempts() const { return attempts_; }
    // A decoder behind a hook says why it did not decode, just before it returns false.
    void reportFailure(DecodeAttempt::Outcome outcome, const QString& reason) {
        failure_ = {QString(), outcome, reason};
    }
    // Frees the image and forgets the entry.
    void Reset();
    // Takes over the picture another slot decoded (its state Decoded), as if this slot had
    // loaded it; the other slot is left empty. False, and nothing changes, for any other state.
    bool TakeDecodedImage(ImageSlot& from);

    SlotState state() const { return state_; }
    bool loaded() const { return holdsImage(state_); }
    const filelist::FileListEntry& entry() const { return entry_; }
    // A movie met ahead of the page: the slot remembers its entry without opening it.
    void MarkMovieAhead(const filelist::FileListEntry& entry);
    bool forThumbnail() const { return forThumbnail_; }
    // The description of the decoder that produced the image ("" when none).
    const QByteArray& decoderName() const { return decoderName_; }

    ImageInfo& info() { return info_; }
    const ImageInfo& info() const { return info_; }
    PixelStore& pixels() { return pixels_; }
    const PixelStore& pixels() const { return pixels_; }

    // The textures of the image; null until the display makes them. Setting them makes the slot
    // Textured; letting them go leaves it Decoded, or Released when its pixels went to them.
    const std::shared_ptr<SlotTextures>& textures() const { return textures_; }
    void setTextures(std::shared_ptr<SlotTextures> textures);

    // The built-in JPEG decoder on the source, with the reduction limits of the settings.
    bool LoadJpeg(const DecodeSource& source);
    // The header-only pass: the EXIF information of a JPEG source into this slot.
    bool ReadJpegExif(const DecodeSource& source);

    // After a plug-in decode: reduction to the threshold (display) or to the thumbnail size.
    void ReduceToThreshold(int threshold);
    void ScaleToThumbnail(int edge);

    // The thumbnail database (ThumbDBManager::process()).
    enum ThumbnailResult { NoThumbnail = 0, ThumbnailFromDatabase = 1, ThumbnailMade = 2 };
    // Fills the slot with the entry's thumbnail: from the database, or decoded in thumbnail mode
    // and stored. A folder shows the thumbnail of its first usable image; a ZIP or CBZ file that
    // of its first decodable member. MadeThumbnail as soon as a source could be prepared, whether
    // or not its decode succeeded.
    ThumbnailResult MakeThumbnail(const filelist::FileListEntry& entry);
    // True when the database holds a current thumbnail of the entry (its time and name agree);
    // unless checkOnly, the slot then holds it (and must be empty before).
    bool LoadThumbnail(const filelist::FileListEntry& entry, bool checkOnly);
    // Stores the slot's image as the entry's thumbnail; an archive member's image also becomes
    // the archive's thumbnail when the archive has none. False when nothing was stored.
    bool StoreThumbnail(const filelist::FileListEntry& entry);
    // The slot holds a thumbnail read from the database.
    bool thumbnailFromDatabase() const { return thumbnailFromDatabase_; }

    // The movie open in the slot (state Movie); null otherwise. The slot owns it; Reset and the
    // next load close it.
    SlotMovie* movie() const { return movie_.get(); }
    void setMovie(std::unique_ptr<SlotMovie> movie) { movie_ = std::move(movie); }

    // Lets a decoder hand over a decoded image.
    void setImage(ImageInfo info, PixelStore pixels, const QByteArray& decoderName);

    // How many loads have run in the process (benchmarks and tests watch it).
    static uint64_t loadCount();

    // The process-wide set of slots: movie notifications find their slot through it.
    static size_t liveSlotCount();
    static bool isLiveSlot(const ImageSlot* slot);

private:
    bool dispatch(const DecodeSource& source, bool forThumbnail);
    bool tryPlugin(const DecodeSource& source, const DecoderRecord& plugin, bool allowReversedRows);
    void addAttempt(const QString& decoder, DecodeAttempt::Outcome outcome,
                    const QString& reason = {});
    // A JPEG with an EXIF orientation of 2 to 8 becomes upright pixels (AutoRotate).
    void turnUpright();
    // Decodes the entry in thumbnail mode and stores the result under `storeAs`.
    ThumbnailResult makeFromCandidates(const std::vector<filelist::FileListEntry>& candidates,
                                       const filelist::FileListEntry& storeAs);
    // The only place the state changes.
    void setState(SlotState state) { state_ = state; }

    SlotState state_ = SlotState::Empty;
    bool forThumbnail_ = false;
    bool thumbnailFromDatabase_ = false;
    filelist::FileListEntry entry_;
    QByteArray decoderName_;
    ImageInfo info_;
    PixelStore pixels_;
    std::shared_ptr<SlotTextures> textures_;
    std::unique_ptr<SlotMovie> movie_;
    DecodeAttempts attempts_;
    DecodeAttempt failure_;  // what the last hooked decoder reported
};

}  // namespace tesuvo::decode
