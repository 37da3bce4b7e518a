/*
 * Draws the panels over the picture and offers mouse events to the widget at the pointer. The
 * panels share one registry; the button, cursor and menu handlers look up the widget there and run
 * its method through deliver(), and their result tells the caller whether a widget was found.
 * Drawing only tries the document's load and list locks, so a busy worker costs a frame its list
 * or fresh positions instead of making the GUI thread wait.
 */
#include "widgets/OverlayLayer.h"

#include "display/ImageView.h"

#include <QTimer>

#include <mutex>

namespace tesuvo::widgets {

// The panels keep using registry_, which is declared before them and so is built earlier and
// destroyed later. The view learns of the overlay only once all the panels exist.
OverlayLayer::OverlayLayer(display::ImageView& view)
    : view_(view),
      fileList_(std::make_unique<FileListPanel>(view, registry_)),
      infoWindow_(std::make_unique<ImageInfoWindow>(view, registry_)),
      seekBar_(std::make_unique<SeekBarWidget>(view, registry_)),
      toneCurve_(std::make_unique<ToneCurveWidget>(view, registry_)),
      movieController_(std::make_unique<MovieWidget>(view, registry_)) {
    view_.setOverlay(this);
}

OverlayLayer::~OverlayLayer() {
    // Another overlay may have been installed meanwhile; that one must stay.
    if (view_.overlay() == this) view_.setOverlay(nullptr);
    // The capture may belong to a widget destroyed below, so it is dropped first.
    registry_.SetCapture(nullptr);
    seekBar_.reset();
    toneCurve_.reset();
    movieController_.reset();
    // Must precede the end of fileList_ and infoWindow_, which are destroyed as members after this
    // body.
    registry_.RemoveTemporaryWidgets();
}

void OverlayLayer::beginFrame() {
    registry_.RemoveTemporaryWidgets();
}

const std::vector<int>& OverlayLayer::displayedPositions() {
    filelist::Document& document = view_.document();
    std::unique_lock load(document.loadLock(), std::try_to_lock);
    // The load lock is busy: the positions of the last successful call serve again.
    if (!load.owns_lock()) return displayed_;
    displayed_.clear();
    for (int ring : document.displayedSlots()) {
        const int position = document.slotPosition(ring);
        // A negative position means the slot has no place in the list, so it is left out.
        if (position >= 0) displayed_.push_back(position);
    }
    return displayed_;
}

void OverlayLayer::draw() {
    display::gpu::Device* device = view_.device();
    if (!device) return;
    filelist::Document& document = view_.document();
    // This call releases the load lock before it returns, so it is not held together with the list
    // lock taken below.
    const std::vector<int>& displayed = displayedPositions();
    // A worker rebuilding the list holds its lock: this frame goes without the list panels and
    // another follows shortly.
    std::unique_lock listLock(document.listLock(), std::try_to_lock);
    // Stays null while the list is locked elsewhere or being built, and the panels are drawn with
    // that null. Once taken, the lock is held to the end of draw(), which covers their use of the
    // list.
    filelist::FileList* list = nullptr;
    // The retry comes 16 ms later, and only if there is a list to wait for. The view is the
    // timer's context object, so the callback is dropped if the view is destroyed first.
    if (listLock.owns_lock() && document.list() && !document.list()->isBuilding())
        list = document.list();
    else if (document.list())
        QTimer::singleShot(16, &view_, [view = &view_] { view->update(); });

    display::SceneRenderer scene(*device);
    // Call order is stacking order: later panels cover earlier ones.
    fileList_->drawThumbnails(scene, list, displayed);
    infoWindow_->draw(scene);
    fileList_->drawFileList(scene, list, displayed);
    seekBar_->draw(scene, list, displayed);
    toneCurve_->draw(scene);
    movieController_->draw(scene);
    device->setAlphaBlend(false);
}

void OverlayLayer::releaseDeviceResources() {
    fileList_->releaseTextures();
}

bool OverlayLayer::leftButtonDown(QPoint at, Qt::KeyboardModifiers modifiers) {
    TesuvoWidget* widget = registry_.WidgetAt(at.x(), at.y());
    if (!widget) return false;
    registry_.deliver(widget, [&](TesuvoWidget& w) { w.OnLButtonDown(modifiers, at.x(), at.y()); });
    return true;
}

bool OverlayLayer::leftButtonUp(QPoint at, Qt::KeyboardModifiers modifiers) {
    TesuvoWidget* widget = registry_.WidgetAt(at.x(), at.y());
    if (!widget) return false;
    registry_.deliver(widget, [&](TesuvoWidget& w) { w.OnLButtonUp(modifiers, at.x(), at.y()); });
    return true;
}

bool OverlayLayer::leftDoubleClick(QPoint at, Qt::KeyboardModifiers modifiers) {
    TesuvoWidget* widget = registry_.WidgetAt(at.x(), at.y());
    if (!widget) return false;
    registry_.deliver(widget,
                      [&](TesuvoWidget& w) { w.OnLButtonDblClk(modifiers, at.x(), at.y()); });
    return true;
}

void OverlayLayer::pointerMoved(QPoint at, Qt::KeyboardModifiers modifiers) {
    // Kept for releaseLost(), which is given no position of its own.
    lastPointer_ = at;
    // The seek bar watches every move for its hover, also when the pointer is elsewhere.
    TesuvoWidget* widget = registry_.WidgetAt(at.x(), at.y());
    if (widget)
        registry_.deliver(widget,
                          [&](TesuvoWidget& w) { w.OnMouseMove(modifiers, at.x(), at.y()); });
    // Skipped if the seek bar already got this move. The registry is asked only now because the
    // first delivery may have changed it.
    if (widget != seekBar_.get() && seekBar_->IsEnabled() && registry_.contains(seekBar_.get()))
        registry_.deliver(seekBar_.get(),
                          [&](TesuvoWidget& w) { w.OnMouseMove(modifiers, at.x(), at.y()); });
}

void OverlayLayer::pointerLeft() {
    seekBar_->pointerLeft();
    toneCurve_->pointerLeft();
    movieController_->pointerLeft();
}

void OverlayLayer::releaseLost() {
    registry_.CancelCapture(Qt::NoModifier, lastPointer_.x(), lastPointer_.y());
}

std::optional<Qt::CursorShape> OverlayLayer::cursorAt(QPoint at) {
    TesuvoWidget* widget = registry_.WidgetAt(at.x(), at.y());
    if (!widget) return std::nullopt;
    Qt::CursorShape shape = Qt::ArrowCursor;
    registry_.deliver(widget, [&](TesuvoWidget& w) { shape = w.OnSetCursor(); });
    return shape;
}

bool OverlayLayer::widgetAt(QPoint at) const {
    return registry_.WidgetAt(at.x(), at.y()) != nullptr;
}

// Three answers: nullopt when no widget is there, otherwise the widget's own yes or no to a menu.
std::optional<bool> OverlayLayer::contextMenuAt(QPoint at) {
    TesuvoWidget* widget = registry_.WidgetAt(at.x(), at.y());
    if (!widget) return std::nullopt;
    bool show = false;
    registry_.deliver(widget, [&](TesuvoWidget& w) { show = w.OnContextMenu(at.x(), at.y()); });
    return show;
}

}  // namespace tesuvo::widgets
