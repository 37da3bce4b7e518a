#pragma once

#include "display/ImageTextures.h"
#include "display/SceneRenderer.h"
#include "filelist/FileList.h"

#include <cstdint>
#include <map>
#include <memory>

namespace tesuvo::widgets {

// The textures of the thumbnails on screen (64-texel tiles), by list position. Only visible
// cells hold textures: at every frame those outside the visible range go back to the pool (the
// pixels stay in the list's slots), and a new list drops them all. GUI thread, the device's
// context current, the document's list lock held.
class ThumbnailTextures {
public:
    // Starts a frame showing positions first..last (last excluded) of the list of `generation`.
    void keepOnly(uint64_t generation, int first, int last);
    // The textures of a position whose thumbnail is ready (made by the worker and no longer
    // queued), made on first use; null when there is none yet.
    const display::ImageTextures* texturesFor(filelist::FileList& list, int position,
                                              display::gpu::Device& device);
    // Drops every texture (the device goes away).
    void clear() { textures_.clear(); }
    std::size_t size() const { return textures_.size(); }

private:
    uint64_t generation_ = 0;
    std::map<int, std::shared_ptr<display::ImageTextures>> textures_;
};

// Draws a thumbnail scaled to fit an edge x edge square at (left, top), centred in it.
void drawThumbnailInSquare(display::SceneRenderer& scene, const display::ImageTextures& picture,
                           int left, int top, int edge, uint32_t argb);

// Makes 64-texel textures of a ready thumbnail picture outside any slot bookkeeping: the slot's
// pixels stay (they are drawn again after scrolling back).
std::shared_ptr<display::ImageTextures> makeThumbnailTextures(decode::ImageSlot& slot,
                                                              display::gpu::Device& device);

}  // namespace tesuvo::widgets
