#include <algorithm>

#include "base/src/siphash.h"
#include "desktop/core/src/service/artwork.h"
#include "desktop/core/src/service/artwork_queue.h"
#include "desktop/core/src/session/upload_session.h"
#include "desktop/core/src/workspace/workspace.h"

namespace orvanta::workspace {

namespace {

// The page holds numbers exactly up to 2^53.
constexpr std::uint64_t kKeyMask = (std::uint64_t{1} << 53) - 1;

// The session of an uploads entry, if any.
const session::UploadSession* session_of(const UploadEntry* entry) {
  return entry != nullptr ? entry->session.get() : nullptr;
}

// The poster thumbnail an upload offers the list rows: "<id>/<request
// generation>" and the image.
std::optional<view::ArtworkImage> upload_poster(const UploadEntry& entry) {
  if (!entry.session) return std::nullopt;
  auto source = entry.session->poster_source(entry.delivery_id);
  if (!source) return std::nullopt;
  return view::ArtworkImage{std::move(source->first), std::move(source->second)};
}

void add_thumbnail_key(base::SipHash13& hash, const std::optional<view::ArtworkImage>& image) {
  if (!image) {
    hash.add_u64(0);
    return;
  }
  hash.add_u64(1);
  hash.add(image->key);
  hash.add_byte(0xFF);
}

}  // namespace

// Every list-like screen shares the key of "list"; the delivery screen's
// changes with the upload shown and with each opening of its session.
std::uint64_t Workspace::screen_key() const {
  base::SipHash13 hash;
  const UploadEntry* shown = shown_upload();
  if (const auto* session = session_of(shown)) {
    hash.add(shown->delivery_id);
    hash.add_byte(0xFF);
    hash.add_u64(session->fields().request_generation);
  } else {
    hash.add("list");
    hash.add_byte(0xFF);
  }
  return hash.finish() & kKeyMask;
}

std::optional<view::ArtworkImage> Workspace::reception_poster(std::string_view id) const {
  const auto delivery = std::ranges::find(incoming_deliveries_, id, &service::Delivery::id);
  if (delivery == incoming_deliveries_.end() || !delivery->poster_url) return std::nullopt;
  const auto cached = artwork_cache_.find(*delivery->poster_url);
  if (cached == artwork_cache_.end() || !cached->second) return std::nullopt;
  return view::ArtworkImage{"reception/" + std::string(id), *cached->second};
}

view::Artwork Workspace::artwork() const {
  view::Artwork artwork;
  artwork.generation = screen_key();
  if (const auto* session = session_of(shown_upload()); session && session->session_record()) {
    artwork.logo = session->fields().logo;
    artwork.poster = session->fields().poster;
    artwork.distributor_logo = session->fields().distributor_logo;
  }
  for (const auto& entry : uploads_) {
    if (auto poster = upload_poster(entry)) artwork.thumbnails.push_back(std::move(*poster));
  }
  for (const auto& delivery : incoming_deliveries_) {
    if (auto poster = reception_poster(delivery.id))
      artwork.thumbnails.push_back(std::move(*poster));
  }
  return artwork;
}

std::uint64_t Workspace::published_artwork() const {
  base::SipHash13 hash;
  hash.add_u64(screen_key());
  if (const auto* session = session_of(shown_upload())) {
    hash.add_u64(1);
    hash.add_u64(session->fields().artwork_generation);
  } else {
    hash.add_u64(0);
  }
  for (const auto& entry : uploads_) add_thumbnail_key(hash, upload_poster(entry));
  for (const auto& delivery : incoming_deliveries_) {
    add_thumbnail_key(hash, reception_poster(delivery.id));
  }
  return hash.finish();
}

void Workspace::fetch_artwork() {
  std::vector<std::string> addresses;
  for (const auto& delivery : incoming_deliveries_) {
    if (delivery.poster_url && !artwork_cache_.contains(*delivery.poster_url)) {
      addresses.push_back(*delivery.poster_url);
    }
  }
  for (auto& address : addresses) {
    // Asked once per run, whatever the outcome.
    artwork_cache_.try_emplace(address, std::nullopt);
    artwork_asked_.insert(address);
    // However long the list, only the queue's few workers fetch at once; an
    // address that waits holds no thread and no connection.
    std::string host = service::artwork_host(address);
    artwork_queue_->submit({
        .run =
            [handles = job_handles(), allow_http = core_config_.allow_http,
             times = session_environment_.artwork_times, address = std::move(address)] {
              service::HostAnswer answer = service::HostAnswer::answered;
              auto thumbnail = service::fetch_thumbnail(address, allow_http, times, &answer);
              send_worker_message(handles, ArtworkFetched{address, std::move(thumbnail)});
              return answer;
            },
        .host = std::move(host),
        .shown = nullptr,
        .wanted = [asked = artwork_sign_in_,
                   mine = sign_in_generation_] { return asked->load() == mine; },
    });
  }
}

void Workspace::drop_ended_artwork() {
  artwork_sign_in_->store(sign_in_generation_);
  artwork_queue_->drop_unwanted();
  for (const auto& address : artwork_asked_) {
    const auto cached = artwork_cache_.find(address);
    if (cached != artwork_cache_.end() && !cached->second) artwork_cache_.erase(cached);
  }
  artwork_asked_.clear();
}

void Workspace::mark_shown_upload() {
  const UploadEntry* shown = shown_upload();
  for (const auto& entry : uploads_) entry.session->set_shown(&entry == shown);
  // A session shown since its images were queued: they go first now.
  artwork_queue_->reconsider();
}

void Workspace::apply(ArtworkFetched&& m) {
  artwork_asked_.erase(m.address);
  artwork_cache_.insert_or_assign(std::move(m.address), std::move(m.thumbnail));
}

void Workspace::apply_ended_artwork(ArtworkFetched&& m) {
  if (m.thumbnail) artwork_cache_.insert_or_assign(std::move(m.address), std::move(m.thumbnail));
}

}  // namespace orvanta::workspace
