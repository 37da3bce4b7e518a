/*
 * Keeps a tree of named storages and streams inside a single file, addressed by byte positions.
 * The file starts with a magic and the root block; later blocks and streams are appended.
 * CompoundFile's methods work through CompoundFileAccess, which checks blocks as it loads them,
 * caches them and follows their chains. One stream can be open at a time. A written stream grows
 * at the end of the file and becomes visible when its Close calls finishStream, which writes the
 * slot naming it, so an interrupted write leaves the previous entry in place.
 */
#include "thumbdb/CompoundFile.h"

#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace tesuvo::thumbdb {

namespace {

constexpr char kMagic[CompoundFile::kMagicSize] = "KorvelCompoundFile_0140";
constexpr char kStorageName[8] = {'S', 't', 'o', 'r', 'a', 'g', 'e', '\0'};
constexpr char kStreamMarker[8] = {'F', 'i', 'l', 'e', 'B', 'l', 'k', '\0'};
// The root block follows the magic directly, so every other block or stream must lie at a higher
// position.
constexpr int64_t kRootPosition = CompoundFile::kMagicSize;
constexpr int64_t kMarkerSize = CompoundStreamFile::kMarkerSize;
constexpr uint32_t kMaxEntryCount = 65536;
// A soft limit: the cache may exceed it during an operation and is cut back by trimCache, because
// Block pointers are in use in between.
constexpr size_t kCacheLimit = 1000;

// Slot fields.
constexpr int kNameSize = 64;
// The name fills bytes 0 to 63 and the type is byte 64. Size and position are neighbours at 72 and
// 80, which lets finishStream replace both with one 16-byte write.
constexpr int kTypeOffset = 64;
constexpr int kSizeOffset = 72;
constexpr int kPositionOffset = 80;
constexpr uint8_t kFree = 0;
constexpr uint8_t kStorage = 1;
constexpr uint8_t kStream = 2;

// Header fields.
constexpr int kOwnOffset = 8;
constexpr int kParentOffset = 16;
constexpr int kNextOffset = 24;
constexpr int kCountOffset = 32;

// Repeats short reads until `count` bytes have arrived, and reaching the end of the file earlier
// is a failure. pread takes its offset explicitly, so the descriptor's own file position is
// neither used nor moved.
bool readAll(int fd, void* buffer, int64_t count, int64_t offset) {
    auto* out = static_cast<char*>(buffer);
    while (count > 0) {
        const ssize_t got = ::pread(fd, out, static_cast<size_t>(count), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        count -= got;
        offset += got;
    }
    return true;
}

bool writeAll(int fd, const void* data, int64_t count, int64_t offset) {
    const auto* in = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t put = ::pwrite(fd, in, static_cast<size_t>(count), offset);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        in += put;
        count -= put;
        offset += put;
    }
    return true;
}

// The slot size is widened to 64 bits before multiplying, so the product is not limited to 32
// bits.
int64_t blockSize(uint32_t count) {
    return CompoundFile::kBlockHeaderSize + int64_t{CompoundFile::kSlotSize} * count;
}

// The name a slot stores for `name`: up to its first zero byte, at most 63 characters.
QByteArray slotName(const QByteArray& name) {
    // Lookups and writes must shorten names in the same way, or an entry stored under a cut name
    // would not be found by its full one.
    QByteArray cut = name.left(CompoundFile::kMaxNameLength);
    const qsizetype zero = cut.indexOf('\0');
    if (zero >= 0) cut.truncate(zero);
    return cut;
}

// Zeroed slots have type kFree, so the block starts out empty, and a next link of 0 marks it as
// the end of its chain. The position written here must be where the block will really be stored,
// since load compares the two.
QByteArray emptyBlock(int64_t position, int64_t parent, uint32_t count) {
    QByteArray bytes(blockSize(count), '\0');
    char* data = bytes.data();
    std::memcpy(data, kStorageName, sizeof kStorageName);
    qToLittleEndian<qint64>(position, data + kOwnOffset);
    qToLittleEndian<qint64>(parent, data + kParentOffset);
    qToLittleEndian<quint32>(count, data + kCountOffset);
    return bytes;
}

// The exact bytes of a newly made container. openChecked also compares short files with them to
// recognise a creation that was interrupted.
QByteArray freshImage() {
    QByteArray image(kMagic, CompoundFile::kMagicSize);
    image.append(emptyBlock(kRootPosition, 0, CompoundFile::kRootEntryCount));
    return image;
}

// The name must already have passed through slotName: clearing the slot first supplies the
// terminating zero only if the name leaves room for it.
void fillSlot(char* slot, const QByteArray& name, uint8_t type, int64_t size, int64_t position) {
    std::memset(slot, 0, CompoundFile::kSlotSize);
    std::memcpy(slot, name.constData(), static_cast<size_t>(name.size()));
    slot[kTypeOffset] = static_cast<char>(type);
    qToLittleEndian<qint64>(size, slot + kSizeOffset);
    qToLittleEndian<qint64>(position, slot + kPositionOffset);
}

}  // namespace

// One storage block as read from (or written to) the file. The slots are kept as raw bytes and
// checked whenever they are used.
struct CompoundFile::Block {
    int64_t position = 0;
    int64_t parent = 0;
    // 0 means that this is the last block of the chain.
    int64_t next = 0;
    uint32_t count = 0;
    QByteArray slotBytes;  // count * kSlotSize bytes

    const char* slot(uint32_t index) const {
        return slotBytes.constData() + int64_t{kSlotSize} * index;
    }
    char* slot(uint32_t index) { return slotBytes.data() + int64_t{kSlotSize} * index; }
    int64_t end() const { return position + blockSize(count); }
    // Where the slot lies in the file, as opposed to slot(), which points into the cached copy. A
    // change has to be made in both.
    int64_t slotOffset(uint32_t index) const {
        return position + kBlockHeaderSize + int64_t{kSlotSize} * index;
    }
};

namespace {

// A slot as its fields say; `named` is false when the name lacks its terminating zero byte,
// and such a slot counts as absent.
struct SlotView {
    uint8_t type = kFree;
    bool named = false;
    QByteArray name;
    int64_t size = 0;
    int64_t position = 0;
};

// Copies the fields without judging them; positions and sizes still need streamFits or
// isSubStorage before use. The search for the zero stops at 64 bytes, so an unterminated name
// cannot run into the other fields.
SlotView viewSlot(const char* slot) {
    SlotView view;
    view.type = static_cast<uint8_t>(slot[kTypeOffset]);
    const void* zero = std::memchr(slot, 0, kNameSize);
    view.named = zero != nullptr;
    if (view.named) view.name = QByteArray(slot, static_cast<const char*>(zero) - slot);
    view.size = qFromLittleEndian<qint64>(slot + kSizeOffset);
    view.position = qFromLittleEndian<qint64>(slot + kPositionOffset);
    return view;
}

// The size is checked against the length first, so the subtraction cannot go negative, and no sum
// of two values from the file is formed that could overflow. With a length of 1000 and a size of
// 200, the last accepted position is 800.
bool streamFits(const SlotView& slot, int64_t length) {
    return slot.size >= kMarkerSize && slot.position > kRootPosition && slot.size <= length &&
           slot.position <= length - slot.size;
}

}  // namespace

// The container's own helpers, with access to its state.
struct CompoundFileAccess {
    using Block = CompoundFile::Block;

    // Callers use 0 for the root storage, while blocks are looked up by their real position.
    static int64_t storagePosition(int64_t storage) {
        return storage == 0 ? kRootPosition : storage;
    }

    // Used after a failed write, when part of the data may have extended the file. If fstat fails
    // as well, the old length stays.
    static void refreshLength(CompoundFile& file) {
        struct stat info {};
        if (::fstat(file.fd_, &info) == 0) file.length_ = info.st_size;
    }

    // Makes the next load read the block from disk again. Its position may stay in the eviction
    // queue, which does no harm because erasing an absent key has no effect.
    static void forget(CompoundFile& file, int64_t position) { file.blockCache_.erase(position); }

    // Drops blocks in the order they were loaded, not by last use. It destroys Block objects, so
    // it must not run while a pointer from load or find is still needed; the public methods call
    // it before they fetch any block.
    static void trimCache(CompoundFile& file) {
        while (file.blockCache_.size() > kCacheLimit && !file.evictionQueue_.empty()) {
            file.blockCache_.erase(file.evictionQueue_.front());
            file.evictionQueue_.pop_front();
        }
    }

    static Block* remember(CompoundFile& file, std::unique_ptr<Block> block) {
        Block* raw = block.get();
        const int64_t position = block->position;
        file.blockCache_[position] = std::move(block);
        // The root is left out of the queue and so is not evicted: every lookup from the top
        // starts there.
        if (position != kRootPosition) file.evictionQueue_.push_back(position);
        return raw;
    }

    // The block at `position`, checked against the file; nullptr when it is not a readable block.
    static Block* load(CompoundFile& file, int64_t position) {
        const auto cached = file.blockCache_.find(position);
        // A cached block is returned without further checks, as it passed them when it was loaded
        // or was built by append.
        if (cached != file.blockCache_.end()) return cached->second.get();
        const int64_t length = file.length_;
        if (position < kRootPosition || position > length - CompoundFile::kBlockHeaderSize)
            return nullptr;
        char header[CompoundFile::kBlockHeaderSize];
        if (!readAll(file.fd_, header, sizeof header, position)) return nullptr;
        if (std::memcmp(header, kStorageName, sizeof kStorageName) != 0) return nullptr;
        // A block records where it belongs, so a link that lands on a copy of a block elsewhere in
        // the file is refused.
        if (qFromLittleEndian<qint64>(header + kOwnOffset) != position) return nullptr;
        const uint32_t count = qFromLittleEndian<quint32>(header + kCountOffset);
        // The count comes from the file and sets the size of the buffer below, so it is bounded
        // before anything is allocated.
        if (count < 1 || count > kMaxEntryCount) return nullptr;
        // Comparing with the bytes that remain avoids adding to a position read from the file.
        if (blockSize(count) > length - position) return nullptr;
        auto block = std::make_unique<Block>();
        block->position = position;
        block->parent = qFromLittleEndian<qint64>(header + kParentOffset);
        block->next = qFromLittleEndian<qint64>(header + kNextOffset);
        block->count = count;
        block->slotBytes = QByteArray(blockSize(count) - CompoundFile::kBlockHeaderSize, '\0');
        if (!readAll(file.fd_, block->slotBytes.data(), block->slotBytes.size(),
                     position + CompoundFile::kBlockHeaderSize))
            return nullptr;
        return remember(file, std::move(block));
    }

    // The block after `block` in its chain: nullptr at the chain's end (`broken` false) or when
    // the link is not a block lying after this one (`broken` true). Since every link points past
    // the block that holds it, a walk ends within the file.
    static Block* next(CompoundFile& file, const Block& block, bool& broken) {
        broken = false;
        if (block.next == 0) return nullptr;
        Block* following = block.next >= block.end() ? load(file, block.next) : nullptr;
        broken = following == nullptr;
        return following;
    }

    // Walks a storage's used slotBytes in order until `visit` returns false or the first free slot.
    // False when a block of the chain is unreadable.
    template <typename Visit>
    static bool walk(CompoundFile& file, int64_t storage, Visit visit) {
        Block* block = load(file, storagePosition(storage));
        if (block == nullptr) return false;
        while (block != nullptr) {
            for (uint32_t i = 0; i < block->count; ++i) {
                const SlotView slot = viewSlot(block->slot(i));
                // Slots are filled from the front, so the first free one ends the whole storage,
                // not just this block. A slot with an unterminated name is merely skipped.
                if (slot.type == kFree) return true;
                if (!slot.named) continue;
                // Stopping early also returns true: the result tells whether the chain could be
                // read, not whether the visitor found anything.
                if (!visit(*block, i, slot)) return true;
            }
            bool broken = false;
            block = next(file, *block, broken);
            if (broken) return false;
        }
        return true;
    }

    // A slot of that type and name: its block and index, or a null block. Names are compared in
    // place (a lookup passes hundreds of slots of the root and the first key level).
    static Block* find(CompoundFile& file, int64_t storage, uint8_t type, const QByteArray& name,
                       uint32_t& index, SlotView& found) {
        const auto size = static_cast<size_t>(name.size());
        // Such a name could not be stored with its terminating zero, and the limit keeps
        // slot[size] below within the name field.
        if (size >= static_cast<size_t>(kNameSize)) return nullptr;
        Block* block = load(file, storagePosition(storage));
        while (block != nullptr) {
            for (uint32_t i = 0; i < block->count; ++i) {
                const char* slot = block->slot(i);
                const auto slotType = static_cast<uint8_t>(slot[kTypeOffset]);
                if (slotType == kFree) return nullptr;
                // The zero at slot[size] makes this a match of the whole name: a search for "ab"
                // passes over "abc", because byte 2 holds "c".
                if (slotType != type || slot[size] != 0 ||
                    std::memcmp(slot, name.constData(), size) != 0)
                    continue;
                index = i;
                found = viewSlot(slot);
                return block;
            }
            bool broken = false;
            // A broken link also yields a null block, so the search ends as not found.
            block = next(file, *block, broken);
        }
        return nullptr;
    }

    // A child has to lie after its parent, which holds for storages made here because they are
    // appended. Positions therefore rise on the way down, and a descent through the tree cannot
    // loop.
    static bool isSubStorage(CompoundFile& file, int64_t storage, const SlotView& slot) {
        return slot.type == kStorage && slot.position > storagePosition(storage) &&
               slot.position < file.length_;
    }

    // The known length is raised only after a complete write. Taking the maximum keeps it
    // unchanged when a slot or link inside the file is overwritten.
    static bool writeAt(CompoundFile& file, const void* data, int64_t count, int64_t offset) {
        if (writeAll(file.fd_, data, count, offset)) {
            file.length_ = std::max(file.length_, offset + count);
            return true;
        }
        refreshLength(file);
        return false;
    }

    // Appends a whole new block at the end of the file and caches it.
    static Block* append(CompoundFile& file, const QByteArray& bytes) {
        const int64_t position = file.length_;
        if (!writeAt(file, bytes.constData(), bytes.size(), position)) return nullptr;
        auto block = std::make_unique<Block>();
        block->position = position;
        block->parent = qFromLittleEndian<qint64>(bytes.constData() + kParentOffset);
        block->next = 0;
        block->count = qFromLittleEndian<quint32>(bytes.constData() + kCountOffset);
        block->slotBytes = bytes.mid(CompoundFile::kBlockHeaderSize);
        return remember(file, std::move(block));
    }

    // Puts a slot into the first free place of a storage's chain. A full chain grows by a
    // continuation block, written with the slot in it before the full block links to it, so a
    // process killed in between leaves only an unreachable block.
    static bool addEntry(CompoundFile& file, int64_t storage, const QByteArray& name, uint8_t type,
                         int64_t size, int64_t position) {
        char slot[CompoundFile::kSlotSize];
        fillSlot(slot, name, type, size, position);
        Block* block = load(file, storagePosition(storage));
        while (block != nullptr) {
            for (uint32_t i = 0; i < block->count; ++i) {
                if (static_cast<uint8_t>(block->slot(i)[kTypeOffset]) != kFree) continue;
                const int64_t where = block->slotOffset(i);
                if (!writeAt(file, slot, sizeof slot, where)) {
                    // The write may have reached the disk in part, so the cached copy can no
                    // longer be relied on and is dropped.
                    forget(file, block->position);
                    return false;
                }
                std::memcpy(block->slot(i), slot, sizeof slot);
                return true;
            }
            if (block->next == 0) break;
            bool broken = false;
            block = next(file, *block, broken);
            if (broken) return false;
        }
        // Null here means that the storage's first block could not be loaded. Otherwise `block` is
        // the last one of the chain, and it is full.
        if (block == nullptr) return false;

        // The new block takes over the slot count of the full one, so a storage keeps growing in
        // steps of the size it was created with.
        QByteArray continuation = emptyBlock(file.length_, block->parent, block->count);
        std::memcpy(continuation.data() + CompoundFile::kBlockHeaderSize, slot, sizeof slot);
        const int64_t full = block->position;
        Block* added = append(file, continuation);
        if (added == nullptr) return false;
        char link[8];
        qToLittleEndian<qint64>(added->position, link);
        Block* fullBlock = load(file, full);
        // If this write fails, the continuation block stays in the file but nothing leads to it,
        // and the entry counts as not added.
        if (!writeAt(file, link, sizeof link, full + kNextOffset)) {
            forget(file, full);
            return false;
        }
        if (fullBlock != nullptr) fullBlock->next = added->position;
        return true;
    }

    // base and size include the marker, so offset 0 of a stream is the marker and its data begins
    // at kMarkerSize, where the position is set. streamOpen_ then blocks other streams until this
    // one is closed.
    static void attach(CompoundFile& file, CompoundStreamFile& stream, int64_t base, int64_t size,
                       bool writable) {
        stream.owner_ = &file;
        stream.fd_ = file.fd_;
        stream.base_ = base;
        stream.size_ = size;
        stream.position_ = kMarkerSize;
        stream.writable_ = writable;
        stream.written_ = false;
        file.streamOpen_ = true;
        file.openStream_ = &stream;
    }

    static bool markerAt(CompoundFile& file, int64_t position) {
        char marker[kMarkerSize];
        return readAll(file.fd_, marker, sizeof marker, position) &&
               std::memcmp(marker, kStreamMarker, sizeof marker) == 0;
    }

    // Everything is checked before attach, so a refused slot leaves both the container and the
    // stream object as they were.
    static bool openRead(CompoundFile& file, const SlotView& slot, CompoundStreamFile& stream) {
        if (slot.type != kStream || !slot.named || !streamFits(slot, file.length_)) return false;
        if (!markerAt(file, slot.position)) return false;
        attach(file, stream, slot.position, slot.size, false);
        stream.entryName_ = slot.name;
        return true;
    }

    static bool canOpenStream(const CompoundFile& file, const CompoundStreamFile& stream) {
        return file.isOpen() && !file.streamOpen_ && !stream.isOpen();
    }

    static bool openChecked(CompoundFile& file, int fd) {
        struct stat info {};
        if (::fstat(fd, &info) != 0 || info.st_size < 0) return false;
        // writeAt and load work on these fields, so they are set before the file is known to be
        // valid; Open resets them through Close if this function fails.
        file.fd_ = fd;
        file.length_ = info.st_size;

        const QByteArray image = freshImage();
        if (file.length_ < image.size()) {
            QByteArray head(file.length_, '\0');
            if (!readAll(fd, head.data(), head.size(), 0)) return false;
            // Only a file that is a true beginning of a fresh image is made again, and an empty
            // one always qualifies. A short file with other content falls through to the magic
            // check and is not overwritten.
            if (image.startsWith(head)) {
                // An empty file, or one whose making was cut short: make it again.
                if (file.length_ > 0 && ::ftruncate(fd, 0) != 0) return false;
                file.length_ = 0;
                return writeAt(file, image.constData(), image.size(), 0) &&
                       load(file, kRootPosition) != nullptr;
            }
        }
        char magic[CompoundFile::kMagicSize];
        if (!readAll(fd, magic, sizeof magic, 0) || std::memcmp(magic, kMagic, sizeof magic) != 0)
            return false;
        const Block* root = load(file, kRootPosition);
        return root != nullptr && root->parent == 0;
    }
};

CompoundFile::CompoundFile() = default;

CompoundFile::~CompoundFile() {
    Close();
}

// An exception such as a failed allocation counts as a failed open. After any failure the object
// is closed and can be used for another Open.
bool CompoundFile::Open(int fd) {
    Close();
    if (fd < 0) return false;
    bool opened = false;
    try {
        opened = CompoundFileAccess::openChecked(*this, fd);
    } catch (const std::exception&) {
        opened = false;
    }
    if (!opened) Close();
    return opened;
}

// Detaches an open stream first, because its destructor would otherwise call back into a container
// that is closed or gone. The descriptor is merely forgotten, not closed: that remains the task of
// the code that passed it to Open.
void CompoundFile::Close() {
    if (openStream_ != nullptr) {
        // The stream stays unpublished: its owner forgets it.
        openStream_->owner_ = nullptr;
        openStream_->fd_ = -1;
        openStream_->writable_ = false;
        openStream_->written_ = false;
        openStream_ = nullptr;
    }
    streamOpen_ = false;
    fd_ = -1;
    length_ = 0;
    blockCache_.clear();
    evictionQueue_.clear();
}

int64_t CompoundFile::fileLength() const {
    return length_;
}

int64_t CompoundFile::FindSubStorage(int64_t parent, const QByteArray& name) {
    if (!isOpen()) return 0;
    CompoundFileAccess::trimCache(*this);
    const QByteArray wanted = slotName(name);
    int64_t found = 0;
    CompoundFileAccess::walk(*this, parent, [&](Block&, uint32_t, const SlotView& slot) {
        if (slot.type != kStorage || slot.name != wanted) return true;
        // A slot with the right name but an impossible position does not end the search; a later
        // slot of the same name may still be used.
        if (CompoundFileAccess::isSubStorage(*this, parent, slot)) found = slot.position;
        return found == 0;
    });
    return found;
}

// Returns the existing storage if there is one, in which case entryCount has no effect. Otherwise
// the block is appended before the parent's slot points to it, so a failure in between leaves an
// unreachable block rather than a slot leading nowhere.
int64_t CompoundFile::OpenSubStorage(int64_t parent, const QByteArray& name, uint32_t entryCount) {
    if (!isOpen()) return 0;
    const int64_t existing = FindSubStorage(parent, name);
    if (existing != 0) return existing;
    // Everything is appended, and a stream being written must stay the file's last part.
    if (streamOpen_ || entryCount < 1 || entryCount > kMaxEntryCount) return 0;
    const int64_t parentPosition = CompoundFileAccess::storagePosition(parent);
    if (CompoundFileAccess::load(*this, parentPosition) == nullptr) return 0;
    const Block* block =
        CompoundFileAccess::append(*this, emptyBlock(length_, parentPosition, entryCount));
    if (block == nullptr) return 0;
    const int64_t position = block->position;
    if (!CompoundFileAccess::addEntry(*this, parent, slotName(name), kStorage, 0, position))
        return 0;
    return position;
}

bool CompoundFile::FindStream(int64_t storage, const QByteArray& name, CompoundStreamFile& stream) {
    if (!CompoundFileAccess::canOpenStream(*this, stream)) return false;
    CompoundFileAccess::trimCache(*this);
    uint32_t index = 0;
    SlotView slot;
    if (CompoundFileAccess::find(*this, storage, kStream, slotName(name), index, slot) == nullptr)
        return false;
    return CompoundFileAccess::openRead(*this, slot, stream);
}

// Starts a new stream at the end of the file even when the name exists; old content is not opened.
// The slot table stays untouched until Close, so the earlier stream remains the valid one until
// then, and its bytes stay in the file afterwards.
bool CompoundFile::OpenOrCreateStream(int64_t storage, const QByteArray& name,
                                      CompoundStreamFile& stream) {
    if (!CompoundFileAccess::canOpenStream(*this, stream)) return false;
    CompoundFileAccess::trimCache(*this);
    const int64_t position = CompoundFileAccess::storagePosition(storage);
    if (CompoundFileAccess::load(*this, position) == nullptr) return false;
    const int64_t base = length_;
    if (!CompoundFileAccess::writeAt(*this, kStreamMarker, kMarkerSize, base)) return false;
    CompoundFileAccess::attach(*this, stream, base, kMarkerSize, true);
    // The storage and the shortened name are kept because finishStream looks up the slot only when
    // the stream is closed.
    stream.storage_ = position;
    stream.entryName_ = slotName(name);
    return true;
}

// Opens a stream by a reference such as EnumerateEntries returns. The reference is checked again
// in full, because it may be out of range, and `name` is changed only on success.
bool CompoundFile::OpenStreamAt(const StreamSlotRef& slot, CompoundStreamFile& stream,
                                QByteArray& name) {
    if (!CompoundFileAccess::canOpenStream(*this, stream)) return false;
    if (slot.slotIndex < 0) return false;
    CompoundFileAccess::trimCache(*this);
    const Block* block = CompoundFileAccess::load(*this, slot.blockPosition);
    if (block == nullptr || static_cast<uint32_t>(slot.slotIndex) >= block->count) return false;
    const SlotView view = viewSlot(block->slot(static_cast<uint32_t>(slot.slotIndex)));
    if (!CompoundFileAccess::openRead(*this, view, stream)) return false;
    name = view.name;
    return true;
}

// Adds to both vectors without clearing them. When the chain is broken the result is false, but
// entries found before the break remain in the vectors.
bool CompoundFile::EnumerateEntries(int64_t storage, std::vector<int64_t>& storages,
                                    std::vector<StreamSlotRef>& streams) {
    if (!isOpen()) return false;
    CompoundFileAccess::trimCache(*this);
    return CompoundFileAccess::walk(
        *this, storage, [&](Block& block, uint32_t index, const SlotView& slot) {
            if (CompoundFileAccess::isSubStorage(*this, storage, slot)) {
                storages.push_back(slot.position);
            } else if (slot.type == kStream && streamFits(slot, length_)) {
                streams.push_back({block.position, static_cast<int>(index)});
            }
            return true;
        });
}

void CompoundFile::streamClosed() {
    streamOpen_ = false;
    openStream_ = nullptr;
    CompoundFileAccess::trimCache(*this);
}

// Publishes a written stream: its data is on disk already, so the slot (a repointed one, in one
// write of its size and position, or a new one) comes last.
bool CompoundFile::finishStream(CompoundStreamFile& stream) {
    uint32_t index = 0;
    SlotView slot;
    Block* block =
        CompoundFileAccess::find(*this, stream.storage_, kStream, stream.entryName_, index, slot);
    // No slot of that name yet, so one is added. This may append a continuation block behind the
    // stream, which is allowed now that the stream is complete.
    if (block == nullptr) {
        return CompoundFileAccess::addEntry(*this, stream.storage_, stream.entryName_, kStream,
                                            stream.size_, stream.base_);
    }
    // Size in bytes 0 to 7 and position in 8 to 15, the same order as in the slot, so they can be
    // written over it from kSizeOffset on.
    char fields[16];
    qToLittleEndian<qint64>(stream.size_, fields);
    qToLittleEndian<qint64>(stream.base_, fields + 8);
    if (!CompoundFileAccess::writeAt(*this, fields, sizeof fields,
                                     block->slotOffset(index) + kSizeOffset)) {
        CompoundFileAccess::forget(*this, block->position);
        return false;
    }
    std::memcpy(block->slot(index) + kSizeOffset, fields, sizeof fields);
    return true;
}

// Destroying an open stream publishes it like Close does, but the result is lost; a caller that
// must know whether it was stored has to call Close itself.
CompoundStreamFile::~CompoundStreamFile() {
    Close();
}

int64_t CompoundStreamFile::GetPosition() const {
    return position_;
}

int64_t CompoundStreamFile::Seek(int64_t offset, Origin origin) {
    if (!isOpen()) return -1;
    int64_t from = 0;
    if (origin == Current) from = position_;
    if (origin == End) {
        from = size_;
        // From the end, offsets count backwards: in a stream of 100 bytes an offset of 10 leads to
        // 90, and -10 is refused as beyond the end. INT64_MIN has no positive counterpart, so it
        // cannot be negated.
        if (offset == INT64_MIN) return -1;
        offset = -offset;
    }
    // Tested by subtraction before the sum is formed, since signed overflow is undefined in C++.
    if ((offset > 0 && from > INT64_MAX - offset) || (offset < 0 && from < INT64_MIN - offset))
        return -1;
    const int64_t target = from + offset;
    // The position right behind the last byte is allowed. A refused seek leaves the position where
    // it was.
    if (target < 0 || target > size_) return -1;
    position_ = target;
    return position_;
}

int64_t CompoundStreamFile::GetLength() const {
    return size_;
}

int64_t CompoundStreamFile::Read(void* buffer, int64_t count) {
    if (!isOpen() || count < 0) return -1;
    // Limits the request to what is left of the stream, so that a read does not run on into
    // whatever follows it in the file; at the end it returns 0.
    const int64_t wanted = std::min(count, std::max<int64_t>(0, size_ - position_));
    auto* out = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < wanted) {
        const ssize_t got =
            ::pread(fd_, out + done, static_cast<size_t>(wanted - done), base_ + position_ + done);
        if (got < 0 && errno == EINTR) continue;
        // The position has not moved yet, so after an error the same read can be tried again.
        if (got < 0) return -1;
        if (got == 0) break;
        done += got;
    }
    position_ += done;
    return done;
}

bool CompoundStreamFile::Write(const void* data, int64_t count) {
    // Data always goes to the end of the stream, whatever Seek did before. A count of 0 is
    // accepted and still marks the stream as written, so that an empty stream can be published.
    if (!isOpen() || !writable_ || count < 0) return false;
    // The stream is the file's last part while it is written.
    if (base_ + size_ != owner_->length_ ||
        !CompoundFileAccess::writeAt(*owner_, data, count, base_ + size_)) {
        // A stream with a hole is never published.
        writable_ = false;
        written_ = false;
        return false;
    }
    size_ += count;
    position_ = size_;
    written_ = true;
    return true;
}

bool CompoundStreamFile::Close() {
    if (owner_ == nullptr) return true;
    CompoundFile* owner = owner_;
    bool ok = true;
    // Publishing must come before the fields below are cleared, because finishStream reads the
    // stream's base, size, storage and name. A stream without a successful Write is not published.
    if (writable_ && written_) {
        try {
            ok = owner->finishStream(*this);
        } catch (const std::exception&) {
            ok = false;
        }
    }
    // The container is released even when publishing failed, so that another stream can be opened.
    owner->streamClosed();
    owner_ = nullptr;
    fd_ = -1;
    base_ = 0;
    size_ = 0;
    position_ = 0;
    writable_ = false;
    written_ = false;
    storage_ = 0;
    entryName_.clear();
    return ok;
}

}  // namespace tesuvo::thumbdb
