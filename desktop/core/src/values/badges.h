// The small value types of the view that the status and DCP texts fill in:
// the tone of a state in words, a DCP's chips, the state of an incoming
// delivery and one composition row. The view document writes them; the text
// functions only produce them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvanta::view {

// The colour of a state in words (uploads, receptions, shares, archives).
// Written as "active", "neutral", "warning", "success", "error".
enum class BadgeTone : std::uint8_t {
  active = 0,
  neutral = 1,
  warning = 2,
  success = 3,
  error = 4
};

// The rank of a DCP chip: the content kind first, every other chip a detail.
// Written as "kind", "detail".
enum class TagTone : std::uint8_t { kind = 0, detail = 1 };

// One short label of a DCP (kind, languages, duration, size).
struct Tag {
  std::string text;
  TagTone tone = TagTone::detail;

  bool operator==(const Tag&) const = default;
};

// Appends {text, tone} unless the text is blank (White_Space only) or equal,
// byte for byte, to the text of a chip already in `tags`.
void push_tag(std::vector<Tag>& tags, std::string text, TagTone tone);

// One composition of a DCP: its title and its running time in words.
struct CplRow {
  std::string title;
  std::optional<std::string> duration;

  bool operator==(const CplRow&) const = default;
};

// The states of an incoming delivery. A percent runs from 0 to 100.
namespace reception {
struct Preparing {  // the sender's side still prepares the DCP
  std::uint8_t percent = 0;
  bool operator==(const Preparing&) const = default;
};
struct Ready {
  bool operator==(const Ready&) const = default;
};
struct Downloading {
  std::optional<std::uint8_t> percent;
  bool operator==(const Downloading&) const = default;
};
struct Verifying {
  std::optional<std::uint8_t> percent;
  bool operator==(const Verifying&) const = default;
};
struct Paused {
  std::optional<std::uint8_t> percent;
  bool operator==(const Paused&) const = default;
};
struct Downloaded {
  std::optional<std::string> at;  // the completion date in words; none when unreadable
  bool operator==(const Downloaded&) const = default;
};
struct Expired {
  bool operator==(const Expired&) const = default;
};
struct Revoked {
  bool operator==(const Revoked&) const = default;
};
}  // namespace reception

// Tagged by kind, in this order: "preparing", "ready", "downloading",
// "verifying", "paused", "downloaded", "expired", "revoked" (the variant's
// index is the kind's position).
using ReceptionBadge = std::variant<reception::Preparing, reception::Ready, reception::Downloading,
                                    reception::Verifying, reception::Paused, reception::Downloaded,
                                    reception::Expired, reception::Revoked>;

}  // namespace orvanta::view
