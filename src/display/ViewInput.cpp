// The view's input: keys, buttons, the wheel, chords and gestures become trigger codes whose
// bound command lists run; the left button drags; the cursor shows the drag mode.
#include "display/CTesuvoView.h"

#include "commands/CommandExecutor.h"
#include "commands/PhysicalKeys.h"
#include "commands/Triggers.h"
#include "display/ViewCommandTarget.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cstdlib>

namespace tesuvo::display {

using platform::NumberSetting;

void CTesuvoView::ExecuteKeyCommands(int code) {
    if (!keySettings_ || code <= 0 || code > 255) return;
    if (!commandTarget_) commandTarget_ = std::make_unique<ViewCommandTarget>(*this);
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    keyDown_ = true;
    commands::ExecutionContext context;
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    context.cursorX = cursor.x();
    context.cursorY = cursor.y();
    context.centreX = (rect().left() + rect().right()) / 2;
    context.centreY = (rect().top() + rect().bottom()) / 2;
    commands::ExecuteKeyCommands(*keySettings_, code, modifiers & Qt::ShiftModifier,
                                 modifiers & Qt::ControlModifier, modifiers & Qt::AltModifier,
                                 context, *commandTarget_);
}

void CTesuvoView::RunCommand(commands::CommandId id, int operand) {
    if (!commandTarget_) commandTarget_ = std::make_unique<ViewCommandTarget>(*this);
    commands::Operands operands;
    operands.first = operand;
    commandTarget_->perform(commands::number(id), operands, commands::ExecutionContext{});
}

void CTesuvoView::keyPressEvent(QKeyEvent* event) {
    // By the key pressed, not the character typed: Shift+1 is the "1" key with Shift.
    const int code = commands::virtualKeyFromKeyPress(
        event->key(), event->modifiers() & Qt::KeypadModifier, event->nativeScanCode());
    if (code > 0 && !(event->modifiers() & Qt::AltModifier)) {
        ExecuteKeyCommands(code);
        event->accept();
        return;
    }
    QOpenGLWidget::keyPressEvent(event);
}

void CTesuvoView::keyReleaseEvent(QKeyEvent* event) {
    keyDown_ = false;
    QOpenGLWidget::keyReleaseEvent(event);
}

void CTesuvoView::wheelEvent(QWheelEvent* event) {
    const Qt::MouseButtons held = event->buttons();
    const bool rightHeld = held & Qt::RightButton, x1Held = held & Qt::XButton1,
               x2Held = held & Qt::XButton2;
    // Only the vertical wheel is bound: a horizontal wheel or a sideways swipe does nothing.
    const int delta = event->angleDelta().y();
    if (delta != 0 && (rightHeld || x1Held || x2Held)) chord_ = true;
    // Fractions of a notch (high-resolution wheels, touchpads) gather into whole steps.
    const int steps = wheelSteps_.add(delta);
    const int notch = steps > 0 ? commands::WheelSteps::kNotch : -commands::WheelSteps::kNotch;
    for (int i = 0; i < std::abs(steps); ++i)
        ExecuteKeyCommands(commands::wheelCode(notch, rightHeld, x1Held, x2Held));
    event->accept();
}

void CTesuvoView::HideCursorUntilMoved() {
    cursorHidden_ = true;
    setCursor(Qt::BlankCursor);
}

int CTesuvoView::leftDragMode(Qt::KeyboardModifiers modifiers) const {
    const bool shift = modifiers & Qt::ShiftModifier, ctrl = modifiers & Qt::ControlModifier;
    if (shift && ctrl) return 3;
    if (shift) return 1;
    if (ctrl) return 2;
    if (loupeOn_) return 0;
    return settings_.number(NumberSetting::MouseLDragMode);
}

void CTesuvoView::updateCursorShape(Qt::KeyboardModifiers modifiers) {
    if (cursorHidden_) return;
    switch (leftDragMode(modifiers)) {
        case 0:
            setCursor(settings_.number(NumberSetting::IsEnabledNullLoupeCursor) ? Qt::BlankCursor
                                                                                : Qt::CrossCursor);
            break;
        case 2:
            setCursor(Qt::SizeVerCursor);
            break;
        case 3:
            setCursor(Qt::SizeAllCursor);
            break;
        default:
            setCursor(dragging_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
            break;
    }
}

void CTesuvoView::mousePressEvent(QMouseEvent* event) {
    switch (event->button()) {
        case Qt::LeftButton:
            dragging_ = true;
            lastMouse_ = event->position().toPoint();
            updateCursorShape(event->modifiers());
            if (loupeOn_) update();
            return;
        case Qt::RightButton:
            rightDown_ = true;
            rightDownAt_ = event->position().toPoint();
            chord_ = false;
            return;
        case Qt::XButton1:
        case Qt::XButton2:
            chord_ = false;
            return;
        default:
            QOpenGLWidget::mousePressEvent(event);
            return;
    }
}

void CTesuvoView::mouseMoveEvent(QMouseEvent* event) {
    if (screenSaver_) {
        const QPoint at = event->globalPosition().toPoint();
        if (!screenSaverMouse_) {
            screenSaverMouse_ = at;
        } else if (std::abs(at.x() - screenSaverMouse_->x()) > 16 ||
                   std::abs(at.y() - screenSaverMouse_->y()) > 16) {
            window()->close();
            return;
        }
    }
    sinceMouseMoved_.restart();
    if (cursorHidden_) {
        cursorHidden_ = false;
        unsetCursor();
    }
    const QPoint position = event->position().toPoint();
    const qreal ratio = devicePixelRatioF();
    if (loupeOn_) {
        loupeCursor_ = QPoint(int(position.x() * ratio), int(position.y() * ratio));
        update();
    }
    updateCursorShape(event->modifiers());
    if (!dragging_) return;
    const int dx = int((position.x() - lastMouse_.x()) * ratio);
    const int dy = int((position.y() - lastMouse_.y()) * ratio);
    const ClientSize client = clientSize();
    {
        const std::lock_guard render(renderLock_);
        switch (leftDragMode(event->modifiers())) {
            case 0:
                dragLoupe(loupe_, dx, dy);
                clampLoupe(loupe_, client);
                break;
            case 2:
                dragZoom(geometry_, client, dy);
                break;
            case 3:
                dragRotate(geometry_, client, int(lastMouse_.x() * ratio),
                           int(lastMouse_.y() * ratio), int(position.x() * ratio),
                           int(position.y() * ratio));
                break;
            default:
                dragPan(geometry_, client, dx, dy);
                break;
        }
    }
    lastMouse_ = position;
    update();
}

void CTesuvoView::mouseReleaseEvent(QMouseEvent* event) {
    const Qt::MouseButtons held = event->buttons();
    const bool rightHeld = held & Qt::RightButton, x1Held = held & Qt::XButton1,
               x2Held = held & Qt::XButton2;
    switch (event->button()) {
        case Qt::LeftButton:
            dragging_ = false;
            updateCursorShape(event->modifiers());
            update();
            return;
        case Qt::RightButton: {
            // A chord (wheel or middle button while held) is not also a click or a gesture.
            if (chord_) {
                rightDown_ = false;
                return;
            }
            if (!rightDown_) return ExecuteKeyCommands(commands::kRightClick);
            rightDown_ = false;
            const QPoint moved = event->position().toPoint() - rightDownAt_;
            if (const std::optional<int> code = commands::gestureCode(moved.x(), moved.y()))
                ExecuteKeyCommands(*code);
            return;
        }
        case Qt::MiddleButton:
            if (rightHeld || x1Held || x2Held) chord_ = true;
            return ExecuteKeyCommands(commands::middleUpCode(rightHeld, x1Held, x2Held));
        case Qt::XButton1:
        case Qt::XButton2:
            if (!chord_)
                ExecuteKeyCommands(event->button() == Qt::XButton1 ? commands::kXButton1
                                                                   : commands::kXButton2);
            return;
        default:
            QOpenGLWidget::mouseReleaseEvent(event);
            return;
    }
}

void CTesuvoView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (loupeOn_ && event->button() == Qt::LeftButton) {
        loupeOn_ = false;
        updateCursorShape(event->modifiers());
        update();
        return;
    }
    QOpenGLWidget::mouseDoubleClickEvent(event);
}

}  // namespace tesuvo::display
