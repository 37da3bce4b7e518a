/*
 * Exercises the named lock and the single-instance hand-over, with both sides living in this one
 * process. The listening instance is served by the event loop of the test's thread, so the peers
 * that talk to it run on another thread while waitFor() keeps that loop turning. Each test takes a
 * fresh random name, because locks and sockets are shared between processes.
 */
#include "../support/CoreApplication.h"
#include "../support/TimeScale.h"
#include "platform/NamedLock.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

#include <future>

namespace tesuvo::platform {
namespace {

// The name ends up in the lock and socket file names. The random part is 32 hexadecimal digits
// without braces or hyphens, so tests running side by side do not meet.
QString uniqueName() {
    return "test-" + QUuid::createUuid().toString(QUuid::Id128);
}

// Runs the event loop until the condition holds or the time is up.
template <typename Condition>
bool waitFor(Condition condition, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds without
    // processing events. Events are handled in short slices to have it tested again soon.
    while (!condition()) {
        if (timer.elapsed() > test::scaledMs(timeoutMs)) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class SingleInstanceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureCoreApplication(); }
};

TEST_F(SingleInstanceTest, OnlyTheFirstHolderOwnsAName) {
    const QString name = uniqueName();
    NamedLock first(name);
    // Creating a lock object claims nothing; ownership starts with tryAcquire(). Two objects in
    // one process compete just as two processes would.
    NamedLock second(name);
    EXPECT_TRUE(first.tryAcquire());
    EXPECT_FALSE(second.tryAcquire());
    first.release();
    EXPECT_TRUE(second.tryAcquire());
}

TEST_F(SingleInstanceTest, LockOfADeadProcessIsTakenOver) {
    const QString name = uniqueName();
    // A process that took the lock and died without releasing it.
    QProcess holder;
    holder.start("sh", {"-c", "exit 0"});
    ASSERT_TRUE(holder.waitForFinished());
    // QProcess reports 0 once its process is no longer running, so a high number is used then. The
    // shell has been waited for, which means its own pid is free again.
    const qint64 deadPid = holder.processId() > 0 ? holder.processId() : 999999;
    QFile lockFile(NamedLock::filePathFor(name));
    ASSERT_TRUE(lockFile.open(QIODevice::WriteOnly));
    lockFile.write(QByteArray::number(deadPid) + "\ntesuvo\n" + qgetenv("HOSTNAME") + "\n");
    lockFile.close();

    NamedLock lock(name);
    EXPECT_TRUE(lock.tryAcquire());
}

TEST_F(SingleInstanceTest, SecondStartHandsItsPathToTheFirst) {
    const QString key = uniqueName();
    SingleInstance first(key);
    ASSERT_TRUE(first.acquire());
    SingleInstance second(key);
    EXPECT_FALSE(second.acquire());

    QSignalSpy spy(&first, &SingleInstance::activationRequested);
    for (const QString& path : {QString::fromUtf8("/pictures/画像 1.jpg"), QString()}) {
        // The sender runs on its own thread because the first instance needs this thread's event
        // loop to receive the message.
        auto sent = std::async(std::launch::async,
                               [&] { return SingleInstance::sendToRunning(key, path); });
        ASSERT_TRUE(waitFor([&] { return spy.count() > 0; }));
        EXPECT_TRUE(sent.get());
        // Taking the signal out empties the spy, so the next round waits for a new one. The second
        // round sends an empty path, which must still raise the signal.
        EXPECT_EQ(spy.takeFirst().at(0).toString(), path);
    }
}

TEST_F(SingleInstanceTest, MalformedPeersAreDropped) {
    const QString key = uniqueName();
    SingleInstance first(key);
    ASSERT_TRUE(first.acquire());
    QSignalSpy spy(&first, &SingleInstance::activationRequested);

    // Both messages are eight bytes long, so the refusal does not depend on the peer sending more
    // or hanging up first.
    const QByteArray messages[] = {
        "GARBAGE!",                             // wrong magic
        QByteArray("TSV1\xff\xff\xff\x7f", 8),  // a length past the limit
    };
    for (const QByteArray& message : messages) {
        auto sent = std::async(std::launch::async, [&] {
            // The socket is created inside the task because a Qt socket must be used on the thread
            // that made it. Its state is checked as well, since waitForDisconnected() returns
            // false when the server has already hung up.
            QLocalSocket socket;
            socket.connectToServer(NamedLock::runtimeDir() + "/" + key + ".sock");
            if (!socket.waitForConnected(test::scaledMs(2000))) return false;
            socket.write(message);
            socket.waitForBytesWritten(test::scaledMs(2000));
            // The server hangs up without an answer.
            return socket.waitForDisconnected(test::scaledMs(3000)) ||
                   socket.state() == QLocalSocket::UnconnectedState;
        });
        // Polls the future with a zero wait while events are processed. Calling get() straight
        // away would block the thread that has to drop the peer.
        ASSERT_TRUE(waitFor(
            [&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        EXPECT_TRUE(sent.get());
    }
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(SingleInstance::sendToRunning(uniqueName(), "/x", 500));  // nobody listening
}

}  // namespace
}  // namespace tesuvo::platform
