/*
 * Cuts an image into tiles, converts the pixels under a tile into 4-byte texels and cuts the tiles
 * into cells with texture coordinates. The rectangles from tileGrid drive both convertTile and
 * cellsOf, and they stay in image pixels with y counted upwards. Texture coordinates are fractions
 * of the full texture size, so a partly covered edge tile ends below 1. Nothing is kept between
 * calls.
 */
#include "display/TileLayout.h"

#include <algorithm>
#include <cstring>

namespace tesuvo::display {

namespace {

constexpr int kCellEdge = 64;

int64_t sourceStride(int width, int bitsPerPixel) {
    // Stored rows are padded to whole 4-byte groups: 5 pixels of 24 bits take 15 bytes, and (120 +
    // 31) / 32 * 4 gives 16. The 64-bit product keeps wide rows from overflowing.
    return ((int64_t(width) * bitsPerPixel + 31) / 32) * 4;
}

// Texel bytes from a palette entry (blue, green, red, alpha in memory).
void putEntry(uint8_t* texel, uint32_t entry, bool opaque) {
    texel[0] = uint8_t(entry & 0xFF);
    texel[1] = uint8_t((entry >> 8) & 0xFF);
    texel[2] = uint8_t((entry >> 16) & 0xFF);
    texel[3] = opaque ? 255 : uint8_t(entry >> 24);
}

// Each depth has its own loop: the choice is made once per row, not per pixel.
void convertRow(const SourcePixels& source, const uint8_t* row, int x0, int x1, uint8_t* out) {
    static const std::vector<uint32_t> kNoPalette;
    const std::vector<uint32_t>& palette = source.palette ? *source.palette : kNoPalette;
    const int count = x1 - x0;
    switch (source.bitsPerPixel) {
        case 32:
            // The stored alpha is taken over here, whereas 24-bit pixels are made opaque.
            std::memcpy(out, row + 4 * int64_t(x0), size_t(count) * 4);
            return;
        case 24: {
            const uint8_t* in = row + 3 * int64_t(x0);
            int x = 0;
            // Four pixels per pass, 12 bytes in and 16 out; the loop below takes the remaining 0
            // to 3. A row of 10 pixels makes two passes and leaves 2.
            for (; x + 4 <= count; x += 4, in += 12, out += 16) {
                out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255;
                out[4] = in[3], out[5] = in[4], out[6] = in[5], out[7] = 255;
                out[8] = in[6], out[9] = in[7], out[10] = in[8], out[11] = 255;
                out[12] = in[9], out[13] = in[10], out[14] = in[11], out[15] = 255;
            }
            for (; x < count; ++x, in += 3, out += 4)
                out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255;
            return;
        }
        case 8: {
            const uint8_t* in = row + x0;
            if (palette.empty()) {
                // Grey: one value into blue, green and red, opaque; the compiler vectorises this.
                for (int x = 0; x < count; ++x) {
                    const uint32_t v = in[x];
                    // Writing the value as one integer puts alpha last in memory only on a
                    // little-endian machine.
                    const uint32_t texel = 0xFF000000u | v << 16 | v << 8 | v;
                    std::memcpy(out + 4 * x, &texel, 4);
                }
                return;
            }
            // An index past the end of the palette gives 0, a fully transparent black texel.
            for (int x = 0; x < count; ++x, out += 4)
                putEntry(out, in[x] < palette.size() ? palette[in[x]] : 0, false);
            return;
        }
        case 4:
            for (int x = x0; x < x1; ++x, out += 4) {
                // x is the image column, not the column within the tile, so a tile starting at an
                // odd column still picks the right half of the byte.
                const uint8_t byte = row[x / 2];
                uint32_t entry = 0;
                // The table is indexed by the whole byte and holds both of its pixels, so it needs
                // all 256 entries. Otherwise the nibble indexes the palette and is held to its
                // last entry: byte 0x3A gives 3, then 10, and with 8 entries the 10 becomes 7.
                if (source.nibbleTable && source.nibbleTable->size() == 256)
                    entry = (*source.nibbleTable)[byte][x % 2];  // high nibble first
                else if (!palette.empty())
                    entry = palette[std::min<size_t>(x % 2 ? byte & 0x0F : byte >> 4,
                                                     palette.size() - 1)];
                putEntry(out, entry, false);
            }
            return;
        case 1:
            for (int x = x0; x < x1; ++x, out += 4) {
                // The leftmost pixel is the highest bit: column 10 is read from byte 1, shifted
                // right by 5.
                const int bit = (row[x / 8] >> (7 - x % 8)) & 1;
                // Each bit value is checked against the palette by itself; one without an entry
                // becomes black for 0 or white for 1.
                putEntry(
                    out,
                    size_t(bit) < palette.size() ? palette[size_t(bit)] : (bit ? 0xFFFFFFu : 0),
                    true);
            }
            return;
        default:
            // An unsupported depth gives transparent texels, and convertTile still returns true.
            std::memset(out, 0, size_t(count) * 4);
            return;
    }
}

}  // namespace

std::vector<TileRect> tileGrid(int width, int height, int tileWidth, int tileHeight) {
    std::vector<TileRect> tiles;
    if (width <= 0 || height <= 0 || tileWidth <= 0 || tileHeight <= 0) return tiles;
    // Rounded up so that a remainder gets its own tile: 600 pixels in tiles of 256 make 3 columns,
    // the last covering 512 to 600.
    const int columns = (width + tileWidth - 1) / tileWidth;
    const int rows = (height + tileHeight - 1) / tileHeight;
    tiles.reserve(size_t(columns) * size_t(rows));
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            TileRect tile;
            tile.x0 = j * tileWidth;
            tile.y0 = i * tileHeight;
            tile.x1 = std::min(tile.x0 + tileWidth, width);
            tile.y1 = std::min(tile.y0 + tileHeight, height);
            tile.texWidth = tileWidth;
            tile.texHeight = tileHeight;
            // The index equals the tile's position in the returned vector, and cellsOf copies it
            // into each cell.
            tile.index = int(tiles.size());
            tiles.push_back(tile);
        }
    return tiles;
}

bool convertTile(const SourcePixels& source, const TileRect& tile, uint8_t* texels) {
    return convertTile(source, tile, texels, tile.texWidth);
}

bool convertTile(const SourcePixels& source, const TileRect& tile, uint8_t* texels, int rowTexels) {
    if (!source.rows || !texels) return false;
    const int64_t stride = sourceStride(source.width, source.bitsPerPixel);
    const int64_t texStride = int64_t(rowTexels) * 4;
    const int columns = tile.x1 - tile.x0;
    const int rows = tile.y1 - tile.y0;
    for (int r = tile.y0; r < tile.y1; ++r) {
        // Tiles count rows from the bottom, so top-down storage is read from its end: with height
        // 100, tile row 0 is stored row 99.
        const int sourceRow = source.topDown ? source.height - 1 - r : r;
        uint8_t* out = texels + texStride * (r - tile.y0);
        convertRow(source, source.rows + stride * sourceRow, tile.x0, tile.x1, out);
        // With 88 columns in a 256-texel texture, texel 88 repeats texel 87, so filtering at the
        // picture's edge does not pick up an unwritten texel. The tile must cover at least one
        // column, which tileGrid ensures.
        if (columns < tile.texWidth) std::memcpy(out + 4 * columns, out + 4 * (columns - 1), 4);
    }
    if (rows < tile.texHeight) {
        // The copied row includes the border column, which fills the corner too; this is why it
        // runs after the loop. The minimum leaves out that column when the tile fills its
        // texture's width.
        const size_t rowBytes = size_t(std::min(columns + 1, tile.texWidth)) * 4;
        std::memcpy(texels + texStride * rows, texels + texStride * (rows - 1), rowBytes);
    }
    return true;
}

std::vector<Cell> cellsOf(const std::vector<TileRect>& tiles, bool rowsTopDown) {
    std::vector<Cell> cells;
    for (const TileRect& tile : tiles) {
        const float tileHeight = float(tile.y1 - tile.y0) / float(tile.texHeight);
        for (int x = tile.x0; x < tile.x1; x += kCellEdge)
            for (int y = tile.y0; y < tile.y1; y += kCellEdge) {
                Cell cell;
                cell.tileIndex = tile.index;
                cell.x0 = x;
                cell.y0 = y;
                cell.x1 = std::min(x + kCellEdge, tile.x1);
                cell.y1 = std::min(y + kCellEdge, tile.y1);
                cell.u0 = float(cell.x0 - tile.x0) / float(tile.texWidth);
                cell.u1 = float(cell.x1 - tile.x0) / float(tile.texWidth);
                cell.v0 = float(cell.y0 - tile.y0) / float(tile.texHeight);
                cell.v1 = float(cell.y1 - tile.y0) / float(tile.texHeight);
                if (rowsTopDown) {
                    // Mirroring is about the covered part, not the whole texture: with 88 of 256
                    // rows covered, the lowest cell's 0 to 0.25 becomes 0.34375 to 0.09375, so v0
                    // ends up above v1.
                    cell.v0 = tileHeight - cell.v0;
                    cell.v1 = tileHeight - cell.v1;
                }
                cells.push_back(cell);
            }
    }
    return cells;
}

std::vector<int> mipRegionSizes(int covered, int levels) {
    std::vector<int> sizes;
    // For 5 covered texels and 4 levels the sizes are 6, 4, 2, 2: half of 6 is 3, rounded up to 4,
    // and half of 2 is 1, rounded back up to 2. Zero covered texels still give 2.
    int size = covered + (covered % 2);
    for (int level = 0; level < levels; ++level) {
        sizes.push_back(std::max(size, 2));
        size = size / 2;
        size += size % 2;
    }
    return sizes;
}

}  // namespace tesuvo::display
