// The bounded channel: order, the bound, and either end going away while the other waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/channel.hpp"
#include "klna_test_util.hpp"

namespace brosk::test {
namespace {

using namespace std::chrono_literals;

TEST(Channel, DeliversInOrderAndEndsOnlyWhenEverySenderIsGone) {
  within(20s, [] {
    auto [tx, rx] = make_channel<int>(2);
    Sender<int> spare = tx;
    std::thread producer([tx = std::move(tx)]() mutable {
      for (int i = 0; i < 100; ++i) ASSERT_TRUE(tx.send(i).has_value());
    });
    std::vector<int> got;
    for (int i = 0; i < 100; ++i) got.push_back(rx.receive().value());
    producer.join();
    EXPECT_FALSE(rx.try_receive().has_value());  // the spare sender still holds the stream open
    ASSERT_TRUE(spare.send(100).has_value());
    spare.close();
    EXPECT_EQ(rx.receive(), 100);
    EXPECT_FALSE(rx.receive().has_value());
    for (int i = 0; i < 100; ++i) ASSERT_EQ(got[i], i);
  });
}

TEST(Channel, SenderWaitsWhileTheChannelIsFull) {
  within(20s, [] {
    auto [tx, rx] = make_channel<int>(2);
    std::atomic<int> sent{0};
    std::thread producer([&, tx = std::move(tx)]() mutable {
      for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(tx.send(i).has_value());
        ++sent;
      }
    });
    while (sent.load() < 2) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(sent.load(), 2);
    EXPECT_EQ(rx.receive(), 0);
    producer.join();
    EXPECT_EQ(sent.load(), 3);
  });
}

TEST(Channel, ReceiverGoneReleasesAWaitingSenderWithBrokenPipe) {
  within(20s, [] {
    auto [tx, rx] = make_channel<std::shared_ptr<int>>(1);
    auto item = std::make_shared<int>(7);
    ASSERT_TRUE(tx.send(item).has_value());
    std::atomic<bool> blocked_send_done{false};
    IoResult<void> outcome;
    std::thread producer([&, tx = std::move(tx)]() mutable {
      outcome = tx.send(item);  // waits: the channel is full
      blocked_send_done = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(blocked_send_done.load());
    rx.close();
    producer.join();
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().kind(), IoErrorKind::BrokenPipe);
    EXPECT_EQ(item.use_count(), 1);  // the queued copy and the refused one were both released
  });
}

TEST(Channel, SendAfterTheReceiverIsGoneFailsAtOnce) {
  auto [tx, rx] = make_channel<int>(0);
  { auto gone = std::move(rx); }
  auto sent = tx.send(1);
  ASSERT_FALSE(sent.has_value());
  EXPECT_EQ(sent.error().kind(), IoErrorKind::BrokenPipe);
  EXPECT_FALSE(tx.receiver_alive());
}

TEST(Channel, WaitingReceiverSeesTheEndWhenTheSenderGoes) {
  within(20s, [] {
    auto [tx, rx] = make_channel<int>(8);
    std::thread closer([tx = std::move(tx)]() mutable {
      std::this_thread::sleep_for(50ms);
      tx.close();
    });
    EXPECT_FALSE(rx.receive().has_value());
    closer.join();
  });
}

TEST(Channel, UnboundedNeverWaits) {
  auto [tx, rx] = make_channel<int>(0);
  for (int i = 0; i < 10000; ++i) ASSERT_TRUE(tx.send(i).has_value());
  EXPECT_EQ(rx.try_receive(), 0);
}

TEST(Channel, SeveralReceivingThreadsShareOneReceiver) {
  within(30s, [] {
    auto [tx, rx] = make_channel<int>(4);
    std::atomic<long> sum{0};
    std::vector<std::thread> takers;
    for (int t = 0; t < 4; ++t)
      takers.emplace_back([&] {
        while (auto v = rx.receive()) sum += *v;
      });
    for (int i = 1; i <= 1000; ++i) ASSERT_TRUE(tx.send(i).has_value());
    tx.close();
    for (auto& t : takers) t.join();
    EXPECT_EQ(sum.load(), 500500);
  });
}

}  // namespace
}  // namespace brosk::test
