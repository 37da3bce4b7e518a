// The view's filter effects and tone curve: which effect the pictures are drawn through, the
// tone table the tone-curve effects read, and the tone operations of the commands.
#include "display/ImageTextures.h"
#include "display/ImageView.h"
#include "platform/Paths.h"

#include <QFileInfo>

namespace tesuvo::display {

// Built at first use and without needing a device. The reference must not be kept across
// useEffectsOf(), which replaces the manager.
ShaderManager& ImageView::shaders() {
    if (!shaders_) {
        shaders_ = std::make_unique<ShaderManager>(
            EffectCatalogue::build(platform::Paths::process().programDir()));
        shaders_->setLogFolder(platform::Paths::process().settingsDir());
    }
    return *shaders_;
}

// The old manager's device objects are released with the context current, before the assignment
// below destroys the manager.
void ImageView::useEffectsOf(const QString& programFolder) {
    if (shaders_ && device_) {
        makeCurrent();
        shaders_->releaseAll();
        doneCurrent();
    }
    shaders_ = std::make_unique<ShaderManager>(EffectCatalogue::build(programFolder));
    shaders_->setLogFolder(platform::Paths::process().settingsDir());
    // The index counted in the old catalogue and could mean another effect in the new one.
    activeEffect_ = -1;
    update();
}

void ImageView::SelectEffect(int index) {
    // An index outside the catalogue means no effect: with 5 effects, 0 to 4 are kept, while 5 and
    // -1 both give -1.
    activeEffect_ = index >= 0 && index < shaders().count() ? index : -1;
    update();
}

// Mode 0 switches off, 2 toggles and other values switch on. Switching off touches just the effect
// named: with sepia active, grayscale in mode 0 leaves sepia alone.
void ImageView::SetFilter(int menuCommand, int mode) {
    const int index = shaders().catalogue().indexOfCommand(menuCommand);
    if (index < 0) return;
    const bool active = activeEffect_ == index;
    if (mode == 0 || (mode == 2 && active)) {
        if (active) SelectEffect(-1);
        return;
    }
    SelectEffect(index);
}

void ImageView::ChangeShader(const QString& name, int mode) {
    SelectEffect(effectAfterChangeShader(shaders().catalogue(), activeEffect_, name, mode));
}

// With a device, an untried effect is loaded here once, and later calls reuse that result.
bool ImageView::EffectUsable(int index) {
    ShaderManager& manager = shaders();
    if (!manager.attempted(index) && device_) {
        makeCurrent();
        manager.use(index, *device_);
        doneCurrent();
    }
    // Not tried yet (no device): offered, and judged at its first use.
    return !manager.attempted(index) || manager.loaded(index);
}

// The sign test comes first because -1 is no index for the manager.
bool ImageView::toneCurveActive() {
    return activeEffect_ >= 0 && shaders().readsToneCurve(activeEffect_);
}

// Only marks the table; prepareLooks() uploads it, so several changes before a draw cost one
// upload.
void ImageView::toneTableChanged() {
    toneTableDirty_ = true;
    update();
}

// An active effect that already reads the curve stays, for instance the YIQ one; any other filter
// gives way to the RGB curve.
void ImageView::makeToneCurveActive() {
    if (!toneCurveActive()) SelectEffect(EffectCatalogue::kToneCurveRgb);
}

// Unlike the other tone operations, resetting does not switch a tone-curve effect on.
void ImageView::ToneDefault() {
    toneTable_.Reset();
    toneTableChanged();
}

void ImageView::TonePosterize(int gradations) {
    makeToneCurveActive();
    toneTable_.Posterize(gradations);
    toneTableChanged();
}

void ImageView::ToneNega() {
    makeToneCurveActive();
    toneTable_.Nega();
    toneTableChanged();
}

void ImageView::ToneSolarize() {
    makeToneCurveActive();
    toneTable_.Solarize();
    toneTableChanged();
}

void ImageView::ToneHighContrast(double rate) {
    makeToneCurveActive();
    toneTable_.HighContrast(rate);
    toneTableChanged();
}

void ImageView::ToneLowContrast(double rate) {
    makeToneCurveActive();
    toneTable_.LowContrast(rate);
    toneTableChanged();
}

void ImageView::ToneBrighten(double rate) {
    makeToneCurveActive();
    toneTable_.Brighten(rate);
    toneTableChanged();
}

// The fractions are parts of 1: the command's 50 arrives as 0.005. Without a histogram the table
// keeps its values, though the tone-curve effect has been switched on already.
void ImageView::ToneAutoLevels(double blackFraction, double whiteFraction) {
    makeToneCurveActive();
    if (const std::optional<ToneTable::Histogram> histogram = pictureHistogram())
        toneTable_.AutoLevels(*histogram, blackFraction, whiteFraction);
    toneTableChanged();
}

// Empty without a device or when any item is a movie. If no texture can be read, the result is a
// histogram of zeros, not an empty optional.
std::optional<ToneTable::Histogram> ImageView::pictureHistogram() {
    if (!device_) return std::nullopt;
    for (const DisplayItem& item : items_)
        if (item.movie) return std::nullopt;  // a movie's frames change under the histogram
    // The histogram of the pictures on screen, read back from their textures.
    ToneTable::Histogram histogram{};
    // Reading textures back needs the context; there is no return between here and doneCurrent(),
    // and a new one would have to release it too.
    makeCurrent();
    std::vector<uint8_t> texels;
    for (const DisplayItem& item : items_) {
        if (!item.ready || !item.textures) continue;
        for (const ImageTextures::Tile& tile : item.textures->tiles) {
            if (!tile.texture || !device_->readTexture(*tile.texture, texels)) continue;
            addTileToHistogram(histogram, texels.data(), tile.texture->width(),
                               tile.rect.x1 - tile.rect.x0, tile.rect.y1 - tile.rect.y0);
        }
    }
    doneCurrent();
    return histogram;
}

// Needs a device, which is dereferenced unchecked, and does not make the context current itself.
SceneLooks ImageView::prepareLooks() {
    SceneLooks looks;
    prepareBaseTexture();
    if (auto base = std::dynamic_pointer_cast<ImageTextures>(baseImage_.textures());
        base && !base->tiles.empty() && base->tiles.front().texture) {
        // A base texture leaves the filter out.
        looks.baseTexture = base->tiles.front().texture.get();
        // The picture fills just a corner of its power-of-two texture, so its own size is passed
        // along.
        looks.basePictureWidth = base->width;
        looks.basePictureHeight = base->height;
        looks.base = baseTexture_;
        return looks;
    }
    if (activeEffect_ < 0) return looks;
    looks.effect = shaders().use(activeEffect_, *device_);
    // An effect that could not be loaded leaves the looks without a filter.
    if (!looks.effect) return looks;
    looks.halfPixelOffset = !shaders().disablesHalfPixelOffset(activeEffect_);
    // Uploads after a change or when the device has no curve yet, such as a new one. While another
    // effect is active the dirty flag stays set, so the change is not lost.
    if (shaders().readsToneCurve(activeEffect_) && (toneTableDirty_ || !device_->hasToneCurve())) {
        toneTableDirty_ = false;
        device_->setToneCurve(toneTable_.toBytes().data());
    }
    return looks;
}

}  // namespace tesuvo::display
