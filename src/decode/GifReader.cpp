#include "decode/GifReader.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QIODevice>

#include <cstring>

namespace tesuvo::decode {

namespace {

constexpr uint8_t kImageIntroducer = ',';
constexpr uint8_t kExtensionIntroducer = '!';
constexpr uint8_t kTrailer = ';';

constexpr int kGraphicControlLabel = 0xF9;
constexpr int kCommentLabel = 0xFE;
constexpr int kApplicationLabel = 0xFF;
constexpr int kPlainTextLabel = 0x01;

constexpr qsizetype kHeaderSize = 13;

// Reads exactly `size` bytes; a short read means the data ended.
bool readExact(QIODevice& file, void* out, qint64 size) {
    return file.read(static_cast<char*>(out), size) == size;
}

bool readByte(QIODevice& file, uint8_t& out) {
    return readExact(file, &out, 1);
}

uint16_t littleEndian16(const uint8_t* bytes) {
    return uint16_t(bytes[0] | (bytes[1] << 8));
}

// QIODevice::skip seeks on files and buffers and reads on pipes; either way it stops at the end of
// the data, so fewer bytes than asked means the data ended.
bool skipExact(QIODevice& file, qint64 size) {
    return file.skip(size) == size;
}

// A colour table follows its descriptor when bit 7 of the packed byte is set; the low three bits
// give the entry count as a power of two.
bool hasColorTable(uint8_t packed) {
    return (packed & 0x80) != 0;
}

int colorTableEntries(uint8_t packed) {
    return 2 << (packed & 7);
}

// Sub-blocks are a size byte followed by that many bytes, ending with a size of 0. Returns false
// when the data ends before the terminating 0, which fails the block that contains them.
bool skipSubBlocks(QIODevice& file) {
    uint8_t size = 0;
    for (;;) {
        if (!readByte(file, size)) return false;
        if (size == 0) return true;
        if (!skipExact(file, size)) return false;
    }
}

std::unique_ptr<Block> newExtension(uint8_t label) {
    switch (label) {
        case kGraphicControlLabel:
            return std::make_unique<GraphicControlBlock>();
        case kCommentLabel:
            return std::make_unique<CommentBlock>();
        case kApplicationLabel:
            return std::make_unique<ApplicationBlock>();
        case kPlainTextLabel:
            return std::make_unique<PlainTextBlock>();
        default:
            return nullptr;
    }
}

}  // namespace

// Only the trailer uses the base class: it has no body.
bool Block::Read(QIODevice&) {
    return true;
}

bool ImageBlock::Read(QIODevice& file) {
    uint8_t descriptor[9];
    if (!readExact(file, descriptor, sizeof descriptor)) return false;
    left = littleEndian16(descriptor);
    top = littleEndian16(descriptor + 2);
    width = littleEndian16(descriptor + 4);
    height = littleEndian16(descriptor + 6);
    packed = descriptor[8];
    if (hasColorTable(packed)) {
        localColorTableEntries = colorTableEntries(packed);
        if (!skipExact(file, 3 * qint64(localColorTableEntries))) return false;
    }
    if (!readByte(file, lzwMinimumCodeSize)) return false;
    return skipSubBlocks(file);
}

bool GraphicControlBlock::Read(QIODevice& file) {
    // Block size (always 4, not trusted), packed, delay, transparent index, terminator.
    uint8_t body[6];
    if (!readExact(file, body, sizeof body)) return false;
    packed = body[1];
    delay = littleEndian16(body + 2);
    transparentIndex = body[4];
    return true;
}

bool CommentBlock::Read(QIODevice& file) {
    return skipSubBlocks(file);
}

bool ApplicationBlock::Read(QIODevice& file) {
    // Block size (always 11, not trusted), then the 8-byte identifier and 3-byte code; both
    // arrays keep their final 0 so they read as C strings.
    uint8_t blockSize = 0;
    if (!readByte(file, blockSize)) return false;
    if (!readExact(file, identifier, 8)) return false;
    if (!readExact(file, authentication, 3)) return false;
    return skipSubBlocks(file);
}

bool PlainTextBlock::Read(QIODevice& file) {
    // Block size (always 12, not trusted), the text grid and its cells, then the text itself.
    uint8_t body[13];
    if (!readExact(file, body, sizeof body)) return false;
    left = littleEndian16(body + 1);
    top = littleEndian16(body + 3);
    width = littleEndian16(body + 5);
    height = littleEndian16(body + 7);
    cellWidth = body[9];
    cellHeight = body[10];
    foreground = body[11];
    background = body[12];
    return skipSubBlocks(file);
}

std::unique_ptr<Block> ReadBlock(QIODevice& file) {
    uint8_t introducer = 0;
    if (!readByte(file, introducer)) return nullptr;

    std::unique_ptr<Block> block;
    switch (introducer) {
        case kImageIntroducer:
            block = std::make_unique<ImageBlock>();
            break;
        case kTrailer:
            block = std::make_unique<Block>(kTrailer);
            break;
        case kExtensionIntroducer: {
            uint8_t label = 0;
            if (!readByte(file, label)) return nullptr;
            block = newExtension(label);
            break;
        }
        default:
            break;
    }
    // An unknown extension could be skipped by its sub-blocks, but nothing vouches that the
    // bytes are a GIF any more: the walk stops there.
    if (!block || !block->Read(file)) return nullptr;
    return block;
}

bool IsAnimatedGif(QIODevice& file) {
    // Signature, version, screen width and height, packed, background index, aspect ratio.
    uint8_t header[kHeaderSize];
    if (!readExact(file, header, sizeof header)) return false;
    // Only 89a can carry the graphic control extension that times frames; a GIF87a with several
    // images is shown as a still picture.
    if (std::memcmp(header, "GIF", 3) != 0 || std::memcmp(header + 3, "89a", 3) != 0) return false;
    const uint8_t packed = header[10];
    if (hasColorTable(packed) && !skipExact(file, 3 * qint64(colorTableEntries(packed))))
        return false;

    // Every block read takes at least its introducer byte, so the walk ends with the data.
    bool seenImage = false;
    for (;;) {
        const std::unique_ptr<Block> block = ReadBlock(file);
        if (!block || block->introducer() == kTrailer) return false;
        if (block->introducer() == kImageIntroducer) {
            // The second image decides it: whatever follows need not be valid.
            if (seenImage) return true;
            seenImage = true;
        }
    }
}

bool IsAnimatedGifFile(const QString& path) {
    QFile file(path);  // closed by its destructor on every return
    if (!file.open(QIODevice::ReadOnly)) return false;
    return IsAnimatedGif(file);
}

bool IsAnimatedGifData(QByteArrayView data) {
    // The buffer reads the caller's bytes in place; they outlive this call.
    QByteArray bytes = QByteArray::fromRawData(data.data(), data.size());
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return false;
    return IsAnimatedGif(buffer);
}

}  // namespace tesuvo::decode
