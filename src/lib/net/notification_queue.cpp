#include "lib/net/notification_queue.h"

#include <system_error>
#include <utility>

namespace mv {

NotificationQueue::NotificationQueue(Sender send, FirstUse first_use)
    : send_(std::move(send)), first_use_(std::move(first_use)) {}

NotificationQueue::~NotificationQueue() { Stop(std::chrono::milliseconds(0)); }

bool NotificationQueue::started() const { return started_; }

void NotificationQueue::Work(std::shared_ptr<Shared> shared, Sender send) {
  std::unique_lock<std::mutex> lock(shared->mutex);
  for (;;) {
    shared->changed.wait(lock, [&] { return !shared->items.empty() || shared->stopping; });
    if (shared->items.empty()) break;  // stopping, with everything before the stop delivered
    const Notification item = std::move(shared->items.front());
    shared->items.pop_front();
    lock.unlock();
    send(item);
    lock.lock();
  }
  shared->ended = true;
  shared->changed.notify_all();
}

void NotificationQueue::Notify(Notification notification) {
  if (notification.address.empty() || stopped_) return;
  if (!started_) {
    started_ = true;
    if (first_use_) first_use_();
    try {
      worker_ = std::thread(Work, shared_, send_);
    } catch (const std::system_error&) {
      stopped_ = true;  // no worker: the run goes on without its notifications
      return;
    }
  }
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->items.push_back(std::move(notification));
  }
  shared_->changed.notify_all();
}

bool NotificationQueue::Stop(std::chrono::milliseconds wait) {
  stopped_ = true;
  if (!worker_.joinable()) return true;
  bool ended;
  {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->stopping = true;
    shared_->changed.notify_all();
    ended = shared_->changed.wait_for(lock, wait, [&] { return shared_->ended; });
    // What the worker has not begun is dropped: it ends after the request it is busy with.
    if (!ended) shared_->items.clear();
  }
  if (ended) {
    worker_.join();
  } else {
    worker_.detach();  // busy with a request that has its own time-outs; the process ends it
  }
  return ended;
}

}  // namespace mv
