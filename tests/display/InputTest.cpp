// Input of the real view: clicks, gestures and chords become the trigger codes they should, and a
// chord never also fires the held button's own click; wheels fire whole notches of their vertical
// turn only; keys go by the key pressed.
#include "ViewerHarness.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace tesuvo::display {
namespace {

using namespace harness;

// Each trigger changes something the test can read: R click the perspective, R button + Wheel
// up the loupe, and the extra button, its chord and the left gesture the left-drag mode.
commands::KeySettings observableBindings() {
    commands::KeySettings keys;
    keys.SetSlot(commands::KeySettings::SlotIndex(2, false, false), {commands::makeCommand(10)});
    keys.SetSlot(commands::KeySettings::SlotIndex(159, false, false),
                 {commands::makeCommand(10026, 2)});
    keys.SetSlot(commands::KeySettings::SlotIndex(5, false, false),
                 {commands::makeCommand(10010, 2)});
    keys.SetSlot(commands::KeySettings::SlotIndex(138, false, false),
                 {commands::makeCommand(10010, 3)});
    keys.SetSlot(commands::KeySettings::SlotIndex(151, false, false),
                 {commands::makeCommand(10010, 1)});
    // Wheel up and down, and the "1" key with and without Shift, set drag modes too.
    keys.SetSlot(commands::KeySettings::SlotIndex(155, false, false),
                 {commands::makeCommand(10010, 2)});
    keys.SetSlot(commands::KeySettings::SlotIndex(156, false, false),
                 {commands::makeCommand(10010, 1)});
    for (bool shift : {false, true})
        keys.SetSlot(commands::KeySettings::SlotIndex('1', shift, false),
                     {commands::makeCommand(10010, 3)});
    return keys;
}

void press(QWidget& w, Qt::MouseButton button, QPoint at, Qt::MouseButtons held) {
    QMouseEvent event(QEvent::MouseButtonPress, at, w.mapToGlobal(at), button, held, {});
    QCoreApplication::sendEvent(&w, &event);
}
void release(QWidget& w, Qt::MouseButton button, QPoint at, Qt::MouseButtons held) {
    QMouseEvent event(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), button, held, {});
    QCoreApplication::sendEvent(&w, &event);
}
void wheel(QWidget& w, QPoint angle, Qt::MouseButtons held = Qt::NoButton) {
    const QPointF at(50, 50);
    QWheelEvent event(at, w.mapToGlobal(at), {}, angle, held, {}, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&w, &event);
}
void wheelUp(QWidget& w, Qt::MouseButtons held) {
    wheel(w, QPoint(0, 120), held);
}

class MouseTriggers : public ::testing::Test {
protected:
    MouseTriggers() : viewer_("", QSize(160, 120)), keys_(observableBindings()) {
        viewer_.view().setKeySettings(&keys_);
    }
    CTesuvoView& view() { return viewer_.view(); }
    int dragMode() { return view().settings().number(platform::NumberSetting::MouseLDragMode); }

    Viewer viewer_;
    commands::KeySettings keys_;
};

TEST_F(MouseTriggers, AWheelChordSuppressesTheRightClick) {
    const bool perspective = view().geometry().perspective;
    press(view(), Qt::RightButton, {50, 50}, Qt::RightButton);
    wheelUp(view(), Qt::RightButton);
    release(view(), Qt::RightButton, {50, 50}, Qt::NoButton);
    EXPECT_TRUE(view().loupeOn());                          // R button + Wheel up ran
    EXPECT_EQ(view().geometry().perspective, perspective);  // R click did not
    press(view(), Qt::RightButton, {50, 50}, Qt::RightButton);
    release(view(), Qt::RightButton, {58, 59}, Qt::NoButton);  // within 9 pixels: a click
    EXPECT_NE(view().geometry().perspective, perspective);
}

TEST_F(MouseTriggers, AnExtraButtonChordFiresOnlyTheChordThenClicksAgain) {
    press(view(), Qt::XButton1, {50, 50}, Qt::XButton1);
    wheelUp(view(), Qt::XButton1);
    release(view(), Qt::XButton1, {50, 50}, Qt::NoButton);
    EXPECT_EQ(dragMode(), 3);  // X button1 + Wheel up, not X button1
    press(view(), Qt::XButton1, {50, 50}, Qt::XButton1);
    release(view(), Qt::XButton1, {50, 50}, Qt::NoButton);
    EXPECT_EQ(dragMode(), 2);
}

TEST_F(MouseTriggers, GesturesNeedElevenPixels) {
    view().SetLeftDragMode(3);
    press(view(), Qt::RightButton, {60, 60}, Qt::RightButton);
    release(view(), Qt::RightButton, {50, 60}, Qt::NoButton);  // exactly 10: nothing
    EXPECT_EQ(dragMode(), 3);
    press(view(), Qt::RightButton, {60, 60}, Qt::RightButton);
    release(view(), Qt::RightButton, {49, 60}, Qt::NoButton);  // 11 to the left
    EXPECT_EQ(dragMode(), 1);
}

TEST_F(MouseTriggers, OnlyWholeVerticalNotchesTurnTheWheel) {
    view().SetLeftDragMode(3);
    wheel(view(), QPoint(120, 0));  // a sideways swipe
    wheel(view(), QPoint(-120, 0));
    wheel(view(), QPoint(0, 60));  // half a notch up
    EXPECT_EQ(dragMode(), 3);
    wheel(view(), QPoint(0, 60));  // completes the notch
    EXPECT_EQ(dragMode(), 2);
    wheel(view(), QPoint(0, -119));
    EXPECT_EQ(dragMode(), 2);
    wheel(view(), QPoint(0, -1));
    EXPECT_EQ(dragMode(), 1);
}

TEST_F(MouseTriggers, AShiftedDigitReachesItsKey) {
    view().SetLeftDragMode(1);
    // Shift+1 on a US layout: the symbol is "!", the X key code that of the "1" key.
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier, 10, 0, 0,
                    QStringLiteral("!"));
    QCoreApplication::sendEvent(&view(), &event);
    EXPECT_EQ(dragMode(), 3);
}

}  // namespace
}  // namespace tesuvo::display
