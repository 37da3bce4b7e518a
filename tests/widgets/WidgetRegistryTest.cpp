#include "widgets/WidgetRegistry.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tesuvo::widgets;

namespace {

// Records what it was sent; `onDown` runs inside its left-button handler.
struct Probe : TesuvoWidget {
    Probe(WidgetRect r, bool temporary, int* deaths = nullptr)
        : temporary(temporary), deaths(deaths) {
        rect = r;
    }
    ~Probe() override {
        if (deaths) ++*deaths;
    }
    void OnLButtonDown(Qt::KeyboardModifiers, int, int) override {
        ++downs;
        if (onDown) onDown();
        ++downsFinished;  // touches the object after the callback: must still be alive
    }
    void OnLButtonUp(Qt::KeyboardModifiers, int x, int y) override { lastUp = {x, y}; }
    bool IsTemporary() const override { return temporary; }
    bool IsEnabled() const override { return enabled; }

    bool temporary;
    bool enabled = true;
    int* deaths;
    int downs = 0, downsFinished = 0;
    std::pair<int, int> lastUp{-1, -1};
    std::function<void()> onDown;
};

}  // namespace

TEST(WidgetRegistry, HitTestingSkipsDisabledWidgetsAndHonoursTheCapture) {
    WidgetRegistry registry;
    Probe seekBar({100, 100, 200, 120}, false);
    registry.AddWidget(&seekBar);
    registry.AddWidget(&seekBar);  // listed once
    auto* row = static_cast<Probe*>(
        registry.AddWidget(std::make_unique<Probe>(WidgetRect{0, 0, 50, 16}, true)));
    EXPECT_EQ(registry.size(), 2u);

    struct Case {
        int x, y;
        TesuvoWidget* expected;
    } cases[] = {
        {0, 0, row},       {49, 15, row},        {50, 15, nullptr},  // right edge lies outside
        {49, 16, nullptr}, {150, 110, &seekBar}, {300, 300, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(registry.WidgetAt(c.x, c.y), c.expected) << c.x;

    seekBar.enabled = false;
    EXPECT_EQ(registry.WidgetAt(150, 110), nullptr);
    seekBar.enabled = true;

    registry.SetCapture(&seekBar);  // every point goes to the holder
    EXPECT_EQ(registry.WidgetAt(10, 10), &seekBar);
    registry.ReleaseCapture(row);  // not the holder: nothing changes
    EXPECT_EQ(registry.capturing(), &seekBar);
    registry.ReleaseCapture(&seekBar);
    EXPECT_EQ(registry.WidgetAt(10, 10), row);
}

TEST(WidgetRegistry, TemporaryWidgetsGoAtTheFrameExceptTheOneHoldingTheMouse) {
    int deaths = 0;
    WidgetRegistry registry;
    Probe seekBar({100, 100, 200, 120}, false);
    registry.AddWidget(&seekBar);
    registry.AddWidget(std::make_unique<Probe>(WidgetRect{0, 0, 50, 16}, true, &deaths));
    TesuvoWidget* scroll =
        registry.AddWidget(std::make_unique<Probe>(WidgetRect{60, 0, 70, 300}, true, &deaths));
    registry.SetCapture(scroll);  // a scroll-bar drag keeps its widget across frames

    registry.RemoveTemporaryWidgets();
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(registry.contains(scroll));
    EXPECT_TRUE(registry.contains(&seekBar));
    // The row drawn last frame is gone: a click where it was reaches nothing.
    registry.ReleaseCapture(scroll);
    EXPECT_EQ(registry.WidgetAt(10, 5), nullptr);

    registry.RemoveTemporaryWidgets();
    EXPECT_EQ(deaths, 2);
    EXPECT_TRUE(registry.contains(&seekBar));
}

TEST(WidgetRegistry, AWidgetRemovedByItsOwnHandlerLivesUntilTheHandlerReturns) {
    int deaths = 0;
    WidgetRegistry registry;
    auto* row = static_cast<Probe*>(
        registry.AddWidget(std::make_unique<Probe>(WidgetRect{0, 0, 50, 16}, true, &deaths)));
    // A double click that opens the entry draws a frame at once, inside the handler.
    row->onDown = [&] {
        registry.RemoveTemporaryWidgets();
        registry.AddWidget(std::make_unique<Probe>(WidgetRect{0, 0, 50, 16}, true, &deaths));
        EXPECT_EQ(deaths, 0);
    };
    registry.deliver(registry.WidgetAt(5, 5), [](TesuvoWidget& w) {
        w.OnLButtonDown({}, 5, 5);
        EXPECT_EQ(static_cast<Probe&>(w).downsFinished, 1);
    });
    EXPECT_EQ(deaths, 1);  // deleted once the delivery returned
    EXPECT_EQ(registry.size(), 1u);

    // A widget no longer listed gets nothing.
    bool called = false;
    registry.deliver(row, [&](TesuvoWidget&) { called = true; });
    EXPECT_FALSE(called);
}

TEST(WidgetRegistry, ALostReleaseEndsTheCaptureAsIfTheButtonWasReleased) {
    WidgetRegistry registry;
    Probe seekBar({100, 100, 200, 120}, false);
    registry.AddWidget(&seekBar);
    registry.SetCapture(&seekBar);
    registry.CancelCapture({}, 130, 90);
    EXPECT_EQ(seekBar.lastUp, std::make_pair(130, 90));
    EXPECT_EQ(registry.capturing(), nullptr);
    registry.CancelCapture({}, 0, 0);  // nothing held: nothing sent
    EXPECT_EQ(seekBar.lastUp, std::make_pair(130, 90));
}
