// The images of an upload's delivery: which addresses are fetched, and which
// answers are kept (only those of the current request generation).
#include <utility>

#include "desktop/core/src/session/session_jobs.h"
#include "desktop/core/src/session/upload_session.h"

namespace orvanta::session {

namespace {

// The logo address a company's branding names: its member "logo_url" when
// the branding is an object and that member a string.
std::optional<std::string> branding_logo(const base::JsonValue& branding) {
  if (branding.type() != base::JsonValue::Type::object) return std::nullopt;
  const base::JsonValue* logo = branding.find("logo_url");
  if (logo == nullptr || logo->type() != base::JsonValue::Type::string) return std::nullopt;
  return logo->text();
}

}  // namespace

void UploadSession::set_logo_url(std::optional<std::string> url) {
  if (url == fields_.logo_url) return;
  fields_.logo_url = std::move(url);
  if (!session_) return;
  next_request_generation();
  ++fields_.artwork_generation;
  fields_.logo.reset();
  request_artwork();
}

void UploadSession::request_artwork() {
  if (!session_) return;
  const std::optional<std::string> addresses[] = {
      fields_.logo_url ? fields_.logo_url : branding_logo(session_->company.branding),
      session_->context.poster_url,
      session_->context.distributor_logo_url,
  };
  if (!env_.artwork_queue) {
    env_.artwork_queue = service::make_artwork_queue(env_.artwork_times);
  }
  for (std::size_t kind = 0; kind < std::size(addresses); ++kind) {
    if (!addresses[kind]) continue;
    ArtworkRequest request{channel_.sender,
                           *addresses[kind],
                           wake_,
                           fields_.request_generation,
                           config_.allow_http,
                           static_cast<ArtworkKind>(kind),
                           shown_,
                           env_.artwork_times};
    std::string host = service::artwork_host(request.address);
    // Its answer is taken only while it answers the current request of a
    // session still there.
    auto wanted = [asked = std::weak_ptr(asked_generation_), mine = fields_.request_generation] {
      const auto current = asked.lock();
      return current && current->load() == mine;
    };
    env_.artwork_queue->submit({
        .run =
            [request = std::move(request), fetch = env_.fetch_artwork]() mutable {
              return run_session_artwork_job(std::move(request), fetch);
            },
        .host = std::move(host),
        .shown = shown_,
        .wanted = std::move(wanted),
    });
  }
}

void UploadSession::next_request_generation() {
  ++fields_.request_generation;
  asked_generation_->store(fields_.request_generation);
}

void UploadSession::apply_artwork(ArtworkResult& result) {
  if (result.generation != fields_.request_generation || !session_) return;
  ++fields_.artwork_generation;
  switch (result.kind) {
    case ArtworkKind::logo:
      fields_.logo = std::move(result.data_url);
      break;
    case ArtworkKind::poster:
      fields_.poster = std::move(result.data_url);
      fields_.poster_thumbnail = std::move(result.thumbnail);
      break;
    case ArtworkKind::distributor_logo:
      fields_.distributor_logo = std::move(result.data_url);
      break;
  }
}

std::optional<std::pair<std::string, std::string>> UploadSession::poster_source(
    std::string_view delivery_id) const {
  if (!fields_.poster || !fields_.poster_thumbnail) return std::nullopt;
  return std::pair{std::string(delivery_id) + "/" + std::to_string(fields_.request_generation),
                   *fields_.poster_thumbnail};
}

}  // namespace orvanta::session
