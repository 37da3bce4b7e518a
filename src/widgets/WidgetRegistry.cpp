/*
 * Keeps the list of widgets that can receive the mouse, some owned and some only pointed to, and
 * finds the one for a point. A captured widget gets everything until its capture ends; otherwise
 * registration order decides. While a mouse event is being delivered, owned widgets taken off the
 * list are set aside instead of destroyed, as one of them may still be running its handler.
 */
#include "widgets/WidgetRegistry.h"

#include <algorithm>

namespace tesuvo::widgets {

WidgetRegistry::~WidgetRegistry() {
    capturing_ = nullptr;
    entries_.clear();
}

TesuvoWidget* WidgetRegistry::AddWidget(std::unique_ptr<TesuvoWidget> widget) {
    TesuvoWidget* raw = widget.get();
    if (!raw || contains(raw)) return raw;
    entries_.push_back({raw, std::move(widget)});
    return raw;
}

// The caller keeps ownership and must remove the widget before destroying it. Adding it twice
// leaves one entry.
void WidgetRegistry::AddWidget(TesuvoWidget* widget) {
    if (!widget || contains(widget)) return;
    entries_.push_back({widget, nullptr});
}

void WidgetRegistry::RemoveTemporaryWidgets() {
    // A stable order matters because `WidgetAt` returns the first hit. The capturing widget stays
    // even if temporary, so a drag survives a new frame.
    auto kept = std::stable_partition(entries_.begin(), entries_.end(), [this](const Entry& e) {
        return !e.widget->IsTemporary() || e.widget == capturing_;
    });
    for (auto it = kept; it != entries_.end(); ++it) {
        if (deliveries_ > 0)
            removed_.push_back(std::move(it->owned));
        else
            it->owned.reset();
    }
    entries_.erase(kept, entries_.end());
}

void WidgetRegistry::RemoveWidget(TesuvoWidget* widget) {
    ReleaseCapture(widget);
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [widget](const Entry& e) { return e.widget == widget; });
    if (it == entries_.end()) return;
    if (deliveries_ > 0 && it->owned) removed_.push_back(std::move(it->owned));
    entries_.erase(it);
}

TesuvoWidget* WidgetRegistry::WidgetAt(int x, int y) const {
    // Capture comes before both the enabled flag and the hit test, so a drag keeps its widget
    // outside the rectangle.
    if (capturing_) return capturing_;
    for (const Entry& entry : entries_)
        if (entry.widget->IsEnabled() && entry.widget->HitTest(x, y)) return entry.widget;
    return nullptr;
}

bool WidgetRegistry::contains(const TesuvoWidget* widget) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [widget](const Entry& e) { return e.widget == widget; });
}

void WidgetRegistry::CancelCapture(Qt::KeyboardModifiers modifiers, int x, int y) {
    // Copied first, since the handler may itself change `capturing_`.
    TesuvoWidget* holder = capturing_;
    if (!holder) return;
    deliver(holder, [&](TesuvoWidget& widget) { widget.OnLButtonUp(modifiers, x, y); });
    ReleaseCapture(holder);
}

}  // namespace tesuvo::widgets
