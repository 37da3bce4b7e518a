#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>

class QIODevice;

namespace tesuvo::decode {

// The GIF block structure, read without decoding image data: enough to tell a still GIF from an
// animated one. All reads are bounded by the data; running out ends the walk.

// One block. The introducer is "," (0x2C) for an image, "!" (0x21) for an extension, ";" (0x3B)
// for the trailer, which has no body.
class Block {
public:
    explicit Block(uint8_t introducer) : introducer_(introducer) {}
    virtual ~Block() = default;
    // Reads the block's body from a device positioned just after the introducer (and, for
    // extensions, after the label byte). False when the data ends inside the body.
    virtual bool Read(QIODevice& file);
    uint8_t introducer() const { return introducer_; }

private:
    uint8_t introducer_;
};

class ImageBlock : public Block {
public:
    ImageBlock() : Block(',') {}
    bool Read(QIODevice& file) override;
    uint16_t left = 0, top = 0, width = 0, height = 0;
    int localColorTableEntries = 0;
    uint8_t lzwMinimumCodeSize = 0;
    uint8_t packed = 0;
};

class ExtensionBlock : public Block {
public:
    explicit ExtensionBlock(int label) : Block('!'), label_(label) {}
    int label() const { return label_; }

private:
    int label_;
};

class GraphicControlBlock : public ExtensionBlock {
public:
    GraphicControlBlock() : ExtensionBlock(0xF9) {}
    bool Read(QIODevice& file) override;
    uint16_t delay = 0;
    uint8_t transparentIndex = 0;
    uint8_t packed = 0;
};

class CommentBlock : public ExtensionBlock {
public:
    CommentBlock() : ExtensionBlock(0xFE) {}
    bool Read(QIODevice& file) override;
};

class ApplicationBlock : public ExtensionBlock {
public:
    ApplicationBlock() : ExtensionBlock(0xFF) {}
    bool Read(QIODevice& file) override;
    char identifier[9] = {};
    char authentication[4] = {};
};

class PlainTextBlock : public ExtensionBlock {
public:
    PlainTextBlock() : ExtensionBlock(0x01) {}
    bool Read(QIODevice& file) override;
    uint16_t left = 0, top = 0, width = 0, height = 0;
    uint8_t cellWidth = 0, cellHeight = 0, foreground = 0, background = 0;
};

// Reads one introducer and returns the block with its body read, or nothing: for an unknown
// introducer or extension label, or when the data ends.
std::unique_ptr<Block> ReadBlock(QIODevice& file);

// True when the data is a GIF89a with at least two images (answered as soon as the second image
// descriptor is read). GIF87a, a single image, an unknown extension and truncation give false.
bool IsAnimatedGif(QIODevice& file);
bool IsAnimatedGifFile(const QString& path);
bool IsAnimatedGifData(QByteArrayView data);

}  // namespace tesuvo::decode
