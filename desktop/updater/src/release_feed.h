// The release feed: one HTTP GET that asks whether a release newer than the
// running version exists.
//
// Request: the endpoint with each placeholder "{{current_version}}",
// "{{target}}" and "{{arch}}" (also in its percent-encoded form
// "%7B%7Bcurrent_version%7D%7D", ...) replaced by the running version's text,
// the target ("linux") and the architecture ("x86_64"); the header
// "Accept: application/json"; a time-out of 15 s; no redirect followed.
//
// Answer: one JSON object with
//   "version" (or, when absent, "name")  the release's version text;
//   "notes"                              optional text;
//   "pub_date"                           optional RFC 3339 date-time text;
//   "url", "signature", "format"         either under "platforms" in the
//                                        entry named target + "-" + arch, or
//                                        at the top level;
// where "format" is one of "nsis", "wix", "app" and "appimage".
//
// Failures (all plain texts, none quoting the address): an endpoint that is
// not https (plain http only where allowed and only towards a loopback
// host), no answer, a status outside 200-299, a body that is not such a
// document, a version text that is not a semantic version.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "base/src/failure.h"
#include "base/src/http_client.h"
#include "desktop/updater/src/semver.h"

namespace orvanta::updater {

struct Release {
  std::string version_text;  // as the feed wrote it
  Version version;
  std::optional<std::string> notes;
  std::string url;
  std::string signature;
  std::string format;
};

struct FeedOptions {
  std::string endpoint;
  std::string public_key;  // kept for the feed's signatures; nothing is verified
  Version current_version;
  std::chrono::milliseconds timeout{15'000};
  std::string target;  // empty: the build target's operating system
  std::string arch;    // empty: the build target's architecture
  bool allow_http = false;
};

// The endpoint with its placeholders replaced.
std::string feed_address(std::string_view endpoint, std::string_view current_version,
                         std::string_view target, std::string_view arch);

// Reads a feed document for the platform key `target-arch`.
base::Result<Release> read_release_document(std::string_view body, std::string_view platform_key);

// Whether `text` is an RFC 3339 date-time ("2024-01-02T03:04:05Z",
// fractional seconds and "+01:00"-style offsets allowed), with every field
// in its range.
bool is_rfc3339_date_time(std::string_view text);

class FeedReader {
 public:
  // Fails when the HTTP client cannot be made.
  static base::Result<FeedReader> create(FeedOptions options);

  // Asks the feed; a release only when its version is greater than the
  // running one.
  base::Result<std::optional<Release>> newer_release();

 private:
  FeedReader(FeedOptions options, base::HttpClient http);
  FeedOptions options_;
  base::HttpClient http_;
};

}  // namespace orvanta::updater
