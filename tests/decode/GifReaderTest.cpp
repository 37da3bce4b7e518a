/*
 * Builds GIF streams in memory from small byte-making functions and checks what the reader makes
 * of them. The screen header, images and extensions share the same little-endian, colour table and
 * sub-block builders, so a test lays out a stream by adding pieces in file order and damages one
 * by cutting bytes off it. The streams are then read at three levels: whole data for the animated
 * verdict, one block at a time from an open device, and a file on disk.
 */
#include "decode/GifReader.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>

namespace tesuvo::decode {
namespace {

// GIF bytes built piece by piece, laid out as an encoder writes them.

QByteArray le16(int value) {
    // GIF stores 16-bit numbers low byte first: 640 (0x0280) becomes 80 02, and 1000 (0x03E8)
    // becomes E8 03.
    QByteArray bytes;
    bytes += char(value & 0xFF);
    bytes += char((value >> 8) & 0xFF);
    return bytes;
}

// Every byte of a colour table is ';': a reader that skips the wrong number of entries meets a
// trailer or a broken block instead of the next block.
QByteArray colorTable(int sizeBits) {
    // A size field of n stands for 2 << n entries of three bytes, so 0 gives 2 entries (6 bytes)
    // and 7 gives 256 entries (768 bytes).
    return QByteArray(3 * (2 << sizeBits), ';');
}

QByteArray colorTableFlag(int sizeBits) {
    // The high bit announces a table and the low three bits hold its size field, so sizeBits must
    // stay within 0 to 7; 1 gives 0x81. A negative value gives 0, meaning no table follows.
    return QByteArray(1, char(sizeBits < 0 ? 0 : 0x80 | sizeBits));
}

// Each chunk becomes a sub-block (size byte, bytes), then the 0 that ends them.
QByteArray subBlocks(std::initializer_list<QByteArray> chunks) {
    QByteArray bytes;
    // The size has to fit one byte, so a chunk may hold 1 to 255 bytes; an empty one would write a
    // 0 and end the list early.
    for (const QByteArray& chunk : chunks) bytes += char(chunk.size()) + chunk;
    return bytes + '\0';
}

// A 1x1 screen; sizeBits < 0 means no global colour table.
QByteArray header(const char* signatureAndVersion = "GIF89a", int sizeBits = -1) {
    // Without a table this comes to 13 bytes: 6 of signature and version, 4 of screen size, the
    // packed byte, and two zeros for background index and aspect ratio.
    QByteArray bytes = QByteArray(signatureAndVersion) + le16(1) + le16(1) +
                       colorTableFlag(sizeBits) + QByteArray(2, '\0');
    if (sizeBits >= 0) bytes += colorTable(sizeBits);
    return bytes;
}

// An image descriptor and one pixel of LZW data (clear code, index 0, end code).
QByteArray image(int left = 0, int top = 0, int width = 1, int height = 1, int sizeBits = -1) {
    QByteArray bytes =
        "," + le16(left) + le16(top) + le16(width) + le16(height) + colorTableFlag(sizeBits);
    if (sizeBits >= 0) bytes += colorTable(sizeBits);
    // With a minimum code size of 2 the codes are 3 bits wide, packed from the low bit up: clear
    // 4, index 0, end 5 give 4 + (0 << 3) + (5 << 6) = 0x144, stored as 44 01. The data stays one
    // pixel whatever width and height the descriptor declares.
    return bytes + '\x02' + subBlocks({QByteArray("\x44\x01", 2)});
}

QByteArray extension(int label, std::initializer_list<QByteArray> chunks) {
    return "!" + QByteArray(1, char(label)) + subBlocks(chunks);
}

QByteArray graphicControl(int packed, int delay, int transparentIndex) {
    return extension(0xF9, {char(packed) + le16(delay) + char(transparentIndex)});
}

QByteArray netscapeLoop() {
    // The loop data contains zero bytes, so its length is given explicitly; built from a plain C
    // string it would stop after the first byte.
    return extension(0xFF, {"NETSCAPE2.0", QByteArray("\x01\x00\x00", 3)});
}

QByteArray comment(const char* text) {
    return extension(0xFE, {text});
}

QByteArray plainText(int left, int top, int width, int height) {
    return extension(
        0x01, {le16(left) + le16(top) + le16(width) + le16(height) + "\x08\x10\x01\x02", "Hello"});
}

const QByteArray kTrailer(";");

TEST(GifIsAnimated, VerdictForEachLayout) {
    struct Case {
        const char* label;
        QByteArray bytes;
        bool animated;
    };
    // A true verdict needs GIF89a and a second image complete to its terminator. Garbage after
    // that point no longer matters, while an unknown extension or a trailer before it ends the
    // search with false.
    const Case cases[] = {
        {"GIF87a with two images", header("GIF87a") + image() + image() + kTrailer, false},
        {"one image then the trailer", header() + image() + kTrailer, false},
        {"an image after the trailer", header() + image() + kTrailer + image() + kTrailer, false},
        {"two images", header() + image() + image() + kTrailer, true},
        {"every extension kind around two images",
         header() + netscapeLoop() + comment("frames") + graphicControl(0x04, 10, 0) + image() +
             plainText(0, 0, 8, 16) + graphicControl(0x04, 10, 0) + image() + kTrailer,
         true},
        {"unknown extension before the second image",
         header() + image() + extension(0x02, {"data"}) + image() + kTrailer, false},
        {"cut inside the second image's data", header() + image() + image().chopped(2), false},
        {"second image missing its last sub-block terminator",
         header() + image() + image().chopped(1), false},
        {"shorter than the header", QByteArray("GIF89a\x01\x00\x01\x00\x00\x00", 12), false},
        {"wrong signature", header("JIF89a") + image() + image() + kTrailer, false},
        {"global and local colour tables",
         header("GIF89a", 7) + image(0, 0, 1, 1, 0) + image(0, 0, 1, 1, 2) + kTrailer, true},
        {"garbage after a complete second image",
         header() + image() + image() + QByteArray("\x00\xFFjunk", 7), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(IsAnimatedGifData(c.bytes), c.animated);
    }
}

TEST(GifReadBlock, ReadsEachKindUpToTheNextBlock) {
    // The blocks stand back to back, so a read that leaves a byte behind or takes one too many
    // also spoils the reads after it.
    QByteArray bytes = image(3, 4, 640, 480, 1) + graphicControl(0x09, 1000, 7) + netscapeLoop() +
                       comment("hello") + plainText(5, 6, 320, 200) + kTrailer;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));

    std::unique_ptr<Block> block = ReadBlock(buffer);
    // The cast gives null both for no block and for a block of another kind. The pointer is
    // borrowed from block, so its checks must finish before the next ReadBlock result replaces the
    // owner.
    const auto* picture = dynamic_cast<const ImageBlock*>(block.get());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->left, 3);
    EXPECT_EQ(picture->top, 4);
    EXPECT_EQ(picture->width, 640);
    EXPECT_EQ(picture->height, 480);
    EXPECT_EQ(picture->localColorTableEntries, 4);
    EXPECT_EQ(picture->lzwMinimumCodeSize, 2);

    block = ReadBlock(buffer);
    const auto* control = dynamic_cast<const GraphicControlBlock*>(block.get());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->packed, 0x09);
    EXPECT_EQ(control->delay, 1000);
    EXPECT_EQ(control->transparentIndex, 7);

    block = ReadBlock(buffer);
    const auto* application = dynamic_cast<const ApplicationBlock*>(block.get());
    ASSERT_NE(application, nullptr);
    // The stream holds 8 + 3 characters with no terminator between or after them, so the block has
    // to keep two null-terminated strings for these comparisons.
    EXPECT_STREQ(application->identifier, "NETSCAPE");
    EXPECT_STREQ(application->authentication, "2.0");

    block = ReadBlock(buffer);
    ASSERT_NE(dynamic_cast<const CommentBlock*>(block.get()), nullptr);

    block = ReadBlock(buffer);
    const auto* text = dynamic_cast<const PlainTextBlock*>(block.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->left, 5);
    EXPECT_EQ(text->top, 6);
    EXPECT_EQ(text->width, 320);
    EXPECT_EQ(text->height, 200);
    EXPECT_EQ(text->cellWidth, 8);
    EXPECT_EQ(text->cellHeight, 16);
    EXPECT_EQ(text->foreground, 1);
    EXPECT_EQ(text->background, 2);

    block = ReadBlock(buffer);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->introducer(), ';');

    EXPECT_TRUE(buffer.atEnd());
    EXPECT_EQ(ReadBlock(buffer), nullptr);
}

TEST(GifReadBlock, NothingForUnknownOrCutBlocks) {
    struct Case {
        const char* label;
        QByteArray bytes;
    };
    // The cuts fall inside a block: left(6) keeps 3 of the 11 identifier bytes, and left(100)
    // keeps the 10 descriptor bytes and 90 of the 768 table bytes. The valid image after the
    // unknown introducer shows that the reader must not skip ahead to find a block.
    const Case cases[] = {
        {"no data", QByteArray()},
        {"unknown introducer", QByteArray("\x00", 1) + image()},
        {"unknown extension label", extension(0x02, {"data"})},
        {"extension without its label", "!"},
        {"graphic control cut before its terminator", graphicControl(0, 10, 0).chopped(1)},
        {"application cut inside its identifier", netscapeLoop().left(6)},
        {"image cut inside its local colour table", image(0, 0, 1, 1, 7).left(100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // QBuffer wants a non-const array that outlives it, hence a copy declared before the
        // buffer.
        QByteArray bytes = c.bytes;
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        EXPECT_EQ(ReadBlock(buffer), nullptr);
    }
}

TEST(GifIsAnimatedFile, ReadsAWrittenFileAndRejectsAMissingOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        // EXPECT rather than ASSERT, because a fatal assertion returns void and this lambda
        // returns a path. The file is closed when the lambda ends, so its bytes are written out
        // before the reader opens it.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    EXPECT_TRUE(IsAnimatedGifFile(write("animated.gif", header() + image() + image() + kTrailer)));
    EXPECT_FALSE(IsAnimatedGifFile(write("still.gif", header() + image() + kTrailer)));
    EXPECT_FALSE(IsAnimatedGifFile(dir.filePath("missing.gif")));
}

}  // namespace
}  // namespace tesuvo::decode
