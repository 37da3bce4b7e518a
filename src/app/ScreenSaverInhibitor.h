#pragma once

#include <QObject>

#include <cstdint>
#include <optional>

namespace tesuvo::app {

// Holds the desktop's screen saver off while a slideshow runs, through the session bus service
// org.freedesktop.ScreenSaver (Inhibit / UnInhibit). The calls never wait: without a session bus
// or the service nothing happens. GUI thread.
class ScreenSaverInhibitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ScreenSaverInhibitor() override;

    // Inhibits while `on`, lets go otherwise.
    void setInhibited(bool on);
    bool inhibited() const { return wanted_; }

private:
    void release();
    void unInhibit(uint32_t cookie);

    bool wanted_ = false;
    std::optional<uint32_t> cookie_;  // the service's answer to Inhibit
    uint64_t request_ = 0;            // the Inhibit call whose answer counts
};

}  // namespace tesuvo::app
