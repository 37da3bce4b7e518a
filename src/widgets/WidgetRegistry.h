#pragma once

#include "widgets/TesuvoWidget.h"

#include <memory>
#include <vector>

namespace tesuvo::widgets {

// The widgets of the current frame and the one holding the mouse, if any. Temporary widgets are
// owned here and deleted at the start of the next frame; long-lived controllers are owned by their
// panel and only listed.
//
// A handler may draw a frame before it returns (a double click that opens an entry redraws at
// once), which removes the temporary widgets, the running one among them. Every call into a widget
// therefore goes through deliver(): widgets removed while a delivery runs are kept until the
// outermost delivery has returned.
//
// GUI thread only; the frame and the cursor-shape handler hold the view's drawing lock around it.
class WidgetRegistry {
public:
    WidgetRegistry() = default;
    WidgetRegistry(const WidgetRegistry&) = delete;
    WidgetRegistry& operator=(const WidgetRegistry&) = delete;
    ~WidgetRegistry();

    // Lists a temporary widget for this frame and takes it over.
    TesuvoWidget* AddWidget(std::unique_ptr<TesuvoWidget> widget);
    // Lists a long-lived widget (its owner keeps it alive for the registry's life); listing one
    // that is listed already changes nothing.
    void AddWidget(TesuvoWidget* widget);
    // Start of a frame, and the view's end: deletes every temporary widget except the one holding
    // the mouse.
    void RemoveTemporaryWidgets();
    // Unlists a widget (a long-lived one whose owner goes away); it loses the mouse if it held it.
    void RemoveWidget(TesuvoWidget* widget);

    // The widget holding the mouse if there is one, else the first enabled widget, in the order
    // they were listed, whose hit test accepts the point.
    TesuvoWidget* WidgetAt(int x, int y) const;
    bool contains(const TesuvoWidget* widget) const;
    std::size_t size() const { return entries_.size(); }

    // The widget every mouse message goes to, wherever the pointer is, until it lets go.
    TesuvoWidget* capturing() const { return capturing_; }
    void SetCapture(TesuvoWidget* widget) { capturing_ = widget; }
    // Lets go of the mouse when `widget` holds it.
    void ReleaseCapture(const TesuvoWidget* widget) {
        if (capturing_ == widget) capturing_ = nullptr;
    }
    // The button's release was lost (focus or grab lost, window deactivated): the holder gets the
    // release it missed, at the last known pointer position, and lets go.
    void CancelCapture(Qt::KeyboardModifiers modifiers, int x, int y);

    // Calls `handler` on `widget` if it is still listed; the widget (and any other removed
    // meanwhile) is deleted only after the outermost delivery returns.
    template <typename Handler>
    void deliver(TesuvoWidget* widget, Handler&& handler) {
        if (!widget || !contains(widget)) return;
        DeliveryScope scope(*this);
        handler(*widget);
    }

private:
    struct Entry {
        TesuvoWidget* widget;
        std::unique_ptr<TesuvoWidget> owned;  // empty for long-lived widgets
    };
    class DeliveryScope {
    public:
        explicit DeliveryScope(WidgetRegistry& registry) : registry_(registry) {
            ++registry_.deliveries_;
        }
        ~DeliveryScope() {
            if (--registry_.deliveries_ == 0) registry_.removed_.clear();
        }
        DeliveryScope(const DeliveryScope&) = delete;
        DeliveryScope& operator=(const DeliveryScope&) = delete;

    private:
        WidgetRegistry& registry_;
    };

    std::vector<Entry> entries_;
    TesuvoWidget* capturing_ = nullptr;
    int deliveries_ = 0;
    std::vector<std::unique_ptr<TesuvoWidget>> removed_;  // kept while a delivery runs
};

}  // namespace tesuvo::widgets
