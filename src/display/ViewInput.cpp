// The view's input: keys, buttons, the wheel, chords and gestures become trigger codes whose
// bound command lists run; the left button drags; the cursor shows the drag mode.
#include "display/ImageView.h"
#include "platform/Trace.h"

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
namespace DragMode = platform::choice::MouseLDragMode;

void ImageView::ExecuteKeyCommands(int code) {
    ExecuteKeyCommands(code, QGuiApplication::queryKeyboardModifiers());
}

void ImageView::ExecuteKeyCommands(int code, Qt::KeyboardModifiers modifiers) {
    if (!keySettings_ || code <= 0 || code > 255) return;
    keyDown_ = true;
    commands::ExecutionContext context;
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    context.cursorX = cursor.x();
    context.cursorY = cursor.y();
    // The quarters split at half the width and height (a cursor on the centre counts left/top).
    context.centreX = lastOfFirstHalf(width());
    context.centreY = lastOfFirstHalf(height());
    // Keys and cursor as they were now, even when the list runs after an animation.
    if (deferWhileBusy(
            [this, code, modifiers, context] { runKeyCommands(code, modifiers, context); }))
        return;
    runKeyCommands(code, modifiers, context);
}

void ImageView::runKeyCommands(int code, Qt::KeyboardModifiers modifiers,
                               const commands::ExecutionContext& context) {
    if (!keySettings_) return;
    if (!commandTarget_) commandTarget_ = std::make_unique<ViewCommandTarget>(*this);
    // Panels a key shows stay until the pointer moves away from them.
    panels_.fade.commandExecuted();
    commands::ExecuteKeyCommands(*keySettings_, code, modifiers & Qt::ShiftModifier,
                                 modifiers & Qt::ControlModifier, modifiers & Qt::AltModifier,
                                 context, *commandTarget_);
}

void ImageView::RunCommand(commands::CommandId id, int operand, int second) {
    if (!commandTarget_) commandTarget_ = std::make_unique<ViewCommandTarget>(*this);
    commands::Operands operands;
    operands.first = operand;
    operands.second = second;
    commandTarget_->perform(commands::number(id), operands, commands::ExecutionContext{});
}

namespace {

// The modifiers after a key event: a Shift or Ctrl press or release counts at once (the event's
// own modifiers may still show the state before it).
Qt::KeyboardModifiers modifiersAfter(const QKeyEvent& event) {
    Qt::KeyboardModifiers modifiers = event.modifiers();
    const bool pressed = event.type() == QEvent::KeyPress;
    const Qt::KeyboardModifier changed = event.key() == Qt::Key_Shift     ? Qt::ShiftModifier
                                         : event.key() == Qt::Key_Control ? Qt::ControlModifier
                                                                          : Qt::NoModifier;
    if (changed != Qt::NoModifier) modifiers.setFlag(changed, pressed);
    return modifiers;
}

}  // namespace

void ImageView::keyPressEvent(QKeyEvent* event) {
    // The keyboard's menu key opens the file menu; it is no bindable trigger.
    if (event->key() == Qt::Key_Menu) {
        runWhenIdle([this] { ShowFileContextMenu(false); });
        event->accept();
        return;
    }
    // Shift and Ctrl choose the drag, so the cursor follows them at once.
    updateCursorShape(modifiersAfter(*event));
    // By the key pressed, not the character typed: Shift+1 is the "1" key with Shift.
    const int code = commands::virtualKeyFromKeyPress(
        event->key(), event->modifiers() & Qt::KeypadModifier, event->nativeScanCode());
    if (code > 0 && !(event->modifiers() & Qt::AltModifier)) {
        platform::trace("key", QString::number(code));
        // With Shift and Ctrl as they were when the key went down: a busy program may see the
        // event after they are released.
        ExecuteKeyCommands(code, event->modifiers());
        event->accept();
        return;
    }
    QOpenGLWidget::keyPressEvent(event);
}

void ImageView::keyReleaseEvent(QKeyEvent* event) {
    keyDown_ = false;
    updateCursorShape(modifiersAfter(*event));
    QOpenGLWidget::keyReleaseEvent(event);
}

void ImageView::wheelEvent(QWheelEvent* event) {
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

void ImageView::HideCursorUntilMoved() {
    cursorHidden_ = true;
    setCursor(Qt::BlankCursor);
}

int ImageView::leftDragMode(Qt::KeyboardModifiers modifiers) const {
    const bool shift = modifiers & Qt::ShiftModifier, ctrl = modifiers & Qt::ControlModifier;
    if (shift && ctrl) return DragMode::Rotate;
    if (shift) return DragMode::Pan;
    if (ctrl) return DragMode::Zoom;
    if (loupeOn_) return kLoupeDrag;
    return settings_.number(NumberSetting::MouseLDragMode);
}

void ImageView::updateCursorShape(Qt::KeyboardModifiers modifiers) {
    if (cursorHidden_) return;
    // Over a widget (no Shift or Ctrl, no loupe, no view drag) the widget chooses.
    if (overlay_ && !loupeOn_ && !dragging_ &&
        !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier))) {
        std::optional<Qt::CursorShape> shape;
        { shape = overlay_->cursorAt(clientPointer()); }
        if (shape) {
            setCursor(*shape);
            return;
        }
    }
    switch (leftDragMode(modifiers)) {
        case kLoupeDrag:
            setCursor(settings_.number(NumberSetting::IsEnabledNullLoupeCursor) ? Qt::BlankCursor
                                                                                : Qt::CrossCursor);
            break;
        case DragMode::Zoom:
            setCursor(Qt::SizeVerCursor);
            break;
        case DragMode::Rotate:
            setCursor(Qt::SizeAllCursor);
            break;
        default:
            setCursor(dragging_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
            break;
    }
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    switch (event->button()) {
        case Qt::LeftButton: {
            // A widget under the pointer takes the button unless the loupe shows or Shift or
            // Ctrl choose a drag.
            const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
            if (!loupeOn_ && overlay_ && !(keys & (Qt::ShiftModifier | Qt::ControlModifier)) &&
                overlay_->leftButtonDown(toClient(event->position()), keys))
                return;
            dragging_ = true;
            lastMouse_ = event->position().toPoint();
            updateCursorShape(event->modifiers());
            if (loupeOn_) update();
            return;
        }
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

void ImageView::mouseMoveEvent(QMouseEvent* event) {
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
    if (!dragging_) {
        pointerMovedOverPanels(toClient(event->position()));
        return;
    }
    const QPoint from(int(lastMouse_.x() * ratio), int(lastMouse_.y() * ratio));
    const QPoint to(int(position.x() * ratio), int(position.y() * ratio));
    const int mode = leftDragMode(event->modifiers());
    const ClientSize client = clientSize();
    lastMouse_ = position;
    // The loupe is not animated; a step that moves the picture waits for a running animation.
    if (mode != kLoupeDrag &&
        deferWhileBusy([this, mode, client, from, to] { dragStep(mode, client, from, to); }))
        return;
    dragStep(mode, client, from, to);
}

void ImageView::dragStep(int mode, ClientSize client, QPoint from, QPoint to) {
    const int dx = to.x() - from.x(), dy = to.y() - from.y();
    {
        switch (mode) {
            case kLoupeDrag:
                dragLoupe(loupe_, dx, dy);
                clampLoupe(loupe_, client);
                break;
            case DragMode::Zoom:
                dragZoom(geometry_, client, dy);
                break;
            case DragMode::Rotate:
                dragRotate(geometry_, client, from.x(), from.y(), to.x(), to.y());
                break;
            default:
                dragPan(geometry_, client, dx, dy);
                break;
        }
    }
    update();
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
    const Qt::MouseButtons held = event->buttons();
    const bool rightHeld = held & Qt::RightButton, x1Held = held & Qt::XButton1,
               x2Held = held & Qt::XButton2;
    switch (event->button()) {
        case Qt::LeftButton:
            if (!dragging_) {
                if (!loupeOn_ && overlay_)
                    overlay_->leftButtonUp(toClient(event->position()),
                                           QGuiApplication::queryKeyboardModifiers());
                return;
            }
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

void ImageView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (loupeOn_ && event->button() == Qt::LeftButton) {
        loupeOn_ = false;
        updateCursorShape(event->modifiers());
        update();
        return;
    }
    if (event->button() == Qt::LeftButton && overlay_ &&
        overlay_->leftDoubleClick(toClient(event->position()),
                                  QGuiApplication::queryKeyboardModifiers()))
        return;
    QOpenGLWidget::mouseDoubleClickEvent(event);
}

void ImageView::pointerMovedOverPanels(QPoint at) {
    const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
    if (overlay_) overlay_->pointerMoved(at, keys);
    const bool over = (panels_.fileListShown && panels_.fileListRect.contains(at)) ||
                      (panels_.thumbnailsShown && panels_.thumbnailRect.contains(at));
    const bool shiftOrCtrl = keys & (Qt::ShiftModifier | Qt::ControlModifier);
    if (panels_.fade.pointerMoved(at, over, shiftOrCtrl,
                                  settings_.flag(NumberSetting::AutoDisplayFileListByMousePosition),
                                  fadeClockMs()))
        RedrawNow();
}

void ImageView::leaveEvent(QEvent* event) {
    if (overlay_) overlay_->pointerLeft();
    QOpenGLWidget::leaveEvent(event);
}

void ImageView::focusOutEvent(QFocusEvent* event) {
    // A button released while another window has the focus is never seen here.
    if (overlay_) overlay_->releaseLost();
    QOpenGLWidget::focusOutEvent(event);
}

bool ImageView::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::WindowActivate:
            frameInactive_ = false;
            break;
        case QEvent::WindowDeactivate:
            // Inactive only when another program's window took over, not one of ours.
            frameInactive_ = QGuiApplication::focusWindow() == nullptr;
            if (overlay_) overlay_->releaseLost();
            update();
            break;
        case QEvent::UngrabMouse:
            if (overlay_) overlay_->releaseLost();
            break;
        default:
            break;
    }
    return QOpenGLWidget::event(event);
}

}  // namespace tesuvo::display
