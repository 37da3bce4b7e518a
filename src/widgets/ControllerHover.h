#pragma once

#include "widgets/ControllerFade.h"

#include <cstdint>

namespace tesuvo::widgets {

class TesuvoWidget;
class WidgetRegistry;

// Whether the pointer is over a long-lived controller and since when, and the controller's fade,
// which counts from then. While the pointer is over it, the controller holds the mouse, so that
// it sees the pointer leave.
class ControllerHover {
public:
    // Returns false when nothing changed.
    bool set(bool hovered, WidgetRegistry& registry, TesuvoWidget* owner);
    // Sets the state without the mouse, as if it had changed at `since` (a controller held open
    // for a script).
    void force(bool hovered, uint32_t since);

    bool on() const { return on_; }
    uint32_t changedAt() const { return changedAt_; }
    // The fade level to draw with now.
    ControllerFade::Level fadeLevel();

private:
    ControllerFade fade_;
    bool on_ = false;
    uint32_t changedAt_ = 0;
};

}  // namespace tesuvo::widgets
