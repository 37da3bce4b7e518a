#include "display/ImageView.h"

#include "commands/Triggers.h"
#include "decode/DecodeSourcePrep.h"
#include "decode/DecoderTables.h"
#include "display/ImageTextures.h"
#include "display/SceneRenderer.h"
#include "display/TexturePool.h"
#include "display/ViewNavigatorUi.h"
#include "display/gpu/DeviceLog.h"
#include "filelist/FileList.h"
#include "platform/IdleSuspension.h"
#include "platform/Paths.h"
#include "platform/StringTable.h"
#include "platform/Trace.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace tesuvo::display {

using platform::NumberSetting;
using platform::SettingsSnapshot;
using platform::StringSetting;
namespace FitAlways = platform::choice::FitAlways;
namespace TextureFilter = platform::choice::TextureFilter;
namespace DragMode = platform::choice::MouseLDragMode;

namespace {

// The display started: set by the first frame of any view.
bool displayStarted = false;

constexpr uint32_t kLoupeOutline = 0xFFFCCF3Eu;
constexpr uint32_t kLoupeTextBox = 0xDF000000u;
constexpr uint32_t kNoticeBox = 0xE0202020u;
constexpr uint32_t kNoticeFrame = 0xFF909090u;
constexpr uint32_t kNoticeText = 0xFFFFFFFFu;

void showFatal(const QString& message) {
    std::fprintf(stderr, "tesuvo: %s\n", message.toUtf8().constData());
    platform::trace("fatal", message);
    QMessageBox::critical(nullptr, QStringLiteral("Tesuvo"), message);
}

}  // namespace

ImageView::ImageView(filelist::Document& document, platform::SettingsStore& store, QWidget* parent)
    : QOpenGLWidget(parent),
      document_(document),
      store_(store),
      navigatorUi_(makeNavigatorUi(*this)),
      navigator_(std::make_unique<filelist::Navigator>(document_, settings_, *navigatorUi_)) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumSize(64, 64);
    connect(this, &QOpenGLWidget::frameSwapped, this, [this] {
        if (pageDrawn_ && !transitionActive_ && document_.pageAwaitingScreen()) {
            document_.setPageAwaitingScreen(false);
            // With the GL textures alive, so that a long run can see whether they pile up.
            platform::trace(
                "page-on-screen",
                QStringLiteral("textures=%1").arg(device_ ? device_->liveTextures() : 0));
            // The page's movies start once their first frame is on screen, so the first
            // frames of playback do not wait behind the page's own.
            if (moviesAwaitPage_) {
                moviesAwaitPage_ = false;
                RunShownMovies();
            }
            emit pagePresented();
        }
        // The start-up breakdown ends when a picture first reaches the screen.
        if (!firstPictureSeen_ && pictureDrawn_) {
            firstPictureSeen_ = true;
            platform::trace("first-picture");
        }
        if (firstFrameSeen_) return;
        firstFrameSeen_ = true;
        platform::trace("first-frame");
        emit firstFramePresented();
        // A path opened before the display existed is opened now: the window has shown itself
        // first, and the picture follows in the next frame. Opening it before the first frame
        // was measured: the picture comes no sooner (the first frame's composition dominates)
        // and the window later. Its decode has run meanwhile (EarlyDecode).
        openPendingPath();
        // A screen saver runs its start-up bindings once the picture is open.
        if (screenSaver_) ExecuteKeyCommands(commands::kScreenSaverStartup);
    });
    tick_.setTimerType(Qt::PreciseTimer);
    tick_.setInterval(16);
    connect(&tick_, &QTimer::timeout, this, &ImageView::onTick);
    sinceMouseMoved_.start();
}

ImageView::~ImageView() {
    // The base class destroys the context after this object is gone: its loss must not reach
    // this object any more.
    if (QOpenGLContext* current = context()) disconnect(current, nullptr, this, nullptr);
    if (!device_) return;
    makeCurrent();
    releaseDevice();
    doneCurrent();
}

int ImageView::tileEdgeForTexSize(int exponent) {
    return 1 << std::clamp(exponent, 6, 12);
}

void ImageView::OnInitialUpdate() {
    settings_.load(store_, &SettingsSnapshot::isViewKey);
    loupe_.sizeX = settings_.number(NumberSetting::LoopeSizeX);
    loupe_.sizeY = settings_.number(NumberSetting::LoopeSizeY);
    loupe_.rate = platform::parseDecimalPrefix(settings_.string(StringSetting::LoopeRate));
    movieVolume_ = std::clamp(settings_.number(NumberSetting::MovieVolume) / 100.0, 0.0, 1.0);
    backgroundReload_ = true;
    if (const QString effect = settings_.string(StringSetting::ShaderEffectFile); !effect.isEmpty())
        activeEffect_ = shaders().catalogue().indexOfName(effect);
    if (const QString base = settings_.string(StringSetting::BaseTextureFile); !base.isEmpty())
        ChangeBaseTexture(base);
    document_.setImagesPerPage(settings_.number(NumberSetting::DisplayImageCount));
    // Until the window is shown its size is a promise: the client will be no larger than the
    // window (or the screen, full screen).
    const qreal ratio = devicePixelRatioF();
    const QSize outer = store_.readFlag(NumberSetting::IsFullscreen) && screen() ? screen()->size()
                                                                                 : window()->size();
    publishViewBound(int(std::lround(outer.width() * ratio)),
                     int(std::lround(outer.height() * ratio)));
    document_.setOneImageWhenWide(settings_.number(NumberSetting::ShowOneImageWhenWgtH));
    panels_.fileListShown = settings_.flag(NumberSetting::ShowFileList);
    panels_.thumbnailsShown = settings_.flag(NumberSetting::ShowThumb);
    panels_.imageInfoShown = settings_.flag(NumberSetting::ShowImageInfo);
    document_.setHistoryLengths(settings_.number(NumberSetting::HistoryCount),
                                settings_.number(NumberSetting::History2Count));
    document_.LoadHistories(platform::Paths::process().settingsDir());
}

void ImageView::saveExitSettings() {
    settings_.setString(StringSetting::LastPathName, document_.containerPath());
    {
        // Where the first image on screen stands in the image history, for the reopening at the
        // next start.
        const std::lock_guard load(document_.loadLock());
        const std::vector<int> shown = document_.displayedSlots();
        const decode::ImageSlot* first = shown.empty() ? nullptr : &document_.slot(shown.front());
        settings_.setNumber(
            NumberSetting::LastShowImageHistoryOffset,
            first && first->loaded() ? document_.history().HistoryOffset(first->entry()) : -1);
    }
    if (!document_.SaveHistories(platform::Paths::process().settingsDir()))
        std::fprintf(stderr, "tesuvo: the image history could not be saved\n");
    settings_.setNumber(NumberSetting::LoopeSizeX, loupe_.sizeX);
    settings_.setNumber(NumberSetting::LoopeSizeY, loupe_.sizeY);
    settings_.setString(StringSetting::LoopeRate, QString::number(loupe_.rate, 'f', 6));
    settings_.setFlag(NumberSetting::ShowFileList, panels_.fileListShown);
    settings_.setString(StringSetting::ShaderEffectFile,
                        activeEffect_ >= 0
                            ? shaders().catalogue().records()[size_t(activeEffect_)].name
                            : QString());
    settings_.setString(StringSetting::BaseTextureFile, baseTexture_.fileName);
    settings_.save(store_, &SettingsSnapshot::isViewExitKey);
}

uint32_t ImageView::backgroundArgb() const {
    return platform::combineColor(
        settings_.number(NumberSetting::BGColorA), settings_.number(NumberSetting::BGColorR),
        settings_.number(NumberSetting::BGColorG), settings_.number(NumberSetting::BGColorB));
}

QColor ImageView::backgroundColor() const {
    const platform::ColorParts parts = platform::splitColor(backgroundArgb());
    return QColor(parts.red, parts.green, parts.blue, parts.alpha);
}

ClientSize ImageView::clientSize() const {
    const qreal ratio = devicePixelRatioF();
    return {std::max(1, int(std::lround(width() * ratio))),
            std::max(1, int(std::lround(height() * ratio)))};
}

int ImageView::deviceLength(int standardPixels) const {
    return std::max(1, int(std::lround(standardPixels * devicePixelRatioF())));
}

int ImageView::textHeight() const {
    return deviceLength(settings_.number(NumberSetting::TextHeight));
}

int ImageView::infoTextHeight() const {
    return deviceLength(settings_.number(NumberSetting::InfoTextHeight));
}

filelist::PanelMetrics ImageView::panelMetrics() const {
    return filelist::panelMetrics(
        settings_.number(NumberSetting::ThumbRow), settings_.number(NumberSetting::FileListColumn),
        deviceLength(settings_.number(NumberSetting::ThumbPolygonSize)), textHeight());
}

bool ImageView::effectsEnabled() const {
    return settings_.number(NumberSetting::EnableEffect);
}

// ---- device ----

void ImageView::initializeGL() {
    // A replaced context is a lost device: everything made on the old one goes with it.
    connect(
        context(), &QOpenGLContext::aboutToBeDestroyed, this,
        [this] {
            makeCurrent();
            releaseDevice();
            doneCurrent();
        },
        Qt::DirectConnection);
    platform::trace("gl-context");
    initDevice();
}

void ImageView::initDevice() {
    if (createDevice()) return;
    deviceFailed_ = true;
    showFatal(glUnavailable_
                  ? platform::loadString(150).arg(QString::fromUtf8(gpu::offeredGl(context())))
                  : platform::loadString(427));
    // Called while the window is first shown, before the event loop may run: the loop ends as
    // soon as it starts, with the failure's status.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}

void ImageView::resizeGL(int, int) {
    ResetDevice();
}

void ImageView::ResetDevice() {
    // A GL framebuffer follows the widget by itself; only the view's idea of it changes, and a
    // pending fit or the loupe's clamps use the new size at the next frame.
    if (loupeOn_) clampLoupe(loupe_, clientSize());
    update();
}

bool ImageView::createDevice() {
    releaseDevice();
    QByteArray error;
    device_ = gpu::Device::create(context(), &error, &glUnavailable_);
    writeDeviceLog(error);
    if (!device_) {
        std::fprintf(stderr, "tesuvo: %s\n", error.constData());
        return false;
    }
    platform::trace("device-created", QString::fromLatin1(device_->caps().renderer));
    initTextObjects();
    platform::trace("text-ready");
    emit deviceCreated();
    return true;
}

void ImageView::openPendingPath() {
    if (document_.isDisplayReady()) return;
    document_.SetDisplayReady();
    update();
}

void ImageView::releaseDevice() {
    if (!device_) return;
    emit deviceReleasing();
    // Textures die with the device; the slots whose pixels were uploaded decode again later.
    for (auto* list : {&items_, &previousItems_})
        for (DisplayItem& item : *list) {
            item.textures.reset();
            item.ready = false;
        }
    {
        const std::lock_guard load(document_.loadLock());
        for (int ring = 0; ring < filelist::Document::kSlotCount; ++ring)
            document_.slot(ring).setTextures(nullptr);
    }
    backgroundImage_.setTextures(nullptr);
    backgroundReload_ = true;
    baseImage_.setTextures(nullptr);  // its pixels stay: uploaded again on the next device
    if (shaders_) shaders_->releaseAll();
    toneTableDirty_ = true;
    if (overlay_) overlay_->releaseDeviceResources();
    TexturePool::process().clear();
    mainText_.detach();
    infoText_.detach();
    device_->collectGarbage();
    device_.reset();
    platform::trace("device-released");
}

void ImageView::writeDeviceLog(const QByteArray& failure) {
    gpu::DeviceReport report;
    const ClientSize client = clientSize();
    report.width = client.width;
    report.height = client.height;
    report.failure = failure;
    if (device_) {
        const gpu::Capabilities& caps = device_->caps();
        report.vendor = caps.vendor;
        report.renderer = caps.renderer;
        report.version = caps.version;
        report.shadingLanguage = caps.shadingLanguage;
        report.maxTextureSize = caps.maxTextureSize;
        report.maxArrayLayers = caps.maxArrayLayers;
    } else {
        report.version = gpu::offeredGl(context());
    }
    if (const QOpenGLContext* current = context()) {
        const QSurfaceFormat format = current->format();
        report.contextMajor = format.majorVersion();
        report.contextMinor = format.minorVersion();
        report.coreProfile = format.profile() == QSurfaceFormat::CoreProfile;
        report.redBits = format.redBufferSize();
        report.greenBits = format.greenBufferSize();
        report.blueBits = format.blueBufferSize();
        report.alphaBits = format.alphaBufferSize();
        report.depthBits = format.depthBufferSize();
        report.stencilBits = format.stencilBufferSize();
        report.samples = std::max(0, format.samples());
    }
    QString message;
    if (!gpu::writeDeviceLog(platform::Paths::process().settingsDir(), report, &message))
        std::fprintf(stderr, "tesuvo: %s\n", message.toUtf8().constData());
}

void ImageView::initTextObjects() {
    mainText_.InitText(device_.get(), settings_.string(StringSetting::FontFamily), textHeight(), 4);
    infoText_.InitText(device_.get(), settings_.string(StringSetting::InfoFontFamily),
                       infoTextHeight(), 2);
    rebuildMainText_ = rebuildInfoText_ = false;
}

// ---- the page shown ----

void ImageView::ShowDocumentImages(bool newPath) {
    // Called by the document with its load lock held. The items belong to the GUI thread.
    // A running view change ends on its target first: the new page starts from the finished
    // values, and the animation never reaches items it was not made for.
    animation_.finish(geometry_, items_);
    // A transition runs on the items replaced here (a path opened meanwhile): it ends first.
    endTransition();
    items_.clear();
    notice_ = document_.notice();
    for (int ring : document_.displayedSlots()) {
        DisplayItem item;
        item.slot = ring;
        items_.push_back(std::move(item));
    }
    if (newPath || settings_.number(NumberSetting::FitAlways) != FitAlways::KeepPrevious)
        refitPending_ = true;
    if (newPath) navigator_->setCursor(document_.firstShownPosition());
    pageDrawn_ = false;
    document_.setPageAwaitingScreen(true);
    // The slideshow's interval counts from the page shown last.
    slideshow_.restart(fadeClockMs());
    PauseMoviesLeftBehind();
    moviesAwaitPage_ = true;
    update();
    emit pageChanged();
}

void ImageView::SetAutoSlideshow(bool on) {
    if (on == slideshow_.running()) return;
    if (on)
        slideshow_.start(fadeClockMs());
    else
        slideshow_.stop();
    emit autoSlideshowChanged(on);
}

void ImageView::slideshowTick() {
    if (busy() || dragging_) return;
    if (!slideshow_.due(fadeClockMs(), settings_.number(NumberSetting::AutoSlideShowIntervalTime)))
        return;
    // The step takes the document's locks itself and lets go of them before the page changes.
    const bool goOn = navigator_->SlideshowStep();
    slideshow_.restart(fadeClockMs());
    if (!goOn) SetAutoSlideshow(false);
}

bool ImageView::prepareItem(DisplayItem& item) {
    if (item.slot < 0 || item.slot >= filelist::Document::kSlotCount) return false;
    // The pre-loader holds the load lock while it decodes: rather than wait for it here, the
    // frame tries again shortly.
    std::unique_lock load(document_.loadLock(), std::try_to_lock);
    if (!load.owns_lock()) {
        frameWaitedForDocument_ = true;
        QTimer::singleShot(10, this, [this] { update(); });
        return false;
    }
    decode::ImageSlot& slot = document_.slot(item.slot);
    // Pixels that went to textures now gone are decoded again.
    if (slot.state() == decode::SlotState::Released && !document_.RedecodeSlot(item.slot))
        return false;
    auto textures = std::dynamic_pointer_cast<ImageTextures>(slot.textures());
    if (!textures) {
        if (!decode::awaitsTextures(slot.state())) return false;
        TextureOptions options;
        options.tileWidth = options.tileHeight =
            tileEdgeForTexSize(settings_.number(NumberSetting::TexSize));
        options.useMipMap = settings_.number(NumberSetting::UseMipMap);
        textures = MakeTextures(slot, *device_, options);
    }
    // A full picture replacing the one decoded for the view keeps the place and size the fit gave.
    const bool replacing = item.ready && item.stale;
    item.textures = textures;
    item.stale = false;
    item.pixelWidth = textures->width;
    item.pixelHeight = textures->height;
    const decode::ImageInfo& info = slot.info();
    const bool smaller = info.decodedForView() && info.width == textures->width;
    item.imageWidth = smaller ? info.shownWidth() : textures->width;
    item.imageHeight = smaller ? info.shownHeight() : textures->height;
    item.movie = textures->movie;
    item.vector = !item.movie && decode::isVectorExtension(slot.entry().ext);
    item.rowsTopDown = textures->rowsTopDown;
    std::vector<TileRect> rects;
    rects.reserve(textures->tiles.size());
    for (const ImageTextures::Tile& tile : textures->tiles) rects.push_back(tile.rect);
    item.cells = cellsOf(rects, item.rowsTopDown);
    if (!replacing) computeQuadSize(item, geometry_.aspectFactor);
    item.ready = !textures->tiles.empty();
    return item.ready;
}

void ImageView::prepareItems(std::vector<DisplayItem>& items) {
    for (DisplayItem& item : items)
        if (item.visible && (!item.ready || item.stale)) prepareItem(item);
}

// ---- the frame ----

void ImageView::paintGL() {
    RenderFrame();
}

void ImageView::PrepareFrame() {
    if (!device_) return;
    makeCurrent();
    prepareOnly_ = true;
    RenderFrame();
    prepareOnly_ = false;
    doneCurrent();
}

void ImageView::PrepareAhead() {
    if (!device_) return;
    std::unique_lock load(document_.loadLock(), std::try_to_lock);
    if (!load.owns_lock()) {
        QTimer::singleShot(20, this, &ImageView::PrepareAhead);
        return;
    }
    const std::vector<int> ahead = document_.slotsAhead();
    if (ahead.empty()) return;
    makeCurrent();
    TextureOptions options;
    options.tileWidth = options.tileHeight =
        tileEdgeForTexSize(settings_.number(NumberSetting::TexSize));
    options.useMipMap = settings_.number(NumberSetting::UseMipMap);
    for (int ring : ahead) MakeTextures(document_.slot(ring), *device_, options);
    doneCurrent();
}

void ImageView::setFrameStates() {
    device_->setAlphaBlend(true, gpu::Blend::SrcAlpha, gpu::Blend::InvSrcAlpha);
    device_->setDepthWrite(true);
    gpu::SamplerState sampler;
    sampler.addressU = sampler.addressV = gpu::Address::Clamp;
    const gpu::Capabilities& caps = device_->caps();
    switch (settings_.number(NumberSetting::TextureFilter)) {
        case TextureFilter::Bilinear:
            sampler.magFilter = sampler.minFilter = gpu::Filter::Linear;
            break;
        case TextureFilter::Anisotropic:
            sampler.magFilter =
                caps.anisotropicMag ? gpu::Filter::Anisotropic : gpu::Filter::Linear;
            sampler.minFilter =
                caps.anisotropicMin ? gpu::Filter::Anisotropic : gpu::Filter::Linear;
            if (caps.anisotropicMag || caps.anisotropicMin)
                sampler.maxAnisotropy = caps.maxAnisotropy;
            break;
        default:
            sampler.magFilter = sampler.minFilter = gpu::Filter::Point;
            break;
    }
    if (settings_.number(NumberSetting::UseMipMap)) sampler.mipFilter = gpu::Filter::Linear;
    device_->setSampler(0, sampler);
    device_->setStage(0, gpu::StageState::modulate());
    device_->setStage(1, gpu::StageState{});
    device_->setTransform(gpu::TransformKind::World, gpu::Matrix::identity());
    const ClientSize client = clientSize();
    device_->setTransform(gpu::TransformKind::View, viewMatrix(geometry_));
    device_->setTransform(gpu::TransformKind::Projection, projectionMatrix(geometry_, client));
}

void ImageView::RenderFrame() {
    if (deviceFailed_) return;
    if (!device_) initDevice();
    if (!device_) return;
    displayStarted = true;
    if (rebuildMainText_ || rebuildInfoText_) initTextObjects();

    const ClientSize client = clientSize();
    publishViewBound(client.width, client.height);
    device_->beginFrame(defaultFramebufferObject(), client.width, client.height);
    mainText_.setClientWidth(client.width);
    infoText_.setClientWidth(client.width);

    // Last frame's temporary widgets go before anything is drawn.
    if (overlay_) overlay_->beginFrame();
    panels_.fade.advance(fadeClockMs());

    // Preparation: textures for newly loaded images, then the pending fit.
    TexturePool::process().flush();
    frameWaitedForDocument_ = false;
    prepareItems(items_);
    // The previous pictures keep the textures they were drawn with: their slots may hold other
    // images by now.
    if (prepareOnly_) return;
    startTransitionWhenReady();
    pageDrawn_ = !frameWaitedForDocument_;
    geometry_.zoom = std::max(geometry_.zoom, 1e-6);
    if (refitPending_ && !items_.empty() &&
        std::all_of(items_.begin(), items_.end(), [](const DisplayItem& i) { return i.ready; })) {
        refitPending_ = false;
        const int mode = settings_.number(NumberSetting::FitAlways);
        fitNow(mode == FitAlways::KeepPrevious ? FitAlways::Fit : mode,
               settings_.number(NumberSetting::PreserveDirWithFitAlways), false);
    }

    device_->clear(backgroundArgb(), 1.0f);
    setFrameStates();

    drawBackgroundImage();
    const SceneLooks looks = prepareLooks();
    device_->setDepthTest(transition_ ? transition_->usesDepth()
                                      : depthTest_ && geometry_.perspective);
    if (!transitionActive_) {
        placeTwin(items_, settings_.number(NumberSetting::OpenLeft));
        placeTwin(previousItems_, settings_.number(NumberSetting::OpenLeft));
    }
    SceneRenderer scene(*device_, looks);
    if (transitionActive_ && !previousOnTop_) {
        scene.drawItems(previousItems_);
        scene.drawItems(items_);
    } else {
        scene.drawItems(items_);
        if (transitionActive_) scene.drawItems(previousItems_);
    }
    drawLoupe(looks);
    drawNotice();
    if (overlay_ && overlaysShown()) {
        overlay_->draw();
        device_->setDepthTest(depthTest_ && geometry_.perspective);
    }
    askForFullPictures();

    device_->setStage(0, gpu::StageState{});
    ++frameCounter_;
    pictureDrawn_ = pictureDrawn_ || std::any_of(items_.begin(), items_.end(),
                                                 [](const DisplayItem& i) { return i.ready; });
}

decode::ViewBound::Fit ImageView::boundFit() const {
    using Fit = decode::ViewBound::Fit;
    switch (settings_.number(NumberSetting::FitAlways)) {
        case FitAlways::Fit:
        case FitAlways::FitLargeOnly:
        case FitAlways::FitRotatedLeft:
        case FitAlways::FitRotatedRight:
            return Fit::Whole;
        case FitAlways::FitWidth:
            return Fit::Width;
        case FitAlways::FitHeight:
            return Fit::Height;
        default:
            // The original size, or the zoom of the picture before: no promise.
            return Fit::None;
    }
}

void ImageView::publishViewBound(int width, int height) {
    const decode::ViewBound bound{width, height, boundFit()};
    if (bound == publishedBound_) return;
    publishedBound_ = bound;
    document_.setViewBound(bound);
}

void ImageView::askForFullPictures() {
    // A picture decoded smaller for the view that is now drawn larger than its pixels (a zoom, a
    // bigger window, the loupe) is decoded in full; until then the smaller one stays on screen.
    // A transition's zoom is no reason: it ends on the page as fitted.
    if (transitionActive_) return;
    // A vector picture zoomed past the size it was rendered at is rendered again at that zoom.
    constexpr double kTolerance = 1.01;
    for (const DisplayItem& item : items_) {
        if (!item.ready || (item.texelsPerPixel() >= 1.0 && !item.vector)) continue;
        if (item.magnification / item.texelsPerPixel() > kTolerance &&
            !document_.RequestFullDecode(item.slot, item.magnification))
            QTimer::singleShot(10, this, [this] { update(); });
    }
}

std::function<void(int)> ImageView::fullDecodedNotice() {
    return [view = QPointer<ImageView>(this)](int ringIndex) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [view, ringIndex] {
                if (view) view->OnFullDecoded(ringIndex);
            },
            Qt::QueuedConnection);
    };
}

void ImageView::OnFullDecoded(int ringIndex) {
    for (DisplayItem& item : items_)
        if (item.slot == ringIndex && item.ready) item.stale = true;
    update();
}

void ImageView::drawBackgroundImage() {
    const QString path = settings_.string(StringSetting::BGImageFilePath);
    if (path.isEmpty()) return;
    if (backgroundReload_) {
        backgroundReload_ = false;
        backgroundImage_.Reset();
        decode::DecodeSource source;
        if (QFileInfo(path).isFile() &&
            decode::PrepareDecodeSource(filelist::fileEntryOf(QFileInfo(path)), source))
            backgroundImage_.Load(source);
    }
    if (!backgroundImage_.loaded()) return;
    auto picture = std::dynamic_pointer_cast<ImageTextures>(backgroundImage_.textures());
    if (!picture) {
        TextureOptions options;  // 64 x 64 tiles; the pixels stay for a later device
        options.releasePixels = false;
        picture = MakeTextures(backgroundImage_, *device_, options);
    }
    SceneRenderer(*device_).drawBackgroundImage(*picture,
                                                settings_.number(NumberSetting::BGImageTilePattern),
                                                clientSize(), backgroundArgb());
}

void ImageView::drawLoupe(const SceneLooks& looks) {
    if (!loupeOn_) return;
    const ClientSize client = clientSize();
    const int size = clampLoupe(loupe_, client);
    const PixelRect rect = loupeRect(size, loupeCursor_.x(), loupeCursor_.y(), client);
    if (rect.width() <= 0 || rect.height() <= 0) return;
    SceneRenderer scene(*device_);
    device_->setDepthTest(false);
    scene.fillRect(rect, backgroundArgb() | 0xFF000000u);

    const gpu::Viewport full = device_->viewport();
    device_->setViewport(gpu::Viewport{rect.left, rect.top, rect.width(), rect.height()});
    device_->setTransform(gpu::TransformKind::Projection,
                          projectionMatrix(geometry_, client,
                                           loupeSubWindow(rect, loupeCursor_.x(), loupeCursor_.y(),
                                                          loupe_.rate, client)));
    device_->setStage(0, gpu::StageState::modulate());
    SceneRenderer(*device_, looks).drawItems(items_);
    device_->setViewport(full);
    device_->setTransform(gpu::TransformKind::Projection, projectionMatrix(geometry_, client));

    drawLoupeTexts(rect);
    scene.outlineRect(rect, kLoupeOutline);
}

void ImageView::drawNotice() {
    if (notice_.isEmpty() || !mainText_.attached()) return;
    const ClientSize client = clientSize();
    const int pad = deviceLength(12);
    const int inner = std::max(1, client.width - 2 * deviceLength(24) - 2 * pad);
    // Broken into lines between words; a word wider than the box is cut by the text object.
    QStringList lines;
    int widest = 0;
    for (const QString& word : notice_.split(u' ', Qt::SkipEmptyParts)) {
        const QString joined = lines.isEmpty() ? word : lines.back() + u' ' + word;
        const int width = mainText_.MeasureText(joined).width();
        if (lines.isEmpty() || width > inner) {
            lines << word;
            widest = std::max(widest, mainText_.MeasureText(word).width());
        } else {
            lines.back() = joined;
            widest = std::max(widest, width);
        }
    }
    const int lineHeight = std::max(1, mainText_.cellSize());
    const int width = std::min(inner, widest);
    const int height = int(lines.size()) * lineHeight;
    const int left = (client.width - width) / 2, top = (client.height - height) / 2;
    device_->setAlphaBlend(true);
    device_->setDepthTest(false);
    SceneRenderer scene(*device_);
    const PixelRect box{left - pad, top - pad, left + width + pad, top + height + pad};
    scene.fillRect(box, kNoticeBox);
    scene.outlineRect(box, kNoticeFrame);
    for (int k = 0; k < int(lines.size()); ++k)
        mainText_.DrawTextInRect(lines[k], QRect(left, top + k * lineHeight, width, lineHeight),
                                 kNoticeText, 1);
}

void ImageView::drawLoupeTexts(const PixelRect& rect) {
    QStringList lines{QString::asprintf("X %.2f", loupe_.rate)};
    if (dragging_)
        for (int id : {151, 152, 153}) lines << platform::loadString(id);
    SceneRenderer scene(*device_);
    int bottom = rect.bottom;
    for (const QString& line : lines) {
        const QSize size = infoText_.MeasureText(line);
        if (size.isEmpty()) continue;
        const PixelRect box{rect.right - size.width(), bottom - size.height(), rect.right, bottom};
        scene.fillRect(box, kLoupeTextBox);
        infoText_.DrawTextAt(line, box.left, box.top, 0xFFFFFFFFu);
        bottom -= size.height();
    }
}

// ---- view operations ----

void ImageView::startAnimation(const ViewGeometry& target,
                               const std::vector<DisplayItem>& targetItems) {
    animation_.begin(geometry_, items_, target, targetItems);
    animationClock_.start();
    if (!tick_.isActive()) tick_.start();
    update();
}

FitOptions ImageView::fitOptions() const {
    FitOptions options;
    options.twinCentreIsBoundary = settings_.number(NumberSetting::TwinImageFitCenterIsBoundary);
    options.openLeft = settings_.number(NumberSetting::OpenLeft);
    return options;
}

void ImageView::ApplyFit(int mode, bool preserve, bool animate) {
    if (deferWhileBusy([this, mode, preserve, animate] { ApplyFit(mode, preserve, animate); }))
        return;
    fitNow(mode, preserve, animate);
}

void ImageView::fitNow(int mode, bool preserve, bool animate) {
    const FitOptions options = fitOptions();
    if (!animate) {
        animation_.finish(geometry_, items_);
        applyFit(geometry_, items_, mode, preserve, clientSize(), options);
        update();
        return;
    }
    ViewGeometry target = geometry_;
    std::vector<DisplayItem> targetItems = items_;
    applyFit(target, targetItems, mode, preserve, clientSize(), options);
    startAnimation(target, targetItems);
}

void ImageView::Zoom(double factor, bool animate) {
    if (deferWhileBusy([this, factor, animate] { Zoom(factor, animate); })) return;
    if (!animate) {
        zoomBy(geometry_, factor);
        update();
        return;
    }
    ViewGeometry target = geometry_;
    zoomBy(target, factor);
    startAnimation(target, items_);
}

void ImageView::Rotate(Axis axis, double degrees, bool animate) {
    if (deferWhileBusy([this, axis, degrees, animate] { Rotate(axis, degrees, animate); })) return;
    // In a fit mode a quarter turn fits the turned page to the window again.
    const int refit = refitModeAfterTurn(settings_.number(NumberSetting::FitAlways), axis, degrees);
    FitOptions options = fitOptions();
    options.keepTurn = true;
    if (!animate) {
        animation_.finish(geometry_, items_);
        rotate(geometry_, axis, degrees);
        if (refit != kFitPreserved) applyFit(geometry_, items_, refit, true, clientSize(), options);
        update();
        return;
    }
    ViewGeometry target = geometry_;
    std::vector<DisplayItem> targetItems = items_;
    rotate(target, axis, degrees);
    if (refit != kFitPreserved) applyFit(target, targetItems, refit, true, clientSize(), options);
    startAnimation(target, targetItems);
}

void ImageView::Pan(float dx, float dy) {
    if (deferWhileBusy([this, dx, dy] { Pan(dx, dy); })) return;
    geometry_.panX += dx;
    geometry_.panY += dy;
    RedrawNow();
}

void ImageView::SetAspectRatio(double x, double y) {
    if (deferWhileBusy([this, x, y] { SetAspectRatio(x, y); })) return;
    if (y == 0) return;
    geometry_.aspectFactor = x / y;
    for (DisplayItem& item : items_)
        if (item.imageWidth > 0) computeQuadSize(item, geometry_.aspectFactor);
    update();
}

void ImageView::TogglePerspective() {
    if (deferWhileBusy([this] { TogglePerspective(); })) return;
    geometry_.perspective = !geometry_.perspective;
    RedrawNow();
}

void ImageView::ToggleLoupe() {
    loupeOn_ = !loupeOn_;
    loupeCursor_ = mapFromGlobal(QCursor::pos());
    update();
}

void ImageView::ShowLoupeAt(int x, int y) {
    loupeOn_ = true;
    loupeCursor_ = QPoint(x, y);
    update();
}

void ImageView::SetLeftDragMode(int mode) {
    // Anything but a drag mode changes nothing.
    if (mode != DragMode::Pan && mode != DragMode::Zoom && mode != DragMode::Rotate) return;
    settings_.setNumber(NumberSetting::MouseLDragMode, mode);
    loupeOn_ = false;
    update();
}

void ImageView::SwapLeftRight(bool animate) {
    if (deferWhileBusy([this, animate] { SwapLeftRight(animate); })) return;
    if (items_.size() != 2) return;
    // The images change sides (the twin placement reads OpenLeft each frame); zoom, rotation
    // and the user's pan stay, only the pair's centring follows.
    ViewGeometry target = geometry_;
    swapTwinSides(target, items_, fitOptions());
    const bool openLeft = !settings_.number(NumberSetting::OpenLeft);
    settings_.setNumber(NumberSetting::OpenLeft, openLeft);
    store_.write(NumberSetting::OpenLeft, openLeft);
    if (animate) {
        startAnimation(target, items_);
        return;
    }
    geometry_ = target;
    update();
}

// ---- time and input ----

void ImageView::showEvent(QShowEvent* event) {
    QOpenGLWidget::showEvent(event);
    if (!tick_.isActive()) tick_.start();
}

bool ImageView::deferWhileBusy(ViewInputQueue::Action action) {
    // Input that came while the view was busy runs in its turn; what a running queued action
    // does itself goes on at once unless it made the view busy again.
    const bool earlierWaiting = !inputQueue_.empty() && !inputQueue_.draining();
    if (!busy() && !earlierWaiting) return false;
    inputQueue_.push(std::move(action));
    if (!tick_.isActive()) tick_.start();
    return true;
}

void ImageView::runWhenIdle(ViewInputQueue::Action action) {
    if (!deferWhileBusy(action)) action();
}

void ImageView::drainInput() {
    if (busy() || inputQueue_.empty()) return;
    inputQueue_.drain([this] { return busy(); });
}

void ImageView::onTick() {
    const QWidget* top = window();
    if (!top->isEnabled() || top->isMinimized()) return;
    if (platform::IdleSuspension::process().idleWork > 0) return;  // a modal dialog runs
    if (animation_.active()) {
        animation_.step(double(animationClock_.elapsed()), geometry_, items_);
        update();
    }
    stepTransition();
    drainInput();
    slideshowTick();
    if (panels_.fade.fading()) update();  // the fade runs without input
    const int hideAfter = settings_.number(NumberSetting::MouseCursorHideTime);
    if (!cursorHidden_ && !dragging_ && hideAfter > 0 && underMouse() &&
        sinceMouseMoved_.elapsed() >= hideAfter &&
        !(overlay_ && overlay_->widgetAt(clientPointer()))) {
        cursorHidden_ = true;
        setCursor(Qt::BlankCursor);
    }
}

}  // namespace tesuvo::display
