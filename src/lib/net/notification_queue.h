// The milestone requests of a run, delivered in order by one worker thread so that no request ever
// holds up the wizard: queued at once, sent one after the other, and at the end waited for, but only
// for a bounded time, so that a server that never answers cannot keep the installer from exiting.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "lib/net/http_request.h"

namespace mv {

// One milestone request: the address (its variables expanded) and, for a failure, the problem
// report it posts.
struct Notification {
  std::string address;
  bool attach_report = false;
  ProblemReport report;
};

class NotificationQueue {
 public:
  // Performs one request; its result is of no interest to the queue.
  using Sender = std::function<void(const Notification& notification)>;
  // Called once, on the first notification, before the worker starts (the run opens its firewall
  // for itself there).
  using FirstUse = std::function<void()>;

  explicit NotificationQueue(Sender send, FirstUse first_use = {});
  // Stops without waiting (Stop with no time).
  ~NotificationQueue();
  NotificationQueue(const NotificationQueue&) = delete;
  NotificationQueue& operator=(const NotificationQueue&) = delete;

  // Queues a request and returns at once. An empty address does nothing; the first address starts
  // the worker. Nothing is queued once the queue has been stopped.
  void Notify(Notification notification);

  // Lets the worker deliver what was queued before this call and end, waiting at most `wait` for
  // it. True when it ended in time (or never started); false when it is still busy: what it has not
  // begun is dropped, and it is left to end after its current request, or with the process. Later
  // calls return at once.
  bool Stop(std::chrono::milliseconds wait);

  bool started() const;

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Notification> items;
    bool stopping = false;
    bool ended = false;
  };
  static void Work(std::shared_ptr<Shared> shared, Sender send);

  Sender send_;
  FirstUse first_use_;
  // Shared with the worker, which may outlive the queue when its last request does not end in time.
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::thread worker_;
  bool started_ = false;
  bool stopped_ = false;
};

}  // namespace mv
