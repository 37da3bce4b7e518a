// The medium a path lies on: the mount table read from mountinfo text, the mount that holds a
// path, and the type of a mount by its file system and its block device.
#include "platform/DriveType.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tesuvo::platform {
namespace {

// In each line the third field is the device as major:minor and the fifth is the mount point; the
// file system type follows the lone "-". The number of optional fields before that dash varies:
// none for 31, one for 22, two for 36. The kernel writes a space as \040 and a backslash as \134,
// and the backslashes are doubled here for C++.
const char kMountInfo[] =
    "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
    "30 22 0:40 / /mnt/a rw,relatime shared:7 - nfs4 server:/a rw\n"
    "31 22 8:17 / /mnt/ab rw - vfat /dev/sdb1 rw\n"
    "32 22 11:0 / /media/My\\040Disc ro - iso9660 /dev/sr0 ro\n"
    "not a mount line at all\n"
    "33 22 8:3 / /mnt/nodash rw ext4 /dev/sda3 rw\n"
    "34 22 x:y / /mnt/baddevice rw - ext4 /dev/sda4 rw\n"
    "35 22 8:5 / relative rw - ext4 /dev/sda5 rw\n"
    "36 30 0:41 / /mnt/a/deep rw shared:5 master:2 - cifs //host/share rw\n"
    "37 22 8:6 / /mnt/a/ rw - ext4 /dev/sda6 rw\n"
    "\n"
    "38 22 0:42 / /mnt/x\\134y rw - 9p tag rw";

// Seven of the twelve lines survive, in the order of the text. The others lack the fields, the
// dash, a numeric device or an absolute mount point, or are empty. The last line counts although
// no newline ends it.
TEST(DriveType, ParsesMountInfoAndSkipsMalformedLines) {
    const std::vector<MountEntry> mounts = parseMountInfo(kMountInfo);
    const struct {
        const char* mountPoint;
        const char* fsType;
        unsigned major, minor;
    } expected[] = {
        {"/", "ext4", 8, 2},
        {"/mnt/a", "nfs4", 0, 40},
        {"/mnt/ab", "vfat", 8, 17},
        {"/media/My Disc", "iso9660", 11, 0},
        {"/mnt/a/deep", "cifs", 0, 41},
        {"/mnt/a", "ext4", 8, 6},  // the trailing "/" goes
        {"/mnt/x\\y", "9p", 0, 42},
    };
    // The sizes have to agree before the loop, which indexes both lists with the same number.
    ASSERT_EQ(mounts.size(), std::size(expected));
    for (size_t i = 0; i < mounts.size(); ++i) {
        EXPECT_EQ(mounts[i].mountPoint, QString::fromUtf8(expected[i].mountPoint)) << i;
        EXPECT_EQ(mounts[i].fsType, QString::fromUtf8(expected[i].fsType)) << i;
        EXPECT_EQ(mounts[i].major, expected[i].major) << i;
        EXPECT_EQ(mounts[i].minor, expected[i].minor) << i;
    }
    EXPECT_TRUE(parseMountInfo("").empty());
    // The first line has nothing after its dash, so no type; the second has dashes where the
    // device and the mount point should be.
    EXPECT_TRUE(parseMountInfo("1 2 3:4 / /x rw - \n- - - - - - - -\n").empty());
}

TEST(DriveType, TheLongestMountPointThatHoldsThePathWins) {
    const std::vector<MountEntry> mounts = parseMountInfo(kMountInfo);
    // A mount point holds a path only if it matches whole path components. "/mnt/abc" begins with
    // the text "/mnt/ab", but no "/" follows, so it falls back to the root. Where two mounts share
    // a mount point, as with "/mnt/a", the one later in the table wins.
    const struct {
        const char* path;
        const char* mountPoint;
        const char* fsType;
    } cases[] = {
        {"/", "/", "ext4"},
        {"/home/user/picture.jpg", "/", "ext4"},
        {"/mnt/a", "/mnt/a", "ext4"},           // the later mount covers the earlier one
        {"/mnt/a/file.jpg", "/mnt/a", "ext4"},  // at the same place
        {"/mnt/ab/x", "/mnt/ab", "vfat"},       // "/mnt/a" is not a parent of it
        {"/mnt/abc", "/", "ext4"},
        {"/mnt/a/deep/inner/x.png", "/mnt/a/deep", "cifs"},
        {"/mnt/a/deeper", "/mnt/a", "ext4"},
        {"/media/My Disc/DCIM/1.jpg", "/media/My Disc", "iso9660"},
    };
    for (const auto& c : cases) {
        const MountEntry* mount = mountOf(mounts, QString::fromUtf8(c.path));
        // This stops the test before a null result is dereferenced below.
        ASSERT_NE(mount, nullptr) << c.path;
        EXPECT_EQ(mount->mountPoint, QString::fromUtf8(c.mountPoint)) << c.path;
        EXPECT_EQ(mount->fsType, QString::fromUtf8(c.fsType)) << c.path;
    }
    // With no mounts there is not even a root to fall back on, so the result is null.
    EXPECT_EQ(mountOf({}, QStringLiteral("/x")), nullptr);
}

TEST(DriveType, TypeByFileSystemAndByTheBlockDevice) {
    // A made-up /sys/dev/block: sdb is removable, sda is not; partitions point inside their disk.
    QTemporaryDir sys;
    ASSERT_TRUE(sys.isValid());
    const QDir root(sys.path());
    // One mkpath makes both the disk's folder and its first partition's, such as devices/sda/sda1.
    // The "removable" file goes only into the disk's folder, as in the real /sys, so the answer
    // for a partition has to come from its parent.
    const auto disk = [&](const char* name, const char* removable) {
        ASSERT_TRUE(root.mkpath(QStringLiteral("devices/%1/%1%2").arg(name).arg(1)));
        QFile file(root.filePath(QStringLiteral("devices/%1/removable").arg(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(removable);
    };
    disk("sda", "0\n");
    disk("sdb", "1\n");
    ASSERT_TRUE(root.mkpath(QStringLiteral("dev/block")));
    const QString block = root.filePath(QStringLiteral("dev/block"));
    // The target is relative to the folder that holds the link: from dev/block, "../../devices/"
    // leads back to the made-up root and down into its devices.
    const auto link = [&](const char* device, const char* target) {
        ASSERT_TRUE(QFile::link(QStringLiteral("../../devices/") + QString::fromUtf8(target),
                                block + u'/' + QString::fromUtf8(device)));
    };
    link("8:0", "sda");
    link("8:1", "sda/sda1");
    link("8:16", "sdb");
    // 8:17 leads to sdb1, which has no "removable" file of its own; the "1" is found one level up,
    // in sdb.
    link("8:17", "sdb/sdb1");

    // The file system type is decided before the device: udf on 8:16 is optical although sdb is
    // removable. The type has to match in full, so "nfs4x" isn't remote. Devices without a link,
    // such as 0:30 and 9:9, count as fixed.
    const struct {
        const char* fsType;
        unsigned major, minor;
        DriveType type;
    } cases[] = {
        {"nfs", 0, 40, DriveRemote},        {"nfs4", 0, 40, DriveRemote},
        {"cifs", 0, 40, DriveRemote},       {"smb3", 0, 40, DriveRemote},
        {"smbfs", 0, 40, DriveRemote},      {"sshfs", 0, 40, DriveRemote},
        {"fuse.sshfs", 0, 40, DriveRemote}, {"9p", 0, 40, DriveRemote},
        {"iso9660", 11, 0, DriveOptical},   {"udf", 8, 16, DriveOptical},
        {"ext4", 8, 0, DriveFixed},         {"ext4", 8, 1, DriveFixed},
        {"vfat", 8, 16, DriveRemovable},    {"vfat", 8, 17, DriveRemovable},
        {"tmpfs", 0, 30, DriveFixed},       {"nfs4x", 9, 9, DriveFixed},
    };
    for (const auto& c : cases) {
        MountEntry mount;
        mount.mountPoint = QStringLiteral("/mnt");
        mount.fsType = QString::fromUtf8(c.fsType);
        mount.major = c.major;
        mount.minor = c.minor;
        EXPECT_EQ(driveTypeOfMount(mount, block), c.type)
            << c.fsType << " " << c.major << ":" << c.minor;
    }

    // An empty or relative path can't be matched against absolute mount points, so its type is
    // unknown.
    EXPECT_EQ(driveTypeOf(QString()), DriveUnknown);
    EXPECT_EQ(driveTypeOf(QStringLiteral("relative/picture.jpg")), DriveUnknown);
    // This one reads the machine's real mount table. Its medium depends on where the test runs, so
    // the check is only that some type is found.
    EXPECT_NE(driveTypeOf(QDir::currentPath()), DriveUnknown);
}

}  // namespace
}  // namespace tesuvo::platform
