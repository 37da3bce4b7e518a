// The image slot's state: one value, changed only by the slot as it loads, fails, is marked as a
// movie ahead, has its textures made and let go, and is reset.
#include "DecodeFixtures.h"
#include "decode/DecodeSettings.h"
#include "decode/DecoderTables.h"
#include "decode/ImageSlot.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tesuvo::decode {
namespace {

struct SomeTextures : SlotTextures {};

class SlotStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildDecoderTables({".avi;", ".rm;", true, {}});
        DecodeSettings::process().imageSizeThreshold = 0;
        decode_fixtures::writePatternJpeg(dir_.filePath("picture.jpg"), 16, 8);
        decode_fixtures::writeFile(dir_.filePath("broken.jpg"), "not a picture");
        decode_fixtures::writeFile(dir_.filePath("clip.avi"), "x");
    }
    void TearDown() override { DecoderHooks::process() = DecoderHooks(); }

    DecodeSource source(const QString& name) const {
        return decode_fixtures::fileSourceIn(dir_.path(), name);
    }

    QTemporaryDir dir_;
};

TEST_F(SlotStateTest, FollowsTheImageThroughItsLife) {
    ImageSlot slot;
    EXPECT_EQ(slot.state(), SlotState::Empty);
    EXPECT_FALSE(slot.loaded());

    ASSERT_TRUE(slot.Load(source("picture.jpg")));
    EXPECT_EQ(slot.state(), SlotState::Decoded);
    EXPECT_TRUE(awaitsTextures(slot.state()));

    // Textures made while the pixels stay (a background picture): letting them go keeps the
    // pixels, so the slot is Decoded again.
    slot.setTextures(std::make_shared<SomeTextures>());
    EXPECT_EQ(slot.state(), SlotState::Textured);
    slot.setTextures(nullptr);
    EXPECT_EQ(slot.state(), SlotState::Decoded);

    // Textures that took the pixels: letting them go means decoding again before drawing.
    slot.setTextures(std::make_shared<SomeTextures>());
    slot.pixels().clear();
    slot.setTextures(nullptr);
    EXPECT_EQ(slot.state(), SlotState::Released);
    EXPECT_TRUE(slot.loaded());
    EXPECT_FALSE(awaitsTextures(slot.state()));

    slot.Reset();
    EXPECT_EQ(slot.state(), SlotState::Empty);
    EXPECT_TRUE(slot.entry().name.isEmpty());
}

TEST_F(SlotStateTest, FailuresMoviesAndMarks) {
    ImageSlot slot;
    EXPECT_FALSE(slot.Load(source("broken.jpg")));
    EXPECT_EQ(slot.state(), SlotState::Failed);
    EXPECT_FALSE(slot.loaded());
    slot.setTextures(nullptr);  // nothing to let go: still failed
    EXPECT_EQ(slot.state(), SlotState::Failed);

    // A movie that the player opens; one it cannot open fails.
    DecoderHooks::process().openMovie = [](ImageSlot&, const DecodeSource&) { return 0; };
    ASSERT_TRUE(slot.Load(source("clip.avi")));
    EXPECT_EQ(slot.state(), SlotState::Movie);
    EXPECT_TRUE(slot.loaded());
    DecoderHooks::process().openMovie = [](ImageSlot&, const DecodeSource&) { return -1; };
    EXPECT_FALSE(slot.Load(source("clip.avi")));
    EXPECT_EQ(slot.state(), SlotState::Failed);

    // A movie met ahead of the page is only remembered, with its entry.
    slot.MarkMovieAhead(source("clip.avi").entry);
    EXPECT_EQ(slot.state(), SlotState::MovieAhead);
    EXPECT_EQ(slot.entry().name, "clip.avi");
    EXPECT_FALSE(slot.loaded());
}

}  // namespace
}  // namespace tesuvo::decode
