/*
 * Draws textured and coloured vertices through OpenGL 3.3 core while offering a fixed-function
 * style interface of transforms, two texture stages, samplers and blending. Setters store state
 * and mark it dirty; each draw then picks an effect, a short or the full shader program, brings
 * its uniforms up to date and streams the vertices. Textures are single layers of shared array
 * textures, found or created by size, format and level count. Released GL names gather in a
 * graveyard that is emptied at the start of a frame, on request and on destruction. A frame starts
 * with beginFrame(), and the context has to be current throughout.
 */
#include "display/gpu/Device.h"

#include "display/gpu/FixedFunctionShader.h"
#include "display/gpu/ProgramBinaryCache.h"
#include "platform/Paths.h"
#include "platform/Trace.h"

#include <QFileInfo>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLVersionFunctionsFactory>

#include <algorithm>
#include <cstddef>

namespace tesuvo::display::gpu {

namespace {

// Anisotropic filtering joined core OpenGL only in 4.6, so for a 3.3 context these are extension
// values, used only after readCapabilities() has found the extension.
constexpr GLenum kMaxAnisotropyParameter = 0x84FE;  // GL_TEXTURE_MAX_ANISOTROPY
constexpr GLenum kMaxAnisotropyLimit = 0x84FF;      // GL_MAX_TEXTURE_MAX_ANISOTROPY
// A new array holds at most this many bytes of level 0, so a few large tiles do not reserve a
// great deal of memory at once.
constexpr int64_t kArrayBudgetBytes = 64ll << 20;

// A value that none of the cases names blends with GL_ONE.
GLenum blendFactor(Blend blend) {
    switch (blend) {
        case Blend::Zero:
            return GL_ZERO;
        case Blend::One:
            return GL_ONE;
        case Blend::SrcColor:
            return GL_SRC_COLOR;
        case Blend::InvSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case Blend::SrcAlpha:
            return GL_SRC_ALPHA;
        case Blend::InvSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        // The target has no alpha of its own: it reads as opaque.
        case Blend::DestAlpha:
            return GL_ONE;
        case Blend::InvDestAlpha:
            return GL_ZERO;
        case Blend::DestColor:
            return GL_DST_COLOR;
        case Blend::InvDestColor:
            return GL_ONE_MINUS_DST_COLOR;
    }
    return GL_ONE;
}

// MirrorOnce has no counterpart in 3.3 core, so the sampler only clamps. The shader learns about
// the mirroring through u_mirrorOnce1, which applyStateUniforms() fills from stage 1 alone.
GLenum addressMode(Address address) {
    switch (address) {
        case Address::Wrap:
            return GL_REPEAT;
        case Address::Mirror:
            return GL_MIRRORED_REPEAT;
        case Address::Clamp:
            return GL_CLAMP_TO_EDGE;
        case Address::Border:
            return GL_CLAMP_TO_BORDER;
        case Address::MirrorOnce:
            return GL_CLAMP_TO_EDGE;  // the shader mirrors about 0 first
    }
    return GL_REPEAT;
}

// GL packs the filter within a level and the choice between levels into one value. Anisotropic
// counts as linear here, and its strength is set separately in setSampler(). A Point filter with
// Linear mips, for example, gives GL_NEAREST_MIPMAP_LINEAR.
GLenum minificationFilter(Filter min, Filter mip) {
    const bool linear = min == Filter::Linear || min == Filter::Anisotropic;
    if (mip == Filter::None) return linear ? GL_LINEAR : GL_NEAREST;
    if (mip == Filter::Point) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

}  // namespace

// Describes what the driver gives for an error message, as a version such as 2.1 followed by the
// renderer's name in brackets. The name is left out when the context is not current, because
// glGetString() answers only for the current one.
QByteArray offeredGl(QOpenGLContext* context) {
    if (!context || !context->isValid()) return "no OpenGL at all";
    const QSurfaceFormat format = context->format();
    QByteArray offered =
        QByteArray::number(format.majorVersion()) + '.' + QByteArray::number(format.minorVersion());
    if (QOpenGLContext::currentContext() == context) {
        // Any context answers these, whatever its version.
        QOpenGLFunctions* functions = context->functions();
        const auto* renderer = reinterpret_cast<const char*>(functions->glGetString(GL_RENDERER));
        if (renderer && *renderer) offered += QByteArray(" (") + renderer + ')';
    }
    return offered;
}

std::unique_ptr<Device> Device::create(QOpenGLContext* context, QByteArray* error,
                                       bool* unavailable) {
    return create(context,
                  platform::Paths::process().cacheDir() + QStringLiteral("TesuvoProgram.bin"),
                  error, unavailable);
}

// Returns null on failure and tells two kinds apart through the unavailable flag. It is true when
// there is no valid context or no OpenGL 3.3 core, and false when the context would do but build()
// failed. Both out pointers may be null.
std::unique_ptr<Device> Device::create(QOpenGLContext* context, const QString& programCacheFile,
                                       QByteArray* error, bool* unavailable) {
    // Assumes the worst first, so that each early return below reports the right answer without
    // setting it again.
    if (unavailable) *unavailable = true;
    if (!context || !context->isValid()) {
        if (error) *error = "no GL context";
        return nullptr;
    }
    auto* gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(context);
    if (!gl || !gl->initializeOpenGLFunctions()) {
        if (error)
            *error = "OpenGL 3.3 core is not available; the driver offers " + offeredGl(context);
        return nullptr;
    }
    if (unavailable) *unavailable = false;
    std::unique_ptr<Device> device(new Device(gl));
    if (!device->build(context, programCacheFile, error)) return nullptr;
    return device;
}

Device::Device(QOpenGLFunctions_3_3_Core* gl) : gl_(gl) {}

// Deletes GL names directly, so the device's context has to be current here as well.
Device::~Device() {
    deleteGraveyard();
    if (toneCurve_) gl_->glDeleteTextures(1, &toneCurve_);
    // Arrays still referenced by textures are deleted with the context; their names must not be
    // deleted later by a device that does not own them.
    for (auto& [key, list] : arrays_)
        for (auto& weak : list)
            if (auto array = weak.lock()) {
                const GLuint name = array->name();
                gl_->glDeleteTextures(1, &name);
            }
    gl_->glDeleteSamplers(2, samplers_.data());
    gl_->glDeleteBuffers(1, &vertexBuffer_);
    gl_->glDeleteVertexArrays(1, &vertexArray_);
}

// The order matters: the capabilities come first because the program request carries the driver's
// names, the program comes before its uniform locations, and the samplers come last because
// setSampler() reads the anisotropy limits. Only a failing program makes this return false.
bool Device::build(QOpenGLContext* context, const QString& programCacheFile, QByteArray* error) {
    context_ = context;
    programCacheFile_ = programCacheFile;
    readCapabilities();
    const ProgramRequest request{kFixedFunctionVertexShader,
                                 kFixedFunctionFragmentShader,
                                 caps_.vendor,
                                 caps_.renderer,
                                 caps_.version,
                                 programCacheFile};
    ProgramOrigin origin = ProgramOrigin::Compiled;
    program_ = buildProgram(context, gl_, request, &origin, error);
    if (!program_) return false;
    programFromCache_ = origin == ProgramOrigin::Cached;
    platform::trace("program",
                    programFromCache_ ? QStringLiteral("cached") : QStringLiteral("compiled"));
    // A name the linked program does not use gives -1, and GL silently ignores uploads to that
    // location.
    auto location = [this](const char* name) {
        return gl_->glGetUniformLocation(program_.get(), name);
    };
    uniforms_.worldViewProj = location("u_worldViewProj");
    uniforms_.pretransformed = location("u_pretransformed");
    uniforms_.targetSize = location("u_targetSize");
    uniforms_.layerFromVertex = location("u_layerFromVertex");
    uniforms_.colorOp = location("u_colorOp");
    uniforms_.colorArg1 = location("u_colorArg1");
    uniforms_.colorArg2 = location("u_colorArg2");
    uniforms_.alphaOp = location("u_alphaOp");
    uniforms_.alphaArg1 = location("u_alphaArg1");
    uniforms_.alphaArg2 = location("u_alphaArg2");
    uniforms_.hasTexture = location("u_hasTexture");
    uniforms_.layer = location("u_layer");
    uniforms_.factor = location("u_factor");
    uniforms_.tiled = location("u_tiled");
    uniforms_.arrayIndex = location("u_arrayIndex");
    uniforms_.tileSize = location("u_tileSize");
    uniforms_.tileMips = location("u_tileMips");
    uniforms_.mirrorOnce1 = location("u_mirrorOnce1");
    uniforms_.flipHeight1 = location("u_flipHeight1");
    // glUniform1i() writes to the program in use, so it has to be bound first. Units 0 and 1
    // belong to the two stages and unit 2 to the tile table; setTexture() and drawTiled() bind to
    // the same numbers.
    gl_->glUseProgram(program_.get());
    gl_->glUniform1i(location("u_texture0"), 0);
    gl_->glUniform1i(location("u_texture1"), 1);
    gl_->glUniform1i(location("u_tileTable"), 2);

    gl_->glGenVertexArrays(1, &vertexArray_);
    gl_->glGenBuffers(1, &vertexBuffer_);
    // The vertex array records the attribute setup that follows, together with the buffer bound at
    // each pointer call. Both must be bound before the first attribute is described; afterwards,
    // binding the vertex array alone brings the layout back.
    gl_->glBindVertexArray(vertexArray_);
    gl_->glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    const GLsizei stride = sizeof(Vertex);
    gl_->glEnableVertexAttribArray(0);
    // The attributes read runs of fields: four floats from x, three from u0 and two from u1.
    // Fields within such a run must stay adjacent in Vertex; offsetof only follows where the run
    // begins.
    gl_->glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride,
                               reinterpret_cast<void*>(offsetof(Vertex, x)));
    gl_->glEnableVertexAttribArray(1);
    // GL_BGRA in place of a component count makes GL swap red and blue, which it allows only for
    // normalized bytes like these. Bytes 20 40 80 FF in memory (hex) reach the shader as red 80,
    // green 40, blue 20 and alpha FF, each divided by 255.
    gl_->glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                               reinterpret_cast<void*>(offsetof(Vertex, color)));
    gl_->glEnableVertexAttribArray(2);
    gl_->glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride,
                               reinterpret_cast<void*>(offsetof(Vertex, u0)));
    gl_->glEnableVertexAttribArray(3);
    gl_->glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride,
                               reinterpret_cast<void*>(offsetof(Vertex, u1)));

    gl_->glGenSamplers(2, samplers_.data());
    for (int stage = 0; stage < 2; ++stage) {
        samplerStates_[size_t(stage)].addressU = Address::Clamp;  // differs: forces the first set
        setSampler(stage, SamplerState{});
    }
    return true;
}

// Asks the current context, and has to run before the first setSampler(), which clamps to the
// anisotropy limit read here.
void Device::readCapabilities() {
    gl_->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &caps_.maxTextureSize);
    gl_->glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &caps_.maxArrayLayers);
    caps_.vendor = reinterpret_cast<const char*>(gl_->glGetString(GL_VENDOR));
    caps_.renderer = reinterpret_cast<const char*>(gl_->glGetString(GL_RENDERER));
    caps_.version = reinterpret_cast<const char*>(gl_->glGetString(GL_VERSION));
    caps_.shadingLanguage =
        reinterpret_cast<const char*>(gl_->glGetString(GL_SHADING_LANGUAGE_VERSION));
    const QOpenGLContext* context = QOpenGLContext::currentContext();
    const bool anisotropic =
        context && (context->hasExtension("GL_EXT_texture_filter_anisotropic") ||
                    context->hasExtension("GL_ARB_texture_filter_anisotropic"));
    caps_.anisotropicMag = caps_.anisotropicMin = anisotropic;
    // Without the extension the limit is neither asked for nor used: setSampler() then leaves the
    // parameter alone, since an unknown enum would raise a GL error.
    if (anisotropic) {
        GLfloat limit = 1;
        gl_->glGetFloatv(kMaxAnisotropyLimit, &limit);
        caps_.maxAnisotropy = std::max(1, int(limit));
    }
    caps_.autoMipMaps = true;  // glGenerateMipmap is core
}

// Binds the target, program, vertex array and samplers anew rather than relying on what other code
// left in the context. Blending, the depth test and the depth write mask are not touched, so they
// keep their last values until the caller sets them.
void Device::beginFrame(GLuint framebuffer, int width, int height) {
    deleteGraveyard();
    framebuffer_ = framebuffer;
    // A side of at least 1 keeps the viewport from being empty, for instance while a window has no
    // height.
    targetWidth_ = std::max(1, width);
    targetHeight_ = std::max(1, height);
    drawCalls_ = 0;
    gl_->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl_->glUseProgram(program_.get());
    // currentProgram_ mirrors the program bound in GL. It has to change along with every
    // glUseProgram() made for drawing, because the draw paths skip the bind when it already
    // matches.
    currentProgram_ = program_.get();
    gl_->glBindVertexArray(vertexArray_);
    gl_->glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    gl_->glBindSampler(0, samplers_[0]);
    gl_->glBindSampler(1, samplers_[1]);
    gl_->glDisable(GL_CULL_FACE);
    gl_->glDepthFunc(GL_LESS);
    // The target stands for a back buffer without alpha: it stays opaque whatever is blended.
    gl_->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    viewport_ = Viewport{0, 0, targetWidth_, targetHeight_};
    gl_->glViewport(0, 0, targetWidth_, targetHeight_);
    gl_->glDepthRange(0, 1);
    uniformsDirty_ = true;
}

// The top byte of the colour is ignored and alpha is cleared to 1. The alpha mask is opened for
// that and closed again at the end, while depth writing stays on afterwards, so
// setDepthWrite(false) has to follow the clear.
void Device::clear(uint32_t argb, float depth) {
    gl_->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl_->glDepthMask(GL_TRUE);
    gl_->glClearColor(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                      float(argb & 0xFF) / 255.0f, 1.0f);
    gl_->glClearDepth(depth);
    // Clearing ignores the viewport in GL; the scissor keeps it to the viewport like before.
    gl_->glEnable(GL_SCISSOR_TEST);
    // Viewports count y from the top and GL from the bottom. With a target 600 high, a viewport at
    // y 50 with height 200 starts at 600 - 50 - 200 = 350.
    gl_->glScissor(viewport_.x, targetHeight_ - viewport_.y - viewport_.height, viewport_.width,
                   viewport_.height);
    gl_->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl_->glDisable(GL_SCISSOR_TEST);
    gl_->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
}

// Takes y from the top of the target and flips it for GL, as clear() does. The size also goes into
// the shaders as u_targetSize, which is why the uniforms become dirty.
void Device::setViewport(const Viewport& viewport) {
    viewport_ = viewport;
    viewport_.width = std::max(1, viewport.width);
    viewport_.height = std::max(1, viewport.height);
    gl_->glViewport(viewport_.x, targetHeight_ - viewport_.y - viewport_.height, viewport_.width,
                    viewport_.height);
    gl_->glDepthRange(viewport_.minZ, viewport_.maxZ);
    uniformsDirty_ = true;
}

void Device::setTransform(TransformKind kind, const Matrix& matrix) {
    transforms_[size_t(kind)] = matrix;
    uniformsDirty_ = true;
}

// Switching blending off leaves the old factors in GL, but each enabling call sets both again, so
// none carry over. The factors apply to colour and alpha alike; between clears the colour mask
// keeps the blended alpha out of the target.
void Device::setAlphaBlend(bool enabled, Blend source, Blend destination) {
    if (!enabled) {
        gl_->glDisable(GL_BLEND);
        return;
    }
    gl_->glEnable(GL_BLEND);
    gl_->glBlendFunc(blendFactor(source), blendFactor(destination));
}

void Device::setDepthTest(bool enabled) {
    if (enabled)
        gl_->glEnable(GL_DEPTH_TEST);
    else
        gl_->glDisable(GL_DEPTH_TEST);
}

// GL writes no depth at all while the depth test is off, so enabling writes has an effect only
// together with setDepthTest(true).
void Device::setDepthWrite(bool enabled) {
    gl_->glDepthMask(enabled ? GL_TRUE : GL_FALSE);
}

void Device::setStage(int stage, const StageState& state) {
    if (stage < 0 || stage > 1) return;
    stages_[size_t(stage)] = state;
    uniformsDirty_ = true;
}

// Only the pointer is kept, and later draws read the layer and level count through it. The texture
// must therefore outlive its use here, until another one or null is set for the stage.
void Device::setTexture(int stage, const Texture* texture) {
    if (stage < 0 || stage > 1) return;
    textures_[size_t(stage)] = texture;
    gl_->glActiveTexture(GL_TEXTURE0 + GLenum(stage));
    // This binds the whole array, not one picture. Two textures may share an array and differ only
    // in the layer uniform, so the uniforms become dirty even when the binding stays the same.
    gl_->glBindTexture(GL_TEXTURE_2D_ARRAY, texture ? texture->arrayName() : 0);
    // Unit 0 is made active again after each switch; code such as newArray() binds without
    // choosing a unit and so works on unit 0.
    gl_->glActiveTexture(GL_TEXTURE0);
    uniformsDirty_ = true;
}

// An unchanged state costs no GL calls. build() makes the stored state differ on purpose, so that
// a fresh sampler object receives its first full set.
void Device::setSampler(int stage, const SamplerState& state) {
    if (stage < 0 || stage > 1 || samplerStates_[size_t(stage)] == state) return;
    samplerStates_[size_t(stage)] = state;
    const GLuint sampler = samplers_[size_t(stage)];
    const bool magLinear =
        state.magFilter == Filter::Linear || state.magFilter == Filter::Anisotropic;
    gl_->glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    gl_->glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                             GLint(minificationFilter(state.minFilter, state.mipFilter)));
    gl_->glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(addressMode(state.addressU)));
    gl_->glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(addressMode(state.addressV)));
    if (caps_.anisotropicMin || caps_.anisotropicMag) {
        const bool anisotropic =
            state.magFilter == Filter::Anisotropic || state.minFilter == Filter::Anisotropic;
        // A request of 16 on a driver that allows 8 becomes 8. Without anisotropic filtering the
        // amount is written as 1, which clears a higher value left on the same sampler by an
        // earlier state.
        const float amount =
            anisotropic ? float(std::clamp(state.maxAnisotropy, 1, caps_.maxAnisotropy)) : 1.0f;
        gl_->glSamplerParameterf(sampler, kMaxAnisotropyParameter, amount);
    }
}

void Device::setTextureFactor(uint32_t argb) {
    textureFactor_ = argb;
    uniformsDirty_ = true;
}

// Serves the full program only, which must be bound already because uniforms go to the program in
// use. The dirty flag is cleared nowhere else: draws with a short or an effect program leave it
// set, so the full program still catches up on its next turn.
void Device::applyStateUniforms() {
    if (!uniformsDirty_) return;
    uniformsDirty_ = false;
    // The matrices are indexed by TransformKind, so the enumerators must keep matching this order
    // of multiplication. The other program paths repeat the same product.
    const Matrix worldViewProj = transforms_[0] * transforms_[1] * transforms_[2];
    gl_->glUniformMatrix4fv(uniforms_.worldViewProj, 1, GL_FALSE, worldViewProj.m.data());
    gl_->glUniform2f(uniforms_.targetSize, float(viewport_.width), float(viewport_.height));
    GLint colorOp[2], colorArg1[2], colorArg2[2], alphaOp[2], alphaArg1[2], alphaArg2[2];
    GLint hasTexture[2];
    GLfloat layer[2];
    for (size_t stage = 0; stage < 2; ++stage) {
        const StageState& s = stages_[stage];
        colorOp[stage] = GLint(s.colorOp);
        colorArg1[stage] = s.colorArg1;
        colorArg2[stage] = s.colorArg2;
        alphaOp[stage] = GLint(s.alphaOp);
        alphaArg1[stage] = s.alphaArg1;
        alphaArg2[stage] = s.alphaArg2;
        hasTexture[stage] = textures_[stage] != nullptr;
        // An empty stage sends layer 0, and u_hasTexture tells the shader that there is nothing to
        // sample.
        layer[stage] = textures_[stage] ? float(textures_[stage]->layer()) : 0.0f;
    }
    gl_->glUniform1iv(uniforms_.colorOp, 2, colorOp);
    gl_->glUniform1iv(uniforms_.colorArg1, 2, colorArg1);
    gl_->glUniform1iv(uniforms_.colorArg2, 2, colorArg2);
    gl_->glUniform1iv(uniforms_.alphaOp, 2, alphaOp);
    gl_->glUniform1iv(uniforms_.alphaArg1, 2, alphaArg1);
    gl_->glUniform1iv(uniforms_.alphaArg2, 2, alphaArg2);
    gl_->glUniform1iv(uniforms_.hasTexture, 2, hasTexture);
    gl_->glUniform1fv(uniforms_.layer, 2, layer);
    const uint32_t f = textureFactor_;
    // Unpacks ARGB into the shader's red, green, blue, alpha order: 0x80FF0000 becomes 1, 0, 0 and
    // about 0.5.
    gl_->glUniform4f(uniforms_.factor, float((f >> 16) & 0xFF) / 255.0f,
                     float((f >> 8) & 0xFF) / 255.0f, float(f & 0xFF) / 255.0f,
                     float(f >> 24) / 255.0f);
    const SamplerState& s1 = samplerStates_[1];
    gl_->glUniform2i(uniforms_.mirrorOnce1, s1.addressU == Address::MirrorOnce,
                     s1.addressV == Address::MirrorOnce);
    gl_->glUniform1f(uniforms_.flipHeight1, stage1PictureHeight_);
}

// Common end of the draw calls. It settles the viewport first because each program path uploads
// the viewport's size, then chooses the program, streams the vertices and puts the viewport back.
// No vertices or a count of 0 or less draws nothing and leaves the state alone.
void Device::draw(GLenum mode, const Vertex* vertices, int count, bool pretransformed,
                  bool layerFromVertex, bool tiled) {
    if (!vertices || count <= 0) return;
    // Pre-transformed vertices are in render-target pixels, whatever the viewport.
    const Viewport sceneViewport = viewport_;
    // Compares with the whole target so that the usual case, a viewport covering everything, pays
    // for no switching. The depth range is carried over when the viewport does change.
    const bool fullTarget = viewport_.x == 0 && viewport_.y == 0 &&
                            viewport_.width == targetWidth_ && viewport_.height == targetHeight_;
    if (pretransformed && !fullTarget)
        setViewport(Viewport{0, 0, targetWidth_, targetHeight_, viewport_.minZ, viewport_.maxZ});
    const FragmentPath path = fragmentPath(tiled);
    // Effects apply only to transformed geometry with an active, textured first stage;
    // pre-transformed drawing goes past them. useEffectProgram() reads textures_[0] without a test
    // of its own and relies on this condition.
    if (effect_ && !pretransformed && textures_[0] && stages_[0].colorOp != TextureOp::Disable) {
        useEffectProgram(pretransformed, layerFromVertex, tiled);
    } else if (path == FragmentPath::Full ||
               !useShortProgram(path, pretransformed, layerFromVertex)) {
        // The program has to be bound before its uniforms are uploaded. This branch also catches a
        // short program that could not be built.
        useFullProgram();
        applyStateUniforms();
        // These change from draw to draw and are not covered by the dirty flag, so they are
        // uploaded each time.
        gl_->glUniform1i(uniforms_.pretransformed, pretransformed);
        gl_->glUniform1i(uniforms_.layerFromVertex, layerFromVertex);
        gl_->glUniform1i(uniforms_.tiled, tiled);
        if (tiled) setTiledUniforms(uniforms_.arrayIndex, uniforms_.tileSize, uniforms_.tileMips);
    }
    // Giving the buffer new storage for each draw lets GL keep the old contents for draws still in
    // progress, instead of waiting for them. The attribute setup stays valid because the buffer's
    // name does not change.
    gl_->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count) * GLsizeiptr(sizeof(Vertex)), vertices,
                      GL_STREAM_DRAW);
    gl_->glDrawArrays(mode, 0, count);
    ++drawCalls_;
    // Restoring the viewport marks the uniforms dirty again, so the next draw with the full
    // program gets the scene's size back.
    if (pretransformed && !fullTarget) setViewport(sceneViewport);
}

// Picks the cheapest shader that gives the same result as the full stage emulation. A combination
// it does not recognise must end in Full, since a short shader would ignore the settings it does
// not know.
Device::FragmentPath Device::fragmentPath(bool tiled) const {
    if (tiled) return FragmentPath::Full;
    const StageState& first = stages_[0];
    // The full stage leaves the vertex colour when the first stage is off.
    if (first.colorOp == TextureOp::Disable) return FragmentPath::Diffuse;
    // The short programs know one stage only, so an active second stage needs the full one.
    if (stages_[1].colorOp != TextureOp::Disable) return FragmentPath::Full;
    const bool diffuseColour =
        first.colorOp == TextureOp::SelectArg1 && first.colorArg1 == TextureArg::Diffuse;
    // A disabled alpha operation leaves the vertex alpha, so it counts the same as selecting the
    // diffuse alpha.
    const bool diffuseAlpha =
        first.alphaOp == TextureOp::Disable ||
        (first.alphaOp == TextureOp::SelectArg1 && first.alphaArg1 == TextureArg::Diffuse);
    if (diffuseColour && diffuseAlpha) return FragmentPath::Diffuse;
    // Multiplication does not depend on order, so texture times diffuse and diffuse times texture
    // are both accepted.
    const auto textureTimesDiffuse = [](TextureOp op, int a, int b) {
        return op == TextureOp::Modulate &&
               ((a == TextureArg::Texture && b == TextureArg::Diffuse) ||
                (a == TextureArg::Diffuse && b == TextureArg::Texture));
    };
    // Colour and alpha must both be modulated. If alpha is merely selected from one argument, or
    // no texture is set, the full program does the work.
    if (textures_[0] && textureTimesDiffuse(first.colorOp, first.colorArg1, first.colorArg2) &&
        textureTimesDiffuse(first.alphaOp, first.alphaArg1, first.alphaArg2))
        return FragmentPath::Modulate;
    return FragmentPath::Full;
}

// Binds the short program and uploads its uniforms, or returns false so that draw() falls back to
// the full one. A failed build is remembered, so it is not tried again with each draw.
bool Device::useShortProgram(FragmentPath path, bool pretransformed, bool layerFromVertex) {
    ShortProgram& p = shortPrograms_[path == FragmentPath::Diffuse ? 0 : 1];
    if (p.failed) return false;
    if (!p.program) {
        // Built when first needed, and kept in a cache file of its own beside the full one's.
        const bool diffuse = path == FragmentPath::Diffuse;
        // The variant goes between base name and suffix: TesuvoProgram.bin gives
        // TesuvoProgramDiffuse.bin in the same folder. Without a file for the full program the
        // name stays empty here too.
        QString cacheFile;
        if (!programCacheFile_.isEmpty()) {
            const QFileInfo full(programCacheFile_);
            cacheFile = full.path() + u'/' + full.completeBaseName() +
                        (diffuse ? QStringLiteral("Diffuse.") : QStringLiteral("Modulate.")) +
                        full.suffix();
        }
        const ProgramRequest request{kFixedFunctionVertexShader,
                                     diffuse ? kDiffuseFragmentShader : kModulateFragmentShader,
                                     caps_.vendor,
                                     caps_.renderer,
                                     caps_.version,
                                     cacheFile};
        ProgramOrigin origin = ProgramOrigin::Compiled;
        // The message is dropped, because the full program takes over and the picture is still
        // drawn.
        QByteArray error;
        p.program = buildProgram(context_, gl_, request, &origin, &error);
        if (!p.program) {
            p.failed = true;
            return false;
        }
        const GLuint name = p.program.get();
        p.worldViewProj = gl_->glGetUniformLocation(name, "u_worldViewProj");
        p.pretransformed = gl_->glGetUniformLocation(name, "u_pretransformed");
        p.targetSize = gl_->glGetUniformLocation(name, "u_targetSize");
        p.layerFromVertex = gl_->glGetUniformLocation(name, "u_layerFromVertex");
        p.layer = gl_->glGetUniformLocation(name, "u_layer");
        // Bound here only to set its texture unit once. currentProgram_ is not changed yet, so the
        // test below still binds the program in the regular way and records it.
        gl_->glUseProgram(name);
        gl_->glUniform1i(gl_->glGetUniformLocation(name, "u_texture0"), 0);
    }
    if (currentProgram_ != p.program.get()) {
        gl_->glUseProgram(p.program.get());
        currentProgram_ = p.program.get();
    }
    // Uploaded for each draw without looking at the dirty flag or clearing it, because that flag
    // tracks the full program's uniforms.
    const Matrix worldViewProj = transforms_[0] * transforms_[1] * transforms_[2];
    gl_->glUniformMatrix4fv(p.worldViewProj, 1, GL_FALSE, worldViewProj.m.data());
    gl_->glUniform2f(p.targetSize, float(viewport_.width), float(viewport_.height));
    gl_->glUniform1i(p.pretransformed, pretransformed);
    if (p.layerFromVertex >= 0) gl_->glUniform1i(p.layerFromVertex, layerFromVertex);
    if (p.layer >= 0) {
        // The array has two entries like the full program's, but the second stage is off or unused
        // on these paths, so its layer stays 0.
        const GLfloat layers[2] = {textures_[0] ? float(textures_[0]->layer()) : 0.0f, 0.0f};
        gl_->glUniform1fv(p.layer, 2, layers);
    }
    return true;
}

void Device::useFullProgram() {
    if (currentProgram_ == program_.get()) return;
    gl_->glUseProgram(program_.get());
    currentProgram_ = program_.get();
}

// The locations are passed in because the full program and each effect have their own. The values
// are those drawTiled() stored just before drawing.
void Device::setTiledUniforms(GLint arrayIndex, GLint tileSize, GLint tileMips) {
    gl_->glUniform1i(arrayIndex, tiledArrayIndex_);
    gl_->glUniform2f(tileSize, float(tiledTileWidth_), float(tiledTileHeight_));
    // Lower levels are read only when stage 0's texture has more than one.
    gl_->glUniform1i(tileMips, textures_[0] && textures_[0]->levels() > 1);
}

// Called by draw() only with a texture on stage 0. Effects keep their own uniform values, and the
// dirty flag is left alone for the full program.
void Device::useEffectProgram(bool pretransformed, bool layerFromVertex, bool tiled) {
    const EffectProgram::Locations& l = effect_->locations();
    if (currentProgram_ != effect_->name()) {
        gl_->glUseProgram(effect_->name());
        currentProgram_ = effect_->name();
    }
    // Every draw sets them all: several effects may take turns within a frame.
    const Matrix worldViewProj = transforms_[0] * transforms_[1] * transforms_[2];
    gl_->glUniformMatrix4fv(l.worldViewProj, 1, GL_FALSE, worldViewProj.m.data());
    gl_->glUniform2f(l.targetSize, float(viewport_.width), float(viewport_.height));
    gl_->glUniform1i(l.pretransformed, pretransformed);
    gl_->glUniform1i(l.layerFromVertex, layerFromVertex);
    const GLfloat layers[2] = {float(textures_[0]->layer()), 0.0f};
    gl_->glUniform1fv(l.layer, 2, layers);
    gl_->glUniform1i(l.tiled, tiled);
    if (tiled) setTiledUniforms(l.arrayIndex, l.tileSize, l.tileMips);
    gl_->glUniform2f(l.pictureSize, float(effectPictureWidth_), float(effectPictureHeight_));
    // The effect's own parameters. Uploaded row-major like the fixed stage's matrix: applied to
    // a column vector in GLSL it is the same product.
    if (l.modelViewProj >= 0)
        gl_->glUniformMatrix4fv(l.modelViewProj, 1, GL_FALSE, worldViewProj.m.data());
    // A picture without tiles has no texel size: the parameters keep their last values.
    if (effectTileWidth_ > 0 && effectTileHeight_ > 0) {
        // For tiles of 256 by 128 the texel steps are 1/256, 1/128, 1/256 and -1/128. A location
        // is -1 when the effect does not use that parameter.
        const float w = float(effectTileWidth_), h = float(effectTileHeight_);
        if (l.textureSize >= 0) gl_->glUniform2f(l.textureSize, w, h);
        if (l.oneTexelDiff >= 0) gl_->glUniform4f(l.oneTexelDiff, 1 / w, 1 / h, 1 / w, -1 / h);
    }
    if (l.toneCurve >= 0) {
        // The curve has a unit of its own so that binding it does not displace a stage's texture
        // or the tile table. It is bound only for effects that sample it.
        gl_->glActiveTexture(GL_TEXTURE0 + kToneCurveUnit);
        gl_->glBindTexture(GL_TEXTURE_2D, toneCurve_);
        gl_->glActiveTexture(GL_TEXTURE0);
    }
}

// Forgetting the current program makes the next draw bind its own again, whether or not the build
// succeeded.
std::unique_ptr<EffectProgram> Device::buildEffect(const QByteArray& code, QByteArray* error) {
    auto effect = EffectProgram::build(context_, gl_, code, error);
    currentProgram_ = 0;  // building made the new program current
    return effect;
}

// The pointer is not owned. The effect must stay alive until another one or null is set, since
// each draw that qualifies reads it.
void Device::setEffect(const EffectProgram* effect) {
    effect_ = effect;
}

// The values reach the shader in the next effect draw, so they have to be set before it. A tile
// size of 0 stands for a picture without tiles.
void Device::setEffectPicture(int tileWidth, int tileHeight, int pictureWidth, int pictureHeight) {
    effectTileWidth_ = tileWidth;
    effectTileHeight_ = tileHeight;
    effectPictureWidth_ = pictureWidth;
    effectPictureHeight_ = pictureHeight;
}

// Expects 256 entries of three bytes, 768 in all, in red, green, blue order. The texture is
// created on the first call and refilled by later ones.
void Device::setToneCurve(const uint8_t* rgb) {
    gl_->glActiveTexture(GL_TEXTURE0 + kToneCurveUnit);
    if (!toneCurve_) {
        toneCurve_ = newTextureName();
        gl_->glBindTexture(GL_TEXTURE_2D, toneCurve_);
        // One level, no filtering: each level looks up its own entry.
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }
    gl_->glBindTexture(GL_TEXTURE_2D, toneCurve_);
    gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 256, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl_->glActiveTexture(GL_TEXTURE0);
}

void Device::setStage1PictureHeight(float usedHeight) {
    stage1PictureHeight_ = usedHeight;
    uniformsDirty_ = true;
}

// Copies level 0 of the texture's layer by attaching it to a temporary framebuffer, because
// glGetTexImage() would return all layers of the array. When the framebuffer is not complete it
// returns false and leaves texels as it was.
bool Device::readTexture(const Texture& texture, std::vector<uint8_t>& texels) {
    GLuint framebuffer = 0;
    gl_->glGenFramebuffers(1, &framebuffer);
    gl_->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    gl_->glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture.arrayName(),
                                   0, texture.layer());
    const bool complete =
        gl_->glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        // The result has four bytes per texel whatever the stored format: a texture of 100 by 50
        // gives 20000 bytes.
        texels.resize(size_t(texture.width()) * size_t(texture.height()) * 4);
        gl_->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl_->glReadPixels(0, 0, texture.width(), texture.height(), GL_BGRA,
                          GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
    }
    // Goes back to the target of the last beginFrame(), so reading in the middle of a frame does
    // not redirect later reads.
    gl_->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    gl_->glDeleteFramebuffers(1, &framebuffer);
    return complete;
}

void Device::drawTriangleStrip(const Vertex* vertices, int count, bool pretransformed) {
    draw(GL_TRIANGLE_STRIP, vertices, count, pretransformed, false);
}

void Device::drawLineStrip(const Vertex* vertices, int count, bool pretransformed) {
    draw(GL_LINE_STRIP, vertices, count, pretransformed, false);
}

// Here each vertex names its layer, so one call can draw from several textures as long as they lie
// in the array bound to stage 0.
void Device::drawTriangleBatch(const Vertex* vertices, int count, bool pretransformed) {
    draw(GL_TRIANGLES, vertices, count, pretransformed, true);
}

// Draws a picture cut into tiles in one call, with the shader finding each tile through the table.
// The tile fields have to be stored before draw(), which uploads them through setTiledUniforms().
void Device::drawTiled(const Vertex* vertices, int count, const TileTable& table, int arrayIndex,
                       int tileWidth, int tileHeight) {
    gl_->glActiveTexture(GL_TEXTURE2);
    gl_->glBindTexture(GL_TEXTURE_2D, table.name());
    gl_->glActiveTexture(GL_TEXTURE0);
    tiledArrayIndex_ = arrayIndex;
    tiledTileWidth_ = tileWidth;
    tiledTileHeight_ = tileHeight;
    draw(GL_TRIANGLE_STRIP, vertices, count, false, false, true);
}

// The table needs two 16-bit values per tile, so 3 columns by 2 rows take 12 values. Empty sizes
// and sizes beyond the texture limit return null.
std::shared_ptr<TileTable> Device::createTileTable(int columns, int rows, const int16_t* pairs) {
    if (columns <= 0 || rows <= 0 || columns > caps_.maxTextureSize || rows > caps_.maxTextureSize)
        return nullptr;
    const GLuint name = newTextureName();
    gl_->glActiveTexture(GL_TEXTURE2);
    gl_->glBindTexture(GL_TEXTURE_2D, name);
    gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    gl_->glTexImage2D(GL_TEXTURE_2D, 0, GL_RG16I, columns, rows, 0, GL_RG_INTEGER, GL_SHORT, pairs);
    gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Integer textures cannot be filtered: with a linear filter the table would be incomplete and
    // could not be read.
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl_->glActiveTexture(GL_TEXTURE0);
    return std::make_shared<TileTable>(name, columns, rows, graveyard_);
}

// Hands out a free layer of an existing array of exactly this size, format and level count, and
// makes a new array only when all are full. A level count of 0 or less asks for the full mip
// chain. Returns null for sizes out of range or when the allocation fails.
TextureRef Device::createTexture(int width, int height, TextureFormat format, int levels) {
    if (width <= 0 || height <= 0 || width > caps_.maxTextureSize || height > caps_.maxTextureSize)
        return nullptr;
    if (levels <= 0) levels = fullMipLevels(width, height);
    const ArrayKey key{width, height, format, levels};
    auto& list = arrays_[key];
    int layersLive = 0;
    for (auto it = list.begin(); it != list.end();) {
        // The registry holds weak references, so arrays whose last texture is gone are dropped
        // from the list in passing. A negative layer means the array is full.
        auto array = it->lock();
        if (!array) {
            it = list.erase(it);
            continue;
        }
        const int layer = array->takeLayer();
        if (layer >= 0) return std::make_shared<Texture>(array, layer, gl_);
        layersLive += array->capacity();
        ++it;
    }

    // A new array: as large as the layers of this kind already live (at least 4), within the
    // byte budget and the context's layer limit.
    auto array = newArray(width, height, format, levels, std::max(4, layersLive));
    if (!array) return nullptr;
    return std::make_shared<Texture>(array, array->takeLayer(), gl_);
}

// Makes room ahead of time for a known number of textures. Free layers in existing arrays count
// first: with 5 wanted and 2 free, a new array for 3 is requested.
void Device::reserveTextures(int width, int height, TextureFormat format, int levels, int count) {
    if (width <= 0 || height <= 0 || width > caps_.maxTextureSize || height > caps_.maxTextureSize)
        return;
    if (levels <= 0) levels = fullMipLevels(width, height);
    for (const auto& weak : arrays_[ArrayKey{width, height, format, levels}])
        if (auto array = weak.lock()) count -= array->capacity() - array->layersInUse();
    // newArray() may return fewer layers than asked for, so this goes on until the count is
    // covered. Each array has at least one layer, which guarantees an end. A failed allocation
    // stops quietly and keeps the arrays reserved so far.
    while (count > 0) {
        auto array = newArray(width, height, format, levels, count);
        if (!array) return;
        count -= array->capacity();
        // The registry holds arrays weakly (textures hold them); this reference keeps the new
        // one until its textures are taken.
        reserved_.push_back(std::move(array));
    }
}

// Allocates an array without contents and registers it weakly. The caller must keep the returned
// reference or turn it into a texture, or the array is gone at once.
std::shared_ptr<TextureArray> Device::newArray(int width, int height, TextureFormat format,
                                               int levels, int wanted) {
    const int64_t layerBytes = int64_t(width) * height * (format == TextureFormat::BGRA8 ? 4 : 2);
    // At 1024 by 1024 with four bytes per texel a layer takes 4 MiB, so 64 MiB allow 16 layers. A
    // layer larger than the budget still gets an array of one. The lower mip levels are not
    // counted.
    const int byBudget = int(std::max<int64_t>(1, kArrayBudgetBytes / layerBytes));
    const int capacity =
        std::max(1, std::min({wanted, byBudget, std::max(1, caps_.maxArrayLayers)}));

    // Clears errors left by earlier calls, so that the test after the allocation sees only its
    // own.
    while (gl_->glGetError() != GL_NO_ERROR) {
    }
    const GLuint name = newTextureName();
    gl_->glBindTexture(GL_TEXTURE_2D_ARRAY, name);
    const GLenum internal = format == TextureFormat::BGRA8 ? GL_RGBA8 : GL_RGBA4;
    const GLenum type = format == TextureFormat::BGRA8 ? GL_UNSIGNED_INT_8_8_8_8_REV
                                                       : GL_UNSIGNED_SHORT_4_4_4_4_REV;
    for (int level = 0, w = width, h = height; level < levels; ++level) {
        // The null pointer reserves storage only; the texels come later. Each level halves the
        // sides down to 1, so 5 by 3 is followed by 2 by 1 and 1 by 1.
        gl_->glTexImage3D(GL_TEXTURE_2D_ARRAY, level, GLint(internal), w, h, capacity, 0, GL_BGRA,
                          type, nullptr);
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    gl_->glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BASE_LEVEL, 0);
    // Tells GL where the chain ends. With the default limit, a chain shorter than the full one
    // would be incomplete for mip filtering.
    gl_->glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, levels - 1);
    // Lack of memory shows up here as a GL error. The name is deleted, nothing is registered, and
    // the caller gets null.
    if (gl_->glGetError() != GL_NO_ERROR) {
        deleteTextureName(name);
        return nullptr;
    }
    auto array =
        std::make_shared<TextureArray>(name, width, height, format, levels, capacity, graveyard_);
    arrays_[ArrayKey{width, height, format, levels}].push_back(array);
    return array;
}

// Arrays that textures were taken from live on through them; a reserved array that nobody used
// loses its last reference here.
void Device::endReservation() {
    reserved_.clear();
}

void Device::collectGarbage() {
    deleteGraveyard();
}

// liveTextures_ counts GL names, so an array with many layers counts once. Names made here should
// go back through deleteTextureName() to keep the count right while the device lives.
GLuint Device::newTextureName() {
    GLuint name = 0;
    gl_->glGenTextures(1, &name);
    if (name) ++liveTextures_;
    return name;
}

// Name 0 is skipped because newTextureName() did not count it either.
void Device::deleteTextureName(GLuint name) {
    if (!name) return;
    gl_->glDeleteTextures(1, &name);
    --liveTextures_;
}

// Deletes the names collected since the last call. Arrays and tile tables are given the graveyard
// when they are made, so the GL deletion can wait for a moment when the context is current.
void Device::deleteGraveyard() {
    for (GLuint name : graveyard_->takeAll()) deleteTextureName(name);
}

}  // namespace tesuvo::display::gpu
