// The second phase of the upload routine: the manifest, then each file's
// missing parts, sent one at a time to the storage addresses that the
// receiver signs; then each file's completion.
#include "uploader/src/engine/upload/part_upload.h"

#include <fstream>
#include <map>
#include <memory>

#include "base/src/ascii.h"
#include "base/src/base64.h"
#include "base/src/digest.h"
#include "base/src/http_client.h"
#include "base/src/json.h"
#include "uploader/src/engine/errors.h"
#include "uploader/src/engine/receiver_call.h"
#include "uploader/src/engine/service.h"
#include "uploader/src/engine/upload/session_resolution.h"
#include "uploader/src/engine/upload/upload_routine.h"

namespace orvanta::engine {
using base::fail;
using base::Failure;
using base::Result;

namespace {

bool is_finalized(const RemoteFile& file) {
  return file.state == "uploaded" || file.state == "verified";
}

// The counters of one run.
struct Progress {
  std::uint64_t completed_bytes = 0;
  std::uint64_t total_bytes = 0;
  std::uint64_t completed_files = 0;
  std::uint64_t file_count = 0;
  std::uint64_t sent_bytes = 0;
  std::uint64_t new_parts = 0;
};

// One file being sent: its local entry and location, its remote record.
struct FileJob {
  const ManifestEntry* entry = nullptr;
  const std::filesystem::path* location = nullptr;
  const RemoteFile* remote = nullptr;
  FileStamp stamp;
  std::uint64_t completed = 0;  // bytes of this file counted as done
};

void report_progress(const UploadRoutine& run, const Progress& progress, const FileJob& job) {
  run.emit(TransferEvent::UploadProgress{.path = job.entry->path,
                                         .completed_bytes = progress.completed_bytes,
                                         .total_bytes = progress.total_bytes,
                                         .completed_files = progress.completed_files,
                                         .file_count = progress.file_count,
                                         .sent_bytes = progress.sent_bytes,
                                         .file_completed_bytes = job.completed,
                                         .file_size = job.entry->size});
}

std::string manifest_json(const UploadRoutine& run, const std::vector<ManifestEntry>& list) {
  base::JsonWriter out;
  out.begin_object();
  out.key("client").string(client_description(*run.options));
  out.key("files");
  write_manifest_entries(out, list);
  out.key("local_validation").boolean(run.options->local_validation);
  out.key("verification_level").unsigned_integer(2);
  out.end_object();
  return out.take();
}

// Whether the receiver's answer shows that it did not take the manifest:
// refused as too large or as not a manifest, or any conflict (409), which
// the receiver answers when it holds another manifest or the delivery is no
// longer open to one. A refusal of anything else, a failure of the service
// or an answer that never came may leave the manifest with the receiver.
bool refuses_manifest(const EngineFailure& failure) {
  const auto* refusal = failure.find<HttpError>();
  if (refusal == nullptr) return false;
  return refusal->status == 409 || refusal->code == "dcp_too_large_for_kind" ||
         refusal->code == "invalid_manifest";
}

Result<ReceiverDelivery> post_manifest(const UploadRoutine& run, const SourceSelection& selection) {
  const std::string body = manifest_json(run, selection.upload_list);
  return run.call_receiver<ReceiverDelivery>("POST", run.base + "/manifest", body);
}

// The failure that ends a run whose manifest got no delivery back. A manifest
// the receiver did not take frees the folder unless the upload has begun,
// whichever run bound it (a run that ended with its folder bound and nothing
// sent must not hold the upload to that folder for good, nor a folder whose
// manifest met another one the receiver holds), and does so before the
// refusal is told: a program ended in between must not keep a folder bound
// to an upload that the receiver holds nothing of. A begun upload keeps its
// folder with what the receiver holds of it, whatever it says now.
EngineFailure manifest_failed(const UploadRoutine& run, EngineFailure failure) {
  if (refuses_manifest(failure)) {
    auto begun = run.state->has_begun();
    if (!begun) return std::move(begun.error());
    if (!*begun) {
      if (auto freed = run.state->free_folder(); !freed) return std::move(freed.error());
    }
  }
  if (http_error_detail(failure) == "dcp_too_large_for_kind") {
    run.emit(
        TransferEvent::ValidationFailed{.detail = "dcp_too_large_for_kind", .at_arrival = false});
  }
  return failure;
}

Result<SignedPart> request_part_url(const UploadRoutine& run, const FileJob& job,
                                    std::uint64_t number, const std::string& content_md5) {
  base::JsonWriter body;
  body.begin_object().key("content_md5").string(content_md5).end_object();
  const std::string text = body.take();
  const std::string url =
      file_address(run, job.remote->id) + "/parts/" + std::to_string(number) + "/url";
  return run.call_receiver<SignedPart>("POST", url, text);
}

// A freshly signed address and the PUT, as one unit of the network waits.
Result<StorageOutcome> send_part(const UploadRoutine& run, const FileJob& job, std::uint64_t number,
                                 std::string_view bytes, const std::string& content_md5) {
  return run.retried<StorageOutcome>([&]() -> Result<StorageOutcome> {
    auto signed_part = request_part_url(run, job, number, content_md5);
    if (!signed_part) return fail(std::move(signed_part.error()));
    return put_part(*run.service.client, *signed_part, bytes, run.options->allow_http);
  });
}

// Waits 2^refusals seconds (2, 4, then 8 s) in slices of 200 ms, checking
// the pause flag before each slice.
Result<void> wait_after_refusal(const UploadRoutine& run, unsigned refusals) {
  return wait_unless_paused(base::Milliseconds(1000 << refusals), pause_check_for(*run.pause),
                            *run.sleeper);
}

// Sends one part until storage takes it; returns its ETag.
Result<std::string> send_until_stored(const UploadRoutine& run, const FileJob& job,
                                      std::uint64_t number, std::string_view bytes) {
  const std::string content_md5 = base::base64_encode(base::md5(bytes));
  for (unsigned refusals = 0;; ++refusals) {
    auto outcome = send_part(run, job, number, bytes, content_md5);
    if (!outcome) return fail(std::move(outcome.error()));
    if (outcome->stored()) return std::move(outcome->etag);
    const std::uint16_t status = outcome->refused_status;
    const bool retrying = refusals < 3;
    run.emit(TransferEvent::PartRefused{
        .path = job.entry->path, .part = number, .http_status = status, .retrying = retrying});
    if (!retrying) {
      return fail(
          Failure::of(StorageRefusal{.path = job.entry->path, .part = number, .status = status}));
    }
    if (auto waited = wait_after_refusal(run, refusals + 1); !waited) {
      return fail(std::move(waited.error()));
    }
  }
}

// The part buffer of a run: one part in memory at a time.
class PartBuffer {
 public:
  // The `length` bytes at `offset`, or none when they cannot all be read.
  std::optional<std::string_view> read(std::ifstream& file, std::uint64_t offset,
                                       std::uint64_t length) {
    if (length > capacity_) {
      data_ = std::make_unique_for_overwrite<char[]>(length);
      capacity_ = length;
    }
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(data_.get(), static_cast<std::streamsize>(length));
    if (!file.good() || static_cast<std::uint64_t>(file.gcount()) != length) return std::nullopt;
    return std::string_view(data_.get(), length);
  }

 private:
  std::unique_ptr<char[]> data_;
  std::uint64_t capacity_ = 0;
};

Result<void> complete_file(const UploadRoutine& run, Progress& progress, FileJob& job) {
  if (auto same = ensure_unchanged(*job.location, job.entry->path, job.stamp); !same) return same;
  // A file without parts (an empty one) is first held by its completion.
  if (auto begun = run.state->record_begun(); !begun) return begun;
  const std::string url = file_address(run, job.remote->id) + "/complete";
  auto completed = run.call_receiver<base::JsonValue>("POST", url, "{}");
  if (!completed) return fail(std::move(completed.error()));
  progress.completed_files += 1;
  job.completed = job.entry->size;
  report_progress(run, progress, job);
  run.print("Finalized " + job.entry->path + "\n");
  return {};
}

// Counts a file that the receiver already holds whole.
void count_finalized(const UploadRoutine& run, Progress& progress, FileJob& job) {
  progress.completed_bytes += job.entry->size;
  progress.completed_files += 1;
  job.completed = job.entry->size;
  report_progress(run, progress, job);
}

// Sends the missing parts of one file.
Result<SendEnd> send_parts(const UploadRoutine& run, Progress& progress, FileJob& job,
                           const std::map<std::uint64_t, const RemotePart*>& stored,
                           PartBuffer& buffer) {
  const std::string& path = job.entry->path;
  const std::uint64_t size = job.entry->size;
  const std::uint64_t part_size = job.remote->part_size;
  const std::uint64_t count = part_count(size, part_size);
  std::ifstream file(*job.location, std::ios::binary);
  if (!file) return fail(Failure::os(errno ? errno : EIO).wrap("Cannot read " + path));
  if (auto forgotten = run.state->forget_parts(job.remote->id); !forgotten) {
    return fail(std::move(forgotten.error()));
  }

  for (std::uint64_t n = 1; n <= count; ++n) {
    if (auto p = run.pause_check(); !p) return fail(std::move(p.error()));
    const std::uint64_t length = part_length(size, part_size, n);
    const std::string numbers = std::to_string(n) + "/" + std::to_string(count);
    if (auto listed = stored.find(n); listed != stored.end()) {
      if (listed->second->size != length) return fail("Remote part has an unexpected size");
      if (auto kept = run.state->remember_part(job.remote->id, n, listed->second->etag); !kept) {
        return fail(std::move(kept.error()));
      }
      progress.completed_bytes += length;
      job.completed += length;
      report_progress(run, progress, job);
      run.print("Resumed " + path + " part " + numbers + "\n");
      continue;
    }
    const auto& limit = run.options->pause_after_parts;
    if (limit && progress.new_parts >= *limit) {
      run.print("Paused after " + std::to_string(progress.new_parts) +
                " new parts; rerun the same command to resume\n");
      run.emit(TransferEvent::TransferPaused{});
      return SendEnd::paused_after_parts;
    }
    if (auto same = ensure_unchanged(*job.location, path, job.stamp); !same) {
      return fail(std::move(same.error()));
    }
    const auto bytes = buffer.read(file, (n - 1) * part_size, length);
    if (!bytes) return fail(Failure::os(EIO).wrap("Cannot read " + path));
    // Storage may hold the part once its address is signed, answer or not.
    if (auto begun = run.state->record_begun(); !begun) return fail(std::move(begun.error()));
    auto etag = send_until_stored(run, job, n, *bytes);
    if (!etag) return fail(std::move(etag.error()));
    if (auto same = ensure_unchanged(*job.location, path, job.stamp); !same) {
      return fail(std::move(same.error()));
    }
    if (auto kept = run.state->remember_part(job.remote->id, n, *etag); !kept) {
      return fail(std::move(kept.error()));
    }
    progress.new_parts += 1;
    progress.completed_bytes += length;
    progress.sent_bytes += length;
    job.completed += length;
    report_progress(run, progress, job);
    run.print("Uploaded " + path + " part " + numbers + " (" + std::to_string(length) +
              " bytes)\n");
  }
  return SendEnd::sent;
}

Result<SendEnd> send_file(const UploadRoutine& run, const SourceSelection& selection,
                          const std::map<std::string_view, const ManifestEntry*>& local,
                          const RemoteFile& remote, Progress& progress, PartBuffer& buffer) {
  if (auto p = run.pause_check(); !p) return fail(std::move(p.error()));
  const auto found = local.find(remote.path);
  if (found == local.end()) return fail("Unexpected server file");
  FileJob job;
  job.entry = found->second;
  job.remote = &remote;
  if (remote.size != job.entry->size) {
    return fail("Receiver manifest differs from the selected source");
  }
  if (remote.part_size < kSmallestPartSize || remote.part_size > kLargestPartSize) {
    return fail("Unsupported part size from receiver");
  }
  if (is_finalized(remote)) {
    if (auto begun = run.state->record_begun(); !begun) return fail(std::move(begun.error()));
    run.print("Already finalized: " + remote.path + "\n");
    count_finalized(run, progress, job);
    return SendEnd::sent;
  }
  const auto location = selection.locations.find(remote.path);
  if (location == selection.locations.end()) return fail("Missing source file");
  job.location = &location->second;
  auto modified = run.state->stored_modified(remote.path);
  if (!modified) return fail(std::move(modified.error()));
  job.stamp = FileStamp{job.entry->size, std::move(*modified)};
  if (auto same = ensure_unchanged(*job.location, remote.path, job.stamp); !same) {
    return fail(std::move(same.error()));
  }

  const std::string url = file_address(run, remote.id) + "/parts";
  auto listing = run.call_receiver<Parts>("GET", url);
  if (!listing) return fail(std::move(listing.error()));
  if (listing->file.id != remote.id) return fail("Receiver returned parts for a different file");
  if (is_finalized(listing->file) || !listing->parts.empty()) {
    if (auto begun = run.state->record_begun(); !begun) return fail(std::move(begun.error()));
  }
  if (is_finalized(listing->file)) {
    run.print("Recovered finalized file: " + remote.path + "\n");
    count_finalized(run, progress, job);
    return SendEnd::sent;
  }
  std::map<std::uint64_t, const RemotePart*> stored;
  for (const auto& part : listing->parts) stored[part.number] = &part;

  report_progress(run, progress, job);
  auto sent = send_parts(run, progress, job, stored, buffer);
  if (!sent || *sent == SendEnd::paused_after_parts) return sent;
  if (auto completed = complete_file(run, progress, job); !completed) {
    return fail(std::move(completed.error()));
  }
  return SendEnd::sent;
}

}  // namespace

std::uint64_t part_count(std::uint64_t size, std::uint64_t part_size) {
  return size / part_size + (size % part_size != 0 ? 1 : 0);
}

std::uint64_t part_length(std::uint64_t size, std::uint64_t part_size, std::uint64_t number) {
  return std::min(size - (number - 1) * part_size, part_size);
}

Result<StorageOutcome> put_part(base::HttpClient& client, const SignedPart& signed_part,
                                std::string_view bytes, bool allow_http) {
  if (auto checked = base::check_storage_address(signed_part.url, allow_http, "upload"); !checked) {
    return fail(std::move(checked.error()));
  }
  base::HttpRequest request;
  request.method = "PUT";
  request.url = signed_part.url;
  request.body = bytes;
  request.limit = base::TimeLimit::stall;
  for (const auto& [name, value] : signed_part.headers) {
    if (base::ascii_iequals(name, "content-length")) {
      // The client states the body's length itself; a signed length that
      // differs would send a cut part, or leave bytes on the connection.
      if (value != std::to_string(bytes.size())) {
        return fail(invalid_response(
            Failure::message("The signed upload names a length other than the part's")));
      }
      continue;
    }
    if (!base::ascii_iequals(name, "content-md5")) {
      return fail("Receiver supplied an unsupported upload header");
    }
    request.headers.push_back({name, value});
  }
  auto answer = client.send(request);
  if (!answer) return fail(request_failure(std::move(answer.error())));
  if (answer->status >= 200 && answer->status <= 299) {
    const auto etag = answer->header("ETag");
    if (!etag) return fail("Storage response is missing ETag");
    auto text = base::header_text(*etag);
    if (!text) return fail(std::move(text.error()));
    return StorageOutcome::stored_as(std::string(*text));
  }
  return storage_refusal(answer->status, "Storage refused the part");
}

Result<SendEnd> send_delivery(const UploadRoutine& run, const SourceSelection& selection) {
  // A run paused before its manifest goes out leaves its folder unbound.
  if (auto p = run.pause_check(); !p) return fail(std::move(p.error()));
  // The receiver may take the manifest from the moment it goes out, even when
  // its answer never comes back: no other folder may take this one's place
  // unless an answer shows that the receiver did not take it before the
  // upload has begun.
  if (auto bound = run.state->bind_folder(folder_binding(run.folder)); !bound) {
    return fail(std::move(bound.error()));
  }
  auto delivery = post_manifest(run, selection);
  if (!delivery) return fail(manifest_failed(run, std::move(delivery.error())));
  std::map<std::string_view, const ManifestEntry*> local;
  Progress progress;
  for (const auto& entry : selection.upload_list) {
    local.emplace(entry.path, &entry);
    progress.total_bytes += entry.size;
  }
  progress.file_count = selection.upload_list.size();
  run.emit(TransferEvent::InventoryReady{.files = selection.upload_list,
                                         .file_count = progress.file_count,
                                         .total_bytes = progress.total_bytes});
  PartBuffer buffer;
  for (const auto& remote : delivery->files) {
    auto sent = send_file(run, selection, local, remote, progress, buffer);
    if (!sent || *sent == SendEnd::paused_after_parts) return sent;
  }
  return SendEnd::sent;
}

}  // namespace orvanta::engine
