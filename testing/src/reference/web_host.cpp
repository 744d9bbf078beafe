// The web host outside the service: artwork images and the release feed.
#include <memory>

#include <httplib.h>

#include "testing/src/reference/exchange.h"

namespace orvanta::testing {

namespace reference {

void handle_image(Exchange& exchange) {
  std::optional<ImageSetup> image;
  {
    std::lock_guard lock(exchange.state.mutex);
    auto found = exchange.state.images.find(exchange.captures[0]);
    if (found != exchange.state.images.end()) image = found->second;
  }
  if (!image) {
    exchange.answer_error(404, "not_found");
    return;
  }
  if (image->redirect_to) {
    exchange.response.set_header("Location", *image->redirect_to);
    exchange.answer_raw(301, std::move(image->bytes), image->content_type);
    return;
  }
  if (!image->without_length) {
    exchange.answer_raw(200, std::move(image->bytes), image->content_type);
    return;
  }
  auto bytes = std::make_shared<std::string>(std::move(image->bytes));
  exchange.response.status = 200;
  exchange.response.set_chunked_content_provider(
      image->content_type, [bytes](std::size_t offset, httplib::DataSink& sink) {
        constexpr std::size_t kChunk = 64 * 1024;
        if (offset < bytes->size()) {
          const std::size_t count = std::min(kChunk, bytes->size() - offset);
          return sink.write(bytes->data() + offset, count);
        }
        sink.done();
        return true;
      });
}

void handle_release_feed(Exchange& exchange) {
  std::optional<std::string> document;
  {
    std::lock_guard lock(exchange.state.mutex);
    document = exchange.state.release_feed;
  }
  if (!document) {
    exchange.answer_error(404, "not_found");
    return;
  }
  exchange.answer_raw(200, std::move(*document), "application/json");
}

}  // namespace reference

std::string ReferenceService::put_image(ImageSetup setup) {
  const std::string address = state_->url(Role::web) + "/images/" + setup.name;
  std::lock_guard lock(state_->mutex);
  std::string name = setup.name;
  state_->images.insert_or_assign(std::move(name), std::move(setup));
  return address;
}

void ReferenceService::set_release_feed(std::string document) {
  std::lock_guard lock(state_->mutex);
  state_->release_feed = std::move(document);
}

}  // namespace orvanta::testing
