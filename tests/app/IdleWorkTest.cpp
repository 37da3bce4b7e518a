// The idle scheduler's counting and the idle handler's choice of background worker.
#include "app/DocumentIdleWork.h"
#include "app/IdleHandler.h"
#include "app/IdleScheduler.h"
#include "app/IdleWorkSuspension.h"
#include "decode/DecodeSettings.h"
#include "decode/DecoderTables.h"
#include "decode/ImageSlot.h"
#include "filelist/FileListSettings.h"
#include "thumbdb/ThumbDBManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace tesuvo::app {
namespace {

// Makes the application object that timers and the event loop need, unless the process has one
// already. It is not deleted, and argc and argv are static because QCoreApplication requires them
// to stay valid for its whole life.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// The handler asks for more at 0, 1 and 2 and declines at 3, so an undisturbed period makes four
// calls.
TEST(IdleScheduler, CountsUpWhileAskedAndRestartsAfterEvents) {
    ensureApplication();
    std::vector<int> counts;
    IdleScheduler scheduler([&](int count) {
        counts.push_back(count);
        return count < 3;
    });
    QTimer::singleShot(50, [] {});  // an ordinary event in the middle of idle time
    QTimer::singleShot(120, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();

    // Eight calls are two full periods, such as one from the start of the loop and one after the
    // 50 ms timer.
    ASSERT_GE(counts.size(), 8u);
    // Every idle period is 0, 1, 2, 3: the handler stops asking at 3, and only events start a
    // new period at 0.
    int periods = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        // A 0 is accepted after any count, and each other count must be one more than the call
        // before it.
        if (counts[i] == 0) {
            ++periods;
            continue;
        }
        // The very first call has to be a 0; this also keeps the look back at i - 1 inside the
        // vector.
        ASSERT_GT(i, 0u);
        EXPECT_EQ(counts[i], counts[i - 1] + 1) << "at call " << i;
        EXPECT_LE(counts[i], 3);
    }
    EXPECT_GE(periods, 2);
}

TEST(IdleScheduler, WakeStartsANewPeriodWithoutAnEvent) {
    ensureApplication();
    QElapsedTimer clock;
    std::vector<std::pair<int, qint64>> calls;  // count, ms since start
    // The handler has to reach the scheduler it is itself passed to, so it goes through a pointer
    // that is set after construction and before the event loop runs.
    IdleScheduler* scheduler = nullptr;
    IdleScheduler idle([&](int count) {
        calls.emplace_back(count, clock.elapsed());
        // Once, from the first call: something the handler waits for has happened.
        if (calls.size() == 1) scheduler->wake();
        return false;  // no more calls this period
    });
    scheduler = &idle;
    clock.start();
    QTimer::singleShot(300, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    // Without the wake the handler would not be called again before the quit timer's event.
    ASSERT_GE(calls.size(), 2u);
    // Count 0 shows a new period and not a continued one. A time below 200 ms puts the call ahead
    // of the 300 ms quit timer, so that timer cannot have caused it.
    EXPECT_EQ(calls[1].first, 0);
    EXPECT_LT(calls[1].second, 200);
}

// A document and view whose answers each test sets, counting every lock it hands out.
class FakeSource : public IdleWorkSource {
public:
    // The defaults describe a view with nothing open: locks are free, and there is no image, list
    // or thumbnail request. Each test sets just the answers its case needs.
    bool listFree = true;
    bool imageShown = false;
    bool fileList = false;
    bool preloaded = false;
    bool nextFree = true;
    bool rebuilding = false;
    int entries = 0;
    // -1 means that no thumbnail is asked for.
    int thumbnailRequest = -1;
    bool panelWanted = false;
    bool thumbnailsDone = false;

    // Atomic so that workers may change these from threads of their own while the test's thread
    // goes on.
    std::atomic<int> locksHeld{0};
    std::atomic<int> listRuns{0}, preloadRuns{0}, thumbnailRuns{0};
    int menuChecks = 0;

    // listFree is looked at first, so a refused lock is not counted. A granted lock returns the
    // raised count, which is at least 1 and so converts to true as long as locks and unlocks pair
    // up.
    bool tryLockList() override { return listFree && ++locksHeld; }
    void unlockList() override { --locksHeld; }
    bool tryLockLoad() override { return ++locksHeld; }
    void unlockLoad() override { --locksHeld; }
    bool currentSlotHasImage() override { return imageShown; }
    bool hasFileList() override { return fileList; }
    bool preloadDone() override { return preloaded; }
    bool nextSlotIsFree() override { return nextFree; }
    bool isListBeingRebuilt() override { return rebuilding; }
    int listEntryCount() override { return entries; }
    int pendingThumbnailRequest() override { return thumbnailRequest; }
    bool thumbnailPanelWanted() override { return panelWanted; }
    bool thumbnailsComplete() override { return thumbnailsDone; }
    bool tryLockThumbnails() override { return ++locksHeld; }
    void unlockThumbnails() override { --locksHeld; }
    void runListWorker(const Started& started) override { run(listRuns, started); }
    void runPreloadWorker(const Started& started) override { run(preloadRuns, started); }
    void runThumbnailWorker(const Started& started) override { run(thumbnailRuns, started); }
    void menuAutoHideCheck() override { ++menuChecks; }

private:
    // Plays a worker that finishes at once. The run is counted before started() is called, so
    // whoever is told of the start can already see the count.
    static void run(std::atomic<int>& runs, const Started& started) {
        ++runs;
        started();
    }
};

class IdleHandlerTest : public ::testing::Test {
protected:
    // The workers are joined first, because one still running could hold a lock legitimately; only
    // afterwards must the count be back at 0.
    void TearDown() override {
        handler.joinWorkers();
        EXPECT_EQ(source.locksHeld, 0) << "a lock was left held";
    }
    FakeSource source;
    // Declared after source, so it is built on a live source and destroyed before it.
    IdleHandler handler{source};
};

// While the suspension object lives, onIdle() hands back its second argument unchanged and does
// nothing else, not even the menu check.
TEST_F(IdleHandlerTest, SuspendedIdleWorkDoesNothing) {
    source.imageShown = true;
    IdleWorkSuspension modalDialog;
    EXPECT_FALSE(handler.onIdle(0, false));
    EXPECT_TRUE(handler.onIdle(0, true));
    EXPECT_EQ(source.listRuns, 0);
    EXPECT_EQ(source.menuChecks, 0);
}

// The result is true although the second argument is false: without the list lock nothing can be
// decided, so the handler asks for another call.
TEST_F(IdleHandlerTest, BusyListAsksToBeCalledAgain) {
    source.listFree = false;
    source.imageShown = true;
    EXPECT_TRUE(handler.onIdle(0, false));
    EXPECT_EQ(source.listRuns, 0);
}

TEST_F(IdleHandlerTest, SingleFileStartsTheListWorker) {
    source.imageShown = true;
    EXPECT_TRUE(handler.onIdle(0, false));
    // The run count is read only after joining, since the worker may otherwise not have got that
    // far.
    handler.joinWorkers();
    EXPECT_EQ(source.listRuns, 1);
    EXPECT_EQ(source.preloadRuns, 0);
    EXPECT_TRUE(handler.listWorkerEverStarted());
    // Later idle calls keep asking for more once a list worker has run.
    EXPECT_TRUE(handler.onIdle(1, false));
}

TEST_F(IdleHandlerTest, PreloadStartsOnlyWhenThereIsRoomAndWork) {
    source.imageShown = true;
    source.fileList = true;
    struct Case {
        bool preloaded, nextFree;
        int expectedRuns;
    };
    // Handler and counters live through all the cases, so expectedRuns is a running total. The
    // first case starts a worker; the second, already preloaded, and the third, with no free slot,
    // leave the total at 1.
    const Case cases[] = {{false, true, 1}, {true, true, 1}, {false, false, 1}};
    for (const Case& c : cases) {
        source.preloaded = c.preloaded;
        source.nextFree = c.nextFree;
        EXPECT_TRUE(handler.onIdle(0, false));
        handler.joinWorkers();
        EXPECT_EQ(source.preloadRuns, c.expectedRuns);
    }
}

// Either way of stopping the prefetch keeps the workers from starting, yet the menu check still
// runs on both calls, which gives 2.
TEST_F(IdleHandlerTest, PrefetchOffOrSuspendedGivesTheFrameworkResult) {
    source.imageShown = true;
    handler.prefetchSwitch = false;
    EXPECT_FALSE(handler.onIdle(0, false));
    handler.prefetchSwitch = true;
    // This counter belongs to the whole process, so it has to be lowered again or later tests
    // would find prefetching suspended.
    ++IdleSuspension::process().prefetch;
    EXPECT_FALSE(handler.onIdle(0, false));
    --IdleSuspension::process().prefetch;
    EXPECT_EQ(source.listRuns, 0);
    EXPECT_EQ(source.menuChecks, 2);
}

TEST_F(IdleHandlerTest, ThumbnailWorkerFollowsPanelRequestAndRebuild) {
    source.fileList = true;
    source.entries = 5;
    struct Case {
        bool panelWanted;
        int request;
        bool rebuilding;
        bool complete;
        int expectedRuns;
    };
    // expectedRuns is a running total here too: a worker starts in the second, fourth and sixth
    // case.
    const Case cases[] = {
        {false, -1, false, false, 0},  // nothing wants thumbnails
        {true, -1, false, false, 1},
        {true, -1, true, false, 1},  // the list is being rebuilt: wait
        {false, 3, true, false, 2},  // an explicit request goes ahead anyway
        {true, -1, false, true, 2},  // every thumbnail is made: no worker
        {true, 2, false, true, 3},   // but a request still is
    };
    for (const Case& c : cases) {
        source.panelWanted = c.panelWanted;
        source.thumbnailRequest = c.request;
        source.rebuilding = c.rebuilding;
        source.thumbnailsDone = c.complete;
        // The result stays the second argument, false, whether or not a thumbnail worker starts.
        EXPECT_FALSE(handler.onIdle(1, false));
        handler.joinWorkers();
        EXPECT_EQ(source.thumbnailRuns, c.expectedRuns);
    }
}

TEST(DocumentIdleWork, SingleImageIsListedByTheListWorker) {
    QTemporaryDir dir;
    for (const char* name : {"a.jpg", "b.jpg", "c.txt"})
        QFile::copy(TESUVO_SOURCE_DIR "/samples/01-landscape-with-exif.jpg", dir.filePath(name));
    decode::BuildDecoderTables({".avi;", ".rm;", true, {}});
    // The hook is process-wide and outlives this test; the lambda captures nothing, so it stays
    // valid.
    filelist::FileListSettings::process().isDecodable = [](const filelist::FileListEntry& e) {
        return decode::IsDecodable(e);
    };

    filelist::Document document;
    document.SetDisplayReady();
    ASSERT_TRUE(document.OpenPath(dir.filePath("b.jpg")));
    ASSERT_TRUE(document.currentSlotHasImage());  // shown before any list exists
    EXPECT_EQ(document.list(), nullptr);
    // -1 stands for no position, as there is no list yet.
    EXPECT_EQ(document.slotPosition(document.currentSlot()), -1);

    // Atomic because the listing is done by a worker, which may report it from its own thread.
    std::atomic<int> listed{0};
    document.onListed = [&] { ++listed; };
    EXPECT_TRUE(document.DocumentTitle(false).startsWith("b.jpg ["));

    DocumentIdleWork work(document);
    IdleHandler handler(work);
    EXPECT_TRUE(handler.onIdle(0, false));
    handler.joinWorkers();
    ASSERT_NE(document.list(), nullptr);
    // The folder holds three files and the list has three entries, while the caption below counts
    // two. b.jpg is thus at zero-based position 1 and shown as 2/2.
    EXPECT_EQ(document.list()->count(), 3);
    // The slot now knows where its entry stands in the new list, and the caption can say so.
    EXPECT_EQ(document.slotPosition(document.currentSlot()), 1);
    EXPECT_EQ(listed, 1);
    EXPECT_TRUE(document.DocumentTitle(false).startsWith("b.jpg (2/2) ["))
        << document.DocumentTitle(false).toStdString();
}

TEST(DocumentIdleWork, TheNextPageWaitsUntilThePageShownIsOnScreen) {
    filelist::Document document;
    document.SetDisplayReady();
    QTemporaryDir dir;
    QFile::copy(TESUVO_SOURCE_DIR "/samples/01-landscape-with-exif.jpg", dir.filePath("a.jpg"));
    decode::BuildDecoderTables({".avi;", ".rm;", true, {}});
    ASSERT_TRUE(document.OpenPath(dir.filePath("a.jpg")));
    DocumentIdleWork work(document);
    // Opening a file does not block the next slot by itself; only the flag set below does.
    EXPECT_TRUE(work.nextSlotIsFree());
    document.setPageAwaitingScreen(true);  // a view has the page to draw
    EXPECT_FALSE(work.nextSlotIsFree());
    document.setPageAwaitingScreen(false);  // ... and has put it on screen
    EXPECT_TRUE(work.nextSlotIsFree());
}

TEST(DocumentIdleWork, IdleTimeFillsTheStoreWithTheListsThumbnails) {
    // The store gets a directory of its own, apart from the pictures being listed.
    QTemporaryDir dir, database;
    ASSERT_TRUE(QDir(dir.path()).mkdir("pictures"));
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        QFile::copy(TESUVO_SOURCE_DIR "/samples/01-landscape-with-exif.jpg",
                    dir.filePath(QString("pictures/") + name));
    decode::BuildDecoderTables({".avi;", ".rm;", true, {}});
    decode::DecodeSettings::process().thumbnailEdge = 128;
    thumbdb::ThumbDBManager& store = thumbdb::ThumbDBManager::process();
    store.Configure("Thumb", database.path(), 1, 96);
    store.setAccessMode(thumbdb::ThumbDBManager::ReadWrite);

    filelist::Document document;
    document.SetDisplayReady();
    // Opening a folder gives the document its list at once, so no list worker has to run first.
    ASSERT_TRUE(document.OpenPath(dir.filePath("pictures")));
    int redraws = 0;
    document.thumbnailPanel().setRedrawRequest([&] { ++redraws; });
    DocumentIdleWork work(document);
    IdleHandler handler(work);
    handler.onIdle(1, false);  // the panel is not wanted: nothing is made
    handler.joinWorkers();
    EXPECT_FALSE(document.list()->thumbnailsComplete());

    document.thumbnailPanel().setWanted(true);
    handler.onIdle(1, false);
    handler.joinWorkers();
    EXPECT_TRUE(document.list()->thumbnailsComplete());
    // One redraw is requested for the whole run, not one for each of the three pictures.
    EXPECT_EQ(redraws, 1);
    for (int i = 0; i < document.list()->count(); ++i) {
        // A fresh slot for each entry, so no picture can be left over from an earlier load.
        decode::ImageSlot probe;
        EXPECT_TRUE(probe.LoadThumbnail(document.list()->at(i), true)) << i;
    }
    // The store outlives this test but its directory does not, so the database is closed before
    // QTemporaryDir deletes the files.
    store.CloseDatabase();
}

}  // namespace
}  // namespace tesuvo::app
