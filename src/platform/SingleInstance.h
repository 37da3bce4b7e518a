#pragma once

#include "platform/NamedLock.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace tesuvo::platform {

// Single-instance control. The first process of a key holds a named lock for its life and listens
// on a per-user local socket; a later process hands its path (or an empty path, meaning "just come
// to the front") to it and ends.
//
// Wire format of one hand-over: "TSV1", a 32-bit little-endian byte count, then the path in UTF-8.
// The socket lives in the user's runtime folder and accepts only the same user.
//
// Lives on the GUI thread; activationRequested is emitted there.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr quint32 kMaxPathBytes = 64 * 1024;

    explicit SingleInstance(QString key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The key of a program: its base name, the user, and the settings folder it runs with, so
    // that separate portable installations (and tests with their own TESUVO_HOME) do not meet.
    static QString keyFor(const QString& programBaseName, const QString& settingsDir);

    // Takes the lock. Returns true for the first instance, which then also starts listening.
    bool acquire();
    bool isFirstInstance() const { return lock_.isHeld(); }
    const QString& key() const { return key_; }

    // Sends a path to the running first instance. False when none answers within the time.
    static bool sendToRunning(const QString& key, const QString& path, int timeoutMs = 3000);

signals:
    void activationRequested(const QString& path);

private:
    static QString socketPathFor(const QString& key);
    void acceptConnections();
    void readFrom(QLocalSocket* socket);

    QString key_;
    NamedLock lock_;
    QLocalServer* server_ = nullptr;
    QHash<QLocalSocket*, QByteArray> pending_;
};

}  // namespace tesuvo::platform
