#pragma once

#include "decode/ImageSlot.h"
#include "display/TileLayout.h"
#include "display/gpu/Device.h"

#include <memory>
#include <vector>

namespace tesuvo::display {

// The textures of one image: a grid of equal square tiles, row-major, bottom row first. Shared by
// the image's slot and the display items showing it; when the last of them lets go, the tile
// textures go back to the pool (except those kept out of it).
class ImageTextures : public decode::SlotTextures {
public:
    struct Tile {
        TileRect rect;
        gpu::TextureRef texture;  // null: the texture could not be made; the tile is not drawn
        bool keepOutOfPool = false;
    };

    ~ImageTextures() override;

    // Empties the tile list: with destroy the textures are released, else pooled.
    void release(bool destroy);

    int width = 0, height = 0;
    bool movie = false;        // the frames of a movie
    bool rowsTopDown = false;  // texture row 0 holds the top of the picture
    std::vector<Tile> tiles;

    // For drawing a whole array of tiles in one quad: the table of tile places, and per array
    // (in the order the table numbers them) a texture of it and the pixel rectangle its tiles
    // cover.
    struct ArrayPart {
        const gpu::Texture* texture = nullptr;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    std::shared_ptr<gpu::TileTable> table;
    std::vector<ArrayPart> arrays;
    int tileWidth = 0, tileHeight = 0;
};

struct TextureOptions {
    int tileWidth = 64, tileHeight = 64;
    bool releasePixels = true;  // free the decoded pixels once uploaded
    bool useMipMap = false;     // a full mip chain (never for thumbnails)
};

// Cuts the image into tiles, gives each a texture (pooled or new), uploads the pixels, builds the
// mip levels, and attaches the result to the image. Any textures the image held go back to the
// pool first. Tiles whose texture cannot be made stay empty. GUI thread, context current.
std::shared_ptr<ImageTextures> MakeTextures(decode::ImageSlot& image, gpu::Device& device,
                                            const TextureOptions& options);

// Uploads one tile of the pixels into its texture (level 0 and, when the texture has more levels
// and the device cannot fill them, the hand-made chain).
void uploadTile(gpu::Device& device, const SourcePixels& source, const TileRect& tile,
                gpu::Texture& texture);

// The hand-made chain from level 0 texels: each level is the per-channel sum of 2 x 2 texels of
// the previous one, each shifted right by 2 before adding. `level0` holds `width` x `height`
// texels (the region, already rounded up to even where the texture allows). Returns one buffer
// per level from level 1, each with its width and height.
struct MipLevel {
    int width = 0, height = 0;
    std::vector<uint8_t> texels;
};
std::vector<MipLevel> makeMipChain(const uint8_t* level0, int width, int height, int texWidth,
                                   int texHeight, int levels, int coveredWidth, int coveredHeight);

}  // namespace tesuvo::display
