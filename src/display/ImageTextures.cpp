/*
 * Turns the decoded pixels of an image into a grid of tile textures and hands those textures back
 * to the pool when they are released. MakeTextures lays out the grid, takes or creates a texture
 * per tile, orders them by array and layer, uploads, and finally describes the arrays for drawing.
 * Pixels reach a texture either straight from the decoded rows or through one shared conversion
 * buffer, which is also what the hand-made mip levels are computed from. The decoded pixels are
 * borrowed throughout, so they may be cleared only after the last upload.
 */
#include "display/ImageTextures.h"

#include "display/TexturePool.h"

#include <algorithm>

namespace tesuvo::display {

namespace {

// The result borrows the rows, the palette and the nibble table, so the pixel store must outlive
// it and stay unchanged. An empty store gives null rows, which uploadTile() takes as nothing to
// do.
SourcePixels sourceOf(const decode::PixelStore& pixels, int width, int height) {
    SourcePixels source;
    source.rows = pixels.empty() ? nullptr : pixels.rows();
    source.width = width;
    source.height = height;
    source.bitsPerPixel = int(pixels.bitsPerPixel);
    source.topDown = pixels.topDown;
    source.palette = &pixels.palette;
    source.nibbleTable = &pixels.nibbleTable;
    return source;
}

// The conversion buffer of the GUI thread, kept between tiles and images.
std::vector<uint8_t>& scratch(size_t bytes) {
    // The buffer grows but does not shrink. A larger request may move it, so a pointer from an
    // earlier call must not be used after the next one.
    static std::vector<uint8_t> buffer;
    if (buffer.size() < bytes) buffer.resize(bytes);
    return buffer;
}

// Bottom-up 32- and 24-bit rows go to GL straight from the decoded buffer (GL converts as it
// copies); anything else is converted here first.
bool uploadsDirectly(const SourcePixels& source) {
    return source.rows && !source.topDown &&
           (source.bitsPerPixel == 32 || source.bitsPerPixel == 24);
}

gpu::SourceLayout layoutOf(const SourcePixels& source) {
    return source.bitsPerPixel == 32 ? gpu::SourceLayout::BGRA : gpu::SourceLayout::BGR;
}

// The first byte of pixel (x, y) of the decoded rows (y counted from the bottom).
const uint8_t* pixelAt(const SourcePixels& source, int x, int y) {
    // The byte offset is exact only for whole-byte pixels, so callers check uploadsDirectly()
    // first. At 24 bits, x = 64 lies 192 bytes into the row.
    return source.rows + decode::bitmapStride(source.width, source.bitsPerPixel) * y +
           int64_t(x) * (source.bitsPerPixel / 8);
}

// One tile straight from the rows, the border column and row included (they repeat the tile's
// last column and row).
bool uploadDirect(const SourcePixels& source, const TileRect& tile, gpu::Texture& texture) {
    if (!uploadsDirectly(source)) return false;
    const gpu::SourceLayout layout = layoutOf(source);
    auto at = [&](int x, int y) { return pixelAt(source, x, y); };
    // A tile at the picture's edge can cover less than its texture. With x0 = 64, x1 = 100 and a
    // 64-texel texture, 36 columns are picture and column 36 repeats pixel 99, so filtering at the
    // edge blends with the same colour instead of old texels.
    const int columns = tile.x1 - tile.x0, rows = tile.y1 - tile.y0;
    // The image width is passed as the row length, so that each tile row is followed by the one a
    // whole picture row further on.
    texture.uploadRows(0, 0, 0, columns, rows, at(tile.x0, tile.y0), source.width, layout);
    const bool borderColumn = columns < tile.texWidth, borderRow = rows < tile.texHeight;
    if (borderColumn)
        texture.uploadRows(0, columns, 0, 1, rows, at(tile.x1 - 1, tile.y0), source.width, layout);
    if (borderRow)
        texture.uploadRows(0, 0, rows, columns, 1, at(tile.x0, tile.y1 - 1), source.width, layout);
    if (borderColumn && borderRow)
        texture.uploadRows(0, columns, rows, 1, 1, at(tile.x1 - 1, tile.y1 - 1), source.width,
                           layout);
    return true;
}

}  // namespace

ImageTextures::~ImageTextures() {
    release(false);
}

namespace {

// The tile table and the array parts of a picture whose tiles are made.
void describeArrays(ImageTextures& textures, gpu::Device& device, int tileWidth, int tileHeight) {
    // Expects one tile per grid place, row by row, since the tile index is also the index into the
    // table. A picture 100 wide with 64-pixel tiles has (100 + 63) / 64 = 2 columns.
    if (textures.tiles.empty()) return;
    const int columns = (textures.width + tileWidth - 1) / tileWidth;
    const int rows = (textures.height + tileHeight - 1) / tileHeight;
    // Each place holds two numbers, the array's index in the arrays list and the layer. A tile
    // without a texture keeps -1 for both.
    std::vector<int16_t> pairs(size_t(columns) * size_t(rows) * 2, -1);
    for (size_t i = 0; i < textures.tiles.size(); ++i) {
        const ImageTextures::Tile& tile = textures.tiles[i];
        if (!tile.texture) continue;
        auto part = std::find_if(
            textures.arrays.begin(), textures.arrays.end(),
            [&tile](const auto& p) { return p.texture->array() == tile.texture->array(); });
        if (part == textures.arrays.end()) {
            // New parts go to the end, so the indices already written to the table stay right.
            part = textures.arrays.insert(
                textures.arrays.end(),
                {tile.texture.get(), tile.rect.x0, tile.rect.y0, tile.rect.x1, tile.rect.y1});
        }
        // The part's rectangle grows to enclose all of its tiles; it may also enclose places that
        // belong to another array.
        part->x0 = std::min(part->x0, tile.rect.x0);
        part->y0 = std::min(part->y0, tile.rect.y0);
        part->x1 = std::max(part->x1, tile.rect.x1);
        part->y1 = std::max(part->y1, tile.rect.y1);
        pairs[2 * i] = int16_t(part - textures.arrays.begin());
        pairs[2 * i + 1] = int16_t(tile.texture->layer());
    }
    textures.tileWidth = tileWidth;
    textures.tileHeight = tileHeight;
    textures.table = device.createTileTable(columns, rows, pairs.data());
    // The parts are of use only together with the table, so neither is kept without the other.
    if (!textures.table) textures.arrays.clear();
}

}  // namespace

void ImageTextures::release(bool destroy) {
    // The parts hold plain pointers to textures the tiles own, so they go before the tiles give
    // those up.
    arrays.clear();
    table.reset();
    for (Tile& tile : tiles) {
        if (!tile.texture) continue;
        if (destroy || tile.keepOutOfPool)
            tile.texture.reset();
        else
            TexturePool::process().put(std::move(tile.texture));
    }
    tiles.clear();
}

// Each pass halves the level before it, starting from level0, and writes into a tightly packed
// buffer of 4 bytes per texel. With one level the chain is empty.
std::vector<MipLevel> makeMipChain(const uint8_t* level0, int width, int height, int texWidth,
                                   int texHeight, int levels, int coveredWidth, int coveredHeight) {
    std::vector<MipLevel> chain;
    const std::vector<int> widths = mipRegionSizes(coveredWidth, levels);
    const std::vector<int> heights = mipRegionSizes(coveredHeight, levels);
    const uint8_t* source = level0;
    int sourceWidth = width, sourceHeight = height;
    for (int level = 1; level < levels; ++level) {
        const int levelWidth = std::max(1, texWidth >> level);
        const int levelHeight = std::max(1, texHeight >> level);
        MipLevel next;
        // Limited to the part of the level the picture covers, so a sparsely filled tile does not
        // cost a full-size level.
        next.width = std::min(widths[size_t(level)], levelWidth);
        next.height = std::min(heights[size_t(level)], levelHeight);
        next.texels.assign(size_t(next.width) * size_t(next.height) * 4, 0);
        for (int y = 0; y < next.height; ++y)
            for (int x = 0; x < next.width; ++x) {
                // Clamping repeats the last column or row where the source runs out: in a source 5
                // wide, x = 2 reads column 4 twice.
                const int sx0 = std::min(2 * x, sourceWidth - 1);
                const int sx1 = std::min(2 * x + 1, sourceWidth - 1);
                const int sy0 = std::min(2 * y, sourceHeight - 1);
                const int sy1 = std::min(2 * y + 1, sourceHeight - 1);
                const uint8_t* a = source + (size_t(sy0) * size_t(sourceWidth) + size_t(sx0)) * 4;
                const uint8_t* b = source + (size_t(sy0) * size_t(sourceWidth) + size_t(sx1)) * 4;
                const uint8_t* c = source + (size_t(sy1) * size_t(sourceWidth) + size_t(sx0)) * 4;
                const uint8_t* d = source + (size_t(sy1) * size_t(sourceWidth) + size_t(sx1)) * 4;
                uint8_t* out =
                    next.texels.data() + (size_t(y) * size_t(next.width) + size_t(x)) * 4;
                // Shifting first keeps the sum within a byte, at the price of the low two bits:
                // four texels of 255 give 4 * 63 = 252, which then stays 252 in further levels.
                for (int channel = 0; channel < 4; ++channel)
                    out[channel] = uint8_t((a[channel] >> 2) + (b[channel] >> 2) +
                                           (c[channel] >> 2) + (d[channel] >> 2));
            }
        chain.push_back(std::move(next));
        source = chain.back().texels.data();
        sourceWidth = chain.back().width;
        sourceHeight = chain.back().height;
    }
    return chain;
}

void uploadTile(gpu::Device& device, const SourcePixels& source, const TileRect& tile,
                gpu::Texture& texture) {
    if (!source.rows) return;  // nothing to upload: the texture keeps what it had
    // The direct path leaves no converted level 0 in memory for makeMipChain() to read, so even
    // 32-bit rows go through the buffer when the chain is made here.
    const bool handMadeMips = texture.levels() > 1 && !device.caps().autoMipMaps;
    if (!handMadeMips && uploadDirect(source, tile, texture)) return;

    const int coveredWidth = tile.x1 - tile.x0, coveredHeight = tile.y1 - tile.y0;
    int width = convertedWidth(tile), height = convertedHeight(tile);
    if (handMadeMips) {
        // The chain reads a region rounded up to even.
        width = std::min(tile.texWidth, std::max(width, coveredWidth + coveredWidth % 2));
        height = std::min(tile.texHeight, std::max(height, coveredHeight + coveredHeight % 2));
    }
    std::vector<uint8_t>& buffer = scratch(size_t(width) * size_t(height) * 4);
    // When the conversion fails the texture keeps its earlier contents, as with missing rows.
    if (!convertTile(source, tile, buffer.data(), width)) return;
    texture.upload(0, 0, 0, width, height, buffer.data(), width);
    if (!handMadeMips) return;
    int levelIndex = 1;
    for (const MipLevel& level :
         makeMipChain(buffer.data(), width, height, tile.texWidth, tile.texHeight, texture.levels(),
                      coveredWidth, coveredHeight))
        texture.upload(levelIndex++, 0, 0, level.width, level.height, level.texels.data(),
                       level.width);
}

namespace {

// Whole tiles of bottom-up 24/32-bit rows, stacked in consecutive layers of one array down a
// column of the grid, go up in one call; every other tile goes by itself.
void uploadTiles(gpu::Device& device, const SourcePixels& source, ImageTextures& textures,
                 int columns, int rows) {
    const bool direct = uploadsDirectly(source);
    // A tile with a border is not whole: its extra column or row is not next to it in the source,
    // so uploadDirect() has to add it.
    auto whole = [](const ImageTextures::Tile& tile) {
        return tile.texture && tile.rect.x1 - tile.rect.x0 == tile.rect.texWidth &&
               tile.rect.y1 - tile.rect.y0 == tile.rect.texHeight;
    };
    for (int column = 0; column < columns; ++column) {
        int row = 0;
        while (row < rows) {
            ImageTextures::Tile& first = textures.tiles[size_t(row * columns + column)];
            // Tiles that need a hand-made chain are left to uploadTile(), because a layered upload
            // fills level 0 alone.
            const bool handMade =
                first.texture && first.texture->levels() > 1 && !device.caps().autoMipMaps;
            int run = 1;
            if (direct && !handMade && whole(first)) {
                while (row + run < rows) {
                    const ImageTextures::Tile& next =
                        textures.tiles[size_t((row + run) * columns + column)];
                    // Layers must follow each other without a gap, as the rows of stacked tiles do
                    // in the decoded picture. Layers 5, 6, 7, 9 in one array give a run of 3, and
                    // the last tile goes by itself.
                    if (!whole(next) || next.texture->array() != first.texture->array() ||
                        next.texture->layer() != first.texture->layer() + run)
                        break;
                    ++run;
                }
            }
            if (run > 1) {
                const TileRect& r = first.rect;
                first.texture->uploadLayers(run, pixelAt(source, r.x0, r.y0), source.width,
                                            layoutOf(source));
            } else if (first.texture) {
                uploadTile(device, source, first.rect, *first.texture);
            }
            // The run is at least 1, so a tile without a texture is stepped over too.
            row += run;
        }
    }
}

}  // namespace

std::shared_ptr<ImageTextures> MakeTextures(decode::ImageSlot& image, gpu::Device& device,
                                            const TextureOptions& options) {
    // Dropped before the pool is counted, so that textures nobody else holds can serve this image
    // again.
    image.setTextures(nullptr);  // old textures to the pool
    auto textures = std::make_shared<ImageTextures>();
    textures->width = image.info().width;
    textures->height = image.info().height;
    const SourcePixels source = sourceOf(image.pixels(), textures->width, textures->height);
    const bool mips = options.useMipMap && !image.forThumbnail();
    const std::vector<TileRect> grid =
        tileGrid(textures->width, textures->height, options.tileWidth, options.tileHeight);
    // Only what the pool cannot supply is reserved: 40 tiles with 12 idle textures ask for 28.
    const int pooled = int(TexturePool::process().idleCount(options.tileWidth, options.tileHeight));
    device.reserveTextures(options.tileWidth, options.tileHeight, gpu::TextureFormat::BGRA8,
                           mips ? 0 : 1, int(grid.size()) - pooled);

    // Textures for every tile, then given out column by column in the order of their layers:
    // the tiles of a column then sit in consecutive layers, and a run of whole tiles uploads in
    // one call (the per-call cost of the driver dominates with small tiles).
    std::vector<gpu::TextureRef> acquired;
    acquired.reserve(grid.size());
    for (const TileRect& rect : grid) {
        gpu::TextureRef texture = TexturePool::process().take(rect.texWidth, rect.texHeight);
        if (!texture)
            texture = device.createTexture(rect.texWidth, rect.texHeight, gpu::TextureFormat::BGRA8,
                                           mips ? 0 : 1);
        acquired.push_back(std::move(texture));
    }
    // The sort separates textures from the rectangles they were acquired for, which works because
    // all tiles of a grid have the same texture size.
    std::stable_sort(acquired.begin(), acquired.end(),
                     [](const gpu::TextureRef& a, const gpu::TextureRef& b) {
                         // Two missing textures compare as equal, which the sort needs for a
                         // consistent order. Placed last, they leave the earlier columns complete.
                         if (!a || !b) return a && !b;  // the missing ones last
                         // Which array comes first does not matter; the comparison just keeps the
                         // textures of one array together.
                         if (a->array() != b->array()) return a->array() < b->array();
                         return a->layer() < b->layer();
                     });
    textures->tiles.resize(grid.size());
    const int columns =
        grid.empty() ? 0 : (textures->width + options.tileWidth - 1) / options.tileWidth;
    const int rows = columns ? int(grid.size()) / columns : 0;
    size_t next = 0;
    for (int column = 0; column < columns; ++column)
        for (int row = 0; row < rows; ++row) {
            // The grid is stored by rows but filled by columns: with 3 columns and 4 rows, the
            // first four textures go to tiles 0, 3, 6 and 9.
            ImageTextures::Tile& tile = textures->tiles[size_t(row * columns + column)];
            tile.rect = grid[size_t(row * columns + column)];
            tile.texture = std::move(acquired[next++]);
        }
    uploadTiles(device, source, *textures, columns, rows);

    // Automatic mip-maps: once per array touched, after all of its tiles are in.
    if (mips && device.caps().autoMipMaps) {
        std::vector<const gpu::TextureArray*> done;
        for (ImageTextures::Tile& tile : textures->tiles) {
            // The pool was asked for a size alone, so the number of levels is checked on each
            // texture rather than taken from the option.
            if (!tile.texture || tile.texture->levels() <= 1) continue;
            if (std::find(done.begin(), done.end(), tile.texture->array()) != done.end()) continue;
            done.push_back(tile.texture->array());
            tile.texture->generateMipmaps();
        }
    }
    // Closes the reservation opened above, so an early return added in between would have to close
    // it as well.
    device.endReservation();
    describeArrays(*textures, device, options.tileWidth, options.tileHeight);
    // The source still points into these pixels, so no upload may follow. Once they are cleared,
    // replacing lost textures takes a new decode; a caller that wants to avoid this turns
    // releasePixels off.
    if (options.releasePixels) image.pixels().clear();
    image.setTextures(textures);
    return textures;
}

}  // namespace tesuvo::display
