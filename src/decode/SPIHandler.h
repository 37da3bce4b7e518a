#pragma once

#include "filelist/FileListEntry.h"

#include <QByteArray>

namespace tesuvo::decode {

// What a decoder is given: a file on disk, a temporary copy of an archive member, or bytes.
struct DecodeSource {
    filelist::FileListEntry entry;
    filelist::FileListEntry extractedEntry;
    bool useExtracted = false;
    QByteArray data;
    bool inMemory = false;

    // The file a decoder reads when the source is not in memory.
    QString filePath() const { return useExtracted ? extractedEntry.fullPath() : entry.fullPath(); }
};

// An image slot: one decoded image of a list entry. Not thread-safe by itself; the owner's lock
// (the document's load lock for the ring of slots) guards it.
class SPIHandler {
public:
    SPIHandler() = default;
    virtual ~SPIHandler() = default;
    SPIHandler(const SPIHandler&) = delete;
    SPIHandler& operator=(const SPIHandler&) = delete;

    bool loaded() const { return loaded_; }
    const filelist::FileListEntry& entry() const { return entry_; }
    // Set instead of decoding when a movie is met while pre-loading.
    bool movieMark() const { return movieMark_; }
    void setMovieMark(bool mark) { movieMark_ = mark; }

    // Decodes the source into this slot; false when no decoder could.
    bool Load(const DecodeSource& source, bool forThumbnail = false);
    // Frees the image and forgets the entry.
    void Reset();

protected:
    bool loaded_ = false;
    bool movieMark_ = false;
    bool forThumbnail_ = false;
    filelist::FileListEntry entry_;
};

}  // namespace tesuvo::decode
