#include "update_checker.h"

#include <exception>
#include <utility>

#include "base/src/unicode.h"
#include "base/src/url.h"

namespace orvanta::updater {
namespace {

// The download address and signature that an offered release must carry.
base::Result<void> check_download(const Release& release) {
  auto url = base::parse_url(release.url);
  if (!url) return base::fail("The release's download address cannot be read");
  if (url->scheme != "https" || url->has_credentials || url->has_fragment) {
    return base::fail("The release's download address is not a plain https address");
  }
  if (base::trim_white_space(release.signature).empty()) {
    return base::fail("The release is not signed");
  }
  return {};
}

}  // namespace

base::Result<std::optional<Release>> check_update(const UpdaterSettings& settings,
                                                  bool allow_http) {
  FeedOptions options;
  options.endpoint = settings.endpoint;
  options.public_key = settings.public_key;
  options.current_version = settings.current_version;
  options.allow_http = allow_http;
  auto reader = FeedReader::create(std::move(options));
  if (!reader) return base::fail(std::move(reader.error()));
  auto release = reader->newer_release();
  if (!release) return base::fail(std::move(release.error()));
  if (!*release) return std::optional<Release>();
  // The reader already knows it is newer; a pre-release is never offered.
  if (!(*release)->version.pre.empty()) return std::optional<Release>();
  if (auto download = check_download(**release); !download) {
    return base::fail(std::move(download.error()));
  }
  return release;
}

UpdateOffer offer_from_release(const Release& release, std::uint64_t check) {
  return UpdateOffer{release.version_text, release.notes, check};
}

UpdateChecker::UpdateChecker(UpdaterSettings settings, std::shared_ptr<state::BusyGuard> busy,
                             bool allow_http)
    : settings_(std::move(settings)), busy_(std::move(busy)), allow_http_(allow_http) {}

std::expected<std::optional<UpdateOffer>, UpdateCheckError> UpdateChecker::check() {
  std::lock_guard lock(mutex_);
  ++checks_;
  release_.reset();
  base::Result<std::optional<Release>> found = base::fail("The check did not run");
  try {
    found = check_update(settings_, allow_http_);
  } catch (const std::exception&) {
    // A failed check must never take the caller's thread with it.
  }
  if (!found) return std::unexpected(UpdateCheckError::check_failed);
  release_ = std::move(*found);
  if (!release_) return std::optional<UpdateOffer>();
  return std::optional<UpdateOffer>(offer_from_release(*release_, checks_));
}

std::uint64_t UpdateChecker::checks() const {
  std::lock_guard lock(mutex_);
  return checks_;
}

}  // namespace orvanta::updater
