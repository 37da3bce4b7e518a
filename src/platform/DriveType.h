#pragma once

#include <QByteArrayView>
#include <QString>

#include <vector>

namespace tesuvo::platform {

// The kind of medium a path lies on, in the codes the thumbnail records keep.
enum DriveType : int {
    DriveUnknown = 0,    // a path that is not absolute
    DriveRemovable = 2,  // a removable block device (USB stick, card reader)
    DriveFixed = 3,
    DriveRemote = 4,  // nfs, cifs, smb3, sshfs, 9p
    DriveOptical = 5  // iso9660, udf
};

// One line of /proc/self/mountinfo: where a file system is mounted, its type and its device.
struct MountEntry {
    QString mountPoint;  // unescaped, ends without "/" except for "/"
    QString fsType;
    unsigned major = 0, minor = 0;
};

// Parses mountinfo text; lines that do not hold their fields are skipped.
std::vector<MountEntry> parseMountInfo(QByteArrayView text);

// The mount that holds an absolute path: the entry with the longest mount point that is the
// path or one of its parents (the last such line wins, as later mounts cover earlier ones).
const MountEntry* mountOf(const std::vector<MountEntry>& mounts, const QString& path);

// The type of a mount: remote and optical by file-system type, removable when the block device
// (or the disk it is a partition of) says so in /sys/dev/block/MAJ:MIN/removable.
DriveType driveTypeOfMount(const MountEntry& mount);
// The same with the block devices' folder given (tests stand a made-up tree in for /sys/dev/block).
DriveType driveTypeOfMount(const MountEntry& mount, const QString& sysDevBlock);

// The drive type of a path, from this process's mounts (read on each call: cheap, and a mount
// may come and go while the program runs). DriveUnknown for a path that is not absolute.
DriveType driveTypeOf(const QString& path);

}  // namespace tesuvo::platform
