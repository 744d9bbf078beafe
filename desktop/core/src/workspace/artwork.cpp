#include <algorithm>

#include "base/src/siphash.h"
#include "desktop/core/src/service/artwork.h"
#include "desktop/core/src/workspace/workspace.h"

namespace orvanta::workspace {

namespace {

// The page holds numbers exactly up to 2^53.
constexpr std::uint64_t kKeyMask = (std::uint64_t{1} << 53) - 1;

}  // namespace

std::uint64_t Workspace::screen_key() const {
  base::SipHash13 hash;
  // TODO: the shown upload's id and its session's request generation on the
  // delivery screen, once the upload session lands.
  hash.add("list");
  hash.add_byte(0xFF);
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
  // TODO: the shown upload's logo, poster and distributor logo, and the
  // uploads' poster thumbnails, once the upload session lands.
  for (const auto& delivery : incoming_deliveries_) {
    if (auto poster = reception_poster(delivery.id)) artwork.thumbnails.push_back(std::move(*poster));
  }
  return artwork;
}

std::uint64_t Workspace::published_artwork() const {
  base::SipHash13 hash;
  hash.add_u64(screen_key());
  hash.add_u64(0);  // no upload shown
  for (std::size_t i = 0; i < uploads_.size(); ++i) hash.add_u64(0);
  for (const auto& delivery : incoming_deliveries_) {
    if (const auto poster = reception_poster(delivery.id)) {
      hash.add_u64(1);
      hash.add(poster->key);
      hash.add_byte(0xFF);
    } else {
      hash.add_u64(0);
    }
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
    // A thread that cannot be had fails this fetch alone: the address stays
    // without image, as after any failed fetch.
    (void)jobs_->try_start([handles = job_handles(), allow_http = core_config_.allow_http,
                            address = std::move(address)] {
      auto thumbnail = service::fetch_artwork(address, allow_http);
      if (thumbnail) thumbnail = service::thumbnail_data_url(*thumbnail);
      send_worker_message(handles.results, handles.wake,
                          ArtworkFetched{address, std::move(thumbnail)});
    });
  }
}

void Workspace::apply(ArtworkFetched&& m) {
  artwork_cache_.insert_or_assign(std::move(m.address), std::move(m.thumbnail));
}

}  // namespace orvanta::workspace
