// An image host on loopback HTTP for the artwork tests, which holds its
// answers until it is let go, and a wait for a condition with a generous
// bound.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "testing/src/wait_until.h"

namespace orvanta::service::test {

// An image host that holds its posters until it is let go: either the whole
// answer (a host slow to answer) or all but the first bytes of its body (a
// trickling body). It counts the posters it holds and every request it
// was asked, serves quick ones at once under another path, and answers 404
// to any other.
class HeldImageHost {
 public:
  enum class Hold : std::uint8_t { answer, rest_of_body };
  static constexpr std::size_t kFirstBytes = 512;

  HeldImageHost(std::string image, Hold hold) : image_(std::move(image)) {
    // Room to hold every request that could come at once.
    server_.new_task_queue = [] { return new httplib::ThreadPool(64); };
    server_.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
      ++asked_;
      return httplib::Server::HandlerResponse::Unhandled;
    });
    server_.Get(R"(/posters/\d+)",
                [this, hold](const httplib::Request&, httplib::Response& answer) {
                  if (hold == Hold::answer) {
                    wait_to_be_let_go();
                    answer.set_content(image_, "image/jpeg");
                    return;
                  }
                  answer.set_content_provider(
                      image_.size(), "image/jpeg",
                      [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        if (offset == 0) return sink.write(image_.data(), kFirstBytes);
                        wait_to_be_let_go();
                        return sink.write(image_.data() + offset, image_.size() - offset);
                      });
                });
    server_.Get(R"(/quick/\d+)", [this](const httplib::Request&, httplib::Response& answer) {
      answer.set_content(image_, "image/jpeg");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    listener_ = std::thread([this] { server_.listen_after_bind(); });
    // Answers once before it is handed out: its threads are all there.
    httplib::Client client("127.0.0.1", port_);
    (void)client.Get("/quick/0");
  }
  ~HeldImageHost() {
    let_go();
    server_.stop();
    listener_.join();
  }

  std::string address(std::size_t n) const { return base() + "/posters/" + std::to_string(n); }
  std::string quick(std::size_t n) const { return base() + "/quick/" + std::to_string(n); }
  std::string missing(std::size_t n) const { return base() + "/missing/" + std::to_string(n); }
  void let_go() {
    std::lock_guard lock(mutex_);
    open_ = true;
    let_go_.notify_all();
  }
  std::size_t held() const {
    std::lock_guard lock(mutex_);
    return held_;
  }
  std::size_t asked() const { return asked_; }

 private:
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void wait_to_be_let_go() {
    std::unique_lock lock(mutex_);
    ++held_;
    let_go_.wait(lock, [&] { return open_; });
    --held_;
  }

  const std::string image_;
  httplib::Server server_;
  int port_ = 0;
  std::thread listener_;
  mutable std::mutex mutex_;
  std::condition_variable let_go_;
  bool open_ = false;
  std::size_t held_ = 0;
  std::atomic<std::size_t> asked_ = 0;
};

// True once `done` holds, false when it still does not after `bound` (by
// default long enough for a sanitized build on a busy machine: a wait that
// holds at last costs only its own time).
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::seconds bound = std::chrono::seconds(60)) {
  return testing::wait_until(done, bound);
}

}  // namespace orvanta::service::test
