#pragma once

#include <cstdint>

namespace tesuvo::display::gpu {

// The render states the drawing code sets, with the numeric values the stored settings and the
// base-texture descriptions use for them.

// Texture stage operations (colour and alpha).
enum class TextureOp : int {
    Disable = 1,
    SelectArg1,
    SelectArg2,
    Modulate,
    Modulate2x,
    Modulate4x,
    Add,
    AddSigned,
    AddSigned2x,
    Subtract,
    AddSmooth,
    BlendDiffuseAlpha,
    BlendTextureAlpha,
    BlendFactorAlpha,
    BlendTextureAlphaPM,
    BlendCurrentAlpha,
    PreModulate,
    ModulateAlphaAddColor,
    ModulateColorAddAlpha,
    ModulateInvAlphaAddColor,
    ModulateInvColorAddAlpha,
    BumpEnvMap,
    BumpEnvMapLuminance,
    DotProduct3,
    MultiplyAdd,
    Lerp,
};

// Texture stage arguments: a source in the low four bits, optionally complemented and/or with
// its alpha replicated into the colour.
namespace TextureArg {
constexpr int Diffuse = 0;
constexpr int Current = 1;
constexpr int Texture = 2;
constexpr int Factor = 3;
constexpr int Specular = 4;
constexpr int Temp = 5;
constexpr int Constant = 6;
constexpr int SelectMask = 15;
constexpr int Complement = 16;
constexpr int AlphaReplicate = 32;
}  // namespace TextureArg

struct StageState {
    TextureOp colorOp = TextureOp::Disable;
    int colorArg1 = TextureArg::Texture;
    int colorArg2 = TextureArg::Current;
    TextureOp alphaOp = TextureOp::Disable;
    int alphaArg1 = TextureArg::Texture;
    int alphaArg2 = TextureArg::Current;

    // Texture x diffuse colour, for colour and alpha: how images and text are drawn.
    static StageState modulate() {
        return {TextureOp::Modulate, TextureArg::Texture, TextureArg::Diffuse,
                TextureOp::Modulate, TextureArg::Texture, TextureArg::Diffuse};
    }
    bool operator==(const StageState&) const = default;
};

enum class Filter : int { None = 0, Point = 1, Linear = 2, Anisotropic = 3 };
enum class Address : int { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4, MirrorOnce = 5 };

struct SamplerState {
    Filter magFilter = Filter::Point;
    Filter minFilter = Filter::Point;
    Filter mipFilter = Filter::None;
    Address addressU = Address::Wrap;
    Address addressV = Address::Wrap;
    int maxAnisotropy = 1;
    bool operator==(const SamplerState&) const = default;
};

enum class Blend : int {
    Zero = 1,
    One,
    SrcColor,
    InvSrcColor,
    SrcAlpha,
    InvSrcAlpha,
    DestAlpha,
    InvDestAlpha,
    DestColor,
    InvDestColor,
};

enum class TransformKind : int { World = 0, View = 1, Projection = 2 };

// A viewport in render-target pixels, origin at the top-left.
struct Viewport {
    int x = 0, y = 0, width = 1, height = 1;
    float minZ = 0, maxZ = 1;
    bool operator==(const Viewport&) const = default;
};

}  // namespace tesuvo::display::gpu
