#include "desktop/core/src/text/refusal_text.h"

#include <algorithm>

#include "base/src/unicode.h"
#include "desktop/core/src/text/translate.h"
#include "uploader/src/dcp/inventory.h"

namespace orvanta::text {
namespace {

struct KnownMessage {
  std::string_view message;
  std::string_view key;
};

// Tried in this order; the first prefix that begins the message wins.
constexpr KnownMessage kPrefixes[] = {
    {"DCP hash mismatch: ", "refusal.hash_mismatch"},
    {"DCP size mismatch: ", "refusal.size_mismatch"},
    {"Uploaded file size mismatch: ", "refusal.uploaded_size_mismatch"},
    {"Missing DCP file: ", "refusal.missing_file"},
    {"Fichier manquant : ", "refusal.missing_file"},
    {"Missing PKL hash: ", "refusal.missing_hash"},
    {"Invalid VOLINDEX: ", "refusal.invalid_volindex"},
    {"No VOLINDEX next to ", "refusal.no_volindex"},
};

constexpr KnownMessage kWholeMessages[] = {
    {"Invalid PKL hash", "refusal.invalid_hash"},
    {"VOLINDEX must have Index 1", "refusal.volindex_index"},
    {"No PKL declared in ASSETMAP", "refusal.no_pkl"},
    {"Unsupported PKL hash algorithm", "refusal.unsupported_hash"},
    {"No ASSETMAP or ASSETMAP.xml found", "refusal.no_assetmap"},
    {dcp::kNoAssetMapFound, "refusal.no_assetmap"},
};

constexpr std::string_view kHashMismatch = "DCP hash mismatch: ";

// The last "/" component; "\" is part of a name here.
std::string_view last_component(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string technical_file_text(std::string_view path) {
  return current_text("refusal.technical_file", {{"file", last_component(path)}});
}

}  // namespace

std::string refusal_reason_text(std::string_view message) {
  for (const KnownMessage& known : kPrefixes) {
    if (message.starts_with(known.message)) {
      return current_text(known.key, {{"path", message.substr(known.message.size())}});
    }
  }
  for (const KnownMessage& known : kWholeMessages) {
    if (message == known.message) return current_text(known.key);
  }
  return std::string(message);
}

std::optional<std::string> refusal_technical_text(std::string_view message) {
  if (!message.starts_with(kHashMismatch)) return std::nullopt;
  const std::string_view rest = message.substr(kHashMismatch.size());
  if (!rest.ends_with(')')) return technical_file_text(rest);
  const std::string_view inner = rest.substr(0, rest.size() - 1);
  constexpr std::string_view kSha1 = " (sha1 ";
  const std::size_t sha1 = inner.rfind(kSha1);
  if (sha1 == std::string_view::npos) return technical_file_text(rest);
  const std::string_view path = inner.substr(0, sha1);
  const std::string_view tail = inner.substr(sha1 + kSha1.size());
  constexpr std::string_view kInsteadOf = " instead of ";
  const std::size_t instead = tail.find(kInsteadOf);
  if (instead == std::string_view::npos) return technical_file_text(path);
  return current_text("refusal.technical",
                      {{"file", last_component(path)},
                       {"actual", tail.substr(0, instead)},
                       {"expected", tail.substr(instead + kInsteadOf.size())}});
}

std::string refusal_sentence(std::string_view key, std::string_view reason) {
  return current_text(key, {{"reason", reason}});
}

std::string destination_refusal_text(std::string_view reason) {
  if (base::trim_white_space(reason).empty()) return current_text("refusal.destination_default");
  return refusal_sentence("refusal.destination", reason);
}

std::string ignored_files_text(std::span<const std::string> names, std::uint64_t count) {
  const std::size_t shown = std::min<std::size_t>(names.size(), 3);
  std::string joined;
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) joined += ", ";
    joined += names[i];
  }
  if (count > shown) joined += ", \u2026";
  return translate_count("ignored.files", count, {{"names", joined}});
}

std::string storage_refused_text(std::uint16_t status, bool retrying) {
  return current_text(retrying ? "storage.refused_retrying" : "storage.refused",
                      {{"status", status}});
}

std::string network_waiting_text(engine::NetworkIssue issue, std::uint64_t seconds) {
  std::string_view cause_key = "network.blocked";
  if (issue == engine::NetworkIssue::Offline) cause_key = "network.offline";
  if (issue == engine::NetworkIssue::Unreachable) cause_key = "network.unreachable";
  return current_text("network.waiting",
                      {{"cause", current_text(cause_key)}, {"seconds", seconds}});
}

std::string capitalize_first(std::string_view text) {
  // The first scalar value is the shortest valid UTF-8 prefix (1 to 4 bytes).
  for (std::size_t length = 1; length <= std::min<std::size_t>(4, text.size()); ++length) {
    if (base::is_valid_utf8(text.substr(0, length))) {
      return base::to_upper_full(text.substr(0, length)) + std::string(text.substr(length));
    }
  }
  return std::string(text);
}

}  // namespace orvanta::text
