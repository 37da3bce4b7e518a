/*
 * Asks the session bus to inhibit the screen saver and keeps the returned cookie, which is needed
 * to lift the inhibition again. The call is asynchronous, so the wish, the cookie and a request
 * number are held apart, and the answer is checked against all three when it arrives.
 */
#include "app/ScreenSaverInhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace tesuvo::app {

namespace {

const char kService[] = "org.freedesktop.ScreenSaver";
const char kPath[] = "/org/freedesktop/ScreenSaver";
const char kInterface[] = "org.freedesktop.ScreenSaver";

}  // namespace

ScreenSaverInhibitor::~ScreenSaverInhibitor() {
    release();
}

void ScreenSaverInhibitor::setInhibited(bool on) {
    if (on == wanted_) return;
    wanted_ = on;
    if (!on) {
        release();
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The wish stays recorded, so a repeated setInhibited(true) returns early; a new attempt takes
    // off and then on.
    if (!bus.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Inhibit");
    call << QStringLiteral("tesuvo") << QStringLiteral("Slideshow");
    // On, off, on counts 1, 2, 3: the answer to request 1 then finds request_ at 3 and its cookie
    // goes back, while the answer to 3 is kept.
    const uint64_t request = ++request_;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, request](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint32_t> reply = *finished;
                if (reply.isError()) return;
                // Stopped meanwhile, or answered for an older request: given back at once.
                if (!wanted_ || request != request_ || cookie_) {
                    unInhibit(reply.value());
                    return;
                }
                cookie_ = reply.value();
            });
}

void ScreenSaverInhibitor::release() {
    ++request_;  // answers still on their way are given back when they come
    if (!cookie_) return;
    unInhibit(*cookie_);
    cookie_.reset();
}

void ScreenSaverInhibitor::unInhibit(uint32_t cookie) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "UnInhibit");
    call << cookie;
    bus.asyncCall(call);
}

}  // namespace tesuvo::app
