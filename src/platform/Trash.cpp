/*
 * Moves a file or folder into a trash folder on its own file system, with a record of where it
 * came from. moveToTrash resolves the path, trashFor picks the home trash or one at the top of the
 * mount, reserveName claims a name by creating the record, and a rename then moves the file. The
 * record is written before the move, so the file does not arrive without one; a failed write or
 * rename removes it again.
 */
#include "platform/Trash.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <optional>

namespace tesuvo::platform {

namespace {

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// lstat looks at the link itself, so a dangling link still counts as existing. Nothing is returned
// on any failure, not just for a missing file.
std::optional<struct stat> linkStatus(const QString& path) {
    struct stat status {};
    if (::lstat(encoded(path).constData(), &status) != 0) return std::nullopt;
    return status;
}

// The device of PATH, or of its nearest existing ancestor when it does not exist yet.
dev_t deviceOfFolderToBe(QString path) {
    for (;;) {
        struct stat status {};
        // The first ancestor that answers stands for the folder: with /home/u/.local missing,
        // /home/u gives the device where the trash would be made.
        if (::stat(encoded(path).constData(), &status) == 0) return status.st_dev;
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path) return 0;
        path = parent;
    }
}

// A folder of the user's own, made with mode 0700 when missing (its missing parents too); false
// when it is missing and cannot be made, or is a link or not the user's.
bool ensurePrivateFolder(const QString& folder, QString& reason) {
    const std::optional<struct stat> status = linkStatus(folder);
    if (!status) {
        const QString parent = QFileInfo(folder).absolutePath();
        // Recursion makes the missing parents from the top down.
        if (parent != folder && !linkStatus(parent) && !ensurePrivateFolder(parent, reason))
            return false;
        if (::mkdir(encoded(folder).constData(), 0700) != 0 && errno != EEXIST) {
            reason = QStringLiteral("the trash folder %1 cannot be made: %2")
                         .arg(folder, systemError(errno));
            return false;
        }
        return true;
    }
    // The status comes from lstat, so a link to a folder fails S_ISDIR here.
    if (!S_ISDIR(status->st_mode) || status->st_uid != ::geteuid()) {
        reason = QStringLiteral("%1 is not a folder of this user's own").arg(folder);
        return false;
    }
    return true;
}

// The folder at the top of the mount that holds PATH: the last ancestor on the same device.
QString topOfMount(const QString& path, dev_t device) {
    QString top = QFileInfo(path).absolutePath();
    for (;;) {
        const QString parent = QFileInfo(top).absolutePath();
        if (parent == top) return top;
        struct stat status {};
        // With a volume mounted at /media/usb, the walk for /media/usb/a/b.txt goes from
        // /media/usb/a to /media/usb and stops, because /media is on another device.
        if (::stat(encoded(parent).constData(), &status) != 0 || status.st_dev != device)
            return top;
        top = parent;
    }
}

// The chosen trash folder and the path to record: as given for the home trash, relative to the top
// of the mount otherwise.
struct TrashPlace {
    QString folder;        // holds files/ and info/
    QString recordedPath;  // what the record's Path= says
};

std::optional<TrashPlace> trashFor(const QString& path, dev_t device, QString& reason) {
    const QString home = homeTrashFolder();
    // rename cannot cross file systems, so the home trash serves only files on its own device.
    if (deviceOfFolderToBe(home) == device) return TrashPlace{home, path};

    const QString top = topOfMount(path, device);
    // On a volume at /media/usb, /media/usb/a/b.txt is recorded as a/b.txt, which stays right when
    // the volume is mounted elsewhere.
    const QString relative = QDir(top).relativeFilePath(path);
    const QString uid = QString::number(::geteuid());
    // An administrator's shared trash: a sticky folder, never a link.
    const QString shared = QDir(top).filePath(QStringLiteral(".Trash"));
    if (const std::optional<struct stat> status = linkStatus(shared);
        status && S_ISDIR(status->st_mode) && (status->st_mode & S_ISVTX)) {
        // Failure here is not final, so its reason is dropped and .Trash-uid is tried next.
        QString ignored;
        const QString own = shared + u'/' + uid;
        if (ensurePrivateFolder(own, ignored)) return TrashPlace{own, relative};
    }
    const QString own = QDir(top).filePath(QStringLiteral(".Trash-") + uid);
    if (!ensurePrivateFolder(own, reason)) return std::nullopt;
    return TrashPlace{own, relative};
}

// Reserves NAME (or NAME.2, NAME.3, ...) in the trash by creating its record exclusively; the
// name, or nothing when none could be had.
std::optional<QString> reserveName(const TrashPlace& place, const QString& name, int& fd,
                                   QString& reason) {
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const QString candidate = attempt == 1 ? name : name + u'.' + QString::number(attempt);
        // A file can lie in files/ without a record, and rename could overwrite it.
        if (linkStatus(place.folder + QStringLiteral("/files/") + candidate)) continue;
        const QString record =
            place.folder + QStringLiteral("/info/") + candidate + QStringLiteral(".trashinfo");
        // O_EXCL makes the claim atomic: of two processes wanting a.txt, one gets it and the other
        // goes on to a.txt.2. On success the caller must close fd.
        fd = ::open(encoded(record).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) return candidate;
        if (errno != EEXIST) {
            reason = QStringLiteral("the trash record %1 cannot be written: %2")
                         .arg(record, systemError(errno));
            return std::nullopt;
        }
    }
    reason = QStringLiteral("the trash holds too many files named %1").arg(name);
    return std::nullopt;
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // An interrupted write is repeated and a short one continues from done; zero counts as
        // failure, or the loop might not end.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += written;
    }
    return true;
}

}  // namespace

QString homeTrashFolder() {
    QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (data.isEmpty() || !QDir::isAbsolutePath(data)) {
        QString home = QString::fromLocal8Bit(qgetenv("HOME"));
        if (home.isEmpty()) home = QDir::homePath();
        data = home + QStringLiteral("/.local/share");
    }
    return QDir::cleanPath(data + QStringLiteral("/Trash"));
}

TrashOutcome moveToTrash(const QString& given) {
    TrashOutcome outcome;
    // The file's own name is kept as it is (a link stays a link); only its folder is made absolute.
    const QFileInfo info(given);
    const QString name = info.fileName();
    const QString path = QDir::cleanPath(info.absolutePath() + u'/' + name);
    const std::optional<struct stat> status = linkStatus(path);
    // An empty name, as after a trailing slash, is refused along with . and .. before anything is
    // created.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") || !status) {
        outcome.reason = QStringLiteral("%1 does not exist").arg(given);
        return outcome;
    }

    const std::optional<TrashPlace> place = trashFor(path, status->st_dev, outcome.reason);
    if (!place) return outcome;
    // The added slash keeps a sibling such as Trash2 from counting as inside Trash.
    if (path == place->folder || path.startsWith(place->folder + u'/')) {
        outcome.reason = QStringLiteral("%1 is in the trash already").arg(given);
        return outcome;
    }
    for (const char* part : {"files", "info"})
        if (!ensurePrivateFolder(place->folder + u'/' + QLatin1String(part), outcome.reason))
            return outcome;

    int fd = -1;
    const std::optional<QString> trashedName = reserveName(*place, name, fd, outcome.reason);
    if (!trashedName) return outcome;
    const QString record =
        place->folder + QStringLiteral("/info/") + *trashedName + QStringLiteral(".trashinfo");
    // Slashes stay as they are while a blank is escaped: my file.txt becomes my%20file.txt. The
    // date is local time.
    const QByteArray text =
        "[Trash Info]\nPath=" + QUrl::toPercentEncoding(place->recordedPath, "/") +
        "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'hh:mm:ss")).toUtf8() +
        "\n";
    const bool written = writeAll(fd, text);
    // Closed even after a failed write, and checked, since close can report a late write error.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        outcome.reason = QStringLiteral("the trash record %1 cannot be written").arg(record);
        ::unlink(encoded(record).constData());
        return outcome;
    }

    const QString target = place->folder + QStringLiteral("/files/") + *trashedName;
    // Both ends were chosen on one device, so a folder moves whole without copying its contents.
    if (::rename(encoded(path).constData(), encoded(target).constData()) != 0) {
        outcome.reason =
            QStringLiteral("%1 cannot be moved to the trash: %2").arg(given, systemError(errno));
        ::unlink(encoded(record).constData());
        return outcome;
    }
    // Where the file went is checked, not assumed.
    if (!linkStatus(target) || linkStatus(path)) {
        outcome.reason = QStringLiteral("%1 did not arrive in the trash at %2").arg(given, target);
        return outcome;
    }
    outcome.moved = true;
    outcome.trashedPath = target;
    return outcome;
}

}  // namespace tesuvo::platform
