/*
 * Hands out layers of shared array textures, fills them from bitmap rows and gives them back. A
 * Texture holds one layer and a shared reference to its array, so the array outlives its last
 * texture and only then puts its GL name in the graveyard. Destruction makes no GL call, which
 * lets it happen on another thread; uploads do call GL and leave the changed unpack settings at
 * their defaults.
 */
#include "display/gpu/Texture.h"

#include <algorithm>

namespace tesuvo::display::gpu {

void TextureGraveyard::bury(GLuint name) {
    std::lock_guard lock(mutex_);
    names_.push_back(name);
}

std::vector<GLuint> TextureGraveyard::takeAll() {
    std::lock_guard lock(mutex_);
    // The swap leaves an empty list under the lock, so a name is handed out for deletion only
    // once.
    return std::exchange(names_, {});
}

TextureArray::TextureArray(GLuint name, int width, int height, TextureFormat format, int levels,
                           int capacity, std::shared_ptr<TextureGraveyard> graveyard)
    : name_(name),
      width_(width),
      height_(height),
      format_(format),
      levels_(levels),
      capacity_(capacity),
      graveyard_(std::move(graveyard)) {
    // Handed out from the back: layer 0 first.
    for (int layer = capacity - 1; layer >= 0; --layer) freeLayers_.push_back(layer);
}

TextureArray::~TextureArray() {
    graveyard_->bury(name_);
}

int TextureArray::takeLayer() {
    std::lock_guard lock(mutex_);
    if (freeLayers_.empty()) return -1;
    const int layer = freeLayers_.back();
    freeLayers_.pop_back();
    return layer;
}

// The layer goes on the back and is thus the next one handed out. It must come back once only, or
// two textures would share it.
void TextureArray::returnLayer(int layer) {
    std::lock_guard lock(mutex_);
    freeLayers_.push_back(layer);
}

int TextureArray::layersInUse() const {
    std::lock_guard lock(mutex_);
    return capacity_ - int(freeLayers_.size());
}

Texture::Texture(std::shared_ptr<TextureArray> array, int layer, QOpenGLFunctions_3_3_Core* gl)
    : array_(std::move(array)), layer_(layer), gl_(gl) {}

Texture::~Texture() {
    array_->returnLayer(layer_);
}

void Texture::upload(int level, int x, int y, int width, int height, const void* texels,
                     int rowTexels) {
    if (width <= 0 || height <= 0 || !texels) return;
    gl_->glBindTexture(GL_TEXTURE_2D_ARRAY, array_->name());
    gl_->glPixelStorei(GL_UNPACK_ROW_LENGTH, rowTexels);
    // Rows are exactly rowTexels apart. With the default alignment of 4, a row of three 16-bit
    // texels (6 bytes) would be stepped as 8.
    gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Both _REV types read a texel as one integer with blue in the lowest bits and alpha in the
    // highest.
    if (format() == TextureFormat::BGRA8)
        gl_->glTexSubImage3D(GL_TEXTURE_2D_ARRAY, level, x, y, layer_, width, height, 1, GL_BGRA,
                             GL_UNSIGNED_INT_8_8_8_8_REV, texels);
    else
        gl_->glTexSubImage3D(GL_TEXTURE_2D_ARRAY, level, x, y, layer_, width, height, 1, GL_BGRA,
                             GL_UNSIGNED_SHORT_4_4_4_4_REV, texels);
    gl_->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void Texture::uploadRows(int level, int x, int y, int width, int height, const void* rows,
                         int rowPixels, SourceLayout layout) {
    if (layout == SourceLayout::BGRA) return upload(level, x, y, width, height, rows, rowPixels);
    if (width <= 0 || height <= 0 || !rows) return;
    gl_->glBindTexture(GL_TEXTURE_2D_ARRAY, array_->name());
    gl_->glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPixels);
    // Matches the padding of 24-bit rows: 5 pixels are 15 bytes, and the next row starts at byte
    // 16.
    gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl_->glTexSubImage3D(GL_TEXTURE_2D_ARRAY, level, x, y, layer_, width, height, 1, GL_BGR,
                         GL_UNSIGNED_BYTE, rows);
    gl_->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// Overwrites layers layer_ to layer_ + count - 1, so the caller must hold all of them, not just
// this one.
void Texture::uploadLayers(int count, const void* rows, int rowPixels, SourceLayout layout) {
    if (count <= 0 || !rows) return;
    gl_->glBindTexture(GL_TEXTURE_2D_ARRAY, array_->name());
    gl_->glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPixels);
    gl_->glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, height());
    gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (layout == SourceLayout::BGRA)
        gl_->glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, layer_, width(), height(), count,
                             GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows);
    else
        gl_->glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, layer_, width(), height(), count, GL_BGR,
                             GL_UNSIGNED_BYTE, rows);
    gl_->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl_->glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
}

// Lower levels uploaded by hand to other layers of the array are overwritten too.
void Texture::generateMipmaps() {
    if (levels() <= 1) return;
    gl_->glBindTexture(GL_TEXTURE_2D_ARRAY, array_->name());
    gl_->glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
}

// Halves the longer side down to 1: 300 x 200 goes 300, 150, 75, 37, 18, 9, 4, 2, 1, which is 9
// levels.
int fullMipLevels(int width, int height) {
    int levels = 1;
    for (int size = std::max(width, height); size > 1; size /= 2) ++levels;
    return levels;
}

}  // namespace tesuvo::display::gpu
