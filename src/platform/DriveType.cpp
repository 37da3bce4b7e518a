/*
 * Finds the kind of medium under a path from the kernel's mount table. The table is read and
 * parsed into entries, the entry holding the cleaned path is picked, and that mount is classified
 * by its file-system type first and by the removable flag in sysfs second. Nothing is cached
 * between calls. When the table cannot be read, no mount matches or no flag is found, the answer
 * is a fixed drive.
 */
#include "platform/DriveType.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <array>

namespace tesuvo::platform {

namespace {

// A mountinfo line has about ten fields; one with far more is not a line of the kernel's.
constexpr int kMaxFields = 64;
// The kernel's table of a busy machine stays far below this.
constexpr qsizetype kMaxMountInfoSize = 16 << 20;

// Splits a line at single spaces (the kernel escapes spaces inside a field).
bool splitFields(QByteArrayView line, std::array<QByteArrayView, kMaxFields>& fields, int& count) {
    // The fields are views into the line and stay valid only as long as its bytes do. Two spaces
    // in a row give an empty field, which keeps the later positions countable.
    count = 0;
    qsizetype start = 0;
    // The comparison includes the end so that a line ending in a space still yields its empty last
    // field.
    while (start <= line.size()) {
        qsizetype end = line.indexOf(' ', start);
        if (end < 0) end = line.size();
        if (count == kMaxFields) return false;
        fields[count++] = line.sliced(start, end - start);
        start = end + 1;
    }
    return true;
}

int octalDigit(char c) {
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

// "\040" and its kind stand for one byte each; any other backslash is kept as it is.
QByteArray unescape(QByteArrayView field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const int a = octalDigit(field[i + 1]);
            const int b = octalDigit(field[i + 2]);
            const int c = octalDigit(field[i + 3]);
            // The first digit stops at 3 because the value must fit in a byte: \377 is 255, and
            // \040 is 4 * 8 = 32, a space.
            if (a >= 0 && a <= 3 && b >= 0 && c >= 0) {
                out.append(static_cast<char>(a * 64 + b * 8 + c));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return out;
}

bool parseNumber(QByteArrayView text, unsigned& value) {
    // Nine digits at most keep the value below the limit of a 32-bit unsigned, so the sum cannot
    // overflow.
    if (text.isEmpty() || text.size() > 9) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

// In "25 1 8:2 / /home rw shared:4 - ext4 /dev/sda2 rw" field 2 is the device, field 4 the mount
// point, and the "-" at field 7 puts the type at field 8. Ten fields is the least a line has when
// it carries no optional ones. The entry is written only after every check has passed.
bool parseLine(QByteArrayView line, MountEntry& entry) {
    std::array<QByteArrayView, kMaxFields> fields;
    int count = 0;
    if (!splitFields(line, fields, count) || count < 10) return false;
    // Optional fields run from the seventh up to a lone "-".
    int separator = -1;
    for (int i = 6; i < count; ++i) {
        if (fields[i] == "-") {
            separator = i;
            break;
        }
    }
    // The type and the two fields after it have no fixed index; they are counted from the
    // separator, so at least two must follow it.
    if (separator < 0 || separator + 3 > count) return false;

    const QByteArrayView device = fields[2];
    const qsizetype colon = device.indexOf(':');
    if (colon < 0) return false;
    unsigned major = 0, minor = 0;
    if (!parseNumber(device.first(colon), major) || !parseNumber(device.sliced(colon + 1), minor))
        return false;

    const QByteArray mountPoint = unescape(fields[4]);
    if (!mountPoint.startsWith('/')) return false;
    const QByteArrayView fsType = fields[separator + 1];
    if (fsType.isEmpty()) return false;

    entry.mountPoint = QString::fromUtf8(mountPoint);
    while (entry.mountPoint.size() > 1 && entry.mountPoint.endsWith(u'/')) entry.mountPoint.chop(1);
    entry.fsType = QString::fromUtf8(unescape(fsType));
    entry.major = major;
    entry.minor = minor;
    return true;
}

bool contains(const QString& mountPoint, const QString& path) {
    // The root already ends with a slash, so the test for a slash after the mount point would not
    // work for it.
    if (mountPoint == u"/") return true;
    if (!path.startsWith(mountPoint)) return false;
    // The match must end at a path boundary: /mnt/usb holds /mnt/usb/a but not /mnt/usb2.
    return path.size() == mountPoint.size() || path[mountPoint.size()] == u'/';
}

QByteArray readSmallFile(const QString& path, qsizetype limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Files of /proc report no size: read until the end, up to the limit.
    QByteArray bytes;
    char buffer[65536];
    // The limit is tested before each read, so the result can exceed it by up to one buffer.
    while (bytes.size() < limit) {
        const qint64 got = file.read(buffer, sizeof buffer);
        if (got <= 0) break;
        bytes.append(buffer, got);
    }
    return bytes;
}

bool sysfsSaysRemovable(const QString& folder) {
    // A missing file reads as empty and so counts as not removable.
    return readSmallFile(folder + QStringLiteral("/removable"), 16).trimmed() == "1";
}

}  // namespace

std::vector<MountEntry> parseMountInfo(QByteArrayView text) {
    std::vector<MountEntry> mounts;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0) end = text.size();
        MountEntry entry;
        if (parseLine(text.sliced(start, end - start), entry)) mounts.push_back(std::move(entry));
        start = end + 1;
    }
    return mounts;
}

// The result points into the given vector and is valid only while that is alive and unchanged; it
// is null when no mount holds the path.
const MountEntry* mountOf(const std::vector<MountEntry>& mounts, const QString& path) {
    const MountEntry* best = nullptr;
    for (const MountEntry& mount : mounts) {
        if (!contains(mount.mountPoint, path)) continue;
        if (!best || mount.mountPoint.size() >= best->mountPoint.size()) best = &mount;
    }
    return best;
}

DriveType driveTypeOfMount(const MountEntry& mount) {
    return driveTypeOfMount(mount, QStringLiteral("/sys/dev/block"));
}

DriveType driveTypeOfMount(const MountEntry& mount, const QString& sysDevBlock) {
    static const char* const kRemote[] = {"nfs",   "nfs4",       "cifs",  "smb3",
                                          "smbfs", "fuse.sshfs", "sshfs", "9p"};
    static const char* const kOptical[] = {"iso9660", "udf"};
    // The type is checked before sysfs, so a disc in a removable drive is still reported as
    // optical.
    for (const char* type : kRemote)
        if (mount.fsType == QLatin1StringView(type)) return DriveRemote;
    for (const char* type : kOptical)
        if (mount.fsType == QLatin1StringView(type)) return DriveOptical;

    // A disk's folder holds "removable"; a partition's folder lies inside its disk's.
    const QString device =
        sysDevBlock + u'/' + QString::number(mount.major) + u':' + QString::number(mount.minor);
    if (sysfsSaysRemovable(device)) return DriveRemovable;
    // The MAJ:MIN entry is a link, and only its resolved path has the disk's folder as parent, as
    // in .../sda/sda1. The parent is asked only when the device has no flag of its own, so a whole
    // disk that says 0 stays fixed.
    const QString resolved = QFileInfo(device).canonicalFilePath();
    if (!resolved.isEmpty() && !QFileInfo::exists(resolved + QStringLiteral("/removable")) &&
        sysfsSaysRemovable(QFileInfo(resolved).path()))
        return DriveRemovable;
    return DriveFixed;
}

DriveType driveTypeOf(const QString& path) {
    if (!path.startsWith(u'/')) return DriveUnknown;
    const std::vector<MountEntry> mounts =
        parseMountInfo(readSmallFile(QStringLiteral("/proc/self/mountinfo"), kMaxMountInfoSize));
    // Mount points are compared as text, so "..", doubled slashes and a trailing slash must be
    // gone. Symbolic links are not followed.
    const MountEntry* mount = mountOf(mounts, QDir::cleanPath(path));
    return mount ? driveTypeOfMount(*mount) : DriveFixed;
}

}  // namespace tesuvo::platform
