#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace tesuvo::thumbdb {

class CompoundFile;

// One stream of a container, read or written in place through the container's descriptor.
// Offsets count from the stream's 8-byte marker, so a freshly opened stream stands at offset 8.
//
// A stream found in the container is read-only. A stream made by OpenOrCreateStream is new data
// at the end of the file; it becomes visible (its slot written, or an older slot of the same name
// repointed) only when it is closed, so a process killed while writing leaves no half record.
class CompoundStreamFile {
public:
    enum Origin { Begin, Current, End };
    // Every stream starts with an 8-byte marker, counted in its length.
    static constexpr int64_t kMarkerSize = 8;

    CompoundStreamFile() = default;
    ~CompoundStreamFile();  // closes
    CompoundStreamFile(const CompoundStreamFile&) = delete;
    CompoundStreamFile& operator=(const CompoundStreamFile&) = delete;

    bool isOpen() const { return owner_ != nullptr; }
    // The stream's position relative to its marker.
    int64_t GetPosition() const;
    // "End" counts back from the length. Returns the new position, or -1 when it would leave the
    // stream.
    int64_t Seek(int64_t offset, Origin origin);
    // The recorded size (marker included); for a stream being written, what was written so far.
    int64_t GetLength() const;
    // Reads at most `count` bytes, never past the stream's end; the count read, -1 on error.
    int64_t Read(void* buffer, int64_t count);
    // Appends to a stream being written; false for a stream found in the container or on error.
    bool Write(const void* data, int64_t count);
    // A written stream becomes the entry of its name here. False when that last step failed (the
    // stream then stays invisible). Closing a closed stream does nothing and returns true.
    bool Close();

    void SetFilePath(const QString& name) { name_ = name; }
    const QString& GetFilePath() const { return name_; }

private:
    friend class CompoundFile;
    friend struct CompoundFileAccess;

    CompoundFile* owner_ = nullptr;
    int fd_ = -1;
    int64_t base_ = 0;      // position of the marker in the container
    int64_t size_ = 0;      // marker included
    int64_t position_ = 0;  // relative to base_
    bool writable_ = false;
    bool written_ = false;
    int64_t storage_ = 0;  // the storage whose entry it is (first block position)
    QByteArray entryName_;
    QString name_;
};

// Where a stream's slot is: the block that holds it and its index in that block.
struct StreamSlotRef {
    int64_t blockPosition = 0;
    int slotIndex = 0;
};

// A tree of storages and streams inside one file, grown only by appending (little-endian):
//   0   24 bytes  "KorvelCompoundFile_0140" and a zero byte
//   24  the root storage block (256 slots), then blocks and streams in the order they were added.
// Storage block: "Storage\0", ownPosition, parentPosition, nextPosition (all int64), entryCount
// (uint32), then entryCount slots of 88 bytes: name (64, zero-terminated, at most 63 characters),
// type (1: 0 free, 1 storage, 2 stream), 3 zero bytes, 4 reserved, size (int64; a stream's bytes
// from its marker to its end), position (int64; a storage's first block, a stream's marker).
// Stream: "FileBlk\0" then its data.
//
// Nothing read from the file is trusted: counts, links, positions, sizes and names are checked
// against the file's length and the layout (a continuation or a sub-storage always lies after
// the block that names it, since the file only grows), and whatever fails counts as absent.
//
// Not thread-safe: the owner serialises every call. At most one stream is open at a time.
class CompoundFile {
public:
    static constexpr int kMagicSize = 24;
    static constexpr int kBlockHeaderSize = 36;
    static constexpr int kSlotSize = 88;
    static constexpr int kMaxNameLength = 63;
    static constexpr uint32_t kRootEntryCount = 256;
    // Size of a new container: the magic and an empty root.
    static constexpr int64_t kEmptySize = kMagicSize + kBlockHeaderSize + kSlotSize * 256;

    CompoundFile();
    virtual ~CompoundFile();
    CompoundFile(const CompoundFile&) = delete;
    CompoundFile& operator=(const CompoundFile&) = delete;

    // Takes a descriptor opened for reading (and writing, to create or store) by the owner, who
    // keeps it and closes it after Close(). An empty file, or one torn while it was being made
    // (a prefix of the magic and the empty root), becomes an empty container; any other file
    // must begin with the magic and a readable root, else false and the file is left untouched.
    bool Open(int fd);
    void Close();
    bool isOpen() const { return fd_ >= 0; }
    bool isStreamOpen() const { return streamOpen_; }

    // Storage positions: 0 names the root. Names longer than 63 characters are cut.
    // The sub-storage of that name, or 0 when there is none (or the parent is unreadable).
    int64_t FindSubStorage(int64_t parent, const QByteArray& name);
    // The same, made (with entryCount free slots) when absent; 0 on failure.
    int64_t OpenSubStorage(int64_t parent, const QByteArray& name, uint32_t entryCount);
    // Opens the stream of that name for reading; false when absent, unreadable or another stream
    // is open.
    bool FindStream(int64_t storage, const QByteArray& name, CompoundStreamFile& stream);
    // Opens a new stream of that name for writing at the end of the file; when closed it replaces
    // an older stream of the same name. False when another stream is open or the storage is
    // unreadable.
    bool OpenOrCreateStream(int64_t storage, const QByteArray& name, CompoundStreamFile& stream);
    // Opens the stream of one slot for reading and gives its name.
    bool OpenStreamAt(const StreamSlotRef& slot, CompoundStreamFile& stream, QByteArray& name);
    // The used slots of a storage, in slot order along its chain: sub-storage positions and
    // stream slots. False when a block of the chain is unreadable (what came before is kept).
    bool EnumerateEntries(int64_t storage, std::vector<int64_t>& storages,
                          std::vector<StreamSlotRef>& streams);

    // The file's length now (the container only grows).
    int64_t fileLength() const;

private:
    friend class CompoundStreamFile;
    struct Block;

    int fd_ = -1;
    bool streamOpen_ = false;
    int64_t length_ = 0;                        // the file's length as this container left it
    CompoundStreamFile* openStream_ = nullptr;  // detached by Close(), so it publishes nothing
    // Loaded blocks by position; the queue holds positions in the order they may be evicted.
    std::map<int64_t, std::unique_ptr<Block>> blockCache_;
    std::deque<int64_t> evictionQueue_;
    // Implementation details are the container's own (see CompoundFile.cpp).
    friend struct CompoundFileAccess;
    void streamClosed();
    bool finishStream(CompoundStreamFile& stream);
};

}  // namespace tesuvo::thumbdb
