#include "file_fetch.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "base/src/digest.h"
#include "platform/src/append_file.h"
#include "uploader/src/dcp/file_reader.h"
#include "uploader/src/engine/download/listing.h"
#include "uploader/src/engine/errors.h"
#include "uploader/src/engine/retry.h"
#include "uploader/src/engine/service.h"

namespace orvanta::engine {
namespace {

namespace fs = std::filesystem;
namespace ev = download_events;

constexpr std::size_t kWriteBlock = 1 << 20;  // appended to the partial file at a time
constexpr std::size_t kHashBlock = 8 << 20;   // read for the SHA-1 at a time
constexpr int kMaxAttempts = 2;
constexpr int kMaxForbiddenInARow = 3;  // the fourth 403 in a row ends the fetch

base::Failure os_failure(const std::error_code& ec) { return base::Failure::os(ec.value()); }

base::Failure interrupted() {
  return base::Failure::of(NetworkError{NetworkIssue::Unreachable, "Download interrupted"});
}

// Appends an answer's body to the partial file through one 1 MiB buffer,
// never past `limit` bytes, and stops at a raised pause flag. Each full block
// is handed to the disk at once, so that the flush at the end of the range
// finds little left to write.
class PartialAppender {
 public:
  PartialAppender(platform::AppendFile file, std::uint64_t limit, const std::atomic<bool>& pause,
                  PartialDigest& digest)
      : file_(std::move(file)),
        limit_(limit),
        pause_(pause),
        digest_(digest),
        buffer_(new char[kWriteBlock]) {}

  // False stops the transfer: a write failed, the flag was raised, or the
  // body went past the range.
  bool accept(std::string_view piece) {
    if (received_ + piece.size() > limit_) {
      piece = piece.substr(0, static_cast<std::size_t>(limit_ - received_));
      overlong_ = true;
    }
    received_ += piece.size();
    while (!piece.empty()) {
      const std::size_t take = std::min(piece.size(), kWriteBlock - used_);
      std::memcpy(buffer_.get() + used_, piece.data(), take);
      used_ += take;
      piece.remove_prefix(take);
      if (used_ < kWriteBlock) continue;
      if (!write_buffer()) return false;
      file_.start_writeback();
      if (pause_raised(pause_)) {
        paused_ = true;
        return false;
      }
    }
    return !overlong_;
  }

  // Writes what is buffered and flushes the file to the disk; a write
  // failure met earlier is the result. What is buffered is the range's last
  // block, so the pause flag is looked at after it as after every other.
  base::Result<void> flush() {
    const bool last_block = used_ > 0;
    if (!failure_) write_buffer();
    if (failure_) return base::fail(*failure_);
    if (auto flushed = file_.flush_to_disk(); !flushed) return flushed;
    if (last_block && pause_raised(pause_)) paused_ = true;
    return {};
  }

  std::uint64_t received() const { return received_; }
  bool overlong() const { return overlong_; }
  bool paused_now() const { return paused_; }

 private:
  bool write_buffer() {
    const std::string_view block(buffer_.get(), used_);
    auto written = file_.append(block);
    used_ = 0;
    if (!written) {
      failure_ = std::move(written.error());
      return false;
    }
    digest_.add(block);
    return true;
  }

  platform::AppendFile file_;
  std::uint64_t limit_;
  const std::atomic<bool>& pause_;
  PartialDigest& digest_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::uint64_t received_ = 0;
  bool overlong_ = false;
  bool paused_ = false;
  std::optional<base::Failure> failure_;
};

bool equals_decimal(std::string_view text, std::uint64_t value) {
  std::uint64_t parsed = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  return ec == std::errc() && end == text.data() + text.size() && parsed == value;
}

// How many bytes a 206 or 200 answer must carry, or why it is refused.
base::Result<std::uint64_t> expected_body(const base::HttpHead& head, const RangeRequest& request) {
  if (head.status == 206) {
    const auto range = head.header("Content-Range");
    const std::string wanted = "bytes " + std::to_string(request.start) + "-" +
                               std::to_string(request.end) + "/" + std::to_string(request.size);
    if (!range || !base::header_text(*range) || *range != wanted) {
      return base::fail("The storage answered a different range");
    }
    return request.end - request.start + 1;
  }
  const auto length = head.header("Content-Length");
  if (request.start != 0 || (length && !equals_decimal(*length, request.size))) {
    return base::fail("The storage does not support ranges");
  }
  return request.end + 1;
}

}  // namespace

fs::path part_path(const fs::path& target) {
  fs::path partial = target;
  partial += std::string(kPartSuffix);
  return partial;
}

base::Result<void> remove_if_present(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return base::fail(os_failure(ec));
  return {};
}

std::uint64_t existing_size(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

namespace {

// The SHA-1 of the whole file at `location`, read in 8 MiB blocks; a raised
// pause flag stops it.
base::Result<base::Sha1Digest> sha1_of_file(const fs::path& location,
                                            const std::atomic<bool>& pause) {
  auto reader = dcp::FileReader::open(location);
  if (!reader) return base::fail(std::move(reader.error()));
  std::unique_ptr<std::byte[]> buffer(new std::byte[kHashBlock]);
  base::Sha1 sha1;
  for (;;) {
    auto n = reader->read(std::span(buffer.get(), kHashBlock));
    if (!n) return base::fail(std::move(n.error()));
    if (*n == 0) break;
    sha1.update(std::span<const std::byte>(buffer.get(), *n));
    if (auto p = check_pause(pause); !p) return base::fail(p.error());
  }
  return sha1.finish();
}

}  // namespace

base::Result<void> PartialDigest::catch_up(const fs::path& partial,
                                           const std::atomic<bool>& pause) {
  const std::uint64_t size = existing_size(partial);
  if (size == hashed_) return {};
  sha1_.emplace();
  hashed_ = 0;
  if (size == 0) return {};
  auto reader = dcp::FileReader::open(partial);
  if (!reader) return base::fail(std::move(reader.error()));
  std::unique_ptr<std::byte[]> buffer(new std::byte[kHashBlock]);
  while (hashed_ < size) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kHashBlock, size - hashed_));
    auto n = reader->read(std::span(buffer.get(), want));
    if (!n) return base::fail(std::move(n.error()));
    if (*n == 0) break;
    sha1_->update(std::span<const std::byte>(buffer.get(), *n));
    hashed_ += *n;
    if (auto p = check_pause(pause); !p) return base::fail(p.error());
  }
  return {};
}

void PartialDigest::add(std::string_view bytes) {
  sha1_->update(bytes);
  hashed_ += bytes.size();
}

base::Sha1Digest PartialDigest::finish() {
  const base::Sha1Digest digest = sha1_->finish();
  sha1_.emplace();
  hashed_ = 0;
  return digest;
}

base::Result<bool> file_matches_sha1(const PlannedFile& file, const fs::path& location,
                                     const std::atomic<bool>& pause) {
  if (!file.sha1) return true;
  auto digest = sha1_of_file(location, pause);
  if (!digest) return base::fail(std::move(digest.error()));
  return base::to_hex(*digest) == *file.sha1;
}

base::Result<StorageOutcome> fetch_range(base::HttpClient& client, const RangeRequest& request,
                                         const fs::path& partial, bool allow_http,
                                         const std::atomic<bool>& pause, PartialDigest& digest) {
  if (auto checked = base::check_storage_address(request.address, allow_http, "download");
      !checked) {
    return base::fail(checked.error());
  }
  std::optional<base::Failure> refused_head;
  std::optional<StorageOutcome> refused;
  std::unique_ptr<PartialAppender> appender;
  std::uint64_t expected = 0;

  // The head decides before any byte is written; a refusal writes nothing.
  auto on_head = [&](const base::HttpHead& head) -> bool {
    if (head.status != 206 && head.status != 200) {
      auto outcome = storage_refusal(head.status, "Storage refused the file");
      if (outcome) {
        refused = std::move(*outcome);
      } else {
        refused_head = std::move(outcome.error());
      }
      return false;
    }
    auto wanted = expected_body(head, request);
    if (!wanted) {
      refused_head = wanted.error();
      return false;
    }
    expected = *wanted;
    auto file = platform::AppendFile::open(partial);
    if (!file) {
      refused_head = std::move(file.error());
      return false;
    }
    appender = std::make_unique<PartialAppender>(std::move(*file), expected, pause, digest);
    return true;
  };
  auto on_body = [&](std::string_view piece) -> bool { return appender->accept(piece); };

  auto sent = client.send(base::range_request(request.address, request.start, request.end),
                          base::BodySink{on_head, on_body});

  // No head: the request got no answer (or was not sent at all).
  if (!sent) return base::fail(request_failure(std::move(sent.error())));
  if (refused) return *refused;
  if (refused_head) return base::fail(*refused_head);
  // A flush failure is the result instead of whatever was on its way.
  if (auto flushed = appender->flush(); !flushed) return base::fail(flushed.error());
  if (appender->paused_now()) return base::fail(pause_requested());
  if (sent->body_state != base::HttpResponse::BodyState::complete || appender->overlong() ||
      appender->received() < expected) {
    return base::fail(interrupted());
  }
  return StorageOutcome::stored_as();
}

namespace {

// The signed address of the current attempt, reused until a minute before
// it expires.
class AddressCache {
 public:
  void clear() { url_.reset(); }
  // `now_secs` is never negative, so adding the minute cannot overflow where
  // subtracting it from a receiver's expiry near the smallest time would.
  const SignedUrl* valid(std::int64_t now_secs) const {
    if (url_ && url_->expires_at > now_secs + 60) return &*url_;
    return nullptr;
  }
  const SignedUrl& keep(SignedUrl url) { return *(url_ = std::move(url)); }

 private:
  std::optional<SignedUrl> url_;
};

// Whole seconds since 1970, 0 for a clock set before.
std::int64_t now_secs(const base::Clock& clock) {
  return std::max<std::int64_t>(0, base::unix_seconds(clock.now()));
}

void give_progress(const RunContext& run, const PlannedFile& file, const PassTotals& totals,
                   std::uint64_t file_bytes) {
  run.sink.emit(ev::Progress{file.path, totals.done_bytes + file_bytes, totals.total,
                             totals.done_count, totals.file_count, file_bytes, file.size});
}

base::Result<void> create_empty(const fs::path& partial) {
  auto file = platform::AppendFile::open(partial, platform::AppendFile::Mode::truncate);
  if (!file) return base::fail(std::move(file.error()));
  return file->flush_to_disk();
}

// Whether the file must be fetched, or is already in place.
base::Result<bool> needs_fetch(const RunContext& run, const PlannedFile& file,
                               const fs::path& target, const fs::path& partial) {
  if (!file.sha1) {
    // Without a digest a partial file cannot be trusted: start again.
    if (auto removed = remove_if_present(partial); !removed) return base::fail(removed.error());
    return true;
  }
  std::error_code ec;
  if (fs::exists(fs::symlink_status(partial, ec))) return true;
  const auto status = fs::symlink_status(target, ec);
  if (ec || !fs::is_regular_file(status) || existing_size(target) != file.size) return true;
  auto matches = file_matches_sha1(file, target, run.pause);
  if (!matches) return base::fail(matches.error());
  return !*matches;
}

// Appends ranges until the partial file holds the listed size.
base::Result<void> fetch_ranges(const RunContext& run, const PlannedFile& file,
                                const PassTotals& totals, const fs::path& partial,
                                PartialDigest& digest) {
  AddressCache cache;
  int forbidden_in_a_row = 0;
  bool not_found_seen = false;
  for (;;) {
    if (auto p = check_pause(run.pause); !p) return base::fail(p.error());
    const std::uint64_t have = existing_size(partial);
    if (have >= file.size) return {};
    const std::uint64_t end = std::min(have + run.range_size, file.size) - 1;

    auto one_try = [&]() -> base::Result<StorageOutcome> {
      const SignedUrl* url = cache.valid(now_secs(run.clock));
      if (url == nullptr) {
        auto fresh = request_file_url(run.net, run.session, file.file_id);
        if (!fresh) return base::fail(fresh.error());
        url = &cache.keep(std::move(*fresh));
      }
      if (auto hashed = digest.catch_up(partial, run.pause); !hashed) {
        return base::fail(hashed.error());
      }
      const std::uint64_t start = existing_size(partial);
      if (end < start) return StorageOutcome::stored_as();
      return fetch_range(run.net.client, {url->url, start, end, file.size}, partial, run.allow_http,
                         run.pause, digest);
    };
    auto outcome = through_network_waits(run.net, one_try);
    if (!outcome) return base::fail(outcome.error());

    if (outcome->stored()) {
      forbidden_in_a_row = 0;
      give_progress(run, file, totals, existing_size(partial));
      continue;
    }
    const std::uint16_t status = outcome->refused_status;
    if (status == 403 && ++forbidden_in_a_row <= kMaxForbiddenInARow) {
      cache.clear();  // the address has probably expired: ask for a new one
      continue;
    }
    if (status == 404 && !not_found_seen) {
      not_found_seen = true;
      cache.clear();
      continue;
    }
    return base::fail(base::Failure::of(StorageRefused{file.path, status}));
  }
}

base::Result<void> mark_done(const RunContext& run, const PlannedFile& file, PassTotals& totals) {
  if (auto marked = run.state.mark_file_done(file.file_id); !marked) {
    return base::fail(marked.error());
  }
  run.sink.emit(ev::FileDownloaded{file.path});
  totals.done_bytes += file.size;
  totals.done_count += 1;
  run.sink.emit(ev::Progress{file.path, totals.done_bytes, totals.total, totals.done_count,
                             totals.file_count, file.size, file.size});
  return {};
}

}  // namespace

base::Result<void> fetch_file(const RunContext& run, const PlannedFile& file, PassTotals& totals) {
  const fs::path target = run.dcp_folder / fs::path(file.path);
  const fs::path partial = part_path(target);
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return base::fail(os_failure(ec));

  auto fetch = needs_fetch(run, file, target, partial);
  if (!fetch) return base::fail(fetch.error());
  if (!*fetch) return mark_done(run, file, totals);

  PartialDigest digest;
  for (int attempt = 1;; ++attempt) {
    if (existing_size(partial) > file.size) {
      if (auto removed = remove_if_present(partial); !removed) return base::fail(removed.error());
    }
    if (file.size == 0) {
      if (auto created = create_empty(partial); !created) return base::fail(created.error());
    } else {
      give_progress(run, file, totals, existing_size(partial));
      if (auto fetched = fetch_ranges(run, file, totals, partial, digest); !fetched) {
        return base::fail(fetched.error());
      }
    }
    // Every byte was hashed as it was written; a partial file that was
    // already whole is hashed here, once.
    if (auto hashed = digest.catch_up(partial, run.pause); !hashed) {
      return base::fail(hashed.error());
    }
    const base::Sha1Digest actual = digest.finish();
    if (!file.sha1 || base::to_hex(actual) == *file.sha1) {
      fs::rename(partial, target, ec);
      if (ec) return base::fail(os_failure(ec));
      run.digests[file.path] = actual;
      return mark_done(run, file, totals);
    }
    if (auto removed = remove_if_present(partial); !removed) return base::fail(removed.error());
    if (attempt == kMaxAttempts) return base::fail(base::Failure::of(ChecksumMismatch{file.path}));
    run.sink.emit(ev::ChecksumRetry{file.path});
  }
}

}  // namespace orvanta::engine
