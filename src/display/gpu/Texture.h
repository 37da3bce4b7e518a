#pragma once

#include <QOpenGLFunctions_3_3_Core>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tesuvo::display::gpu {

enum class TextureFormat : uint8_t {
    BGRA8,     // 32-bit texels, bytes blue, green, red, alpha
    ARGB4444,  // 16-bit texels, alpha in the top four bits (the text pages)
};

// How rows handed to uploadRows are laid out: 32-bit blue-green-red-alpha, or 24-bit
// blue-green-red with rows padded to 4 bytes (alpha becomes opaque).
enum class SourceLayout : uint8_t { BGRA, BGR };

// GL names whose owners went away on some thread; the device deletes them on the GUI thread with
// its context current. Shared so that it outlives whichever of device and texture dies last.
class TextureGraveyard {
public:
    void bury(GLuint name);
    std::vector<GLuint> takeAll();

private:
    std::mutex mutex_;
    std::vector<GLuint> names_;
};

// A GL_TEXTURE_2D_ARRAY whose layers are handed out one by one as textures of one size, format
// and level count. Tiles of one size thus share an array and an image draws in a few calls.
// Layers are given out on the GUI thread; they may come back from any thread.
class TextureArray : public std::enable_shared_from_this<TextureArray> {
public:
    TextureArray(GLuint name, int width, int height, TextureFormat format, int levels, int capacity,
                 std::shared_ptr<TextureGraveyard> graveyard);
    ~TextureArray();
    TextureArray(const TextureArray&) = delete;
    TextureArray& operator=(const TextureArray&) = delete;

    GLuint name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    TextureFormat format() const { return format_; }
    int levels() const { return levels_; }
    int capacity() const { return capacity_; }

    // A free layer, or -1.
    int takeLayer();
    void returnLayer(int layer);
    int layersInUse() const;

private:
    GLuint name_;
    int width_, height_;
    TextureFormat format_;
    int levels_;
    int capacity_;
    std::shared_ptr<TextureGraveyard> graveyard_;
    mutable std::mutex mutex_;
    std::vector<int> freeLayers_;  // guarded by mutex_
};

// One texture: a layer of an array. Uploading needs the device's context current (GUI thread);
// dropping the last reference may happen anywhere and only gives the layer back.
class Texture {
public:
    Texture(std::shared_ptr<TextureArray> array, int layer, QOpenGLFunctions_3_3_Core* gl);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return array_->width(); }
    int height() const { return array_->height(); }
    int levels() const { return array_->levels(); }
    TextureFormat format() const { return array_->format(); }
    int layer() const { return layer_; }
    const TextureArray* array() const { return array_.get(); }
    GLuint arrayName() const { return array_->name(); }

    // Writes a rectangle of one level from rows `rowTexels` texels apart.
    void upload(int level, int x, int y, int width, int height, const void* texels, int rowTexels);
    // The same from decoded bitmap rows `rowPixels` pixels long.
    void uploadRows(int level, int x, int y, int width, int height, const void* rows, int rowPixels,
                    SourceLayout layout);
    // Level 0 of `count` consecutive layers from this one on, from decoded bitmap rows: layer k
    // takes the height rows that follow those of layer k - 1.
    void uploadLayers(int count, const void* rows, int rowPixels, SourceLayout layout);
    // Fills every level below the first from the first (the whole array, all layers).
    void generateMipmaps();

private:
    std::shared_ptr<TextureArray> array_;
    int layer_;
    QOpenGLFunctions_3_3_Core* gl_;
};

using TextureRef = std::shared_ptr<Texture>;

// Where each tile of a picture lives: a small integer texture with, per tile, the index of its
// texture array among the picture's arrays and its layer (-1, -1 for a tile without a texture).
// Lets one quad draw every tile of an array. Freed like a texture array, from any thread.
class TileTable {
public:
    TileTable(GLuint name, int columns, int rows, std::shared_ptr<TextureGraveyard> graveyard)
        : name_(name), columns_(columns), rows_(rows), graveyard_(std::move(graveyard)) {}
    ~TileTable() { graveyard_->bury(name_); }
    TileTable(const TileTable&) = delete;
    TileTable& operator=(const TileTable&) = delete;

    GLuint name() const { return name_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }

private:
    GLuint name_;
    int columns_, rows_;
    std::shared_ptr<TextureGraveyard> graveyard_;
};

// The number of levels of a full chain for a size.
int fullMipLevels(int width, int height);

}  // namespace tesuvo::display::gpu
