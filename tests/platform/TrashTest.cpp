// The freedesktop trash: a fresh home gets its trash, every record says where its file came from,
// names never collide, a link goes itself, a file on another mount goes to that mount's own trash,
// and nothing ever lands in a folder of the working directory.
#include "platform/Trash.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace tesuvo::platform {
namespace {

// An unreadable file and an empty one both come back as an empty array, so a comparison with a
// non-empty text such as "pixels" also proves that the file is there.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Missing parent folders are made first, which is how a file can be put in place of the trash
// before any trash exists. A failed assertion leaves only this helper; the test that called it
// runs on.
void write(const QString& path, const QByteArray& bytes = "pixels") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// lstat judges a link itself, not its target. If it fails, the zeroed struct gives mode 0, which
// no test expects. The mask keeps the sticky, setuid and setgid bits, so a comparison with 0700
// also fails when one of those is set.
mode_t modeOf(const QString& path) {
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

// A fresh HOME without any trash, and a working directory elsewhere.
class FreedesktopTrash : public ::testing::Test {
protected:
    void SetUp() override {
        savedHome_ = qgetenv("HOME");
        // qgetenv gives an empty array for a variable that is unset as well as for one that is
        // empty. The flag keeps the two apart, so that TearDown can unset the variable again
        // instead of leaving it empty.
        hadDataHome_ = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        savedDataHome_ = qgetenv("XDG_DATA_HOME");
        savedWorkingDir_ = QDir::currentPath();
        ASSERT_TRUE(QDir().mkpath(home_) && QDir().mkpath(work_));
        qputenv("HOME", home_.toUtf8());
        // Without this variable the data folder falls back to .local/share below HOME, which is
        // the place trash_ spells out.
        qunsetenv("XDG_DATA_HOME");
        QDir::setCurrent(work_);
    }
    void TearDown() override {
        // The working directory has to be left here, because root_ deletes the whole tree when the
        // fixture is destroyed, after TearDown.
        QDir::setCurrent(savedWorkingDir_);
        qputenv("HOME", savedHome_);
        if (hadDataHome_)
            qputenv("XDG_DATA_HOME", savedDataHome_);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    // A trash path that came out relative would resolve against the current directory, which SetUp
    // made work_.
    void expectNothingInTheWorkingDirectory() {
        EXPECT_FALSE(QFileInfo::exists(work_ + "/files"));
        EXPECT_FALSE(QFileInfo::exists(work_ + "/info"));
    }

    // Members are initialised in the order of declaration, so root_ must stay above the three
    // paths built from it, and home_ above trash_.
    QTemporaryDir root_;
    const QString home_ = root_.filePath("home");
    const QString work_ = root_.filePath("work");
    const QString trash_ = home_ + "/.local/share/Trash";

private:
    QByteArray savedHome_, savedDataHome_;
    bool hadDataHome_ = false;
    QString savedWorkingDir_;
};

TEST_F(FreedesktopTrash, AFreshHomeGetsItsTrashAndTheRecordSaysWhereTheFileWas) {
    const QString file = work_ + "/holiday photo 100%.jpg";
    write(file);
    // Named relative to the working directory, as a user's command line gives it.
    const TrashOutcome outcome = moveToTrash("holiday photo 100%.jpg");
    ASSERT_TRUE(outcome.moved) << outcome.reason.toStdString();
    EXPECT_EQ(outcome.trashedPath, trash_ + "/files/holiday photo 100%.jpg");
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(contents(outcome.trashedPath), "pixels");
    expectNothingInTheWorkingDirectory();
    for (const QString& folder : {trash_, trash_ + "/files", trash_ + "/info"})
        EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
    const QByteArray record = contents(trash_ + "/info/holiday photo 100%.jpg.trashinfo");
    // The path is percent-encoded: the space becomes %20 and the percent sign itself %25. It is
    // also absolute, although the call named the file relative to the working directory.
    EXPECT_TRUE(record.startsWith("[Trash Info]\nPath=" + QFile::encodeName(work_) +
                                  "/holiday%20photo%20100%25.jpg\nDeletionDate="))
        << record.toStdString();
    // "DeletionDate=" has 13 characters and a date like 2024-01-31T12:00:00 has 19, so one newline
    // must end the record and nothing may follow.
    EXPECT_EQ(record.size(), record.indexOf("DeletionDate=") + 13 + 19 + 1);  // date and newline
}

TEST_F(FreedesktopTrash, NamesNeverCollideAndALinkGoesItself) {
    write(work_ + "/a/same.png", "first");
    write(work_ + "/b/same.png", "second");
    ASSERT_TRUE(moveToTrash(work_ + "/a/same.png").moved);
    const TrashOutcome second = moveToTrash(work_ + "/b/same.png");
    ASSERT_TRUE(second.moved) << second.reason.toStdString();
    // The number goes after the whole name, extension included, and the record's file name carries
    // it too.
    EXPECT_EQ(second.trashedPath, trash_ + "/files/same.png.2");
    EXPECT_EQ(contents(trash_ + "/files/same.png"), "first");
    EXPECT_EQ(contents(trash_ + "/files/same.png.2"), "second");
    // The record keeps the name the file had before. The newline in the searched text proves that
    // the ".2" did not get into the path.
    EXPECT_TRUE(contents(trash_ + "/info/same.png.2.trashinfo").contains("/b/same.png\n"));

    write(work_ + "/target.png", "kept");
    ASSERT_TRUE(QFile::link(work_ + "/target.png", work_ + "/link.png"));
    const TrashOutcome link = moveToTrash(work_ + "/link.png");
    ASSERT_TRUE(link.moved) << link.reason.toStdString();
    EXPECT_TRUE(QFileInfo(link.trashedPath).isSymLink());
    EXPECT_EQ(contents(work_ + "/target.png"), "kept");
}

TEST_F(FreedesktopTrash, WhatCannotBeTrashedStaysWithAReason) {
    const TrashOutcome missing = moveToTrash(work_ + "/no-such-file.png");
    EXPECT_FALSE(missing.moved);
    EXPECT_TRUE(missing.reason.contains("does not exist")) << missing.reason.toStdString();
    // A refused move must not have created the trash folders on its way.
    EXPECT_FALSE(QFileInfo::exists(trash_));

    // A home trash that is a file, not a folder: the picture stays where it is.
    write(trash_, "not a folder");
    write(work_ + "/stays.png");
    const TrashOutcome refused = moveToTrash(work_ + "/stays.png");
    EXPECT_FALSE(refused.moved);
    EXPECT_FALSE(refused.reason.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(work_ + "/stays.png"));
    expectNothingInTheWorkingDirectory();
}

TEST_F(FreedesktopTrash, AFileOnAnotherMountGoesToThatMountsOwnTrash) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    const QString mount = root_.filePath("mnt");
    ASSERT_TRUE(QDir().mkpath(mount));
    if (::mount("tmpfs", QFile::encodeName(mount).constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no tmpfs could be mounted: " << std::strerror(errno);
    // The destructor runs on each way out of the test, a failed ASSERT included, and before root_
    // removes its tree, so the mount is gone by then. MNT_DETACH unmounts even if something still
    // holds the file system busy.
    struct Unmount {
        QString path;
        ~Unmount() { ::umount2(QFile::encodeName(path).constData(), MNT_DETACH); }
    } unmount{mount};

    write(mount + "/sub/picture.png");
    const TrashOutcome outcome = moveToTrash(mount + "/sub/picture.png");
    ASSERT_TRUE(outcome.moved) << outcome.reason.toStdString();
    const QString own = mount + "/.Trash-" + QString::number(::geteuid());
    EXPECT_EQ(outcome.trashedPath, own + "/files/picture.png");
    EXPECT_EQ(modeOf(own), 0700u);
    // The record of a mount's trash names the file from the top of the mount.
    EXPECT_TRUE(contents(own + "/info/picture.png.trashinfo").contains("\nPath=sub/picture.png\n"));
    EXPECT_FALSE(QFileInfo::exists(trash_));

    // An administrator's sticky ".Trash" at the top is used, one folder a user.
    ASSERT_EQ(::mkdir(QFile::encodeName(mount + "/.Trash").constData(), 01777), 0);
    ::chmod(QFile::encodeName(mount + "/.Trash").constData(), 01777);
    // The mount's own .Trash-0 from the first move still exists, so this also shows that a usable
    // .Trash is preferred to it.
    write(mount + "/other.png");
    const TrashOutcome shared = moveToTrash(mount + "/other.png");
    ASSERT_TRUE(shared.moved) << shared.reason.toStdString();
    EXPECT_EQ(shared.trashedPath,
              mount + "/.Trash/" + QString::number(::geteuid()) + "/files/other.png");
    expectNothingInTheWorkingDirectory();
}

}  // namespace
}  // namespace tesuvo::platform
