// The view's side of the file-list panels: the cursor and paging commands, switching the panels
// on and off, the text size, and the pointer tests. What the panels draw is the overlay's.
#include "display/ImageView.h"

#include "commands/CommandExecutor.h"

#include <QCursor>

#include <algorithm>

namespace tesuvo::display {

using platform::NumberSetting;

void ImageView::raisePanels() {
    panels_.fade.showFully();
}

void ImageView::SetFileListCursor(int position, bool keepRow) {
    navigator_->setCursor(position, keepRow);
    update();
}

// Unlike paging, a single step moves the cursor even when the panels were hidden or fading:
// raising them and moving happen in the same call.
void ImageView::MoveFileListCursor(int delta) {
    raisePanels();
    navigator_->MoveCursor(delta);
    RedrawNow();
}

void ImageView::PageUpFileList() {
    pageFileList(-1);
}

void ImageView::PageDownFileList() {
    pageFileList(1);
}

// The direction is -1 or 1 and is scaled by the rows on a page, so with 20 rows a page up moves
// the cursor by -20. The fade is tested before raisePanels() changes it; the other way round, the
// first press would page as well.
void ImageView::pageFileList(int direction) {
    // Panels not fully shown: the first press only shows them.
    if (panels_.fade.fullyShown()) navigator_->MoveCursor(direction * navigator_->rowsPerPage());
    raisePanels();
    RedrawNow();
}

bool ImageView::PrepareIncrementalSearch() {
    {
        // The load lock is taken before the list lock. Both end with this block, so the redraw
        // below runs without them, and the list lock is taken again for the answer.
        const std::lock_guard load(document_.loadLock());
        const std::lock_guard list(document_.listLock());
        if (!document_.list() && document_.currentSlotHasImage())
            document_.BuildListOfCurrentImage();
    }
    panels_.fileListShown = true;
    raisePanels();
    if (panels_.thumbnailsShown) panels_.fade.setListHidden(false);
    // The pointer counts as over the panels, so they stay while the dialog has the mouse.
    panels_.fade.commandExecuted();
    RedrawNow();
    const std::lock_guard list(document_.listLock());
    return document_.list() != nullptr;
}

// Mode 1 shows the list, mode 2 toggles it and other values hide it. A list that is switched on
// but faded to level 0 counts as hidden, so toggling brings it back.
void ImageView::ShowFileList(int mode) {
    bool show = mode == 1;
    if (mode == 2) show = !panels_.fileListShown || panels_.fade.level() == 0;
    panels_.fileListShown = show;
    if (show) raisePanels();
    if (panels_.thumbnailsShown)
        panels_.fade.setListHidden(panels_.fade.level() == 0 || !panels_.fileListShown);
    update();
}

// Returns true only when the flag really changed, which lets ShowThumbnails() skip its follow-up
// work. The caller's own flag is changed through the reference.
bool ImageView::toggleShown(bool& shown, NumberSetting key, int mode) {
    if (!commands::modeToggles(mode, shown)) return false;
    shown = !shown;
    settings_.setFlag(key, shown);
    store_.write(key, shown ? 1 : 0);
    update();
    return true;
}

void ImageView::ShowThumbnails(int mode) {
    if (!toggleShown(panels_.thumbnailsShown, NumberSetting::ShowThumb, mode)) return;
    document_.thumbnailPanel().setWanted(panels_.thumbnailsShown);
    if (panels_.thumbnailsShown) raisePanels();
}

void ImageView::ShowImageInfo(int mode) {
    toggleShown(panels_.imageInfoShown, NumberSetting::ShowImageInfo, mode);
}

void ImageView::ChangeTextSize(int delta) {
    if (!panels_.fade.fullyShown()) {
        raisePanels();
        update();
        return;
    }
    // The height stays within 8 to 24: at 23, a delta of 2 gives 24.
    const int height = std::clamp(settings_.number(NumberSetting::TextHeight) + delta, 8, 24);
    settings_.setNumber(NumberSetting::TextHeight, height);
    rebuildMainText_ = true;
    update();
}

bool ImageView::panelsVisible() const {
    return panels_.fade.level() != 0 && (panels_.fileListShown || panels_.thumbnailsShown) &&
           !loupeOn_;
}

bool ImageView::thumbnailsVisible() const {
    return panels_.thumbnailsShown && panels_.fade.level() != 0 && !loupeOn_;
}

bool ImageView::pointerInFileList() const {
    return panels_.fileListShown && panels_.fileListRect.contains(clientPointer());
}

bool ImageView::pointerInThumbnails() const {
    return panels_.thumbnailsShown && panels_.thumbnailRect.contains(clientPointer());
}

bool ImageView::overlaysShown() const {
    return !settings_.flag(NumberSetting::NoShowControllersOnInactive) || !frameInactive_;
}

QPoint ImageView::clientPointer() const {
    return toClient(QPointF(mapFromGlobal(QCursor::pos())));
}

// Scales logical pixels to device pixels and cuts the fraction: at a ratio of 1.5, x = 101 becomes
// 151.
QPoint ImageView::toClient(QPointF position) const {
    const qreal ratio = devicePixelRatioF();
    return {int(position.x() * ratio), int(position.y() * ratio)};
}

}  // namespace tesuvo::display
