/*
 * Drives the slide transition effects without a window. A TransitionEffect is built over the old
 * and the new items, and each apply(t), with t from 0 to 1, writes opacity, scale, offset,
 * orientation or per-cell data straight into those items, where the tests read it back. The items
 * therefore have to outlive the effect. Randomness comes in through a UniformSource, which the
 * tests replace with fixed fractions so that every run gives the same numbers.
 */
#include "display/TransitionEffects.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tesuvo::display;

namespace {

// An item of `cells` cells of 64 pixels in a row, 2 world units wide.
DisplayItem item(int cells = 2) {
    // The cells are 64 x 64 squares laid left to right. Dividing the height by the cell count
    // keeps them square in world units too: 3 cells give a quad of 2 x 2/3.
    DisplayItem i;
    i.ready = true;
    i.pixelWidth = i.imageWidth = 64 * cells;
    i.pixelHeight = i.imageHeight = 64;
    i.quadWidth = 2;
    i.quadHeight = 2.0 / cells;
    for (int c = 0; c < cells; ++c) {
        Cell cell;
        cell.x0 = 64 * c;
        cell.x1 = 64 * (c + 1);
        cell.y1 = 64;
        i.cells.push_back(cell);
    }
    return i;
}

// The shared generator stood in for by a fixed sequence of fractions.
UniformSource sequence(std::vector<double> fractions) {
    // The position sits behind a shared pointer because a std::function may be copied; copies then
    // go on through one sequence instead of each starting over.
    auto state = std::make_shared<std::pair<std::vector<double>, size_t>>(std::move(fractions), 0);
    return [state](double low, double high) {
        // The fractions repeat once used up, so {0.5} answers each request with the middle of its
        // range. The list must not be empty, since the index is taken modulo its size.
        const double f = state->first[state->second++ % state->first.size()];
        return low + (high - low) * f;
    };
}

bool isIdentity(const tesuvo::display::gpu::Quaternion& q) {
    // w needs no check: for a unit quaternion with x, y and z at 0 it is 1 or -1, and both mean no
    // turn.
    return std::abs(q.x) < 1e-6 && std::abs(q.y) < 1e-6 && std::abs(q.z) < 1e-6;
}

}  // namespace

TEST(TransitionEffects, TheEffectChosen) {
    // Fails the test when it is called, which proves that a fixed choice takes nothing from the
    // generator.
    const UniformSource never = [](double, double) -> double {
        ADD_FAILURE();
        return 0;
    };
    EXPECT_EQ(chooseEffect(false, true, 4, 2, never), effect::kNone);  // disabled: never
    EXPECT_EQ(chooseEffect(true, true, 4, effect::kNone, never), 4);   // the entry's own
    EXPECT_EQ(chooseEffect(true, false, 4, 7, never), 7);
    EXPECT_EQ(chooseEffect(true, false, 0, 42, never), effect::kNone);  // outside -1..11
    EXPECT_EQ(chooseEffect(true, false, 0, -5, never), effect::kNone);
    // The fraction just below 1 guards the upper end, where a range one too wide would give 12.
    for (double f : {0.0, 0.5, 0.9999999}) {
        const int chosen = chooseEffect(true, false, 0, effect::kRandom, sequence({f}));
        EXPECT_GE(chosen, 1) << f;  // random never gives "none"
        EXPECT_LE(chosen, 11) << f;
    }
    // An entry's own value of -1 asks for a random effect as well, and the lowest fraction picks
    // the first one.
    EXPECT_EQ(chooseEffect(true, true, -1, 0, sequence({0.0})), 1);
}

TEST(TransitionEffects, BlendsAndZoomsAtTheStartTheMiddleAndTheEnd) {
    // The expected values follow simple curves. In the plain blend the new opacity is sqrt(t) and
    // the old one 1 - sqrt(t), so half way they are about 0.707 and 0.293. Blend and zoom fits an
    // old scale of 1 + 4t, giving 3 and then 5; the X variant fits 1 + 20t², giving 6 and then 21.
    struct Case {
        int mode;
        double t;
        double previousOpacity, currentOpacity;
        float previousScaleX, currentScaleX;
    } cases[] = {
        {effect::kSimpleBlend, 0, 1, 0, 1, 1},
        {effect::kSimpleBlend, 0.5, 1 - std::sqrt(0.5), std::sqrt(0.5), 1, 1},
        {effect::kSimpleBlend, 1, 0, 1, 1, 1},
        {effect::kBlendAndZoom, 0.5, 1 - std::sqrt(0.5), std::sqrt(0.5), 3, 0.75f},
        {effect::kBlendAndZoom, 1, 0, 1, 5, 1},
        {effect::kBlendZoomRotate, 1, 0, 1, 4, 1},
        {effect::kBlendAndZoomX, 0.5, 1 - std::sqrt(0.5), 0.5, 6, 0.505f},
        {effect::kBlendAndZoomX, 1, 0, 1, 21, 1},
    };
    for (const Case& c : cases) {
        std::vector<DisplayItem> previous{item()}, current{item()};
        TransitionEffect e(c.mode, {}, previous, current, sequence({0.5}));
        e.apply(c.t);
        EXPECT_NEAR(previous[0].opacity, c.previousOpacity, 1e-6) << c.mode << "@" << c.t;
        EXPECT_NEAR(current[0].opacity, c.currentOpacity, 1e-6) << c.mode << "@" << c.t;
        EXPECT_NEAR(previous[0].scale[0], c.previousScaleX, 1e-5) << c.mode << "@" << c.t;
        EXPECT_NEAR(current[0].scale[0], c.currentScaleX, 1e-5) << c.mode << "@" << c.t;
        EXPECT_FALSE(e.usesDepth());
    }
}

TEST(TransitionEffects, TurnsShowOneSideAtATime) {
    for (int mode : {effect::kTurn, effect::kTurnXY}) {
        std::vector<DisplayItem> previous{item()}, current{item()};
        TransitionEffect e(mode, {}, previous, current, sequence({0.5}));
        // Before the middle only the old picture shows, at full opacity, and after it only the new
        // one; the two are never blended.
        e.apply(0.25);
        EXPECT_TRUE(previous[0].usePieceMatrix);
        EXPECT_EQ(previous[0].opacity, 1);
        EXPECT_EQ(current[0].opacity, 0);
        e.apply(0.75);
        EXPECT_EQ(previous[0].opacity, 0);
        EXPECT_EQ(current[0].opacity, 1);
        EXPECT_EQ(current[0].visible, true);
        e.apply(1);
        // The new cells are back flat: their matrix is the identity.
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(current[0].pieceMatrix.m[size_t(k)], k % 5 == 0 ? 1 : 0, 1e-5) << mode;
    }
}

TEST(TransitionEffects, ScrollTurnsAboutTheCamera) {
    std::vector<DisplayItem> previous{item()}, current{item()};
    TransitionEffect e(effect::kScroll, {}, previous, current, sequence({0.5}));
    e.apply(0);
    EXPECT_TRUE(isIdentity(previous[0].orientation));
    EXPECT_NEAR(previous[0].offset[2], 0, 1e-6);
    EXPECT_FALSE(isIdentity(current[0].orientation));
    e.apply(1);
    EXPECT_TRUE(isIdentity(current[0].orientation));
    EXPECT_NEAR(current[0].offset[1], 0, 1e-6);
    // The old picture has left upwards: its centre, turned about the camera, is above the axis.
    const auto& q = previous[0].orientation;
    // The orientation turns the offset as well, because the item swings about the camera and not
    // about its own centre. The offset alone would not tell where the picture went.
    const auto centre = tesuvo::display::gpu::transformCoord(
        {previous[0].offset[0], previous[0].offset[1], previous[0].offset[2]}, q.toMatrix());
    EXPECT_GT(centre.y, 0.5f);
}

TEST(TransitionEffects, BookTurnsTwinPagesOrACalendarLeaf) {
    // One image before and two after: the calendar leaf, the old picture drawn first.
    std::vector<DisplayItem> one{item()}, two{item(), item()};
    TransitionEffect leaf(effect::kBook, {}, one, two, sequence({0.5}));
    EXPECT_TRUE(leaf.previousDrawnFirst());
    EXPECT_TRUE(leaf.usesDepth());
    leaf.apply(0.5);
    EXPECT_FALSE(isIdentity(one[0].orientation));

    std::vector<DisplayItem> before{item(), item()}, after{item(), item()};
    TransitionEffect page(effect::kBook, {}, before, after, sequence({0.5}));
    EXPECT_FALSE(page.previousDrawnFirst());
    // The turn has two halves. Up to the middle the second old page lifts and uncovers the second
    // new page beneath it; from then on the first new page comes down over the first old page.
    struct Step {
        double t;
        bool before0, before1, after0, after1;
    } steps[] = {
        {0.02, true, true, false, false},  // the second new page still hidden at the start
        {0.25, true, true, false, true},
        {0.75, true, false, true, true},
        {0.98, false, false, true, true},  // the first old page hidden at the end
    };
    for (const Step& s : steps) {
        page.apply(s.t);
        EXPECT_EQ(before[0].visible, s.before0) << s.t;
        EXPECT_EQ(before[1].visible, s.before1) << s.t;
        EXPECT_EQ(after[0].visible, s.after0) << s.t;
        EXPECT_EQ(after[1].visible, s.after1) << s.t;
    }
    page.apply(0.25);
    EXPECT_FALSE(isIdentity(before[1].orientation));  // forward: the second old page turns
    EXPECT_TRUE(isIdentity(before[0].orientation));
}

TEST(TransitionEffects, ParticlesFlyAndFade) {
    std::vector<DisplayItem> previous{item(3)}, current{item(3)};
    // There is one particle list per item and one particle per cell, so a single item of 3 cells
    // gives 1 list of 3.
    TransitionEffect breaking(effect::kBreak, {}, previous, current, sequence({0.25, 0.75}));
    ASSERT_EQ(breaking.particles().size(), 1u);
    ASSERT_EQ(breaking.particles()[0].size(), 3u);
    breaking.apply(0);
    EXPECT_EQ(previous[0].perPieceOffsets[1], (std::array<float, 3>{0, 0, 0}));
    breaking.apply(1);
    // acceleration + velocity at tau = 1: (0, -1.8, 0) + (0, 0, -0.3).
    EXPECT_NEAR(previous[0].perPieceOffsets[1][1], -1.8f, 1e-5);
    EXPECT_NEAR(previous[0].perPieceOffsets[1][2], -0.3f, 1e-5);
    EXPECT_NEAR(previous[0].opacity, 0, 1e-6);
    // The fade comes late: the pieces are at half opacity at 0.85 and gone at 1. Regenerating
    // mirrors this, with half opacity at 1 - 0.85 = 0.15.
    breaking.apply(0.85);
    EXPECT_NEAR(previous[0].opacity, 0.5, 1e-6);

    std::vector<DisplayItem> old{item(3)}, fresh{item(3)};
    TransitionEffect regenerate(effect::kRegenerate, {}, old, fresh, sequence({0.5}));
    regenerate.apply(1);  // tau = 0: every piece in place
    for (const auto& offset : fresh[0].perPieceOffsets)
        EXPECT_EQ(offset, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(fresh[0].opacity, 1);
    regenerate.apply(0.15);
    EXPECT_NEAR(fresh[0].opacity, 0.5, 1e-6);
    EXPECT_FALSE(old[0].usePerPieceOffsets);  // the old picture stays put behind

    // Explode throws the cells out from the centre: the left cell to the left, the right one to
    // the right (with the noise at its middle value, 0.5).
    std::vector<DisplayItem> thrown{item(3)}, next{item(3)};
    TransitionEffect explode(effect::kExplode, {}, thrown, next, sequence({0.5}));
    // The cell centres lie at x = -2/3, 0 and 2/3, so the middle cell gets no sideways speed.
    EXPECT_LT(explode.particles()[0][0].velocity.x, 0);
    EXPECT_NEAR(explode.particles()[0][1].velocity.x, 0, 1e-6);
    EXPECT_GT(explode.particles()[0][2].velocity.x, 0);
    // The acceleration points against the velocity at half its size, so the pieces slow down as
    // they fly.
    EXPECT_NEAR(explode.particles()[0][0].acceleration.x,
                -0.5f * explode.particles()[0][0].velocity.x, 1e-6);
}
