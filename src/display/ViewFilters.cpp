// The view's filter effects and tone curve: which effect the pictures are drawn through, the
// tone table the tone-curve effects read, and the tone operations of the commands.
#include "display/CTesuvoView.h"
#include "display/ImageTextures.h"
#include "platform/Paths.h"

#include <QFileInfo>

namespace tesuvo::display {

ShaderManager& CTesuvoView::shaders() {
    if (!shaders_) {
        shaders_ = std::make_unique<ShaderManager>(
            EffectCatalogue::build(platform::Paths::process().programDir()));
        shaders_->setLogFolder(platform::Paths::process().settingsDir());
    }
    return *shaders_;
}

void CTesuvoView::useEffectsOf(const QString& programFolder) {
    const std::lock_guard render(renderLock_);
    if (shaders_ && device_) {
        makeCurrent();
        shaders_->releaseAll();
        doneCurrent();
    }
    shaders_ = std::make_unique<ShaderManager>(EffectCatalogue::build(programFolder));
    shaders_->setLogFolder(platform::Paths::process().settingsDir());
    activeEffect_ = -1;
    update();
}

void CTesuvoView::SelectEffect(int index) {
    activeEffect_ = index >= 0 && index < shaders().count() ? index : -1;
    update();
}

void CTesuvoView::SetFilter(int menuCommand, int mode) {
    const int index = shaders().catalogue().indexOfCommand(menuCommand);
    if (index < 0) return;
    const bool active = activeEffect_ == index;
    if (mode == 0 || (mode == 2 && active)) {
        if (active) SelectEffect(-1);
        return;
    }
    SelectEffect(index);
}

void CTesuvoView::ChangeShader(const QString& name, int mode) {
    SelectEffect(effectAfterChangeShader(shaders().catalogue(), activeEffect_, name, mode));
}

bool CTesuvoView::EffectUsable(int index) {
    ShaderManager& manager = shaders();
    if (!manager.attempted(index) && device_) {
        const std::lock_guard render(renderLock_);
        makeCurrent();
        manager.use(index, *device_);
        doneCurrent();
    }
    // Not tried yet (no device): offered, and judged at its first use.
    return !manager.attempted(index) || manager.loaded(index);
}

bool CTesuvoView::toneCurveActive() {
    return activeEffect_ >= 0 && shaders().readsToneCurve(activeEffect_);
}

void CTesuvoView::toneTableChanged() {
    toneTableDirty_ = true;
    update();
}

void CTesuvoView::makeToneCurveActive() {
    if (!toneCurveActive()) SelectEffect(EffectCatalogue::kToneCurveRgb);
}

void CTesuvoView::ToneDefault() {
    toneTable_.Reset();
    toneTableChanged();
}

void CTesuvoView::TonePosterize(int gradations) {
    makeToneCurveActive();
    toneTable_.Posterize(gradations);
    toneTableChanged();
}

void CTesuvoView::ToneNega() {
    makeToneCurveActive();
    toneTable_.Nega();
    toneTableChanged();
}

void CTesuvoView::ToneSolarize() {
    makeToneCurveActive();
    toneTable_.Solarize();
    toneTableChanged();
}

void CTesuvoView::ToneHighContrast(double rate) {
    makeToneCurveActive();
    toneTable_.HighContrast(rate);
    toneTableChanged();
}

void CTesuvoView::ToneLowContrast(double rate) {
    makeToneCurveActive();
    toneTable_.LowContrast(rate);
    toneTableChanged();
}

void CTesuvoView::ToneBrighten(double rate) {
    makeToneCurveActive();
    toneTable_.Brighten(rate);
    toneTableChanged();
}

void CTesuvoView::ToneAutoLevels(double blackFraction, double whiteFraction) {
    makeToneCurveActive();
    if (const std::optional<ToneTable::Histogram> histogram = pictureHistogram())
        toneTable_.AutoLevels(*histogram, blackFraction, whiteFraction);
    toneTableChanged();
}

std::optional<ToneTable::Histogram> CTesuvoView::pictureHistogram() {
    if (!device_) return std::nullopt;
    for (const DisplayItem& item : items_)
        if (item.movie) return std::nullopt;  // a movie's frames change under the histogram
    // The histogram of the pictures on screen, read back from their textures.
    ToneTable::Histogram histogram{};
    const std::lock_guard render(renderLock_);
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

SceneLooks CTesuvoView::prepareLooks() {
    SceneLooks looks;
    prepareBaseTexture();
    if (auto base = std::dynamic_pointer_cast<ImageTextures>(baseImage_.textures());
        base && !base->tiles.empty() && base->tiles.front().texture) {
        // A base texture leaves the filter out.
        looks.baseTexture = base->tiles.front().texture.get();
        looks.basePictureWidth = base->width;
        looks.basePictureHeight = base->height;
        looks.base = baseTexture_;
        return looks;
    }
    if (activeEffect_ < 0) return looks;
    looks.effect = shaders().use(activeEffect_, *device_);
    if (!looks.effect) return looks;
    looks.halfPixelOffset = !shaders().disablesHalfPixelOffset(activeEffect_);
    if (shaders().readsToneCurve(activeEffect_) && (toneTableDirty_ || !device_->hasToneCurve())) {
        toneTableDirty_ = false;
        device_->setToneCurve(toneTable_.toBytes().data());
    }
    return looks;
}

}  // namespace tesuvo::display
