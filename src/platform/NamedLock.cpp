#include "platform/NamedLock.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace tesuvo::platform {

QString NamedLock::runtimeDir() {
    // Only a folder that this user alone owns and can enter is good for locks and sockets.
    const auto isPrivate = [](const QString& path) {
        const QFileInfo info(path);
        return info.isDir() && !info.isSymLink() && info.ownerId() == ::getuid() &&
               (info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther)) == 0;
    };
    const QString xdg = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!xdg.isEmpty() && isPrivate(xdg)) return xdg;

    const QString own = QDir::tempPath() + QStringLiteral("/tesuvo-runtime-%1").arg(::getuid());
    if (!QFileInfo::exists(own)) {
        QDir().mkdir(own);
        QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (isPrivate(own)) return own;
    // Someone else made that folder: let Qt find a private one.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString NamedLock::filePathFor(const QString& name) {
    return runtimeDir() + u'/' + name + QStringLiteral(".lock");
}

NamedLock::NamedLock(const QString& name) : file_(std::make_unique<QLockFile>(filePathFor(name))) {
    // Never stale by age: only a lock whose owning process is gone is taken over.
    file_->setStaleLockTime(0);
}

bool NamedLock::tryAcquire() {
    if (held_) return true;
    held_ = file_->tryLock(0);
    return held_;
}

void NamedLock::release() {
    if (!held_) return;
    file_->unlock();
    held_ = false;
}

}  // namespace tesuvo::platform
