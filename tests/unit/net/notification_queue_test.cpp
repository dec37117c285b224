/*
 * Tests NotificationQueue, which hands notifications to a sender on a worker thread. An empty
 * address is ignored; the first real notification starts the worker and runs the start callback
 * once. Stop waits up to its bound for queued notifications and returns false if the bound runs
 * out, and nothing is queued once it has been called.
 */
#include "lib/net/notification_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mv {
namespace {

using namespace std::chrono_literals;

// Records what the sender receives; the mutex guards `sent` because the sender runs on the worker
// thread, and `each` delays every send.
struct Recorder {
  std::mutex mutex;
  std::vector<std::pair<std::string, bool>> sent;
  NotificationQueue::Sender Sender(std::chrono::milliseconds each = 0ms) {
    return [this, each](const Notification& n) {
      std::this_thread::sleep_for(each);
      std::lock_guard<std::mutex> lock(mutex);
      sent.emplace_back(n.address, n.attach_report);
    };
  }
};

TEST(NotificationQueue, MilestonesAreDeliveredInOrderBeforeTheStopReturns) {
  Recorder recorder;
  int first_uses = 0;
  // Each send takes 20 ms, so Stop must wait for sends still under way and deliver all three in
  // order.
  NotificationQueue queue(recorder.Sender(20ms), [&] { ++first_uses; });
  queue.Notify({"", false, {}});
  EXPECT_FALSE(queue.started()) << "an empty address starts nothing";
  EXPECT_EQ(first_uses, 0);
  queue.Notify({"http://h/started", false, {}});
  queue.Notify({"http://h/failed", true, {}});
  queue.Notify({"http://h/cancel", false, {}});
  EXPECT_TRUE(queue.started());
  EXPECT_EQ(first_uses, 1);
  EXPECT_TRUE(queue.Stop(10s));
  const std::vector<std::pair<std::string, bool>> expected = {
      {"http://h/started", false}, {"http://h/failed", true}, {"http://h/cancel", false}};
  EXPECT_EQ(recorder.sent, expected);
  // Nothing is queued after the stop.
  queue.Notify({"http://h/late", false, {}});
  EXPECT_TRUE(queue.Stop(10s));
  EXPECT_EQ(recorder.sent.size(), 3u);
}

TEST(NotificationQueue, AQueueNeverStartedStopsAtOnce) {
  Recorder recorder;
  NotificationQueue queue(recorder.Sender());
  EXPECT_TRUE(queue.Stop(0ms));
  EXPECT_TRUE(recorder.sent.empty());
}

TEST(NotificationQueue, ARequestThatDoesNotEndHoldsTheStopOnlyForItsBound) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> begun{0};
  {
    // The sender blocks until `release` is set, so the first request holds the worker past Stop's
    // bound.
    NotificationQueue queue([released, &begun](const Notification&) {
      ++begun;
      released.wait();
    });
    queue.Notify({"http://h/hangs", false, {}});
    queue.Notify({"http://h/never", false, {}});
    const auto start = std::chrono::steady_clock::now();
    // Stop must return false after 200 ms instead of waiting for the blocked sender.
    EXPECT_FALSE(queue.Stop(200ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  }
  release.set_value();  // the worker, left to itself, ends now
  // Gives the released worker time to go on; `begun` must still be 1, so the queued second
  // notification was never sent.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(begun.load(), 1) << "the second request was never sent once the first one held the worker";
}

}  // namespace
}  // namespace mv
