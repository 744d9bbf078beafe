#include "events.h"

#include "platform/src/build_target.h"

namespace orvanta::engine {
namespace {

namespace ev = download_events;
using base::JsonValue;

DownloadJournalRow row(JournalLevel level, std::string code, std::string message = {},
                       JsonValue data = JsonValue::object()) {
  return {level, std::move(code), std::move(message), std::move(data), true};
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
          return network_rows_.waiting(e.issue, e.retry_in_secs, e.waited_secs);
        } else if constexpr (std::is_same_v<E, ev::NetworkRestored>) {
          return network_rows_.restored(e.waited_secs);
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
  if (journal_row && journal_ != nullptr) journal_->write(*journal_row);
  if (callback_) callback_(std::move(event));
}

DownloadJournalRow download_started_row(std::uint64_t file_count, std::uint64_t total_bytes,
                                        bool resumed) {
  return row(JournalLevel::info, "download.started", {},
             JsonValue::object({{"file_count", file_count},
                                {"platform", JsonValue(platform::target_platform_name())},
                                {"resumed", resumed},
                                {"total_bytes", total_bytes}}));
}

}  // namespace orvanta::engine
