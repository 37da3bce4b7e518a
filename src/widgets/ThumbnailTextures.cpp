/*
 * Makes, keeps and draws the small textures of thumbnails. A frame first calls `keepOnly` to drop
 * what is out of range, then `texturesFor` for its cells, which makes textures on first use, and
 * passes the result to the drawing function. The map is the cache's only state besides the list
 * generation its positions belong to.
 */
#include "widgets/ThumbnailTextures.h"

#include <algorithm>

namespace tesuvo::widgets {

void drawThumbnailInSquare(display::SceneRenderer& scene, const display::ImageTextures& picture,
                           int left, int top, int edge, uint32_t argb) {
    // An empty picture would make the scale below divide by zero.
    if (picture.width <= 0 || picture.height <= 0) return;
    // The longer side fills the square, and small pictures are enlarged: 200 x 100 with an edge of
    // 50 becomes 50 x 25, 12.5 pixels below the top.
    const double scale = double(edge) / std::max(picture.width, picture.height);
    const float w = float(picture.width * scale), h = float(picture.height * scale);
    const float x = float(left) + (float(edge) - w) / 2;
    const float y = float(top) + (float(edge) - h) / 2;
    scene.drawPicture(picture, x, y, x + w, y + h, argb);
}

std::shared_ptr<display::ImageTextures> makeThumbnailTextures(decode::ImageSlot& slot,
                                                              display::gpu::Device& device) {
    display::TextureOptions options;
    options.tileWidth = options.tileHeight = 64;
    options.releasePixels = false;
    options.useMipMap = false;
    std::shared_ptr<display::ImageTextures> textures = display::MakeTextures(slot, device, options);
    // The panel owns these: the slot must not keep them alive after the cell scrolls away.
    slot.setTextures(nullptr);
    return textures;
}

void ThumbnailTextures::keepOnly(uint64_t generation, int first, int last) {
    // Keys are list positions, which name other images in another list, so a new generation
    // empties the cache before the range is applied.
    if (generation != generation_) {
        textures_.clear();
        generation_ = generation;
    }
    std::erase_if(textures_, [first, last](const auto& entry) {
        return entry.first < first || entry.first >= last;
    });
}

const display::ImageTextures* ThumbnailTextures::texturesFor(filelist::FileList& list, int position,
                                                             display::gpu::Device& device) {
    // A cached entry is returned without looking at the queue or slot. Failures below are not
    // stored, so a later call tries again. The map owns the textures: the pointer holds until
    // `keepOnly` or `clear` drops the entry.
    if (const auto it = textures_.find(position); it != textures_.end()) return it->second.get();
    if (position < 0 || position >= list.count() || list.IsThumbnailQueued(position))
        return nullptr;
    decode::ImageSlot& slot = list.slot(position);
    if (!slot.loaded() || slot.pixels().empty()) return nullptr;
    std::shared_ptr<display::ImageTextures> textures = makeThumbnailTextures(slot, device);
    if (!textures || textures->tiles.empty()) return nullptr;
    return (textures_[position] = std::move(textures)).get();
}

}  // namespace tesuvo::widgets
