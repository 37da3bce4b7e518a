#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace tesuvo::app {

// Calls an idle handler the way a classic message loop does: when the event queue runs dry the
// handler is called with count 0; as long as it asks for more (returns true) and no other event
// arrives, it is called again with 1, 2, ...; any other event starts the count at 0 again.
//
// Runs on the thread of the application object. It hooks the event dispatcher's aboutToBlock
// signal and watches every event through an application-wide event filter.
class IdleScheduler : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool(int count)>;

    explicit IdleScheduler(Handler handler, QObject* parent = nullptr);
    ~IdleScheduler() override;

    int nextCount() const { return count_; }
    // Starts a new idle period, as an event would: work that waited for something that has
    // happened without an event of its own (a frame reaching the screen) is looked at again.
    void wake();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int kEagerCalls = 8;
    static constexpr int kPatientIntervalMs = 15;

    void runIdle();

    Handler handler_;
    QTimer again_;  // wakes the loop when the handler wants another call
    int count_ = 0;
    bool wantsMore_ = false;
    bool periodOver_ = false;  // the handler declined more calls; wait for the next event
    bool inHandler_ = false;
    bool wakePending_ = false;  // wake() was called: the next timer call starts a new period
};

}  // namespace tesuvo::app
