// A queue between threads with one receiving end and any number of sending ends, bounded or not. Either
// side may go away at any time and the other side learns of it instead of waiting forever: a receiver
// that is gone makes every send fail with BrokenPipe, and once every sender is gone the receiver gets the
// items still queued and then the end of the stream.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "core/result.hpp"

namespace brosk {

namespace channel_detail {

template <class T>
struct State {
  explicit State(std::size_t bound) : bound(bound) {}
  std::mutex mutex;
  std::condition_variable not_empty;
  std::condition_variable not_full;
  std::deque<T> items;
  std::size_t bound;  // 0: unbounded
  std::size_t senders = 1;
  bool receiver_alive = true;
};

}  // namespace channel_detail

template <class T>
class Sender;
template <class T>
class Receiver;
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t bound);

// A sending end. Copies are further sending ends of the same channel. One Sender object is used by one
// thread at a time; different Sender objects of one channel may be used concurrently.
template <class T>
class Sender {
 public:
  Sender() = default;
  Sender(const Sender& other) : state_(other.state_) { add_sender(); }
  Sender& operator=(const Sender& other) {
    if (this != &other) {
      close();
      state_ = other.state_;
      add_sender();
    }
    return *this;
  }
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(Sender&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~Sender() { close(); }

  // Queues the item, waiting while a bounded channel is full. Fails with BrokenPipe, dropping the item,
  // when the receiver is gone (also while waiting) or this sender was closed.
  IoResult<void> send(T item) {
    if (!state_) return broken_pipe();
    std::unique_lock lock(state_->mutex);
    state_->not_full.wait(lock, [&] {
      return !state_->receiver_alive || state_->bound == 0 || state_->items.size() < state_->bound;
    });
    if (!state_->receiver_alive) {
      lock.unlock();
      return broken_pipe();  // `item` is destroyed here, outside the lock
    }
    state_->items.push_back(std::move(item));
    lock.unlock();
    state_->not_empty.notify_one();
    return {};
  }

  // Whether the receiving end still exists.
  bool receiver_alive() const {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    return state_->receiver_alive;
  }

  // Gives up this sending end (the destructor does it too); the last one to go ends the stream.
  void close() {
    if (!state_) return;
    bool last;
    {
      std::lock_guard lock(state_->mutex);
      last = --state_->senders == 0;
    }
    if (last) state_->not_empty.notify_all();
    state_.reset();
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel(std::size_t bound);
  explicit Sender(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}
  void add_sender() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  static std::unexpected<IoError> broken_pipe() {
    return io_fail(IoErrorKind::BrokenPipe, "the receiving end of the channel is gone");
  }
  std::shared_ptr<channel_detail::State<T>> state_;
};

// The receiving end; move-only. Destroying it (or close) is the receiver going away.
template <class T>
class Receiver {
 public:
  Receiver() = default;
  Receiver(Receiver&& other) noexcept : state_(std::move(other.state_)) {}
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close(); }

  // The next item, waiting while the channel is empty and a sender exists; none at the end of the
  // stream (every sender gone and nothing queued). Several threads may call it (and try_receive) at once
  // on one receiver; close and destruction must not overlap those calls.
  std::optional<T> receive() {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    state_->not_empty.wait(lock, [&] { return !state_->items.empty() || state_->senders == 0; });
    return take(lock);
  }

  // The next item, waiting at most until the deadline while the channel is empty and a sender exists;
  // none when nothing came by then or at the end of the stream.
  template <class Clock, class Duration>
  std::optional<T> receive_until(const std::chrono::time_point<Clock, Duration>& deadline) {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    state_->not_empty.wait_until(lock, deadline, [&] { return !state_->items.empty() || state_->senders == 0; });
    return take(lock);
  }

  // The next item if one is queued; never waits.
  std::optional<T> try_receive() {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    return take(lock);
  }

  // True once every sender is gone and nothing is queued: the stream has ended (also for a closed
  // receiver). Never waits.
  bool ended() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->senders == 0 && state_->items.empty();
  }

  // Gives up the receiving end (the destructor does it too): queued items are destroyed and every
  // sender, waiting or not, fails from now on.
  void close() {
    if (!state_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      dropped.swap(state_->items);
    }
    state_->not_full.notify_all();
    state_.reset();
    // `dropped` is destroyed here, outside the lock.
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel(std::size_t bound);
  explicit Receiver(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}
  std::optional<T> take(std::unique_lock<std::mutex>& lock) {
    if (state_->items.empty()) return std::nullopt;
    std::optional<T> item(std::move(state_->items.front()));
    state_->items.pop_front();
    lock.unlock();
    state_->not_full.notify_one();
    return item;
  }
  std::shared_ptr<channel_detail::State<T>> state_;
};

// A new channel holding at most `bound` items (0: no limit), with one sender (copy it for more) and its
// receiver.
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t bound) {
  auto state = std::make_shared<channel_detail::State<T>>(bound);
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace brosk
