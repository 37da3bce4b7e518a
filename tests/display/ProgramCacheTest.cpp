// The device's program binary cache on Mesa's software GL: a second device takes the program from
// the cache file and draws the same pixels, and a damaged or refused file falls back to compiling
// and is written anew.
#include "display/gpu/Device.h"
#include "display/gpu/FixedFunctionShader.h"
#include "display/gpu/ProgramBinaryFile.h"

#include "../support/OffscreenGl.h"

#include <QFile>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace tesuvo::display::gpu {
namespace {

constexpr int kSize = 48;
constexpr GLenum kNumBinaryFormats = 0x87FE;  // GL_NUM_PROGRAM_BINARY_FORMATS

// Gives each test its own directory, cache file path and GL context. Devices made one after
// another in a test share all three, so what one device leaves in the file is what the next one
// finds.
class ProgramCache : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl_.make());
        GLint formats = 0;
        gl_.context()->functions()->glGetIntegerv(kNumBinaryFormats, &formats);
        // Skipping in SetUp also keeps the test body from running, so no test sees the cache path
        // while it is still unset.
        if (formats <= 0) GTEST_SKIP() << "the driver hands out no program binaries";
        cacheFile_ = dir_.filePath("TesuvoProgram.bin");
    }

    // The cache is consulted during creation, so programFromCache() can be asked right away. A
    // failed creation is recorded but does not stop the test; callers have to check for null
    // before they use the device.
    std::unique_ptr<Device> makeDevice() {
        QByteArray error;
        auto device = Device::create(gl_.context(), cacheFile_, &error);
        EXPECT_TRUE(device) << error.constData();
        return device;
    }

    // A frame that runs the vertex stage and a colour operation of the fragment stage: a quad of
    // four vertex colours modulated by the texture factor.
    QImage draw(Device& device) {
        QOpenGLFramebufferObject target(kSize, kSize, QOpenGLFramebufferObject::Depth);
        device.beginFrame(target.handle(), kSize, kSize);
        device.clear(0xFF203040, 1.0f);
        // Colour is diffuse times factor and alpha is the diffuse alpha alone. The white corner
        // therefore comes out as 0xFFC0E080, and the red one keeps only 0xC0 of its red.
        device.setStage(
            0, StageState{TextureOp::Modulate, TextureArg::Diffuse, TextureArg::Factor,
                          TextureOp::SelectArg1, TextureArg::Diffuse, TextureArg::Current});
        device.setTextureFactor(0xFFC0E080);
        // The quad spans 4 to 40 in both directions, which leaves a margin of the clear colour on
        // every side of the 48-pixel target.
        const float far = kSize - 8;
        const Vertex quad[] = {{4, 4, 0.5f, 1, 0xFFFF0000},
                               {far, 4, 0.5f, 1, 0xFF00FF00},
                               {4, far, 0.5f, 1, 0xFF0000FF},
                               {far, far, 0.5f, 1, 0xFFFFFFFF}};
        device.drawTriangleStrip(quad, 4, true);
        return target.toImage();
    }

    // The frame a freshly compiled program draws; the cache file is written on the way.
    QImage reference() {
        // Without a file the device has to compile, whatever an earlier step of the test left
        // behind.
        QFile::remove(cacheFile_);
        auto device = makeDevice();
        if (!device) return {};
        EXPECT_FALSE(device->programFromCache());
        return draw(*device);
    }

    // A missing or unreadable file gives an empty array, which then fails the caller's size or
    // decode check.
    QByteArray readCache() const {
        QFile file(cacheFile_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The file is closed when this returns, so the bytes are in place before the next device reads
    // them.
    void writeCache(const QByteArray& bytes) const {
        QFile file(cacheFile_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Members are destroyed in reverse order, so the GL context goes first and the directory is
    // removed with its files last.
    QTemporaryDir dir_;
    QString cacheFile_;
    OffscreenGl gl_;
};

TEST_F(ProgramCache, SecondDeviceLoadsTheProgramAndDrawsTheSamePixels) {
    const QImage compiled = reference();
    ASSERT_FALSE(compiled.isNull());
    // Two equal blank frames would pass the comparison below. These checks make sure that the
    // colours vary across the quad and that (1, 1), outside it, shows the background.
    EXPECT_NE(compiled.pixel(10, 10), compiled.pixel(kSize - 12, kSize - 12));
    EXPECT_NE(compiled.pixel(1, 1), compiled.pixel(10, 10));
    const QByteArray written = readCache();
    EXPECT_GT(written.size(), kProgramFileHeaderBytes);

    auto device = makeDevice();
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->programFromCache());
    EXPECT_EQ(draw(*device), compiled);
    // A device that took its program from the cache leaves the file's bytes as they were.
    EXPECT_EQ(readCache(), written);
}

// Fills and textures times the vertex colour take short fragment programs; they draw the pixels
// the full stage draws for an equivalent state that it alone handles, and are cached beside it.
TEST_F(ProgramCache, ShortFragmentPathsDrawWhatTheFullStageDraws) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    TextureRef texture = device->createTexture(4, 4, TextureFormat::BGRA8, 1);
    ASSERT_TRUE(texture);
    uint32_t texels[16];
    // The largest product, 15 * 0x0F1E2D = 0xE2C4A3, still fits in 24 bits, so every texel stays
    // opaque and all sixteen differ.
    for (int i = 0; i < 16; ++i) texels[i] = 0xFF000000u | uint32_t(i * 0x0F1E2D);
    texture->upload(0, 0, 0, 4, 4, texels, 4);

    // Hands on the first stage's colour and alpha unchanged. The picture stays the same, but a
    // second stage is now in use, which the short programs do not cover.
    const StageState passThrough{TextureOp::SelectArg1, TextureArg::Current, TextureArg::Current,
                                 TextureOp::SelectArg1, TextureArg::Current, TextureArg::Current};
    struct Draw {
        StageState first, second;
        bool textured;
    };
    const auto frame = [&](const Draw& d) {
        QOpenGLFramebufferObject target(kSize, kSize, QOpenGLFramebufferObject::Depth);
        device->beginFrame(target.handle(), kSize, kSize);
        device->clear(0xFF203040, 1.0f);
        // With blending on, the vertex alphas 0x80 and 0x40 affect the pixels too, so a short
        // program with a wrong alpha would not match.
        device->setAlphaBlend(true);
        device->setStage(0, d.first);
        device->setStage(1, d.second);
        device->setTexture(0, d.textured ? texture.get() : nullptr);
        const float far = kSize - 8;
        // The last value picks the texture's layer, since a texture is one layer of an array.
        const Vertex quad[] = {{4, 4, 0.5f, 1, 0x80FF0000, 0, 0, float(texture->layer())},
                               {far, 4, 0.5f, 1, 0xFF00FF00, 1, 0, float(texture->layer())},
                               {4, far, 0.5f, 1, 0x400000FF, 0, 1, float(texture->layer())},
                               {far, far, 0.5f, 1, 0xFFFFFFFF, 1, 1, float(texture->layer())}};
        device->drawTriangleStrip(quad, 4, true);
        device->setStage(1, StageState{});
        return target.toImage();
    };
    const StageState diffuse{TextureOp::SelectArg1, TextureArg::Diffuse, TextureArg::Current,
                             TextureOp::SelectArg1, TextureArg::Diffuse, TextureArg::Current};
    // Gives the same result as diffuse, but through the second argument, so only the full stage
    // handles it.
    const StageState diffuseAsSecond{TextureOp::SelectArg2, TextureArg::Current,
                                     TextureArg::Diffuse,   TextureOp::SelectArg2,
                                     TextureArg::Current,   TextureArg::Diffuse};
    const QImage fill = frame({diffuse, StageState{}, false});
    EXPECT_EQ(fill, frame({diffuseAsSecond, StageState{}, false}));
    EXPECT_NE(fill.pixel(10, 10), fill.pixel(kSize - 12, kSize - 12));

    const QImage modulated = frame({StageState::modulate(), StageState{}, true});
    EXPECT_EQ(modulated, frame({StageState::modulate(), passThrough, true}));
    // Shows that the texture took part; otherwise both modulated frames could match by drawing a
    // plain fill.
    EXPECT_NE(modulated, fill);

    for (const char* name : {"TesuvoProgramDiffuse.bin", "TesuvoProgramModulate.bin"})
        EXPECT_TRUE(QFile::exists(dir_.filePath(name))) << name;
}

struct DamageCase {
    const char* name;
    // Turns the file the compiled program left into a damaged one, given its binary and the key
    // the device reads with.
    std::function<QByteArray(const QByteArray& file, ProgramBinary binary, const QByteArray& key)>
        damage;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

// The first four cases are turned down when the file is decoded. The last one decodes well and
// fails only when the driver is given the binary, so both ways back to compiling are covered.
const DamageCase kDamage[] = {
    {"Truncated",
     [](const QByteArray& f, ProgramBinary, const QByteArray&) { return f.left(f.size() / 2); }},
    {"FlippedBinaryByte",
     [](const QByteArray& f, ProgramBinary, const QByteArray&) {
         QByteArray out = f;
         // The binary comes last in the file, so this byte belongs to it and the header stays
         // intact.
         out[out.size() - 10] ^= 0x55;
         return out;
     }},
    {"Garbage",
     [](const QByteArray&, ProgramBinary, const QByteArray&) { return QByteArray(500, 'g'); }},
    // The binary of older sources.
    {"Stale",
     [](const QByteArray&, ProgramBinary binary, const QByteArray&) {
         return encodeProgramFile(programKey("Vendor", "Renderer", "1.0", {"old", "sources"}),
                                  binary);
     }},
    // A sound file whose binary the driver does not take: glProgramBinary fails to link.
    {"RefusedByDriver",
     [](const QByteArray&, ProgramBinary binary, const QByteArray& key) {
         // Inverts every third byte from the first quarter on: of 400 bytes, those at 100, 103 and
         // so on up to 397. Encoding afterwards computes a matching checksum, so the damage passes
         // the file checks.
         for (qsizetype i = binary.bytes.size() / 4; i < binary.bytes.size(); i += 3)
             binary.bytes[i] = char(~binary.bytes[i]);
         return encodeProgramFile(key, binary);
     }},
};

// ProgramCache already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ProgramCacheDamage : public ProgramCache, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(ProgramCacheDamage, FallsBackToCompilingAndRewritesTheFile) {
    const QImage compiled = reference();
    ASSERT_FALSE(compiled.isNull());
    QByteArray key;
    {
        // Shows that the untouched file is accepted, so a later refusal is due to the damage. This
        // device also supplies the driver strings for the key, and is gone before the file is
        // changed.
        auto device = makeDevice();
        ASSERT_TRUE(device && device->programFromCache());
        // The strings and the order of the sources must match those the device uses for its own
        // key, or the decoding below ends with WrongKey.
        key = programKey(device->caps().vendor, device->caps().renderer, device->caps().version,
                         {kFixedFunctionVertexShader, kFixedFunctionFragmentShader});
    }
    const QByteArray file = readCache();
    ProgramBinary binary;
    ASSERT_EQ(decodeProgramFile(file, key, &binary), ProgramFileStatus::Ok);
    writeCache(GetParam().damage(file, binary, key));
    {
        auto device = makeDevice();
        ASSERT_TRUE(device);
        EXPECT_FALSE(device->programFromCache());
        EXPECT_EQ(draw(*device), compiled);
    }
    EXPECT_EQ(decodeProgramFile(readCache(), key, nullptr), ProgramFileStatus::Ok);
    // A well-formed file is not yet a usable one, so a third device checks that the driver takes
    // the rewritten binary.
    auto device = makeDevice();
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->programFromCache());
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramCacheDamage, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tesuvo::display::gpu
