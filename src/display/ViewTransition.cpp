// The slide transition between two pages: the pictures shown before a move stay as the previous
// display items while the effect animates them into the new ones on the view's 16 ms tick. Never a
// blocking loop: input that arrives meanwhile waits in the view's input queue (busy()).
#include "display/ImageView.h"
#include "display/PanelFade.h"
#include "platform/Random.h"

#include <algorithm>
#include <mutex>

namespace tesuvo::display {

using platform::NumberSetting;
namespace FitAlways = platform::choice::FitAlways;

namespace {

// How long the new pictures may keep the transition waiting for the pre-loader to let go of the
// document before the page is shown without one.
constexpr qint64 kPictureWaitLimitMs = 2000;

double transitionDraw(double low, double high) {
    return platform::TransitionRandom::uniform(low, high);
}

}  // namespace

void ImageView::ShowPageWithTransition(const filelist::PageChange& change) {
    finishTransition();
    // What is on screen now goes on being drawn; a picture not yet drawn has nothing to show.
    const bool mayAnimate = change.transition && effectsEnabled();
    std::vector<DisplayItem> previous;
    if (mayAnimate)
        for (const DisplayItem& item : items_)
            if (item.ready && item.visible) previous.push_back(item);
    ShowDocumentImages(false);
    if (!mayAnimate || previous.empty()) return;
    const int mode =
        chooseEffect(effectsEnabled(), change.entryHasEffect, change.entryEffect,
                     settings_.number(NumberSetting::EffectMode), UniformSource(transitionDraw));
    if (mode == effect::kNone) return;
    {
        // A movie comes on screen as it plays, without a transition.
        const std::lock_guard load(document_.loadLock());
        for (int ring : document_.displayedSlots()) {
            const decode::SlotState state = document_.slot(ring).state();
            if (state == decode::SlotState::Movie || state == decode::SlotState::MovieAhead) return;
        }
    }
    previousItems_ = std::move(previous);
    transitionActive_ = true;
    transitionMode_ = mode;
    transitionForward_ = change.forward;
    transitionClock_.start();
    if (!tick_.isActive()) tick_.start();
    update();
}

void ImageView::SetEffectsEnabled(bool on) {
    settings_.setFlag(NumberSetting::EnableEffect, on);
    store_.write(NumberSetting::EnableEffect, on);
}

void ImageView::startTransitionWhenReady() {
    if (!transitionActive_ || transition_) return;
    const bool ready = !items_.empty() && std::all_of(items_.begin(), items_.end(),
                                                      [](const DisplayItem& i) { return i.ready; });
    if (!ready) {
        // Waiting for the document is fine for a while; a picture that cannot be prepared at
        // all shows the page without a transition.
        if (!frameWaitedForDocument_ || transitionClock_.elapsed() > kPictureWaitLimitMs)
            finishTransition();
        return;
    }
    if (settings_.number(NumberSetting::EffectTime) <= 0) {
        finishTransition();
        return;
    }
    // The fit's target is reached as the effect runs; with the fit mode "keep" the view stays.
    const int fit = settings_.number(NumberSetting::FitAlways);
    transitionFits_ = fit != FitAlways::KeepPrevious;
    if (transitionFits_) {
        const ViewGeometry start = geometry_;
        applyFit(geometry_, items_, fit, settings_.number(NumberSetting::PreserveDirWithFitAlways),
                 clientSize(), fitOptions());
        transitionView_.begin(start, items_, geometry_, items_);
        transitionView_.stepFraction(0, geometry_, items_);
    }
    refitPending_ = false;
    const bool openLeft = settings_.number(NumberSetting::OpenLeft);
    placeTwin(items_, openLeft);
    TransitionSetting setting;
    setting.forward = transitionForward_;
    setting.openLeft = openLeft;
    setting.fieldOfView = geometry_.fieldOfView;
    setting.cameraZ = float(geometry_.cameraZ / std::max(geometry_.zoom, 1e-6));
    transition_ = std::make_unique<TransitionEffect>(transitionMode_, setting, previousItems_,
                                                     items_, UniformSource(transitionDraw));
    previousOnTop_ = !transition_->previousDrawnFirst();
    transition_->apply(0);
    transitionClock_.start();
}

void ImageView::stepTransition() {
    if (!transition_) return;
    const int duration = settings_.number(NumberSetting::EffectTime);
    const double t =
        duration <= 0 ? 1.0 : std::min(1.0, double(transitionClock_.elapsed()) / duration);
    {
        transition_->apply(t);
        if (transitionFits_) transitionView_.stepFraction(t, geometry_, items_);
    }
    if (t >= 1) {
        finishTransition();
        return;
    }
    update();
}

void ImageView::finishTransition() {
    if (!transitionActive_) return;
    endTransition();
    update();
}

void ImageView::endTransition() {
    if (!transitionActive_) return;
    if (transitionFits_) transitionView_.stepFraction(1, geometry_, items_);
    transition_.reset();
    transitionActive_ = false;
    transitionFits_ = false;
    previousOnTop_ = true;
    previousItems_.clear();
    for (DisplayItem& item : items_) item.resetPlacement();
    // The slideshow's interval counts from the end of the transition.
    slideshow_.restart(fadeClockMs());
}

}  // namespace tesuvo::display
