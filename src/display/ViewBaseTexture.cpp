// The view's base texture: the description chosen, its picture in the view's own image slot, and
// the picture's one power-of-two texture that the second texture stage samples.
#include "decode/DecodeSourcePrep.h"
#include "display/ImageTextures.h"
#include "display/ImageView.h"
#include "filelist/FileList.h"
#include "platform/Paths.h"

#include <QFileInfo>

#include <cstdio>

namespace tesuvo::display {

namespace {

void complain(const QString& message) {
    std::fprintf(stderr, "tesuvo: base texture: %s\n", message.toUtf8().constData());
}

}  // namespace

QString ImageView::baseTextureFolder() {
    return platform::Paths::process().programDir() + QStringLiteral("BaseTextures/");
}

void ImageView::ChangeBaseTexture(const QString& name) {
    baseTexture_ = BaseTextureConfig{};
    baseReload_ = true;
    const BaseTextureDescription description = LoadBaseTextureFile(baseTextureFolder(), name);
    if (!description.ok)
        complain(name + QStringLiteral(": ") + description.error);
    else if (description.configs.empty())
        complain(name + QStringLiteral(": no \"tesuvoBaseTexture\" element"));
    else
        baseTexture_ = description.configs.front();
    update();
}

void ImageView::ClearBaseTexture() {
    baseTexture_ = BaseTextureConfig{};
    baseReload_ = true;
    update();
}

void ImageView::prepareBaseTexture() {
    if (baseReload_) {
        baseReload_ = false;
        baseImage_.Reset();
        if (!baseTexture_.image.isEmpty()) {
            const QFileInfo file(baseTextureFolder() + baseTexture_.image);
            decode::DecodeSource source;
            if (!file.isFile() ||
                !decode::PrepareDecodeSource(filelist::fileEntryOf(file), source) ||
                !baseImage_.Load(source))
                complain(file.filePath() + QStringLiteral(": the picture cannot be read"));
        }
    }
    if (!baseImage_.loaded() || baseImage_.textures()) return;
    // One tile: the picture in the corner of a power-of-two texture, its pixels kept for a
    // device made later.
    const int width = baseImage_.info().width, height = baseImage_.info().height;
    const BaseTextureSize size = baseTextureSize(width, height, device_->caps().maxTextureSize);
    if (!size.usable()) {
        complain(baseTexture_.image +
                 QStringLiteral(": the picture is too large (%1 x %2)").arg(width).arg(height));
        baseImage_.Reset();
        return;
    }
    TextureOptions options;
    options.tileWidth = size.width;
    options.tileHeight = size.height;
    options.releasePixels = false;
    MakeTextures(baseImage_, *device_, options);
}

}  // namespace tesuvo::display
