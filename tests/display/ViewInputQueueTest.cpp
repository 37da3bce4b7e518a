#include "display/ViewInputQueue.h"

#include <gtest/gtest.h>

#include <string>

namespace tesuvo::display {
namespace {

TEST(ViewInputQueue, RunsInArrivalOrderAndStopsWhenBusyAgain) {
    ViewInputQueue queue;
    std::string ran;
    bool busy = false;
    queue.push([&] { ran += 'a'; });
    queue.push([&] {
        ran += 'b';
        busy = true;  // starts another animation
    });
    queue.push([&] { ran += 'c'; });
    queue.drain([&] { return busy; });
    EXPECT_EQ(ran, "ab");
    EXPECT_EQ(queue.size(), 1u);

    queue.drain([&] { return busy; });  // still busy: nothing runs
    EXPECT_EQ(ran, "ab");
    busy = false;
    queue.drain([&] { return busy; });
    EXPECT_EQ(ran, "abc");
    EXPECT_TRUE(queue.empty());
}

// An action that queues follow-ups (the rest of a key's command list after a command that
// animates) has them run next, before the input that was already waiting.
TEST(ViewInputQueue, FollowUpsOfAnActionRunBeforeTheWaitingInput) {
    ViewInputQueue queue;
    std::string ran;
    bool busy = false;
    queue.push([&] {
        ran += 'a';
        busy = true;
        queue.push([&] { ran += '1'; });
        queue.push([&] { ran += '2'; });
    });
    queue.push([&] { ran += 'b'; });
    queue.drain([&] { return busy; });
    EXPECT_EQ(ran, "a");
    busy = false;
    queue.drain([&] { return busy; });
    EXPECT_EQ(ran, "a12b");
}

TEST(ViewInputQueue, ADrainFromInsideAnActionDoesNothingAndAThrowLeavesItUsable) {
    ViewInputQueue queue;
    std::string ran;
    const auto idle = [] { return false; };
    queue.push([&] {
        ran += 'a';
        queue.drain(idle);  // a nested event loop ticking
        EXPECT_TRUE(queue.draining());
    });
    queue.push([&] { ran += 'b'; });
    queue.drain(idle);
    EXPECT_EQ(ran, "ab");
    EXPECT_FALSE(queue.draining());

    queue.push([] { throw 1; });
    EXPECT_ANY_THROW(queue.drain(idle));
    EXPECT_FALSE(queue.draining());
    queue.push([&] { ran += 'c'; });
    queue.drain(idle);
    EXPECT_EQ(ran, "abc");
}

}  // namespace
}  // namespace tesuvo::display
