/*
 * Computes how the old and new pictures look at a moment t of a transition, from 0 to 1. The
 * constructor settles the mode and, for the particle effects, draws the random motion of every
 * cell once. After that, apply passes t to the mode's method, which overwrites the display items'
 * opacity, visibility and transforms. Each step is worked out from t and not from the step before,
 * so frames may be skipped or repeated.
 */
#include "display/TransitionEffects.h"

#include "display/ViewGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tesuvo::display {

namespace {

using gpu::Matrix;
using gpu::Quaternion;
using gpu::Vector3;

constexpr double kTwoPi = 2 * std::numbers::pi;

std::array<float, 3> toArray(const Vector3& v) {
    return {v.x, v.y, v.z};
}

// The offset that makes an item's orientation turn it about `pivot` (a world point): the item's
// transform is orientation(scale(point + position) + offset), so the offset is
// orientation^-1(pivot) - pivot.
std::array<float, 3> offsetForPivot(const Quaternion& turn, const Vector3& pivot) {
    // Negating the vector part inverts a quaternion only if it has unit length. With this offset
    // the pivot is first moved to where the turn brings it back, so it stays in place while
    // everything else swings round it.
    const Quaternion inverse{-turn.x, -turn.y, -turn.z, turn.w};
    return toArray(gpu::transformCoord(pivot, inverse.toMatrix()) - pivot);
}

// A turn about any axis with the viewer's signs (see screenTurn).
Matrix turnAbout(const Vector3& axis, double degrees) {
    return Quaternion::rotationAxis(axis, float(-degrees * std::numbers::pi / 180)).toMatrix();
}

void setScale(DisplayItem& item, float x, float y, float z) {
    item.scale = {x, y, z};
}

}  // namespace

// An entry's own effect takes precedence over the general mode, and a number outside the known
// range means no effect. A random number is drawn only for the random mode.
int chooseEffect(bool effectsEnabled, bool entryHasEffect, int entryEffect, int effectMode,
                 const UniformSource& uniform) {
    if (!effectsEnabled) return effect::kNone;
    const int mode = entryHasEffect ? entryEffect : effectMode;
    if (mode < effect::kRandom || mode > effect::kRegenerate) return effect::kNone;
    if (mode != effect::kRandom) return mode;
    const int e = static_cast<int>(uniform(0, 11));
    // The draw is truncated, so 3.7 gives effect 4. Should the upper bound 11 itself come back, it
    // is folded into the last effect.
    return e < 11 ? e + 1 : 11;
}

TransitionEffect::TransitionEffect(int mode, const TransitionSetting& setting,
                                   std::vector<DisplayItem>& previous,
                                   std::vector<DisplayItem>& current, const UniformSource& uniform)
    : mode_(mode < effect::kNone || mode > effect::kRegenerate ? effect::kNone : mode),
      setting_(setting),
      previous_(previous),
      current_(current) {
    if (mode_ == effect::kBook) {
        // The page-turning form needs two pictures on both sides; with other counts book() turns a
        // calendar leaf instead.
        twinBook_ = previous_.size() == 2 && current_.size() == 2;
        previousFirst_ = !twinBook_;
    }
    // Relies on the order of the effect numbers: those from kBreak on are the particle effects, as
    // usesDepth also assumes.
    if (mode_ < effect::kBreak) return;
    // Regenerate assembles the new pictures; the other two take the old ones apart. particleStep
    // makes the same choice, so the particle lists match its items by index.
    std::vector<DisplayItem>& animated = mode_ == effect::kRegenerate ? current_ : previous_;
    const bool twin = animated.size() == 2;
    const size_t rightOfSpine = setting_.openLeft ? 0 : 1;
    for (size_t index = 0; index < animated.size(); ++index) {
        const DisplayItem& item = animated[index];
        std::vector<Particle> cells;
        const double width = std::max(1, item.pixelWidth), height = std::max(1, item.pixelHeight);
        for (const Cell& cell : item.cells) {
            Particle p;
            // Separate variables fix the order of the three draws, which function arguments would
            // leave open.
            const float ax = float(uniform(-1, 1)), ay = float(uniform(-1, 1)),
                        az = float(uniform(-1, 1));
            p.axis = {ax, ay, az};
            // Radians per unit of t: at most one full turn over the whole transition.
            p.angularSpeed = (mode_ == effect::kBreak ? uniform(0, 1) : uniform(0.2, 1)) * kTwoPi;
            if (mode_ == effect::kBreak) {
                // Every cell falls along the same path here; only the spin differs from cell to
                // cell.
                p.velocity = {0, 0, -0.3f};
                p.acceleration = {0, -1.8f, 0};
            } else {
                const double e = mode_ == effect::kExplode ? uniform(1, 3) : uniform(0.5, 1);
                const double cx = (cell.x0 + cell.x1) / 2.0, cy = (cell.y0 + cell.y1) / 2.0;
                // Cells fly away from the picture's centre, with -1 and 1 at its edges: in a
                // picture 1000 wide, a cell centred at 32 gets -0.936.
                double dx = 2 * (cx / width - 0.5);
                // Two pictures burst from the spine between them: the right one spans 0 to 2 and
                // the left one -2 to 0.
                if (twin) dx = 2 * cx / width - (index == rightOfSpine ? 0 : 2);
                const double dy = 2 * (cy / height - 0.5);
                const double vx = e * dx + 2 * uniform(-e, e) / 10;
                const double vy = e * dy + 2 * uniform(-e, e) / 10;
                const double vz = e * -1.5 + 2 * uniform(-e, e) / 10;
                p.velocity = {float(vx), float(vy), float(vz)};
                // particleStep adds acceleration times time squared, without a half, so the path
                // is velocity * (t - t * t / 2). The cell slows evenly and comes to rest at time
                // 1, half its velocity vector away.
                p.acceleration = p.velocity * -0.5f;
            }
            cells.push_back(p);
        }
        particles_.push_back(std::move(cells));
    }
}

bool TransitionEffect::usesDepth() const {
    return mode_ == effect::kBook || mode_ >= effect::kBreak;
}

void TransitionEffect::apply(double t) {
    // Keeps the square root in blend() and the angles within range when a caller runs past either
    // end.
    t = std::clamp(t, 0.0, 1.0);
    switch (mode_) {
        case effect::kSimpleBlend:
        case effect::kBlendAndZoom:
        case effect::kBlendZoomRotate:
        case effect::kBlendAndZoomX:
            blend(t);
            return;
        case effect::kTurn:
            turn(t, {1, 0, 0}, false);
            return;
        case effect::kTurnXY:
            turn(t, Vector3{1, 1, 0}.normalized(), true);
            return;
        case effect::kScroll:
            scroll(t);
            return;
        case effect::kBook:
            book(t);
            return;
        case effect::kBreak:
        case effect::kExplode:
        case effect::kRegenerate:
            particleStep(t);
            return;
        default:
            return;
    }
}

void TransitionEffect::blend(double t) {
    // The square root hastens the change: at a quarter of the time the pictures are already half
    // blended.
    const float root = float(std::sqrt(t));
    for (DisplayItem& p : previous_) {
        p.opacity = 1 - root;
        if (mode_ == effect::kBlendAndZoom)
            setScale(p, float(1 + 4 * t), float(1 + 4 * t), float(1 + 4 * t));
        if (mode_ == effect::kBlendZoomRotate) {
            setScale(p, float(1 + 3 * t), float(1 + 3 * t), float(1 + 3 * t));
            p.orientation = screenTurn(Axis::Z, (setting_.forward ? 30 : -30) * t);
        }
        // The stretch grows with the square of t, to 6 times the width at the halfway point and 21
        // times at the end.
        if (mode_ == effect::kBlendAndZoomX) setScale(p, float(1 + 20 * t * t), 1, 1);
    }
    for (DisplayItem& c : current_) {
        c.opacity = mode_ == effect::kBlendAndZoomX ? t : root;
        if (mode_ == effect::kBlendAndZoom)
            setScale(c, float(0.5 + 0.5 * t), float(0.5 + 0.5 * t), float(0.5 + 0.5 * t));
        if (mode_ == effect::kBlendZoomRotate) setScale(c, 1, 1, 1);
        if (mode_ == effect::kBlendAndZoomX) setScale(c, float(0.01 + 0.99 * t), 1, 1);
    }
}

// The old pictures turn from 0 to 180 degrees and the new ones from -180 to 0. They change over at
// t = 0.5, when both stand edge-on at 90 degrees, so the swap does not show.
void TransitionEffect::turn(double t, const Vector3& axis, bool hideHalf) {
    const bool firstHalf = t < 0.5;
    for (DisplayItem& p : previous_) {
        p.usePieceMatrix = true;
        p.pieceMatrix = turnAbout(axis, 180 * t);
        p.opacity = firstHalf ? 1 : 0;
        if (hideHalf) p.visible = firstHalf;
    }
    for (DisplayItem& c : current_) {
        c.usePieceMatrix = true;
        c.pieceMatrix = turnAbout(axis, (t - 1) * 180);
        c.opacity = firstHalf ? 0 : 1;
        if (hideHalf) c.visible = !firstHalf;
    }
}

void TransitionEffect::scroll(double t) {
    const Vector3 camera{0, 0, setting_.cameraZ};
    const auto place = [&camera](DisplayItem& item, double degrees) {
        // The orientation has to be set first, since the offset is derived from it. Turning about
        // the camera keeps each picture at its distance from the viewer.
        item.orientation = screenTurn(Axis::X, degrees);
        item.offset = offsetForPivot(item.orientation, camera);
    };
    // Old and new stay exactly one field of view apart: at 45 degrees and t = 0.5 they stand at
    // 22.5 and -22.5.
    for (DisplayItem& p : previous_) place(p, t * setting_.fieldOfView);
    for (DisplayItem& c : current_) place(c, -(1 - t) * setting_.fieldOfView);
}

void TransitionEffect::book(double t) {
    if (!twinBook_) {
        // A calendar leaf: each old picture turns about its top edge, uncovering the new one.
        for (DisplayItem& p : previous_) {
            p.orientation = screenTurn(Axis::X, -90 * t);
            // The pivot is the middle of the top edge after scaling, because the item's transform
            // scales position and points together before the orientation applies.
            const Vector3 top{p.position[0] * p.scale[0],
                              (p.position[1] + float(p.quadHeight) / 2) * p.scale[1],
                              p.position[2] * p.scale[2]};
            p.offset = offsetForPivot(p.orientation, top);
        }
        return;
    }
    const double s = setting_.openLeft ? 1 : -1;
    const bool firstHalf = t < 0.5;
    // Each half of the turn hides different pages, so all four are shown and laid flat before this
    // step's changes.
    for (DisplayItem& item : previous_) {
        item.visible = true;
        item.orientation = {};
    }
    for (DisplayItem& item : current_) {
        item.visible = true;
        item.orientation = {};
    }
    // The page that turns: forward the second old one, then the first new one; backward the
    // mirrored pages.
    const size_t leaving = setting_.forward ? 1 : 0, arriving = setting_.forward ? 0 : 1;
    // The staying page is the old one next to the leaving page; the other page is the new one that
    // the leaving page uncovers.
    const size_t staying = 1 - leaving, other = 1 - arriving;
    const double sign = setting_.forward ? 1 : -1;
    if (firstHalf) {
        // The old page rises to 90 degrees at t = 0.5, where the new page takes over from 90
        // degrees on the opposite side and sinks to 0, so the two look like one leaf.
        previous_[leaving].orientation = screenTurn(Axis::Y, sign * 180 * s * t);
        current_[arriving].visible = false;
        // Up to 9 degrees (180 * 0.05) the turning page nearly shares a plane with the page
        // beneath it, so the lower one stays hidden. The landing page is treated alike at the end.
        if (t < 0.05) current_[other].visible = false;
    } else {
        current_[arriving].orientation = screenTurn(Axis::Y, -sign * 180 * s * (1 - t));
        previous_[leaving].visible = false;
        if (1 - t < 0.05) previous_[staying].visible = false;
    }
}

void TransitionEffect::particleStep(double t) {
    std::vector<DisplayItem>& animated = mode_ == effect::kRegenerate ? current_ : previous_;
    // Regenerate runs the motion backwards, so the cells start scattered and reach their places at
    // t = 1.
    const double tau = mode_ == effect::kRegenerate ? 1 - t : t;
    double opacity = 1;
    // The fade takes the scattered 0.3 of the time: Regenerate is half visible at t = 0.15, the
    // others at t = 0.85.
    if (mode_ == effect::kRegenerate)
        opacity = t < 0.3 ? t / 0.3 : 1;
    else if (t >= 0.7)
        opacity = 1 - (t - 0.7) / 0.3;
    for (size_t index = 0; index < animated.size() && index < particles_.size(); ++index) {
        DisplayItem& item = animated[index];
        const std::vector<Particle>& cells = particles_[index];
        item.opacity = opacity;
        item.usePerPieceMatrices = item.usePerPieceOffsets = true;
        // Refilled at each step, so a piece whose start time has not come keeps the identity and a
        // zero offset, and stays in place.
        item.perPieceMatrices.assign(cells.size(), Matrix::identity());
        item.perPieceOffsets.assign(cells.size(), {0, 0, 0});
        for (size_t i = 0; i < cells.size(); ++i) {
            const Particle& p = cells[i];
            const double time = tau - p.start;
            if (time < 0) continue;
            item.perPieceMatrices[i] =
                Matrix::rotationAxis(p.axis.normalized(), float(p.angularSpeed * time));
            const float tt = float(time * time), tl = float(time);
            item.perPieceOffsets[i] = toArray(p.acceleration * tt + p.velocity * tl);
        }
    }
}

}  // namespace tesuvo::display
