#include "errors.h"

#include <array>
#include <span>

#include "base/src/ascii.h"
#include "base/src/http_client.h"

namespace orvanta::engine {
namespace {

bool holds_any(std::string_view text, std::span<const std::string_view> phrases) {
  for (auto phrase : phrases) {
    if (text.find(phrase) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

std::string_view issue_text(NetworkIssue issue) {
  switch (issue) {
    case NetworkIssue::Offline:
      return "Offline";
    case NetworkIssue::Unreachable:
      return "Unreachable";
    case NetworkIssue::Blocked:
      return "Blocked";
  }
  return "Unreachable";
}

std::string_view issue_json_value(NetworkIssue issue) {
  switch (issue) {
    case NetworkIssue::Offline:
      return "offline";
    case NetworkIssue::Unreachable:
      return "unreachable";
    case NetworkIssue::Blocked:
      return "blocked";
  }
  return "unreachable";
}

std::string ChecksumMismatch::text() const { return "checksum_mismatch: " + path; }

std::string StorageRefused::text() const {
  return "The storage refused " + path + " (" + std::to_string(status) + ")";
}

std::string NetworkError::text() const {
  return "Network " + std::string(issue_text(issue)) + ": " + detail;
}

std::string HttpError::text() const {
  return "Service returned " + std::to_string(status) + ": " + detail;
}

std::string StorageRefusal::text() const {
  return "Storage refused part " + std::to_string(part) + " of " + path + " (" +
         std::to_string(status) + ")";
}

NetworkIssue classify_transport_text(std::string_view text) {
  static constexpr std::array<std::string_view, 8> kOffline = {
      "dns error",
      "failed to lookup address",
      "name or service not known",
      "nodename nor servname",
      "no such host",
      "temporary failure in name resolution",
      "network is unreachable",
      "no route to host",
  };
  static constexpr std::array<std::string_view, 4> kBlocked = {"certificate", "tls", "handshake",
                                                               "proxy"};
  const std::string lower = base::ascii_lower(text);
  if (holds_any(lower, kOffline)) return NetworkIssue::Offline;
  if (holds_any(lower, kBlocked)) return NetworkIssue::Blocked;
  return NetworkIssue::Unreachable;
}

EngineFailure network_error(const base::Failure& transport_failure) {
  // The transport's texts are built from fixed texts and never hold the
  // request's address, so the whole chain can serve as the detail.
  std::string detail = transport_failure.full_text();
  const NetworkIssue issue = classify_transport_text(detail);
  return base::Failure::of(NetworkError{issue, std::move(detail)});
}

EngineFailure request_failure(base::Failure client_failure) {
  if (client_failure.is<base::TransportFailure>()) return network_error(client_failure);
  return client_failure;
}

EngineFailure http_status_error(std::uint16_t status, std::string detail, std::string code) {
  switch (status) {
    case 407:
      return base::Failure::of(
          NetworkError{NetworkIssue::Blocked, "Proxy authentication required"});
    case 429:
    case 502:
    case 503:
    case 504:
      return base::Failure::of(NetworkError{
          NetworkIssue::Unreachable, "Service returned " + std::to_string(status) + ": " + detail});
    default:
      return base::Failure::of(HttpError{status, std::move(detail), std::move(code)});
  }
}

std::optional<std::string> http_error_detail(const EngineFailure& failure) {
  const auto* error = failure.find<HttpError>();
  if (error == nullptr) return std::nullopt;
  return error->code;
}

}  // namespace orvanta::engine
