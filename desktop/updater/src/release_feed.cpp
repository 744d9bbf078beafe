#include "release_feed.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/src/json.h"
#include "platform/src/build_target.h"

namespace orvanta::updater {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// A member that must be a string when present; nothing when absent or null.
base::Result<std::optional<std::string>> optional_text(const base::JsonValue& object,
                                                       std::string_view key) {
  const base::JsonValue* value = object.find(key);
  if (value == nullptr || value->is_null()) return std::optional<std::string>();
  if (value->type() != base::JsonValue::Type::string) {
    return base::fail("The release's \"" + std::string(key) + "\" is not a text");
  }
  return std::optional<std::string>(value->text());
}

base::Result<std::string> required_text(const base::JsonValue& object, std::string_view key) {
  auto value = optional_text(object, key);
  if (!value) return base::fail(std::move(value.error()));
  if (!*value) return base::fail("The release has no \"" + std::string(key) + "\"");
  return std::move(**value);
}

bool is_known_format(std::string_view format) {
  constexpr std::array<std::string_view, 4> formats = {"nsis", "wix", "app", "appimage"};
  for (std::string_view known : formats) {
    if (format == known) return true;
  }
  return false;
}

// The object that holds "url", "signature" and "format".
base::Result<const base::JsonValue*> download_entry(const base::JsonValue& document,
                                                    std::string_view platform_key) {
  const base::JsonValue* platforms = document.find("platforms");
  if (platforms == nullptr) return &document;
  if (platforms->type() != base::JsonValue::Type::object) {
    return base::fail("The release's \"platforms\" is not an object");
  }
  const base::JsonValue* entry = platforms->find(platform_key);
  if (entry == nullptr) return base::fail("The release has no download for this platform");
  if (entry->type() != base::JsonValue::Type::object) {
    return base::fail("The release's download for this platform is not an object");
  }
  return entry;
}

bool digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
  if (at + count > text.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

int days_in_month(int year, int month) {
  constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[static_cast<std::size_t>(month - 1)];
}

}  // namespace

std::string feed_address(std::string_view endpoint, std::string_view current_version,
                         std::string_view target, std::string_view arch) {
  std::string out(endpoint);
  const std::array<std::pair<std::string_view, std::string_view>, 3> names = {
      {{"current_version", current_version}, {"target", target}, {"arch", arch}}};
  for (const auto& [name, value] : names) {
    replace_all(out, "{{" + std::string(name) + "}}", value);
    replace_all(out, "%7B%7B" + std::string(name) + "%7D%7D", value);
  }
  return out;
}

bool is_rfc3339_date_time(std::string_view text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!digits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' ||
      !digits(text, 5, 2, month) || text[7] != '-' || !digits(text, 8, 2, day) ||
      (text[10] != 'T' && text[10] != 't') || !digits(text, 11, 2, hour) || text[13] != ':' ||
      !digits(text, 14, 2, minute) || text[16] != ':' || !digits(text, 17, 2, second)) {
    return false;
  }
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
      minute > 59 || second > 60) {
    return false;
  }
  std::string_view rest = text.substr(19);
  if (!rest.empty() && rest.front() == '.') {
    std::size_t n = 1;
    while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
    if (n == 1) return false;
    rest.remove_prefix(n);
  }
  if (rest == "Z" || rest == "z") return true;
  int offset_hours = 0, offset_minutes = 0;
  return rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') &&
         digits(rest, 1, 2, offset_hours) && rest[3] == ':' && digits(rest, 4, 2, offset_minutes) &&
         offset_hours <= 23 && offset_minutes <= 59;
}

base::Result<Release> read_release_document(std::string_view body, std::string_view platform_key) {
  auto parsed = base::parse_json(body);
  if (!parsed) return base::fail(std::move(parsed.error()).wrap("The release feed is not JSON"));
  const base::JsonValue& document = *parsed;
  if (document.type() != base::JsonValue::Type::object) {
    return base::fail("The release feed's answer is not an object");
  }
  Release release;
  auto version = optional_text(document, "version");
  if (!version) return base::fail(std::move(version.error()));
  if (!*version) {
    auto name = required_text(document, "name");
    if (!name) return base::fail("The release has no \"version\"");
    *version = std::move(*name);
  }
  release.version_text = std::move(**version);
  auto parsed_version = parse_version(release.version_text);
  if (!parsed_version) return base::fail("The release's version is not a semantic version");
  release.version = std::move(*parsed_version);

  auto notes = optional_text(document, "notes");
  if (!notes) return base::fail(std::move(notes.error()));
  release.notes = std::move(*notes);
  auto date = optional_text(document, "pub_date");
  if (!date) return base::fail(std::move(date.error()));
  if (*date && !is_rfc3339_date_time(**date)) {
    return base::fail("The release's \"pub_date\" is not a date and time");
  }

  auto entry = download_entry(document, platform_key);
  if (!entry) return base::fail(std::move(entry.error()));
  for (auto [key, out] :
       {std::pair{"url", &release.url}, std::pair{"signature", &release.signature},
        std::pair{"format", &release.format}}) {
    auto text = required_text(**entry, key);
    if (!text) return base::fail(std::move(text.error()));
    *out = std::move(*text);
  }
  if (!is_known_format(release.format)) return base::fail("The release's format is not known");
  return release;
}

base::Result<FeedReader> FeedReader::create(FeedOptions options) {
  if (options.target.empty()) options.target = platform::target_os_name();
  if (options.arch.empty()) options.arch = platform::target_arch_name();
  base::HttpClientOptions http;
  http.request_timeout = options.timeout;
  http.connect_timeout = std::min(http.connect_timeout, options.timeout);
  http.allow_http = options.allow_http;
  auto client = base::HttpClient::create(http);
  if (!client) return base::fail(std::move(client.error()).wrap("Cannot make the feed's client"));
  return FeedReader(std::move(options), std::move(*client));
}

FeedReader::FeedReader(FeedOptions options, base::HttpClient http)
    : options_(std::move(options)), http_(std::move(http)) {}

base::Result<std::optional<Release>> FeedReader::newer_release() {
  base::HttpRequest request;
  request.url = feed_address(options_.endpoint, options_.current_version.text(), options_.target,
                             options_.arch);
  request.headers.push_back({"Accept", "application/json"});
  auto response = http_.send(request);
  if (!response)
    return base::fail(std::move(response.error()).wrap("The release feed did not answer"));
  if (response->body_state != base::HttpResponse::BodyState::complete) {
    return base::fail("The release feed's answer broke off");
  }
  if (response->status < 200 || response->status > 299) {
    return base::fail("The release feed answered " + std::to_string(response->status));
  }
  auto release = read_release_document(response->body, options_.target + "-" + options_.arch);
  if (!release) return base::fail(std::move(release.error()));
  if (release->version <= options_.current_version) return std::optional<Release>();
  return std::optional<Release>(std::move(*release));
}

}  // namespace orvanta::updater
