#pragma once

#include "display/TileLayout.h"
#include "display/gpu/Matrix.h"

#include <array>
#include <memory>
#include <vector>

namespace tesuvo::display {

class ImageTextures;

// One image the frame draws: where its quad sits in the scene and what it samples. The view keeps
// a current list and, while a transition runs, a previous one. GUI thread only.
struct DisplayItem {
    bool ready = false;                       // textures and cells exist
    std::shared_ptr<ImageTextures> textures;  // the tiles of the image (shared with its slot)
    std::vector<Cell> cells;                  // 64-pixel pieces of the image
    int imageWidth = 0, imageHeight = 0;      // pixels of the full picture: placing and zoom
    int pixelWidth = 0, pixelHeight = 0;      // pixels of the textures: fewer when decoded smaller
    bool stale = false;  // the slot took a full picture: new textures at the next frame
    double quadWidth = 0, quadHeight = 0;  // world units
    int slot = -1;                         // ring index of the document slot holding the image
    bool movie = false;                    // a movie's frames
    bool vector = false;                   // a vector picture, which renders again at any size
    bool rowsTopDown = false;              // texture row 0 holds the top of the picture
    bool visible = true;
    double magnification = 1;  // screen pixels per image pixel, measured when drawn
    double opacity = 1;
    std::array<float, 3> scale{1, 1, 1};
    gpu::Quaternion orientation;
    std::array<float, 3> offset{0, 0, 0};    // applied after scaling
    std::array<float, 3> position{0, 0, 0};  // the twin placement, set every frame

    // Used by the transitions only.
    bool usePieceMatrix = false;
    gpu::Matrix pieceMatrix = gpu::Matrix::identity();
    bool usePerPieceMatrices = false;
    std::vector<gpu::Matrix> perPieceMatrices;
    bool usePerPieceOffsets = false;
    std::vector<std::array<float, 3>> perPieceOffsets;

    // Texture pixels per picture pixel (below 1 for a picture decoded smaller for the view).
    double texelsPerPixel() const {
        return imageWidth > 0 && pixelWidth > 0 ? double(pixelWidth) / imageWidth : 1.0;
    }

    // Back to the values of a newly shown image; the image itself (slot, textures) stays.
    void resetPlacement() {
        visible = true;
        magnification = 1;
        opacity = 1;
        scale = {1, 1, 1};
        orientation = {};
        offset = {0, 0, 0};
        position = {0, 0, 0};
        usePieceMatrix = false;
        pieceMatrix = gpu::Matrix::identity();
        usePerPieceMatrices = false;
        perPieceMatrices.clear();
        usePerPieceOffsets = false;
        perPieceOffsets.clear();
    }
};

}  // namespace tesuvo::display
