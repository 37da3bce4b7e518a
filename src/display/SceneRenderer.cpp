/*
 * Turns display items, background pictures and flat shapes into vertices and device state, then
 * hands them to the device. For items, `drawItems` sets the world matrix and stage 0, `beginLooks`
 * adds the base texture or effect, `drawTiles` or `drawCells` builds the quads, and `endLooks`
 * takes the additions away before the next item. Picture coordinates count from the bottom-left
 * corner, while the pre-transformed drawing of backgrounds, shapes and panel pictures counts down
 * from the top of the client area, so those paths flip tile rows. The shape methods and
 * `drawPicture` put back the stage 0 state they found but leave no texture bound there.
 */
#include "display/SceneRenderer.h"

#include "platform/SettingsStore.h"

#include <algorithm>
#include <cmath>

namespace tesuvo::display {

namespace {

// Leaves z and the second coordinate pair at the vertex's defaults; `drawCells` sets z afterwards,
// and `setBaseCoord` fills the second pair when a base texture is in use.
gpu::Vertex sceneVertex(float x, float y, float u, float v, float layer, uint32_t color) {
    gpu::Vertex vertex;
    vertex.x = x;
    vertex.y = y;
    vertex.color = color;
    vertex.u0 = u;
    vertex.v0 = v;
    vertex.layer = layer;
    return vertex;
}

// The vertex colour alone: untextured fills and lines.
gpu::StageState diffuseOnly() {
    // Colour and alpha are both taken from the vertex, so a shape's alpha reaches the blending
    // unchanged, whatever texture was bound before.
    gpu::StageState state;
    state.colorOp = gpu::TextureOp::SelectArg1;
    state.colorArg1 = gpu::TextureArg::Diffuse;
    state.alphaOp = gpu::TextureOp::SelectArg1;
    state.alphaArg1 = gpu::TextureArg::Diffuse;
    return state;
}

// Corners 1 and 2 are shared as the diagonal. The order 0, 1, 2 and then 2, 1, 3 gives both
// triangles the same winding, so they face the same way. Callers must keep to this corner order.
void appendQuad(std::vector<gpu::Vertex>& out, const gpu::Vertex (&corners)[4]) {
    // Corners: bottom-left, bottom-right, top-left, top-right; two triangles.
    for (int i : {0, 1, 2, 2, 1, 3}) out.push_back(corners[i]);
}

// The value comes from the base texture's configuration, so it is range-checked before the cast: 1
// to 5 pass through, while 0 or 6 and above become Mirror.
gpu::Address addressOf(uint32_t value) {
    return value >= 1 && value <= 5 ? gpu::Address(value) : gpu::Address::Mirror;
}

}  // namespace

// Works in three steps: position within the picture, correction for the quad's shape, then scaling
// to the used part of the texture. Example: u and v run 0..1 on a 400 x 200 quad; the bottom edge
// (y = 0) gives t = 1, the shape halves it to 0.5, and a base picture 96 rows high in a 128-row
// texture makes it 0.375.
std::array<float, 2> baseTextureCoord(const SceneLooks& looks, double x, double y, int width,
                                      int height, double quadWidth, double quadHeight,
                                      int textureWidth, int textureHeight) {
    const BaseTextureConfig& c = looks.base;
    double s = c.u0 + (double(c.u1) - c.u0) * x / std::max(1, width);
    // y counts up from the picture's bottom but t runs down, hence `height - y`: the top edge gets
    // v0 and the bottom edge v1.
    double t = c.v0 + (double(c.v1) - c.v0) * (height - y) / std::max(1, height);
    // Only the coordinate along the shorter side shrinks, which keeps one unit of s and t the same
    // length on the quad. A square quad takes the second branch with a factor of 1, and a quad
    // without height skips both, avoiding a division by zero.
    if (quadHeight < quadWidth)
        t *= quadHeight / quadWidth;
    else if (quadHeight > 0)
        s *= quadWidth / quadHeight;
    s *= double(looks.basePictureWidth) / std::max(1, textureWidth);
    t *= double(looks.basePictureHeight) / std::max(1, textureHeight);
    return {float(s), float(t)};
}

// Must run after stage 0 is set and before the item's quads are drawn; `endLooks` undoes it. The
// base texture is tested first and returns early, so an effect given together with one is not set.
void SceneRenderer::beginLooks(const DisplayItem& item) {
    if (looks_.baseTexture) {
        gpu::SamplerState sampler;
        sampler.addressU = addressOf(looks_.base.addressU);
        sampler.addressV = addressOf(looks_.base.addressV);
        sampler.magFilter = sampler.minFilter = gpu::Filter::Linear;
        device_.setSampler(1, sampler);
        device_.setTexture(1, looks_.baseTexture);
        gpu::StageState stage;
        // The operation and its arguments come straight from the configuration as numbers, without
        // the range check that the address modes get.
        stage.colorOp = gpu::TextureOp(looks_.base.colorOp);
        stage.colorArg1 = int(looks_.base.colorArg1);
        stage.colorArg2 = int(looks_.base.colorArg2);
        // The alpha of the first stage passes through.
        stage.alphaOp = gpu::TextureOp::SelectArg2;
        stage.alphaArg1 = gpu::TextureArg::Factor;
        stage.alphaArg2 = gpu::TextureArg::Current;
        device_.setStage(1, stage);
        // Only the low eight bits count, and they land in the factor's alpha byte: 128 becomes
        // 0x80000000. The factor's colour bytes stay zero.
        device_.setTextureFactor(uint32_t(looks_.base.factorAlpha & 0xFF) << 24);
        // The device receives the share of the texture's rows that the base picture fills, for
        // example 96 / 128 = 0.75; `endLooks` sets it back to 0.
        device_.setStage1PictureHeight(float(looks_.basePictureHeight) /
                                       float(std::max(1, looks_.baseTexture->height())));
        return;
    }
    if (!looks_.effect) return;
    // A picture without tiles gives the effect no texel size (the device keeps the last one).
    const auto& tiles = item.textures->tiles;
    // The first tile's texture size stands for the whole picture here, whatever the sizes of the
    // later tiles.
    const TileRect first = tiles.empty() ? TileRect{} : tiles.front().rect;
    device_.setEffectPicture(tiles.empty() ? 0 : first.texWidth,
                             tiles.empty() ? 0 : first.texHeight, item.pixelWidth,
                             item.pixelHeight);
    device_.setEffect(looks_.effect);
}

// The effect is cleared in either case, so the next item, or whatever is drawn after the items,
// starts without one. Stage 1 is only touched if `beginLooks` set it up.
void SceneRenderer::endLooks() {
    if (looks_.baseTexture) {
        device_.setStage(1, gpu::StageState{});
        device_.setTexture(1, nullptr);
        device_.setStage1PictureHeight(0);
    }
    device_.setEffect(nullptr);
}

// (x, y) is the point's place in the unmoved picture, not on the screen. Without a base texture
// the vertex keeps its default second coordinates.
void SceneRenderer::setBaseCoord(gpu::Vertex& vertex, const DisplayItem& item, double x,
                                 double y) const {
    if (!looks_.baseTexture) return;
    const std::array<float, 2> st = baseTextureCoord(
        looks_, x, y, item.pixelWidth, item.pixelHeight, item.quadWidth, item.quadHeight,
        looks_.baseTexture->width(), looks_.baseTexture->height());
    vertex.u1 = st[0];
    vertex.v1 = st[1];
}

void SceneRenderer::drawItems(std::vector<DisplayItem>& items, bool halfPixelOffset) {
    // The caller can switch the shift off for every item. The looks' own switch belongs to the
    // effect, so it is ignored when a base texture is in use, since the effect is then left out.
    halfPixelOffset = halfPixelOffset && (looks_.baseTexture || looks_.halfPixelOffset);
    const gpu::Viewport& viewport = device_.viewport();
    const ClientSize viewportSize{viewport.width, viewport.height};
    for (DisplayItem& item : items) {
        // These tests guard what follows: `beginLooks` and both draw methods dereference the
        // textures, and the scale factors divide by the pixel size. A skipped item keeps the
        // magnification it had before.
        if (!item.visible || !item.ready || !item.textures || item.imageWidth <= 0 ||
            item.imageHeight <= 0 || item.pixelWidth <= 0 || item.pixelHeight <= 0)
            continue;
        const gpu::Matrix world = worldMatrix(item);
        device_.setTransform(gpu::TransformKind::World, world);
        // Written back into the item, which is why the list is not const. It is computed from the
        // same world matrix the device has just been given, with the view and projection now set
        // there.
        item.magnification =
            magnification(item, world, device_.transform(gpu::TransformKind::View),
                          device_.transform(gpu::TransformKind::Projection), viewportSize);
        const gpu::Vector3 shift = halfPixelOffset ? halfTexelShift(item) : gpu::Vector3{};
        // Clamping comes before the conversion, so an opacity outside 0..1 cannot spill into the
        // colour bits. An opacity of 0.5 gives 127.5, rounded to 128, and the vertex colour
        // 0x80FFFFFF: white leaves the texture's colour alone and only the alpha fades it.
        const uint32_t alpha = uint32_t(std::lround(std::clamp(item.opacity, 0.0, 1.0) * 255));
        const uint32_t color = alpha << 24 | 0x00FFFFFFu;
        device_.setStage(0, gpu::StageState::modulate());
        beginLooks(item);
        // Any one kind of piece movement needs separate cells; without one, whole tiles can share
        // draw calls.
        if (item.usePieceMatrix || item.usePerPieceMatrices || item.usePerPieceOffsets)
            drawCells(item, shift, color);
        else
            drawTiles(item, shift, color);
        endLooks();
    }
    // World and texture 0 are shared device state; resetting them keeps the last item's placement
    // and picture out of later drawing.
    device_.setTransform(gpu::TransformKind::World, gpu::Matrix::identity());
    device_.setTexture(0, nullptr);
}

// Builds the quad around the origin, so the world matrix turns and scales the picture about its
// centre. Example: 1024 texels on a quad 512 wide scale by 0.5, and a tile starting at texel 256
// has its left edge at 128 - 256 = -128.
void SceneRenderer::drawTiles(const DisplayItem& item, const gpu::Vector3& shift, uint32_t color) {
    // Tiles are in texture pixels; the quad spans the full picture.
    const float scaleX = float(item.quadWidth) / float(item.pixelWidth);
    const float scaleY = float(item.quadHeight) / float(item.pixelHeight);
    const float halfWidth = float(item.quadWidth) / 2, halfHeight = float(item.quadHeight) / 2;
    const ImageTextures& textures = *item.textures;
    // The table path has no swap of v for pictures stored from the top row down, so those take the
    // batch path below.
    if (textures.table && !item.rowsTopDown) {
        // One quad per texture array; the shader finds each fragment's tile.
        for (size_t a = 0; a < textures.arrays.size(); ++a) {
            const ImageTextures::ArrayPart& part = textures.arrays[a];
            const float left = scaleX * float(part.x0) - halfWidth + shift.x;
            const float right = scaleX * float(part.x1) - halfWidth + shift.x;
            const float bottom = scaleY * float(part.y0) - halfHeight + shift.y;
            const float top = scaleY * float(part.y1) - halfHeight + shift.y;
            // Texture coordinates here are picture texels rather than 0..1, because the shader
            // needs them to find the tile. That also lets the loop below pass u0 and v0 on as the
            // picture position for the base texture.
            gpu::Vertex strip[4] = {
                sceneVertex(left, bottom, float(part.x0), float(part.y0), 0, color),
                sceneVertex(right, bottom, float(part.x1), float(part.y0), 0, color),
                sceneVertex(left, top, float(part.x0), float(part.y1), 0, color),
                sceneVertex(right, top, float(part.x1), float(part.y1), 0, color)};
            for (gpu::Vertex& vertex : strip) setBaseCoord(vertex, item, vertex.u0, vertex.v0);
            device_.setTexture(0, part.texture);
            device_.drawTiled(strip, 4, *textures.table, int(a), textures.tileWidth,
                              textures.tileHeight);
        }
        return;
    }
    // One batch per texture array: an image of equal tiles draws in a call or a few.
    struct Batch {
        // The first texture met from an array stands for all of it: binding it serves the whole
        // batch, and each vertex's layer selects the tile.
        const gpu::Texture* texture;
        std::vector<gpu::Vertex> vertices;
    };
    std::vector<Batch> batches;
    for (const ImageTextures::Tile& tile : item.textures->tiles) {
        if (!tile.texture) continue;  // a hole where the texture could not be made
        const TileRect& r = tile.rect;
        const float left = scaleX * float(r.x0) - halfWidth + shift.x;
        const float right = scaleX * float(r.x1) - halfWidth + shift.x;
        const float bottom = scaleY * float(r.y0) - halfHeight + shift.y;
        const float top = scaleY * float(r.y1) - halfHeight + shift.y;
        // An edge tile may fill only part of its texture: 100 texels in a texture 256 wide give u1
        // = 0.390625, so the unused rest is not drawn.
        const float u1 = float(r.x1 - r.x0) / float(r.texWidth);
        float v0 = 0, v1 = float(r.y1 - r.y0) / float(r.texHeight);
        // Only the lookup inside the tile is flipped. The quad's position and the base texture's
        // coordinates still follow the picture.
        if (item.rowsTopDown) std::swap(v0, v1);
        const float layer = float(tile.texture->layer());
        gpu::Vertex corners[4] = {sceneVertex(left, bottom, 0, v0, layer, color),
                                  sceneVertex(right, bottom, u1, v0, layer, color),
                                  sceneVertex(left, top, 0, v1, layer, color),
                                  sceneVertex(right, top, u1, v1, layer, color)};
        setBaseCoord(corners[0], item, r.x0, r.y0);
        setBaseCoord(corners[1], item, r.x1, r.y0);
        setBaseCoord(corners[2], item, r.x0, r.y1);
        setBaseCoord(corners[3], item, r.x1, r.y1);
        // Tiles are matched by array, not by texture, so differing layers of one array join the
        // same batch. Batches are drawn in the order in which their arrays first appear.
        auto batch = std::find_if(batches.begin(), batches.end(), [&tile](const Batch& b) {
            return b.texture->array() == tile.texture->array();
        });
        if (batch == batches.end())
            batch = batches.insert(batches.end(), Batch{tile.texture.get(), {}});
        appendQuad(batch->vertices, corners);
    }
    for (const Batch& batch : batches) {
        device_.setTexture(0, batch.texture);
        device_.drawTriangleBatch(batch.vertices.data(), int(batch.vertices.size()));
    }
}

// Each cell is moved on the CPU and drawn as its own strip, in list order. A cell's index also
// selects its matrix and offset, so those lists must run parallel to `cells`; where a list is
// shorter, the remaining cells go without that movement.
void SceneRenderer::drawCells(const DisplayItem& item, const gpu::Vector3& shift, uint32_t color) {
    // Tiles are in texture pixels; the quad spans the full picture.
    const float scaleX = float(item.quadWidth) / float(item.pixelWidth);
    const float scaleY = float(item.quadHeight) / float(item.pixelHeight);
    const float halfWidth = float(item.quadWidth) / 2, halfHeight = float(item.quadHeight) / 2;
    const auto& tiles = item.textures->tiles;
    for (size_t i = 0; i < item.cells.size(); ++i) {
        const Cell& cell = item.cells[i];
        // A cell whose tile index is out of range, or whose tile has no texture, is left out and
        // the others still draw.
        if (cell.tileIndex < 0 || size_t(cell.tileIndex) >= tiles.size()) continue;
        const gpu::TextureRef& texture = tiles[size_t(cell.tileIndex)].texture;
        if (!texture) continue;
        const gpu::Vector3 corner[4] = {
            {scaleX * float(cell.x0) - halfWidth, scaleY * float(cell.y0) - halfHeight, 0},
            {scaleX * float(cell.x1) - halfWidth, scaleY * float(cell.y0) - halfHeight, 0},
            {scaleX * float(cell.x0) - halfWidth, scaleY * float(cell.y1) - halfHeight, 0},
            {scaleX * float(cell.x1) - halfWidth, scaleY * float(cell.y1) - halfHeight, 0}};
        // Corners 0 and 3 lie on a diagonal, so their average is the middle of the cell before any
        // movement. Both matrices below use this same centre.
        const gpu::Vector3 centre{(corner[0].x + corner[3].x) / 2, (corner[0].y + corner[3].y) / 2,
                                  0};
        gpu::Vector3 moved[4];
        for (int k = 0; k < 4; ++k) {
            // The order matters: the common matrix, then the cell's own matrix, then its offset.
            // Since the offset is added last, the matrices do not turn or scale it.
            gpu::Vector3 p = corner[k];
            // Piece matrices turn and scale a cell about its own centre.
            if (item.usePieceMatrix) p = gpu::transformCoord(p - centre, item.pieceMatrix) + centre;
            if (item.usePerPieceMatrices && i < item.perPieceMatrices.size())
                p = gpu::transformCoord(p - centre, item.perPieceMatrices[i]) + centre;
            if (item.usePerPieceOffsets && i < item.perPieceOffsets.size()) {
                const auto& o = item.perPieceOffsets[i];
                p = p + gpu::Vector3{o[0], o[1], o[2]};
            }
            // The half-texel shift comes after the movement, so it is the same for every cell
            // however far the cell has turned.
            moved[k] = p + shift;
        }
        const float layer = float(texture->layer());
        gpu::Vertex strip[4];
        // Texture coordinates come ready from the cell, in the corner order used above:
        // bottom-left, bottom-right, top-left, top-right.
        const float us[4] = {cell.u0, cell.u1, cell.u0, cell.u1};
        const float vs[4] = {cell.v0, cell.v0, cell.v1, cell.v1};
        const int xs[4] = {cell.x0, cell.x1, cell.x0, cell.x1};
        const int ys[4] = {cell.y0, cell.y0, cell.y1, cell.y1};
        for (int k = 0; k < 4; ++k) {
            strip[k] = sceneVertex(moved[k].x, moved[k].y, us[k], vs[k], layer, color);
            strip[k].z = moved[k].z;
            // The cell's original texels are passed, not the moved corners, so the base texture's
            // grain travels with the piece.
            setBaseCoord(strip[k], item, xs[k], ys[k]);
        }
        device_.setTexture(0, texture.get());
        // The final `false` marks vertices that still have to go through the world, view and
        // projection matrices, unlike the shapes in client pixels further down.
        device_.drawTriangleStrip(strip, 4, false);
    }
}

// Works out the size of one cell, then repeats every picture tile across all cells in one batch
// per tile. Example: a 500 x 300 picture fitted to the width of a 1000 x 800 client gives a 1000 x
// 600 cell, so one column and two rows, the second cut off by the client's edge.
void SceneRenderer::drawBackgroundImage(const ImageTextures& picture, int pattern,
                                        ClientSize client, uint32_t backgroundArgb) {
    if (picture.width <= 0 || picture.height <= 0) return;
    // A pattern that matches none of the branches keeps the picture's own size.
    double cellWidth = picture.width, cellHeight = picture.height;
    if (pattern == platform::choice::BGImageTilePattern::FitWidth) {
        cellWidth = client.width;
        cellHeight = double(client.width) * picture.height / picture.width;
    } else if (pattern == platform::choice::BGImageTilePattern::FitHeight) {
        cellHeight = client.height;
        cellWidth = double(client.height) * picture.width / picture.height;
    } else if (pattern == platform::choice::BGImageTilePattern::FitWindow) {
        // One copy stretched over the whole client area.
        cellWidth = client.width;
        cellHeight = client.height;
    }
    // Stops before the divisions below when a fitted size comes to nothing, as with an empty
    // client area, and keeps the row and column counts from growing past the client's pixels.
    if (cellWidth < 1 || cellHeight < 1) return;
    // Only the alpha of the background colour is used; the white colour bits leave the picture's
    // own colours as they are.
    const uint32_t color = (backgroundArgb & 0xFF000000u) | 0x00FFFFFFu;
    const double sx = cellWidth / picture.width, sy = cellHeight / picture.height;

    // With a destination factor of zero, nothing drawn earlier shows through: the result is the
    // source colour times its alpha, so a lower alpha darkens the picture towards black.
    device_.setAlphaBlend(true, gpu::Blend::SrcAlpha, gpu::Blend::Zero);
    device_.setDepthTest(false);
    device_.setDepthWrite(false);
    device_.setStage(0, gpu::StageState::modulate());
    // Rounded up so that a partly visible cell still covers the right or bottom edge: 1000 / 300
    // gives four columns.
    const int columns = int(std::ceil(client.width / cellWidth));
    const int rows = int(std::ceil(client.height / cellHeight));
    for (const ImageTextures::Tile& tile : picture.tiles) {
        if (!tile.texture) continue;
        const TileRect& r = tile.rect;
        const float u1 = float(r.x1 - r.x0) / float(r.texWidth);
        const float v1 = float(r.y1 - r.y0) / float(r.texHeight);
        std::vector<gpu::Vertex> vertices;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                // Tile y counts from the picture's bottom; screen y from the top.
                const float left = float(column * cellWidth + r.x0 * sx) - 0.5f;
                // Left and right edges are both computed from the cell's origin, so neighbouring
                // tiles meet at the same coordinate even when the scale is fractional.
                const float right = float(column * cellWidth + r.x1 * sx) - 0.5f;
                // In a picture 300 high, a tile spanning rows 256 to 300 starts at 0 from the
                // cell's top and ends at 44, before scaling.
                const float top = float(row * cellHeight + (picture.height - r.y1) * sy) - 0.5f;
                const float bottom = float(row * cellHeight + (picture.height - r.y0) * sy) - 0.5f;
                const float layer = float(tile.texture->layer());
                const gpu::Vertex corners[4] = {sceneVertex(left, bottom, 0, 0, layer, color),
                                                sceneVertex(right, bottom, u1, 0, layer, color),
                                                sceneVertex(left, top, 0, v1, layer, color),
                                                sceneVertex(right, top, u1, v1, layer, color)};
                appendQuad(vertices, corners);
            }
        device_.setTexture(0, tile.texture.get());
        device_.drawTriangleBatch(vertices.data(), int(vertices.size()), true);
    }
    device_.setTexture(0, nullptr);
    // Blending and depth writing go to these fixed values, not to whatever was set on entry.
    device_.setDepthWrite(true);
    device_.setAlphaBlend(true, gpu::Blend::SrcAlpha, gpu::Blend::InvSrcAlpha);
}

// A gradient between two equal colours, so both fills cover exactly the same pixels.
void SceneRenderer::fillRect(const PixelRect& rect, uint32_t argb) {
    fillGradient(rect, argb, argb);
}

void SceneRenderer::outlineRect(const PixelRect& rect, uint32_t argb) {
    // Line pixels sit on whole coordinates: the last row and column inside the rectangle.
    const float l = float(rect.left), r = float(rect.right - 1);
    const float t = float(rect.top), b = float(rect.bottom - 1);
    // The fifth point repeats the first, because a line strip does not close itself.
    gpu::Vertex strip[5] = {sceneVertex(l, t, 0, 0, 0, argb), sceneVertex(r, t, 0, 0, 0, argb),
                            sceneVertex(r, b, 0, 0, 0, argb), sceneVertex(l, b, 0, 0, 0, argb),
                            sceneVertex(l, t, 0, 0, 0, argb)};
    // The caller may be in the middle of textured drawing, so stage 0 is saved and put back.
    // Texture 0 is not: a caller that goes on with a picture must bind it again.
    const gpu::StageState previous = device_.stage(0);
    device_.setStage(0, diffuseOnly());
    device_.setTexture(0, nullptr);
    device_.drawLineStrip(strip, 5, true);
    device_.setStage(0, previous);
}

void SceneRenderer::fillGradient(const PixelRect& rect, uint32_t topArgb, uint32_t bottomArgb) {
    // Whole coordinates are pixel centres, so the edges move back by half a pixel. A rectangle
    // from 10 to 20 spans 9.5 to 19.5 and fills pixels 10 to 19, leaving out the right edge; the
    // same holds for the bottom.
    const float l = float(rect.left) - 0.5f, r = float(rect.right) - 0.5f;
    const float t = float(rect.top) - 0.5f, b = float(rect.bottom) - 0.5f;
    gpu::Vertex strip[4] = {
        sceneVertex(l, t, 0, 0, 0, topArgb), sceneVertex(r, t, 0, 0, 0, topArgb),
        sceneVertex(l, b, 0, 0, 0, bottomArgb), sceneVertex(r, b, 0, 0, 0, bottomArgb)};
    const gpu::StageState previous = device_.stage(0);
    device_.setStage(0, diffuseOnly());
    device_.setTexture(0, nullptr);
    device_.drawTriangleStrip(strip, 4, true);
    device_.setStage(0, previous);
}

void SceneRenderer::fillTriangles(const std::vector<LinePoint>& corners) {
    // Fewer than three points make no triangle, and the device state is left untouched.
    if (corners.size() < 3) return;
    std::vector<gpu::Vertex> vertices;
    vertices.reserve(corners.size());
    for (const LinePoint& p : corners)
        vertices.push_back(sceneVertex(float(p.x) - 0.5f, float(p.y) - 0.5f, 0, 0, 0, p.argb));
    const gpu::StageState previous = device_.stage(0);
    device_.setStage(0, diffuseOnly());
    device_.setTexture(0, nullptr);
    // Points beyond the last complete triangle are dropped: with eight points, 8 / 3 * 3 draws
    // six.
    device_.drawTriangleBatch(vertices.data(), int(vertices.size() / 3 * 3), true);
    device_.setStage(0, previous);
}

void SceneRenderer::drawLineStrip(const std::vector<LinePoint>& points) {
    if (points.size() < 2) return;
    std::vector<gpu::Vertex> vertices;
    vertices.reserve(points.size());
    // Unlike the filled shapes, lines get no half-pixel shift, because their points name the
    // pixels themselves.
    for (const LinePoint& p : points)
        vertices.push_back(sceneVertex(float(p.x), float(p.y), 0, 0, 0, p.argb));
    const gpu::StageState previous = device_.stage(0);
    device_.setStage(0, diffuseOnly());
    device_.setTexture(0, nullptr);
    device_.drawLineStrip(vertices.data(), int(vertices.size()), true);
    device_.setStage(0, previous);
}

// The colour multiplies the picture, so opaque white shows it unchanged and a lower alpha fades
// it. Blending is left as the caller set it.
void SceneRenderer::drawPicture(const ImageTextures& picture, float left, float top, float right,
                                float bottom, uint32_t argb) {
    if (picture.width <= 0 || picture.height <= 0) return;
    // The two axes scale independently, so the caller must choose a rectangle of the right
    // proportions. A picture 200 wide drawn from 50 to 150 scales by 0.5, and texel 100 falls at
    // 50 + 50 - 0.5 = 99.5.
    const float sx = (right - left) / float(picture.width);
    const float sy = (bottom - top) / float(picture.height);
    const gpu::StageState previous = device_.stage(0);
    device_.setStage(0, gpu::StageState::modulate());
    for (const ImageTextures::Tile& tile : picture.tiles) {
        if (!tile.texture) continue;
        const TileRect& r = tile.rect;
        const float u1 = float(r.x1 - r.x0) / float(r.texWidth);
        const float v1 = float(r.y1 - r.y0) / float(r.texHeight);
        // Tile y counts from the picture's bottom; screen y from the top.
        const float l = left + float(r.x0) * sx - 0.5f, rr = left + float(r.x1) * sx - 0.5f;
        const float t = top + float(picture.height - r.y1) * sy - 0.5f;
        const float b = top + float(picture.height - r.y0) * sy - 0.5f;
        const float layer = float(tile.texture->layer());
        // v = 0 goes to the bottom corners, because the tile's first row is the lowest row of the
        // picture.
        gpu::Vertex strip[4] = {
            sceneVertex(l, b, 0, 0, layer, argb), sceneVertex(rr, b, u1, 0, layer, argb),
            sceneVertex(l, t, 0, v1, layer, argb), sceneVertex(rr, t, u1, v1, layer, argb)};
        device_.setTexture(0, tile.texture.get());
        device_.drawTriangleStrip(strip, 4, true);
    }
    device_.setTexture(0, nullptr);
    device_.setStage(0, previous);
}

}  // namespace tesuvo::display
