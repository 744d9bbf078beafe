#include "events.h"

#include "platform/src/build_target.h"

namespace orvanta::engine {
namespace {

namespace ev = download_events;
using base::JsonValue;

DownloadJournalRow row(JournalLevel level, std::string code, std::string message = {},
                       JsonValue data = JsonValue::object()) {
  return {std::move(level), std::move(code), std::move(message), std::move(data), true};
}

// The platform this client was built for, as the receiver's journal names it.
std::string platform_name() {
  return std::string(platform::target_os_name()) + "/" + std::string(platform::target_arch_name());
}

}  // namespace

DownloadEventSink::DownloadEventSink(Journal* journal, DownloadCallback callback)
    : journal_(journal), callback_(std::move(callback)) {}

std::optional<DownloadJournalRow> DownloadEventSink::row_for(const DownloadRunEvent& event) {
  return std::visit(
      [this](const auto& e) -> std::optional<DownloadJournalRow> {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ev::Waiting>) {
          if (last_waiting_ == e) return std::nullopt;
          last_waiting_ = e;
          return row(
              JournalLevel::info, "download.waiting", {},
              JsonValue::object({{"files_ready", e.files_ready}, {"files_total", e.files_total}}));
        } else if constexpr (std::is_same_v<E, ev::Progress>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<E, ev::FileDownloaded>) {
          return row(JournalLevel::info, "file.downloaded", e.path);
        } else if constexpr (std::is_same_v<E, ev::ChecksumRetry>) {
          return row(JournalLevel::warning, "file.checksum_retry", e.path);
        } else if constexpr (std::is_same_v<E, ev::Verifying>) {
          if (verifying_recorded_) return std::nullopt;
          verifying_recorded_ = true;
          return row(JournalLevel::info, "dcp_check.started");
        } else if constexpr (std::is_same_v<E, ev::Completed>) {
          return row(JournalLevel::info, "download.completed");
        } else if constexpr (std::is_same_v<E, ev::Paused>) {
          return row(JournalLevel::info, "download.paused");
        } else if constexpr (std::is_same_v<E, ev::NetworkWaiting>) {
          if (last_issue_ == e.issue) return std::nullopt;
          last_issue_ = e.issue;
          auto r = row(JournalLevel::warning, "network.waiting", {},
                       JsonValue::object({{"issue", JsonValue(issue_json_value(e.issue))},
                                          {"retry_in_secs", e.retry_in_secs},
                                          {"waited_secs", e.waited_secs}}));
          r.send = false;
          return r;
        } else if constexpr (std::is_same_v<E, ev::NetworkRestored>) {
          last_issue_.reset();
          return row(JournalLevel::info, "network.restored", {},
                     JsonValue::object({{"waited_secs", e.waited_secs}}));
        } else if constexpr (std::is_same_v<E, ev::Revoked>) {
          return row(JournalLevel::warning, "download.revoked");
        } else if constexpr (std::is_same_v<E, ev::Expired>) {
          return row(JournalLevel::warning, "download.expired");
        } else if constexpr (std::is_same_v<E, ev::ImportFailed>) {
          return row(JournalLevel::error, "import.failed", e.message,
                     JsonValue::object({{"code", e.code}}));
        } else {
          static_assert(std::is_same_v<E, ev::NotEnoughSpace>);
          return row(JournalLevel::error, "disk.not_enough_space", {},
                     JsonValue::object({{"missing_bytes", e.missing_bytes}}));
        }
      },
      event);
}

void DownloadEventSink::emit(DownloadRunEvent event) {
  auto journal_row = row_for(event);
  if (journal_row && journal_ != nullptr) write_row(*journal_, *journal_row);
  if (callback_) callback_(std::move(event));
}

DownloadJournalRow download_started_row(std::uint64_t file_count, std::uint64_t total_bytes,
                                        bool resumed) {
  return row(JournalLevel::info, "download.started", {},
             JsonValue::object({{"file_count", file_count},
                                {"platform", JsonValue(platform_name())},
                                {"resumed", resumed},
                                {"total_bytes", total_bytes}}));
}

void write_row(Journal& journal, const DownloadJournalRow& row) {
  journal.record(row.level, row.code, row.message, row.data);
  if (row.send) journal.send_pending();
}

}  // namespace orvanta::engine
