// The second texture stage's address modes as the base textures use them, drawn on Mesa's
// software GL: "mirror once" mirrors the coordinate about 0 and clamps beyond, unlike clamping
// alone or mirroring again and again.
#include "display/gpu/Device.h"

#include "../support/OffscreenGl.h"

#include <QOpenGLFramebufferObject>

#include <gtest/gtest.h>

#include <memory>

namespace tesuvo::display::gpu {
namespace {

constexpr int kTargetSize = 48;

class StageOne : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl_.make());
        QByteArray error;
        device_ = Device::create(gl_.context(), QString(), &error);
        ASSERT_TRUE(device_) << error.constData();
    }
    void TearDown() override { device_.reset(); }

    // A row across the target whose stage-1 coordinate u runs from -1 at the left edge to 2 at
    // the right, over a texture of four texels: red, green, blue, white.
    QImage drawRow(Address address) {
        TextureRef texture = device_->createTexture(4, 1, TextureFormat::BGRA8, 1);
        EXPECT_TRUE(texture);
        if (!texture) return {};
        const uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
        texture->upload(0, 0, 0, 4, 1, texels, 4);
        QOpenGLFramebufferObject target(kTargetSize, kTargetSize);
        device_->beginFrame(target.handle(), kTargetSize, kTargetSize);
        device_->clear(0xFF000000, 1.0f);
        device_->setStage(
            0, StageState{TextureOp::SelectArg1, TextureArg::Diffuse, TextureArg::Current,
                          TextureOp::Disable, TextureArg::Diffuse, TextureArg::Current});
        device_->setStage(
            1, StageState{TextureOp::SelectArg1, TextureArg::Texture, TextureArg::Current,
                          TextureOp::Disable, TextureArg::Texture, TextureArg::Current});
        SamplerState sampler;
        sampler.addressU = address;
        sampler.addressV = Address::Clamp;
        device_->setSampler(1, sampler);
        device_->setTexture(1, texture.get());
        const float left = -0.5f, right = kTargetSize - 0.5f;
        Vertex quad[4] = {};
        const float xs[4] = {left, right, left, right}, ys[4] = {-0.5f, -0.5f, right, right};
        for (int k = 0; k < 4; ++k) {
            quad[k].x = xs[k];
            quad[k].y = ys[k];
            quad[k].z = 0.5f;
            quad[k].u1 = xs[k] == left ? -1.0f : 2.0f;
            quad[k].v1 = 0.5f;
        }
        device_->drawTriangleStrip(quad, 4, true);
        device_->setTexture(1, nullptr);
        device_->setStage(1, StageState{});
        return target.toImage().convertToFormat(QImage::Format_RGB32);
    }

    OffscreenGl gl_;
    std::unique_ptr<Device> device_;
};

TEST_F(StageOne, MirrorOnceMirrorsAboutZeroThenClamps) {
    // At pixel x the coordinate is -1 + 3 (x + 0.5) / 48.
    struct Case {
        Address address;
        QRgb atX2, atX10, atX40;  // u = -0.84, -0.34, 1.53
    };
    for (const Case& c : {
             Case{Address::MirrorOnce, 0xFFFFFF, 0x00FF00, 0xFFFFFF},
             Case{Address::Clamp, 0xFF0000, 0xFF0000, 0xFFFFFF},
             Case{Address::Mirror, 0xFFFFFF, 0x00FF00, 0x00FF00},
             Case{Address::Wrap, 0xFF0000, 0x0000FF, 0x0000FF},
         }) {
        const QImage row = drawRow(c.address);
        ASSERT_FALSE(row.isNull());
        EXPECT_EQ(row.pixel(2, 24) & 0xFFFFFF, c.atX2) << int(c.address);
        EXPECT_EQ(row.pixel(10, 24) & 0xFFFFFF, c.atX10) << int(c.address);
        EXPECT_EQ(row.pixel(40, 24) & 0xFFFFFF, c.atX40) << int(c.address);
    }
}

}  // namespace
}  // namespace tesuvo::display::gpu
