// The GL-free parts of image textures: the pool's bookkeeping, the hand-made mip chain and the
// device log's bytes.
#include "display/ImageTextures.h"
#include "display/TexturePool.h"
#include "display/gpu/DeviceLog.h"

#include <gtest/gtest.h>

namespace tesuvo::display {
namespace {

// Textures that never touch GL: layers of arrays whose names are only buried when they go.
struct FakeArrays {
    std::shared_ptr<gpu::TextureGraveyard> graveyard = std::make_shared<gpu::TextureGraveyard>();
    gpu::TextureRef make(int size, GLuint name) {
        auto array = std::make_shared<gpu::TextureArray>(
            name, size, size, gpu::TextureFormat::BGRA8, 1, 1, graveyard);
        return std::make_shared<gpu::Texture>(array, array->takeLayer(), nullptr);
    }
};

TEST(TexturePool, GivesBackExactSizesAndReleasesTheQueueAtTheFlush) {
    FakeArrays arrays;
    TexturePool pool;
    pool.put(arrays.make(64, 1));
    pool.put(arrays.make(128, 2));
    EXPECT_EQ(pool.take(32, 32), nullptr);
    const gpu::TextureRef taken = pool.take(64, 64);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->width(), 64);
    EXPECT_EQ(pool.take(64, 64), nullptr);

    pool.putForRelease(arrays.make(256, 3));
    EXPECT_TRUE(arrays.graveyard->takeAll().empty());
    pool.flush();
    EXPECT_EQ(arrays.graveyard->takeAll(), std::vector<GLuint>{3});
    pool.clear();
    EXPECT_EQ(arrays.graveyard->takeAll(), std::vector<GLuint>{2});
    EXPECT_EQ(pool.idleCount(), 0u);
}

TEST(TexturePool, APictureGivesItsTilesBackExceptThoseKeptOut) {
    FakeArrays arrays;
    TexturePool::process().clear();
    {
        ImageTextures picture;
        picture.tiles.push_back({TileRect{}, arrays.make(64, 10), false});
        picture.tiles.push_back({TileRect{}, arrays.make(64, 11), true});
    }
    EXPECT_EQ(TexturePool::process().idleCount(64, 64), 1u);
    EXPECT_EQ(arrays.graveyard->takeAll(), std::vector<GLuint>{11});
    TexturePool::process().clear();
}

TEST(MipChain, SumsQuartersOfTwoByTwoBlocksDownToTheLastLevel) {
    // A 4 x 2 region of a 4 x 4 texture: white on the left, one texel of 3 on the right.
    std::vector<uint8_t> level0(4 * 2 * 4, 255);
    for (int y = 0; y < 2; ++y)
        for (int x = 2; x < 4; ++x)
            for (int c = 0; c < 4; ++c)
                level0[size_t((y * 4 + x) * 4 + c)] = x == 3 && y == 1 ? 3 : 0;
    const std::vector<MipLevel> chain = makeMipChain(level0.data(), 4, 2, 4, 4, 3, 4, 2);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0].width, 2);
    EXPECT_EQ(chain[0].height, 2);       // never below 2, but within the level's own size
    EXPECT_EQ(chain[0].texels[0], 252);  // 4 x (255 >> 2): up to 3 lost per channel
    EXPECT_EQ(chain[0].texels[4], 0);    // 3 >> 2 is 0
    EXPECT_EQ(chain[1].width, 1);
    EXPECT_EQ(chain[1].texels[0], 63 + 0 + 63 + 0);  // the clamped rows repeat
}

TEST(DeviceLog, NamesTheDriverOrWhatItOfferedWhenNoDeviceWasMade) {
    gpu::DeviceReport failed;
    failed.version = "2.1 (llvmpipe)";
    failed.contextMajor = 2;
    failed.contextMinor = 1;
    failed.failure = "OpenGL 3.3 core is not available";
    failed.width = 1;
    const QByteArray text = gpu::formatDeviceLog(failed);
    EXPECT_TRUE(
        text.startsWith("--- OpenGL driver ---\nVendor = (none)\nRenderer = (none)\n"
                        "Version = 2.1 (llvmpipe)\n"))
        << text.constData();
    EXPECT_TRUE(text.contains("Context = 2.1 compatibility\n"));
    EXPECT_TRUE(text.contains("Device = not made: OpenGL 3.3 core is not available\n"));
    EXPECT_TRUE(text.contains("--- Framebuffer ---\nWidth = 1\n"));
    EXPECT_FALSE(text.contains("D3D"));

    QString message;
    EXPECT_FALSE(gpu::writeDeviceLog("", failed, &message));
    EXPECT_EQ(message, "Cannot get module path");
}

}  // namespace
}  // namespace tesuvo::display
