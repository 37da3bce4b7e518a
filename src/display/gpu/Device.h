#pragma once

#include "display/gpu/EffectProgram.h"
#include "display/gpu/GlProgram.h"
#include "display/gpu/Matrix.h"
#include "display/gpu/RenderStates.h"
#include "display/gpu/Texture.h"
#include "display/gpu/Vertex.h"

#include <QByteArray>
#include <QOpenGLFunctions_3_3_Core>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

class QOpenGLContext;

namespace tesuvo::display::gpu {

// What the context can do, read once after creation.
struct Capabilities {
    int maxTextureSize = 0;
    int maxArrayLayers = 0;
    bool anisotropicMag = false;  // the anisotropic filtering extension is there
    bool anisotropicMin = false;
    int maxAnisotropy = 1;
    bool autoMipMaps = true;  // the context fills mip levels itself
    QByteArray vendor, renderer, version, shadingLanguage;
};

// The OpenGL version a context offers, with its renderer when the context is current:
// "2.1 (llvmpipe (LLVM 15.0.6, 256 bits))". Any context will do, whatever its version.
QByteArray offeredGl(QOpenGLContext* context);

// The fixed-function drawing state the display code is written against, on an OpenGL 3.3 core
// context: two texture stages emulated by one shader program, samplers, blending, depth, the
// world, view and projection transforms (row-vector, left-handed) and strips drawn from vertices
// in memory through one streaming buffer.
//
// Pixel centres follow the design's rule (a pixel's centre lies on whole screen coordinates), so
// the half-pixel alignments of the drawing code land texels exactly on pixels.
//
// GUI thread only, with the context current. Made on every device creation and dropped before the
// context goes away.
class Device {
public:
    // Null with a reason when the context lacks OpenGL 3.3 core (`unavailable` set) or the
    // shader program does not build. The linked program is kept in the cache folder
    // (`TesuvoProgram.bin`), so a later start on the same driver need not compile it.
    static std::unique_ptr<Device> create(QOpenGLContext* context, QByteArray* error,
                                          bool* unavailable = nullptr);
    // The same with the program's binary kept in `programCacheFile` (empty: compiled every time).
    static std::unique_ptr<Device> create(QOpenGLContext* context, const QString& programCacheFile,
                                          QByteArray* error, bool* unavailable = nullptr);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    const Capabilities& caps() const { return caps_; }
    // The program came from the cache file rather than the compiler.
    bool programFromCache() const { return programFromCache_; }
    QOpenGLFunctions_3_3_Core& gl() { return *gl_; }
    // Lets a test take the path a context without automatic mip-maps takes.
    void setAutoMipMaps(bool on) { caps_.autoMipMaps = on; }
    // Lowers the largest texture the device makes, so a test can see creation fail.
    void limitTextureSize(int size) { caps_.maxTextureSize = std::min(caps_.maxTextureSize, size); }

    // Starts a frame into `framebuffer` of the given size: frees textures whose owners are gone,
    // binds the program and sets the full viewport.
    void beginFrame(GLuint framebuffer, int width, int height);
    int targetWidth() const { return targetWidth_; }
    int targetHeight() const { return targetHeight_; }
    // Draw calls since beginFrame (a benchmark watches it).
    int drawCalls() const { return drawCalls_; }

    // Clears colour (ARGB; the target keeps an opaque alpha) and depth.
    void clear(uint32_t argb, float depth);
    void setViewport(const Viewport& viewport);
    const Viewport& viewport() const { return viewport_; }
    void setTransform(TransformKind kind, const Matrix& matrix);
    const Matrix& transform(TransformKind kind) const { return transforms_[size_t(kind)]; }
    void setAlphaBlend(bool enabled, Blend source = Blend::SrcAlpha,
                       Blend destination = Blend::InvSrcAlpha);
    void setDepthTest(bool enabled);
    void setDepthWrite(bool enabled);
    void setStage(int stage, const StageState& state);
    const StageState& stage(int stage) const { return stages_[size_t(stage)]; }
    // The texture of a stage (null unbinds). Draws take its layer unless the vertices name one.
    void setTexture(int stage, const Texture* texture);
    void setSampler(int stage, const SamplerState& state);
    const SamplerState& sampler(int stage) const { return samplerStates_[size_t(stage)]; }
    void setTextureFactor(uint32_t argb);

    void drawTriangleStrip(const Vertex* vertices, int count, bool pretransformed);
    void drawLineStrip(const Vertex* vertices, int count, bool pretransformed);
    // Independent triangles whose stage-0 layer comes from each vertex: many tiles (or glyphs)
    // of one array in one call.
    void drawTriangleBatch(const Vertex* vertices, int count, bool pretransformed = false);

    // A picture laid out in tiles of `tileWidth` x `tileHeight`: the vertices carry image pixel
    // coordinates (x from the left, y from the bottom) in u0, v0; each fragment samples the tile
    // it falls in, from the layer the table names, and is dropped when that tile belongs to
    // another array than `arrayIndex` (whose texture is bound to stage 0). One quad per array
    // draws the whole picture.
    void drawTiled(const Vertex* vertices, int count, const TileTable& table, int arrayIndex,
                   int tileWidth, int tileHeight);
    // The table of a picture of columns x rows tiles: (array index, layer) pairs, row-major from
    // the bottom row.
    std::shared_ptr<TileTable> createTileTable(int columns, int rows, const int16_t* pairs);

    // A texture of the given size, format and level count (0: a full chain), or null when the
    // size is beyond the limits or the memory is not there. Tiles of equal kind share arrays.
    TextureRef createTexture(int width, int height, TextureFormat format, int levels);
    // Makes room for `count` more textures of a kind at once, so that a picture's tiles share as
    // few arrays as possible (one quad per array draws them).
    void reserveTextures(int width, int height, TextureFormat format, int levels, int count);
    // Lets go of reserved room that no texture took.
    void endReservation();

    // A filter effect's code built into a program (null with the compiler's message).
    std::unique_ptr<EffectProgram> buildEffect(const QByteArray& code, QByteArray* error);
    // Draws into the scene that sample a texture on stage 0 go through `effect` until it is set
    // to null again; pre-transformed draws (panels, text) never do.
    void setEffect(const EffectProgram* effect);
    const EffectProgram* effect() const { return effect_; }
    // The picture the effect draws next: the texel size of its tiles (the effect's
    // `TextureSize` and `OneTexelDiff`; left unset when 0) and its size in texels.
    void setEffectPicture(int tileWidth, int tileHeight, int pictureWidth, int pictureHeight);
    // The 256 x 1 tone curve effects read (red, green, blue bytes per entry), made on first use.
    void setToneCurve(const uint8_t* rgb);
    bool hasToneCurve() const { return toneCurve_ != 0; }
    // Stage 1's v coordinates run down from the top of a picture stored bottom-up that fills
    // `usedHeight` (0..1] of its texture; 0 takes them as they are.
    void setStage1PictureHeight(float usedHeight);
    // Level 0 of a texture read back as blue-green-red-alpha texels, rows bottom first.
    bool readTexture(const Texture& texture, std::vector<uint8_t>& texels);

    // Releases every GL object made so far except the program (the owners of textures keep
    // their references; their layers simply go back).
    void collectGarbage();
    // Textures made and not yet deleted (pictures' arrays, tile tables, the tone curve): a long run
    // that keeps this from growing holds no GL objects it has stopped using.
    int liveTextures() const { return liveTextures_; }

private:
    GLuint newTextureName();              // glGenTextures, counted
    void deleteTextureName(GLuint name);  // glDeleteTextures, counted
    void deleteGraveyard();               // the names released since the last call
    explicit Device(QOpenGLFunctions_3_3_Core* gl);
    bool build(QOpenGLContext* context, const QString& programCacheFile, QByteArray* error);
    void readCapabilities();
    void applyStateUniforms();
    std::shared_ptr<TextureArray> newArray(int width, int height, TextureFormat format, int levels,
                                           int capacity);
    void draw(GLenum mode, const Vertex* vertices, int count, bool pretransformed,
              bool layerFromVertex, bool tiled = false);

    // The fragment stage a draw can use: the full one, or a short one that gives the same
    // colours for the stage state of the moment.
    enum class FragmentPath { Full, Diffuse, Modulate };
    FragmentPath fragmentPath(bool tiled) const;
    // Makes the short program current (built on first use; false when it cannot be built, and
    // the full one serves) with the uniforms of this draw.
    bool useShortProgram(FragmentPath path, bool pretransformed, bool layerFromVertex);
    void useFullProgram();
    void useEffectProgram(bool pretransformed, bool layerFromVertex, bool tiled);
    void setTiledUniforms(GLint arrayIndex, GLint tileSize, GLint tileMips);

    struct ArrayKey {
        int width, height;
        TextureFormat format;
        int levels;
        bool operator<(const ArrayKey& o) const {
            return std::tie(width, height, format, levels) <
                   std::tie(o.width, o.height, o.format, o.levels);
        }
    };

    QOpenGLFunctions_3_3_Core* gl_;
    QOpenGLContext* context_ = nullptr;
    QString programCacheFile_;
    Capabilities caps_;
    GlProgram program_;
    struct ShortProgram {
        GlProgram program;
        bool failed = false;
        GLint worldViewProj = -1, pretransformed = -1, targetSize = -1, layerFromVertex = -1;
        GLint layer = -1;
    };
    std::array<ShortProgram, 2> shortPrograms_;  // Diffuse, Modulate
    GLuint currentProgram_ = 0;
    bool programFromCache_ = false;
    GLuint vertexArray_ = 0, vertexBuffer_ = 0;
    std::array<GLuint, 2> samplers_{};
    std::shared_ptr<TextureGraveyard> graveyard_ = std::make_shared<TextureGraveyard>();
    std::map<ArrayKey, std::vector<std::weak_ptr<TextureArray>>> arrays_;
    std::vector<std::shared_ptr<TextureArray>> reserved_;

    GLuint framebuffer_ = 0;
    int targetWidth_ = 1, targetHeight_ = 1;
    int drawCalls_ = 0;
    Viewport viewport_;
    std::array<Matrix, 3> transforms_{Matrix::identity(), Matrix::identity(), Matrix::identity()};
    std::array<StageState, 2> stages_{};
    std::array<const Texture*, 2> textures_{};
    std::array<SamplerState, 2> samplerStates_{};
    uint32_t textureFactor_ = 0xFFFFFFFF;
    float stage1PictureHeight_ = 0;
    const EffectProgram* effect_ = nullptr;
    int effectTileWidth_ = 0, effectTileHeight_ = 0;
    int effectPictureWidth_ = 0, effectPictureHeight_ = 0;
    GLuint toneCurve_ = 0;
    int liveTextures_ = 0;  // GL thread only
    // The tiled draw under way: its array and tile size.
    int tiledArrayIndex_ = 0, tiledTileWidth_ = 1, tiledTileHeight_ = 1;
    bool uniformsDirty_ = true;

    struct Uniforms {
        GLint worldViewProj = -1, pretransformed = -1, targetSize = -1, layerFromVertex = -1;
        GLint colorOp = -1, colorArg1 = -1, colorArg2 = -1;
        GLint alphaOp = -1, alphaArg1 = -1, alphaArg2 = -1;
        GLint hasTexture = -1, layer = -1, factor = -1;
        GLint tiled = -1, arrayIndex = -1, tileSize = -1, tileMips = -1;
        GLint mirrorOnce1 = -1, flipHeight1 = -1;
    } uniforms_;
};

}  // namespace tesuvo::display::gpu
