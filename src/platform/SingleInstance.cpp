/*
 * Lets the first process of a key receive the paths of later ones. acquire takes the lock and
 * opens the listening socket; sendToRunning, called in a later process, writes one framed path and
 * waits for the reply. On the listening side acceptConnections gives a socket its buffer in
 * pending_, and readFrom fills it until the frame is complete, then answers and emits
 * activationRequested.
 */
#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

#include <unistd.h>

namespace tesuvo::platform {

namespace {

constexpr char kMagic[4] = {'T', 'S', 'V', '1'};
constexpr int kHeaderBytes = 8;
constexpr int kClientTimeoutMs = 5000;

}  // namespace

// lock_ is built from key_, not from the moved-from argument, so key_ must stay declared before
// lock_.
SingleInstance::SingleInstance(QString key, QObject* parent)
    : QObject(parent), key_(std::move(key)), lock_(key_) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::keyFor(const QString& programBaseName, const QString& settingsDir) {
    // Twelve hex digits keep the name short while telling settings folders apart; base name abc
    // and user 1000 give abc-1000- followed by those digits.
    const QByteArray scope =
        QCryptographicHash::hash(settingsDir.toUtf8(), QCryptographicHash::Md5).toHex().left(12);
    return QStringLiteral("%1-%2-%3")
        .arg(programBaseName)
        .arg(::getuid())
        .arg(QString::fromLatin1(scope));
}

QString SingleInstance::socketPathFor(const QString& key) {
    return NamedLock::runtimeDir() + u'/' + key + QStringLiteral(".sock");
}

bool SingleInstance::acquire() {
    if (!lock_.tryAcquire()) return false;
    if (server_) return true;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString socketPath = socketPathFor(key_);
    // We hold the lock, so a socket file left there belongs to a process that is gone.
    QLocalServer::removeServer(socketPath);
    if (!server_->listen(socketPath))
        qWarning("tesuvo: cannot listen for a second start: %s",
                 qPrintable(server_->errorString()));
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        pending_.insert(socket, {});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
        // A peer that connects and says nothing is dropped after a while.
        QTimer::singleShot(kClientTimeoutMs, socket, [socket] { socket->abort(); });
        // Bytes may have come before readyRead was connected, and no further signal need follow
        // for them.
        readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket* socket) {
    auto it = pending_.find(socket);
    if (it == pending_.end()) return;
    QByteArray& buffer = it.value();
    // The read is capped at one largest frame, 8 + 65536 bytes, less what is buffered already.
    buffer += socket->read(kHeaderBytes + kMaxPathBytes - buffer.size());
    if (buffer.size() < kHeaderBytes) return;
    if (!buffer.startsWith(QByteArrayView(kMagic, 4))) {
        // abort can emit disconnected at once, which removes the entry behind buffer, so nothing
        // may touch buffer afterwards.
        socket->abort();
        return;
    }
    const quint32 length = qFromLittleEndian<quint32>(buffer.constData() + 4);
    if (length > kMaxPathBytes) {
        socket->abort();
        return;
    }
    if (static_cast<quint32>(buffer.size() - kHeaderBytes) < length) return;
    const QString path = QString::fromUtf8(buffer.constData() + kHeaderBytes, length);
    socket->write("OK");
    socket->flush();
    socket->disconnectFromServer();
    // Taken out before the signal, so a further readyRead finds no entry and cannot report the
    // path twice.
    pending_.remove(socket);
    emit activationRequested(path);
}

bool SingleInstance::sendToRunning(const QString& key, const QString& path, int timeoutMs) {
    const QByteArray payload = path.toUtf8();
    if (static_cast<quint32>(payload.size()) > kMaxPathBytes) return false;
    QLocalSocket socket;
    socket.connectToServer(socketPathFor(key));
    if (!socket.waitForConnected(timeoutMs)) return false;
    QByteArray message(kMagic, 4);
    char length[4];
    qToLittleEndian<quint32>(static_cast<quint32>(payload.size()), length);
    message.append(length, 4);
    message += payload;
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // The answer tells that the running instance took the path.
    while (socket.bytesAvailable() < 2) {
        // The timeout applies to each wait separately, so the whole call can take longer than
        // timeoutMs.
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    }
    return socket.read(2) == "OK";
}

}  // namespace tesuvo::platform
