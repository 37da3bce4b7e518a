/*
 * Keeps the hover flag with the time it changed, takes or releases the mouse on a change, and
 * feeds both values to the fade.
 */
#include "widgets/ControllerHover.h"

#include "display/PanelFade.h"
#include "widgets/WidgetRegistry.h"

namespace tesuvo::widgets {

bool ControllerHover::set(bool hovered, WidgetRegistry& registry, TesuvoWidget* owner) {
    // Leaving here keeps changedAt_, so repeated calls with the same state do not restart the
    // fade.
    if (hovered == on_) return false;
    force(hovered, display::fadeClockMs());
    if (hovered)
        registry.SetCapture(owner);
    else
        registry.ReleaseCapture(owner);
    return true;
}

void ControllerHover::force(bool hovered, uint32_t since) {
    on_ = hovered;
    changedAt_ = since;
}

ControllerFade::Level ControllerHover::fadeLevel() {
    return fade_.level(display::fadeClockMs(), changedAt_, on_);
}

}  // namespace tesuvo::widgets
