#include "display/ImageTextures.h"

#include "display/TexturePool.h"

#include <algorithm>

namespace tesuvo::display {

namespace {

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
    static std::vector<uint8_t> buffer;
    if (buffer.size() < bytes) buffer.resize(bytes);
    return buffer;
}

// Whole tiles of bottom-up 32- and 24-bit pixels go to GL straight from the decoded rows.
bool uploadDirect(const SourcePixels& source, const TileRect& tile, gpu::Texture& texture) {
    if (source.topDown || (source.bitsPerPixel != 32 && source.bitsPerPixel != 24)) return false;
    if (tile.x1 - tile.x0 != tile.texWidth || tile.y1 - tile.y0 != tile.texHeight) return false;
    const int64_t stride = decode::bitmapStride(source.width, source.bitsPerPixel);
    const uint8_t* first =
        source.rows + stride * tile.y0 + int64_t(tile.x0) * (source.bitsPerPixel / 8);
    texture.uploadRows(
        0, 0, 0, tile.texWidth, tile.texHeight, first, source.width,
        source.bitsPerPixel == 32 ? gpu::SourceLayout::BGRA : gpu::SourceLayout::BGR);
    return true;
}

}  // namespace

ImageTextures::~ImageTextures() {
    release(false);
}

void ImageTextures::release(bool destroy) {
    for (Tile& tile : tiles) {
        if (!tile.texture) continue;
        if (destroy || tile.keepOutOfPool)
            tile.texture.reset();
        else
            TexturePool::process().put(std::move(tile.texture));
    }
    tiles.clear();
}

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
        next.width = std::min(widths[size_t(level)], levelWidth);
        next.height = std::min(heights[size_t(level)], levelHeight);
        next.texels.assign(size_t(next.width) * size_t(next.height) * 4, 0);
        for (int y = 0; y < next.height; ++y)
            for (int x = 0; x < next.width; ++x) {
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

std::shared_ptr<ImageTextures> MakeTextures(decode::SPIHandler& image, gpu::Device& device,
                                            const TextureOptions& options) {
    image.setTextures(nullptr);  // old textures to the pool
    auto textures = std::make_shared<ImageTextures>();
    textures->width = image.info().width;
    textures->height = image.info().height;
    const SourcePixels source = sourceOf(image.pixels(), textures->width, textures->height);
    const bool mips = options.useMipMap && !image.forThumbnail();
    std::vector<const gpu::Texture*> needMipGeneration;

    for (const TileRect& rect :
         tileGrid(textures->width, textures->height, options.tileWidth, options.tileHeight)) {
        ImageTextures::Tile tile;
        tile.rect = rect;
        tile.texture = TexturePool::process().take(rect.texWidth, rect.texHeight);
        if (!tile.texture)
            tile.texture = device.createTexture(rect.texWidth, rect.texHeight,
                                                gpu::TextureFormat::BGRA8, mips ? 0 : 1);
        if (tile.texture) uploadTile(device, source, rect, *tile.texture);
        textures->tiles.push_back(std::move(tile));
    }
    // Automatic mip-maps: once per array touched, after all of its tiles are in.
    if (mips && device.caps().autoMipMaps) {
        std::vector<const gpu::TextureArray*> done;
        for (ImageTextures::Tile& tile : textures->tiles) {
            if (!tile.texture || tile.texture->levels() <= 1) continue;
            if (std::find(done.begin(), done.end(), tile.texture->array()) != done.end()) continue;
            done.push_back(tile.texture->array());
            tile.texture->generateMipmaps();
        }
    }
    if (options.releasePixels) image.pixels().clear();
    image.setTextures(textures);
    return textures;
}

}  // namespace tesuvo::display
