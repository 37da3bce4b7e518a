// The view's list operations that stay with the display: twin pages, ordering and reloading the
// list, with the page shown again. The moves themselves are the navigator's
// (filelist/Navigator.h); ViewNavigatorUi answers its questions.
#include "display/ImageView.h"

namespace tesuvo::display {

using platform::NumberSetting;
namespace ImageCount = platform::choice::DisplayImageCount;

void ImageView::SetTwinMode(bool on) {
    const int count = on ? ImageCount::Twin : ImageCount::Single;
    settings_.setNumber(NumberSetting::DisplayImageCount, count);
    document_.setImagesPerPage(count);
    showPageAgain();
    PrepareFrame();
    ApplyFit(kFit, settings_.number(NumberSetting::PreserveDirWithFitAlways));
    update();
}

void ImageView::SortFileList(int ordering, bool makeDefault) {
    int cursor = navigator_->cursor();
    document_.SortList(ordering, makeDefault, cursor);
    navigator_->setCursor(cursor);
    emit pageChanged();
    update();
}

void ImageView::CurrentImageListed() {
    if (navigator_->placeCursorOnShownPage()) update();
}

void ImageView::ReloadFileList() {
    int cursor = navigator_->cursor();
    document_.ReloadList(cursor);
    navigator_->setCursor(cursor);
    update();
}

void ImageView::SetOneImageWhenWide(bool on) {
    store_.write(NumberSetting::ShowOneImageWhenWgtH, on);
    document_.setOneImageWhenWide(on);
    if (document_.imagesPerPage() == ImageCount::Twin) showPageAgain();
}

void ImageView::showPageAgain() {
    const int first = document_.firstShownPosition();
    if (first < 0) return;
    try {
        if (document_.ShowFrom(true, first, true)) ShowDocumentImages(false);
    } catch (const std::exception&) {
        // the list cannot be made: the page stays as it is
    }
}

}  // namespace tesuvo::display
