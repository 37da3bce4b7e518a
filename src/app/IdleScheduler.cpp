#include "app/IdleScheduler.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QTimerEvent>

#include <utility>

namespace tesuvo::app {

IdleScheduler::IdleScheduler(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {
    again_.setSingleShot(true);
    connect(&again_, &QTimer::timeout, this, [this] {
        if (std::exchange(wakePending_, false)) {
            count_ = 0;
            periodOver_ = false;
            runIdle();
        } else if (wantsMore_) {
            runIdle();
        }
    });
    QCoreApplication::instance()->installEventFilter(this);
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] {
                // The loop is about to wait: the queue is dry, so this is idle time, unless the
                // handler already said it wants no more calls before the next event.
                if (!again_.isActive() && !periodOver_) runIdle();
            });
}

IdleScheduler::~IdleScheduler() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

bool IdleScheduler::eventFilter(QObject* watched, QEvent* event) {
    // Our own wake-up timer and paint requests do not end an idle period; anything else does.
    const bool ownTimer = event->type() == QEvent::Timer && watched == &again_;
    const bool paint = event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest;
    if (!ownTimer && !paint && !inHandler_) {
        count_ = 0;
        wantsMore_ = false;
        periodOver_ = false;
    }
    return false;
}

void IdleScheduler::wake() {
    // Taken up by the wake-up timer, so that a wake from inside the handler is not lost when the
    // handler then says it wants no more calls.
    wakePending_ = true;
    again_.start(0);
}

void IdleScheduler::runIdle() {
    if (inHandler_) return;
    inHandler_ = true;
    wantsMore_ = handler_(count_++);
    periodOver_ = !wantsMore_;
    inHandler_ = false;
    // A handler that keeps asking is called back at once a few times, then at a gentle pace, so
    // that a long idle period does not keep a core busy.
    if (wantsMore_) again_.start(count_ < kEagerCalls ? 0 : kPatientIntervalMs);
}

}  // namespace tesuvo::app
