#pragma once

#include <QObject>

class QSocketNotifier;

namespace tesuvo::platform {

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the thread that made this object, so that a
// logout or a kill closes the window the normal way (writing its settings) instead of ending the
// process mid-way. The signal handler only writes the signal number into a pipe. After the first
// such signal the default actions are back, so a second one ends a program that hangs.
// One instance per process.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tesuvo::platform
