#include "desktop/core/src/view/session_inputs.h"

#include "desktop/core/src/text/status_labels.h"

namespace orvanta::view {

UploadState upload_state(const session::UploadSession& session, const ReleaseInfo& release) {
  const session::UploadFields& f = session.fields();
  UploadState s;
  if (const auto& record = session.session_record()) {
    s.record = UploadRecord{text::partner_display_name(record->company, record->context),
                            record->context.film, record->context.distributor,
                            record->context.instructions};
  }
  if (session.options()) s.folder = session.options()->folder;
  s.release = release;
  s.source_check = session.source_check();
  s.running = f.job_running;
  s.started = f.started;
  s.finished = f.received;
  s.refused_for_good = f.refused_before_upload;
  s.refused_unchecked = f.transfer_failed;
  s.update_checking = f.update_checking;
  s.pausing = f.pausing;
  s.storage_refused = f.storage_refusal.has_value();
  s.has_updater = session.has_updater();
  s.phase = f.phase;
  s.source_check_state = f.source_check_step;
  s.arrival = f.arrival_step;
  s.network_issue = f.network_issue;
  s.update_state = f.update_state;
  s.offer = f.update_offer;
  s.status_text = f.status_text;
  s.notice = f.notice;
  s.facts = f.facts;
  s.total_bytes = f.total_bytes;
  s.done_bytes = f.completed_bytes;
  s.file_count = f.file_count;
  s.files_done = f.files_done;
  s.hash_progress = f.hash_progress;
  s.arrival_progress = f.arrival_progress;
  s.current_path = f.current_path;
  s.cloud_path = f.cloud_download_path;
  s.in_cloud = f.cloud_files;
  s.ignored = f.ignored;
  s.rate_meter = f.rate_meter;
  s.files = f.files;
  s.logo = f.logo;
  s.poster = f.poster;
  s.distributor_logo = f.distributor_logo;
  s.artwork_generation = f.artwork_generation;
  return s;
}

text::LocalDownload local_download(const session::DownloadSession& session) {
  text::LocalDownload local;
  local.state = session.state();
  local.bytes = session.bytes();
  local.total_bytes = session.total_bytes();
  local.verification = session.verification();
  local.title = session.title();
  return local;
}

DownloadInput download_input(const session::DownloadSession& session) {
  DownloadInput d;
  d.local = local_download(session);
  d.running = session.busy();
  d.network_issue = session.waiting_cause();
  d.destination = session.destination();
  d.missing_bytes = session.missing_bytes();
  d.saved_sender = session.sender();
  d.rate_meter = session.rate();
  d.files = session.files();
  d.error_text = session.error_text();
  if (auto existing = session.existing_target()) {
    d.existing = ExistingTarget{existing->first, existing->second};
  }
  return d;
}

}  // namespace orvanta::view
