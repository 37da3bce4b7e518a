/*
 * Checks the arithmetic behind movie volume and thumbnail size, without opening a movie. A volume
 * fraction becomes an attenuation in hundredths of a decibel, which a second function turns into
 * mpv's scale of 0 to 100. The size test fits a video's dimensions into a square edge.
 */
#include "movie/MovieThumbnail.h"
#include "movie/MovieVolume.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tesuvo::movie {
namespace {

TEST(MovieVolume, AttenuationFallsExponentiallyWithTheFraction) {
    // Fractions outside 0 to 1 are clamped: 1.5 gives the same as 1.0, and -0.5 the same as 0.
    const struct {
        double fraction;
        int hundredthsOfDecibel;
    } cases[] = {{1.0, -1},    {0.8, -6},     {0.6, -39}, {0.3, -630},
                 {0.1, -3981}, {0.0, -10000}, {1.5, -1},  {-0.5, -10000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fraction);
        EXPECT_EQ(volumeAttenuation(c.fraction), c.hundredthsOfDecibel);
    }
    // NaN fails every comparison, so a range check alone could let it through; it has to end as
    // silence.
    EXPECT_EQ(volumeAttenuation(std::nan("")), -10000);
}

TEST(MovieVolume, MpvGetsTheCubeRootOfTheAmplitude) {
    // The cube root alone would give about 2.15 for -100 dB, so silence is a case of its own.
    EXPECT_DOUBLE_EQ(mpvVolumeForAttenuation(-10000), 0.0);  // silence is silent
    EXPECT_DOUBLE_EQ(mpvVolumeForAttenuation(0), 100.0);
    // -60 dB is an amplitude of 1/1000, whose cube root is 1/10.
    EXPECT_NEAR(mpvVolumeForAttenuation(-6000), 10.0, 1e-9);
    EXPECT_GT(mpvVolumeForAttenuation(-6), mpvVolumeForAttenuation(-39));
}

TEST(MovieThumbnailSize, FitsTheEdgeKeepingTheAspectAndEvenInDividedMode) {
    // 1000 x 3 at 128 gives a height of 0.38, raised to 1, or to 2 when divided so that both
    // halves have a row. 101 x 99 at 256 gives 250.9, cut to 250.
    const struct {
        int width, height, edge;
        bool divided;
        int expectedWidth, expectedHeight;
    } cases[] = {
        {640, 480, 128, true, 128, 96}, {100, 100, 128, true, 128, 128},
        {480, 640, 128, true, 96, 128}, {1000, 3, 128, true, 128, 2},
        {1000, 3, 128, false, 128, 1},  {101, 99, 256, false, 256, 250},
        {101, 99, 256, true, 256, 250}, {3, 1000, 96, true, 2, 96},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " in " << c.edge);
        const ThumbnailSize size = movieThumbnailSize(c.width, c.height, c.edge, c.divided);
        EXPECT_EQ(size.width, c.expectedWidth);
        EXPECT_EQ(size.height, c.expectedHeight);
    }
    EXPECT_EQ(movieThumbnailSize(0, 480, 128, true).width, 0);  // no size from the file: none
}

}  // namespace
}  // namespace tesuvo::movie
