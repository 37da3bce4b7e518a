#pragma once

#include "display/DisplayItem.h"

#include <functional>
#include <vector>

namespace tesuvo::display {

// The slide transitions: how the pictures shown before a page change (P) and after it (C) are
// animated into each other. Pure: they set the display items' fields for a time t from 0 to 1;
// the view runs them on its timer and draws.
namespace effect {
constexpr int kRandom = -1;
constexpr int kNone = 0;
constexpr int kSimpleBlend = 1;
constexpr int kBlendAndZoom = 2;
constexpr int kBlendZoomRotate = 3;
constexpr int kTurn = 4;
constexpr int kScroll = 5;
constexpr int kBook = 6;
constexpr int kBlendAndZoomX = 7;
constexpr int kTurnXY = 8;
constexpr int kBreak = 9;
constexpr int kExplode = 10;
constexpr int kRegenerate = 11;
}  // namespace effect

// A draw from [low, high) of the transitions' shared generator.
using UniformSource = std::function<double(double low, double high)>;

// The effect a page change runs: none when effects are off; else the library entry's own effect
// when it has one, otherwise EffectMode; random (-1) becomes 1 to 11. A mode outside -1 to 11
// counts as none.
int chooseEffect(bool effectsEnabled, bool entryHasEffect, int entryEffect, int effectMode,
                 const UniformSource& uniform);

// One particle of effects 9 to 11: a cell's spin and flight.
struct Particle {
    gpu::Vector3 axis;
    double angularSpeed = 0;  // radians per unit of t
    gpu::Vector3 velocity, acceleration;
    double start = 0;
};

// What the effects need of the view.
struct TransitionSetting {
    bool forward = true;           // the move went forward
    bool openLeft = false;         // OpenLeft: the first image of a pair is on the right
    double fieldOfView = 45;       // degrees
    float cameraZ = -2.41421356f;  // the camera's place on the z axis
};

class TransitionEffect {
public:
    // Prepares an effect between the two lists (particles are drawn from `uniform` here).
    TransitionEffect(int mode, const TransitionSetting& setting, std::vector<DisplayItem>& previous,
                     std::vector<DisplayItem>& current, const UniformSource& uniform);

    // Sets the items for t in [0, 1].
    void apply(double t);
    // Effects that need the depth buffer (the book and the particles).
    bool usesDepth() const;
    // The previous pictures are drawn before the new ones (the calendar page of the book).
    bool previousDrawnFirst() const { return previousFirst_; }
    int mode() const { return mode_; }
    const std::vector<std::vector<Particle>>& particles() const { return particles_; }

private:
    void blend(double t);
    void turn(double t, const gpu::Vector3& axis, bool hideHalf);
    void scroll(double t);
    void book(double t);
    void particleStep(double t);

    int mode_;
    TransitionSetting setting_;
    std::vector<DisplayItem>& previous_;
    std::vector<DisplayItem>& current_;
    bool previousFirst_ = false;
    bool twinBook_ = false;
    std::vector<std::vector<Particle>> particles_;  // per item of the animated list
};

}  // namespace tesuvo::display
