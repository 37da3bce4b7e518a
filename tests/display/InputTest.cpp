// Input of the real view: clicks, gestures and chords become the trigger codes they should, and a
// chord never also fires the held button's own click; wheels fire whole notches of their vertical
// turn only; keys go by the key pressed.
#include "../support/TimeScale.h"
#include "ViewerHarness.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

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
    ImageView& view() { return viewer_.view(); }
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

TEST_F(MouseTriggers, ALeftDragModeOutsideOneToThreeChangesNothing) {
    view().SetLeftDragMode(2);
    view().ShowLoupeAt(50, 50);
    for (const int mode : {0, 4, -1, 7}) {
        view().SetLeftDragMode(mode);
        EXPECT_EQ(dragMode(), 2) << mode;
        EXPECT_TRUE(view().loupeOn()) << mode;  // a real mode would hide it
    }
}

void sendKey(QWidget& w, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers held) {
    QKeyEvent event(type, key, held);
    QCoreApplication::sendEvent(&w, &event);
}

// Shift and Ctrl choose what a left drag does; the cursor shows it as soon as they are pressed
// or released, before the mouse moves.
TEST_F(MouseTriggers, TheCursorFollowsShiftAndCtrlAtOnce) {
    view().SetLeftDragMode(3);
    struct Step {
        QEvent::Type type;
        Qt::Key key;
        Qt::KeyboardModifiers held;  // as the event reports them
        Qt::CursorShape shape;
    };
    const Step steps[] = {
        {QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, Qt::OpenHandCursor},      // pan
        {QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier, Qt::SizeAllCursor},  // rotate
        {QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, Qt::SizeVerCursor},     // zoom
        {QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier, Qt::SizeAllCursor},  // both
        {QEvent::KeyRelease, Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier,
         Qt::OpenHandCursor},
        {QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier, Qt::SizeAllCursor},
    };
    int index = 0;
    for (const Step& step : steps) {
        sendKey(view(), step.type, step.key, step.held);
        EXPECT_EQ(view().cursor().shape(), step.shape) << "step " << index;
        ++index;
    }
}

// A picture of four coloured quarters, so any turn other than the expected one shows.
QString writeQuarters(const QString& name, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(kRed));
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(kBlue));
    painter.fillRect(0, height / 2, width / 2, height - height / 2, QColor(kGreen));
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2,
                     QColor(kYellow));
    painter.end();
    const QString path = home() + "/" + name;
    EXPECT_TRUE(image.save(path));
    return path;
}

// R turns right by 90 degrees with the animated view change, Z doubles the zoom at once.
commands::KeySettings animatedBindings() {
    commands::KeySettings keys;
    keys.SetSlot(commands::KeySettings::SlotIndex('R', false, false),
                 {commands::makeCommand(20003, 9000, 1)});
    keys.SetSlot(commands::KeySettings::SlotIndex('Z', false, false),
                 {commands::makeCommand(20004, 100, 2)});
    return keys;
}

// Input during the 500 ms animated view change waits for it and then runs in order, so its
// effects are those of the same input given slowly.
class InputDuringAnimation : public ::testing::Test {
protected:
    InputDuringAnimation() : viewer_("FitAlways=1\n", QSize(320, 240)), keys_(animatedBindings()) {
        viewer_.view().setKeySettings(&keys_);
        viewer_.open(writeQuarters("quarters.png", 160, 100));
    }
    ImageView& view() { return viewer_.view(); }
    bool settles() {
        return QTest::qWaitFor([this] { return !view().busy() && view().pendingInput() == 0; },
                               tesuvo::test::scaledMs(5000));
    }

    Viewer viewer_;
    commands::KeySettings keys_;
};

TEST_F(InputDuringAnimation, TwoQuickTurnsEndHalfRound) {
    QTest::keyClick(&view(), Qt::Key_R);
    QTest::keyClick(&view(), Qt::Key_R);
    EXPECT_TRUE(view().busy());
    EXPECT_EQ(view().pendingInput(), 1u);
    ASSERT_TRUE(settles());
    const gpu::Quaternion q = view().geometry().orientation;
    EXPECT_NEAR(std::abs(q.z), 1, 1e-5);
    EXPECT_NEAR(q.w, 0, 1e-5);
    // The picture spans 320 x 200 from y 20; each quarter now shows its opposite.
    const QImage frame = viewer_.frame();
    EXPECT_EQ(rgb(frame.pixel(80, 70)), kYellow);
    EXPECT_EQ(rgb(frame.pixel(240, 70)), kGreen);
    EXPECT_EQ(rgb(frame.pixel(80, 170)), kBlue);
    EXPECT_EQ(rgb(frame.pixel(240, 170)), kRed);
    EXPECT_EQ(rgb(frame.pixel(160, 10)), kBackground);
}

TEST_F(InputDuringAnimation, AZoomAndADragPanMadeMeanwhileSurvive) {
    QTest::keyClick(&view(), Qt::Key_R);
    QTest::keyClick(&view(), Qt::Key_Z);
    press(view(), Qt::LeftButton, {100, 100}, Qt::LeftButton);
    QMouseEvent move(QEvent::MouseMove, QPointF(130, 100), view().mapToGlobal(QPointF(130, 100)),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&view(), &move);
    release(view(), Qt::LeftButton, {130, 100}, Qt::NoButton);
    ASSERT_TRUE(settles());
    EXPECT_DOUBLE_EQ(view().geometry().zoom, 2);
    EXPECT_GT(view().geometry().panX, 0.01f);  // the drag moved the picture right
    const gpu::Quaternion q = view().geometry().orientation;
    EXPECT_NEAR(std::abs(q.z), std::sqrt(0.5), 1e-5);  // a quarter turn
    EXPECT_NEAR(std::abs(q.w), std::sqrt(0.5), 1e-5);
}

}  // namespace
}  // namespace tesuvo::display
