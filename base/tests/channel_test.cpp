#include "base/src/channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace orvanta::base {
namespace {

using namespace std::chrono_literals;

// Long enough for a thread that is not blocked to have finished its send.
constexpr auto kSettle = 50ms;

TEST(Channel, SendBlocksAtCapacityUntilTheReceiverTakesOne) {
  auto channel = Channel<int>::open(2);
  ASSERT_TRUE(channel.sender.send(1));
  ASSERT_TRUE(channel.sender.send(2));

  auto third = std::async(std::launch::async, [&] { return channel.sender.send(3); });
  EXPECT_EQ(third.wait_for(kSettle), std::future_status::timeout) << "a full channel took a third";

  EXPECT_EQ(channel.receiver.try_receive(), 1);
  EXPECT_TRUE(third.get());
  EXPECT_EQ(channel.receiver.try_receive(), 2);
  EXPECT_EQ(channel.receiver.try_receive(), 3);
  EXPECT_EQ(channel.receiver.try_receive(), std::nullopt);
}

TEST(Channel, ReceiverDroppedWakesABlockedSenderWhichFails) {
  auto channel = Channel<int>::open(1);
  ASSERT_TRUE(channel.sender.send(1));
  auto blocked = std::async(std::launch::async, [&] { return channel.sender.send(2); });
  ASSERT_EQ(blocked.wait_for(kSettle), std::future_status::timeout);

  { auto gone = std::move(channel.receiver); }

  ASSERT_EQ(blocked.wait_for(5s), std::future_status::ready) << "the sender hangs";
  EXPECT_FALSE(blocked.get());
  EXPECT_FALSE(channel.sender.send(3)) << "a send after the receiver left succeeded";
}

TEST(Channel, MessagesLeftInAClosedChannelAreReleased) {
  auto channel = Channel<std::shared_ptr<int>>::open(4);
  auto payload = std::make_shared<int>(7);
  ASSERT_TRUE(channel.sender.send(payload));
  { auto gone = std::move(channel.receiver); }
  // The sender still holds the channel; the queued copy must be gone anyway.
  EXPECT_EQ(payload.use_count(), 1);
}

TEST(Channel, EachSendersOrderIsKeptAcrossThreads) {
  constexpr int kSenders = 4;
  constexpr int kEach = 500;
  auto channel = Channel<std::pair<int, int>>::open(3);
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([sender = channel.sender, s] {
      for (int i = 0; i < kEach; ++i) ASSERT_TRUE(sender.send({s, i}));
    });
  }
  std::map<int, int> next;
  int received = 0;
  while (received < kSenders * kEach) {
    auto message = channel.receiver.try_receive();
    if (!message) {
      std::this_thread::yield();
      continue;
    }
    EXPECT_EQ(message->second, next[message->first]) << "sender " << message->first;
    next[message->first] = message->second + 1;
    ++received;
  }
  for (auto& t : senders) t.join();
  EXPECT_EQ(channel.receiver.try_receive(), std::nullopt);
}

TEST(Channel, ManyBlockedSendersAllFailWhenTheReceiverLeaves) {
  auto channel = Channel<int>::open(1);
  ASSERT_TRUE(channel.sender.send(0));
  std::atomic<int> failed{0};
  std::vector<std::thread> senders;
  for (int s = 0; s < 4; ++s) {
    senders.emplace_back([sender = channel.sender, &failed] {
      if (!sender.send(1)) ++failed;
    });
  }
  std::this_thread::sleep_for(kSettle);
  { auto gone = std::move(channel.receiver); }
  for (auto& t : senders) t.join();
  EXPECT_EQ(failed.load(), 4);
}

}  // namespace
}  // namespace orvanta::base
