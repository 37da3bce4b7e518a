#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tesuvo::display {

// How a decoded image becomes square textures: the grid of tiles, the conversion of one tile's
// pixels into blue-green-red-alpha texels, the 64 x 64 cells the transitions move, and the
// regions of hand-made mip-maps. Pure functions: no GL here.

// One tile: the image pixels it covers (y counted from the bottom row) and its texture size
// (edge tiles are not shrunk).
struct TileRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int texWidth = 0, texHeight = 0;
    int index = 0;
};

// The tiles of a width x height image in tiles of tileWidth x tileHeight, row-major, bottom row of
// tiles first.
std::vector<TileRect> tileGrid(int width, int height, int tileWidth, int tileHeight);

// The pixels of a decoded image as the decoders deliver them.
struct SourcePixels {
    const uint8_t* rows = nullptr;  // null: nothing to upload
    int width = 0, height = 0;
    int bitsPerPixel = 0;                            // 32, 24, 8, 4 or 1
    bool topDown = false;                            // else the first stored row is the bottom row
    const std::vector<uint32_t>* palette = nullptr;  // blue, green, red, alpha entries
    const std::vector<std::array<uint32_t, 2>>* nibbleTable = nullptr;  // 4 bits per pixel
};

// Converts one tile into texels (texture row 0 is the picture's bottom row), with one border
// column and one border row repeating the last ones when the tile is smaller than its texture.
// `texels` holds texWidth x texHeight x 4 bytes; texels outside tile and border are left as they
// are. False when there is nothing to convert.
bool convertTile(const SourcePixels& source, const TileRect& tile, uint8_t* texels);
// The same into rows `rowTexels` texels apart (at least the tile's width plus its border column).
bool convertTile(const SourcePixels& source, const TileRect& tile, uint8_t* texels, int rowTexels);
// The texels convertTile writes per row and the rows it writes: the tile plus its borders.
inline int convertedWidth(const TileRect& tile) {
    return tile.x1 - tile.x0 < tile.texWidth ? tile.x1 - tile.x0 + 1 : tile.texWidth;
}
inline int convertedHeight(const TileRect& tile) {
    return tile.y1 - tile.y0 < tile.texHeight ? tile.y1 - tile.y0 + 1 : tile.texHeight;
}

// A 64 x 64 pixel part of a tile, with its texture coordinates.
struct Cell {
    int tileIndex = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float u0 = 0, u1 = 0, v0 = 0, v1 = 0;
};

// The cells of all tiles: tile by tile, within a tile column by column, within a column bottom to
// top. For textures whose rows run top-down, v is mirrored within the tile.
std::vector<Cell> cellsOf(const std::vector<TileRect>& tiles, bool rowsTopDown);

// The widths (or heights) of the regions a hand-made mip chain processes for a tile covering
// `covered` texels: rounded up to even, then halved and rounded up to even at each level, never
// below 2. One entry per level from level 0.
std::vector<int> mipRegionSizes(int covered, int levels);

}  // namespace tesuvo::display
