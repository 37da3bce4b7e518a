// The search for the next folder with images, over trees the tests make.
#include "../support/ZipWriter.h"
#include "filelist/FolderSearch.h"
#include "filelist/FolderSearchJob.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "FreshListSettings.h"

namespace tesuvo::filelist {
namespace {

// Each test builds a small tree, starts from the list of one folder and compares the result as
// text. Names such as zz-sibling are chosen for their place in the name order, which decides what
// the search meets first.
class FolderSearchTest : public ::testing::Test {
protected:
    void SetUp() override { useFreshListSettings(); }

    QString path(const QString& relative) const { return dir_.path() + "/" + relative; }
    void touch(const QString& relative) const {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // A library file here is a list of file paths, one per line.
    void library(const QString& relative, const QStringList& files) const {
        // Creates the parent folders; the second open then truncates the file, so the placeholder
        // byte does not end up in the first path.
        touch(relative);
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Paths are written in full, so a library can name files outside its own folder.
        for (const QString& f : files) file.write((path(f) + "\n").toUtf8());
    }
    FolderSearchServices services() const {
        FolderSearchServices s;
        decode::CollectArchiveExtensions(s.archives);
        // Stands in for the real library reader: returns false if the file cannot be opened,
        // otherwise appends the entries to the list it is given. The text ends with a newline, so
        // the split leaves an empty last piece that must be skipped.
        s.readLibrary = [](const QString& file, FileList& list) {
            QFile text(file);
            if (!text.open(QIODevice::ReadOnly)) return false;
            for (const QByteArray& line : text.readAll().split('\n'))
                if (!line.isEmpty()) list.Add(fileEntryOf(QFileInfo(QString::fromUtf8(line))));
            return true;
        };
        return s;
    }
    std::unique_ptr<FileList> listOf(const QString& folder) const {
        auto list = std::make_unique<FileList>();
        decode::ExtensionSet archives;
        decode::CollectArchiveExtensions(archives);
        list->CreateFromFolder(path(folder) + "/", {}, archives);
        return list;
    }
    // Gives the place relative to the test folder, a colon and the image name, for example
    // root/zipped.zip:in-zip.jpg. The archive is empty for a plain file, which leaves just the
    // folder. A result without a list counts as nothing, so the position is not used then.
    QString found(const FolderSearchResult& result) const {
        if (!result.found || !result.list) return "nothing";
        const FileListEntry& entry = result.list->at(result.position);
        return QDir(dir_.path()).relativeFilePath(entry.folder + entry.archive) + ":" + entry.name;
    }

    QTemporaryDir dir_;
};

TEST_F(FolderSearchTest, LibrariesComeBeforeFoldersAndFoldersBeforeArchives) {
    touch("root/current.jpg");
    library("root/list.tfl", {"elsewhere/from-library.jpg"});
    touch("elsewhere/from-library.jpg");
    touch("root/sub/in-sub.jpg");
    touch("root/sub/deeper/in-deeper.jpg");
    ASSERT_TRUE(writeZip(path("root/zipped.zip"), {{"in-zip.jpg", "x"}}));
    touch("zz-sibling/in-sibling.jpg");

    struct Step {
        const char* remove;
        const char* expected;
    };
    // The steps build on each other: each removes the winner of the step before, so the next kind
    // in rank comes up. Their order cannot be changed.
    for (const Step& step :
         {Step{nullptr, "elsewhere:from-library.jpg"}, Step{"root/list.tfl", "root/sub:in-sub.jpg"},
          Step{"root/sub", "root/zipped.zip:in-zip.jpg"},
          Step{"root/zipped.zip", "zz-sibling:in-sibling.jpg"}}) {
        if (step.remove) {
            const QFileInfo gone(path(step.remove));
            ASSERT_TRUE(gone.isDir() ? QDir(gone.filePath()).removeRecursively()
                                     : QFile::remove(gone.filePath()));
        }
        // The tree has changed, so both the search and the starting list are made again. The last
        // step has to climb out of root; it goes on to zz-sibling and not to elsewhere, which
        // still holds an image but sorts before root.
        FolderSearch search(services());
        EXPECT_EQ(found(search.FindNextFolder(*listOf("root"), true, true)), step.expected);
    }
}

TEST_F(FolderSearchTest, BackwardGoesUpAndIntoTheFolderBeforeFromItsEnd) {
    touch("parent/a-image.jpg");
    touch("parent/A/first.jpg");
    touch("parent/A/last.jpg");
    touch("parent/B/b.jpg");
    FolderSearch search(services());
    // The first flag is the direction, the second allows climbing. Going backward, a folder is
    // entered from its end, hence last.jpg and not first.jpg.
    EXPECT_EQ(found(search.FindNextFolder(*listOf("parent/B"), false, true)), "parent/A:last.jpg");
    // Before the first folder come the parent's own images.
    EXPECT_EQ(found(search.FindNextFolder(*listOf("parent/A"), false, true)), "parent:a-image.jpg");
    // Forward from A the parent's own image is not offered, since it comes before A.
    EXPECT_EQ(found(search.FindNextFolder(*listOf("parent/A"), true, true)), "parent/B:b.jpg");
}

TEST_F(FolderSearchTest, AFolderReachedThroughALinkCycleIsSearchedOnce) {
    touch("root/current.jpg");
    // The link leads back to root, so following it blindly would give root/loop/loop and so on,
    // and would offer current.jpg as an image of another folder.
    ASSERT_TRUE(QFile::link(path("root"), path("root/loop")));
    touch("zz/after-the-cycle.jpg");
    FolderSearch search(services());
    EXPECT_EQ(found(search.FindNextFolder(*listOf("root"), true, true)), "zz:after-the-cycle.jpg");
}

TEST(FolderSearchSystemFolders, TheKernelsAndRuntimesFoldersAreNamedByTheirRoots) {
    const std::pair<const char*, bool> cases[] = {
        {"/proc", true},       {"/proc/1/root", true}, {"/sys/class", true}, {"/dev", true},
        {"/run/user/0", true}, {"/process", false},    {"/devices", false},  {"/home/u/dev", false},
        {"/", false},          {"/runner/x", false},
    };
    // Whole path parts are compared, counted from the root: /process only begins with the same
    // letters as /proc, and /home/u/dev has its dev further down.
    for (const auto& [path, system] : cases)
        EXPECT_EQ(FolderSearch::isSystemFolder(path), system) << path;
}

TEST_F(FolderSearchTest, AnotherMountInsideTheWayIsPassedBy) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    touch("root/current.jpg");
    ASSERT_TRUE(QDir().mkpath(path("root/mounted")));
    if (::mount("tmpfs", QFile::encodeName(path("root/mounted")).constData(), "tmpfs", 0,
                "size=1m") != 0)
        GTEST_SKIP() << "no tmpfs could be mounted: " << std::strerror(errno);
    // Set up only after the mount succeeded, and destroyed before the fixture, so the mount is
    // gone when the temporary folder is deleted, even if an ASSERT leaves the test early.
    // MNT_DETACH detaches it even while something still uses it.
    struct Unmount {
        QString path;
        ~Unmount() { ::umount2(QFile::encodeName(path).constData(), MNT_DETACH); }
    } unmount{path("root/mounted")};
    touch("root/mounted/on-another-mount.jpg");
    touch("root/zz-same-mount/found.jpg");
    FolderSearch search(services());
    // The mounted folder sorts before zz-same-mount and holds an image, so it would win if mounts
    // were entered.
    EXPECT_EQ(found(search.FindNextFolder(*listOf("root"), true, true)),
              "root/zz-same-mount:found.jpg");

    // Started on that mount, the search stays there and does not climb off it.
    touch("root/mounted/inner/next.jpg");
    // Climbing is allowed here, yet nothing is found: the way to root/zz-same-mount leads over the
    // edge of the mount.
    EXPECT_EQ(found(search.FindNextFolder(*listOf("root/mounted/inner"), true, true)), "nothing");
    EXPECT_EQ(found(search.FindNextFolder(*listOf("root/mounted"), true, true)),
              "root/mounted/inner:next.jpg");
}

TEST_F(FolderSearchTest, NothingFoundWithoutAscending) {
    touch("root/current.jpg");
    touch("root/sub/readme.txt");
    FolderSearch search(services());
    // With climbing off, only what lies below root counts, and sub holds just a text file.
    const FolderSearchResult result = search.FindNextFolder(*listOf("root"), true, false);
    EXPECT_FALSE(result.found);
    EXPECT_EQ(result.list, nullptr);
}

TEST_F(FolderSearchTest, CancellingStopsThatSearchOnly) {
    touch("root/current.jpg");
    // The empty folders sort before zzzz, so the search has to pass them all before it reaches the
    // image, which gives the cancel time to arrive.
    for (int i = 0; i < 3000; ++i) ASSERT_TRUE(QDir().mkpath(path(QString("root/empty%1").arg(i))));
    touch("root/zzzz/found-only-without-cancel.jpg");
    const auto list = listOf("root");
    FolderSearch cancelled(services());
    FolderSearch other(services());
    FolderSearchResult result;
    // The worker writes result, so it may be read only after the join.
    std::thread worker([&] { result = cancelled.FindNextFolder(*list, true, false); });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cancelled.requestCancel();
    worker.join();
    EXPECT_FALSE(result.found);
    // A cancel asked for before the search begins stops it too: it is not cleared at the start.
    EXPECT_FALSE(cancelled.FindNextFolder(*list, true, false).found);
    // Another search has its own flag and finds the image.
    EXPECT_EQ(found(other.FindNextFolder(*list, true, false)),
              "root/zzzz:found-only-without-cancel.jpg");
    // Where it found it, in its own status text.
    EXPECT_TRUE(other.statusText().endsWith("root/zzzz/")) << other.statusText().toStdString();
}

TEST_F(FolderSearchTest, AJobHandsOverItsResultOnceAndAnnouncesItsEnd) {
    touch("root/current.jpg");
    touch("root/sub/in-sub.jpg");
    const auto list = listOf("root");
    FolderSearchJob job(*list, true, services());
    // Atomic because the job's worker raises it while the test's thread reads it.
    std::atomic<int> announced{0};
    job.start([&] { ++announced; });
    const FolderSearchResult result = job.takeResult();  // waits for the end
    EXPECT_TRUE(job.finished());
    EXPECT_EQ(found(result), "root/sub:in-sub.jpg");
    job.cancel();  // nothing left to stop: only waits for the worker, which announced its end
    EXPECT_EQ(announced, 1);
    EXPECT_FALSE(job.takeResult().found);  // taken already
}

TEST_F(FolderSearchTest, CancellingAJobWaitsForItsWorker) {
    touch("root/current.jpg");
    touch("root/zzzz/late.jpg");
    const auto list = listOf("root");
    // Declared outside the block so that it outlives the job whose callback writes to it.
    std::atomic<bool> ended{false};
    {
        FolderSearchJob job(*list, true, services());
        job.start([&] { ended = true; });
        // The worker may have found late.jpg before the cancel reached it, so the result is not
        // checked, only that the worker has ended.
        job.cancel();
        EXPECT_TRUE(ended);  // the worker has ended when cancel returns
        EXPECT_TRUE(job.finished());
    }
    // A job never started ends at once, with nothing found.
    FolderSearchJob idle(*list, true, services());
    idle.cancel();
    EXPECT_FALSE(idle.takeResult().found);
}

}  // namespace
}  // namespace tesuvo::filelist
