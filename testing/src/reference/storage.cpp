// The storage: parts PUT to signed addresses, kept as files; files served
// by ranged GETs from signed addresses.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <vector>

#include <httplib.h>

#include "base/src/base64.h"
#include "base/src/digest.h"
#include "testing/src/reference/exchange.h"
#include "testing/src/reference/signing.h"

namespace orvanta::testing::reference {

namespace {

// Refuses a request whose signature is wrong or expired (403); true when it
// may go on.
bool signature_accepted(Exchange& exchange, std::string_view method, std::string_view content_md5) {
  const SignatureCheck check =
      check_signature(exchange.state.hmac_key, {method, exchange.request.path, 0, content_md5},
                      exchange.request.get_param_value("expires"),
                      exchange.request.get_param_value("signature"), exchange.state.now());
  if (check == SignatureCheck::valid) return true;
  exchange.read_body([](const char*, std::size_t) { return true; });
  exchange.answer_error(403,
                        check == SignatureCheck::expired ? "url_expired" : "signature_mismatch");
  return false;
}

struct PartTarget {
  std::filesystem::path folder;
  std::uint64_t length = 0;
};

// Where part n of the addressed file goes and how long it must be; answers
// 404 or 409 and gives nothing when the part cannot be taken.
std::optional<PartTarget> part_target(Exchange& exchange) {
  std::lock_guard lock(exchange.state.mutex);
  auto delivery = exchange.state.deliveries.find(exchange.captures[0]);
  if (delivery == exchange.state.deliveries.end()) {
    exchange.answer_error(404, "not_found");
    return std::nullopt;
  }
  const std::uint64_t part_size = delivery->second.setup.part_size;
  for (const UploadFile& file : delivery->second.files) {
    if (file.id != exchange.captures[1]) continue;
    std::uint64_t n = 0;
    const std::string& text = exchange.captures[2];
    std::from_chars(text.data(), text.data() + text.size(), n);
    const std::uint64_t count = file.size == 0 ? 0 : (file.size + part_size - 1) / part_size;
    if (n == 0 || n > count) break;
    if (delivery->second.state != "uploading" || file.state != "pending") {
      exchange.answer_error(409, "file_not_open");
      return std::nullopt;
    }
    return PartTarget{delivery->second.folder / "parts" / file.id,
                      std::min(part_size, file.size - (n - 1) * part_size)};
  }
  exchange.answer_error(404, "not_found");
  return std::nullopt;
}

struct ReceivedBody {
  bool complete = false;
  std::uint64_t size = 0;
  base::Md5Digest md5{};
};

// The body arrives in small pieces; the file is written a megabyte at a time.
constexpr std::size_t kWriteBlock = 1024 * 1024;

ReceivedBody receive_to_file(Exchange& exchange, const std::filesystem::path& location) {
  ReceivedBody received;
  std::vector<char> block(kWriteBlock);
  std::ofstream out;
  out.rdbuf()->pubsetbuf(block.data(), static_cast<std::streamsize>(block.size()));
  out.open(location, std::ios::binary | std::ios::trunc);
  base::Md5 md5;
  received.complete = exchange.read_body([&](const char* data, std::size_t length) {
    md5.update(std::string_view(data, length));
    out.write(data, static_cast<std::streamsize>(length));
    received.size += length;
    return out.good();
  });
  out.close();
  received.complete = received.complete && out.good();
  received.md5 = md5.finish();
  return received;
}

struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};

enum class RangeAsk { none, satisfiable, unsatisfiable };

// One "bytes=" range of a file of `size` bytes: first-last, first- or -suffix.
// Several ranges are not served as such; the whole file is sent instead.
RangeAsk parse_range(const std::string& header, std::uint64_t size, ByteRange& range) {
  constexpr std::string_view prefix = "bytes=";
  if (header.empty()) return RangeAsk::none;
  if (header.compare(0, prefix.size(), prefix) != 0 || header.find(',') != std::string::npos) {
    return RangeAsk::none;
  }
  const std::string spec = header.substr(prefix.size());
  const std::size_t dash = spec.find('-');
  if (dash == std::string::npos) return RangeAsk::none;
  auto number = [](std::string_view text, std::uint64_t& out) {
    auto parsed = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && parsed.ec == std::errc{} && parsed.ptr == text.data() + text.size();
  };
  const std::string_view head = std::string_view(spec).substr(0, dash);
  const std::string_view tail = std::string_view(spec).substr(dash + 1);
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  if (head.empty()) {
    if (!number(tail, b)) return RangeAsk::none;
    if (b == 0 || size == 0) return RangeAsk::unsatisfiable;
    range = {size - std::min(b, size), size - 1};
    return RangeAsk::satisfiable;
  }
  if (!number(head, a)) return RangeAsk::none;
  if (tail.empty()) {
    b = size == 0 ? 0 : size - 1;
  } else if (!number(tail, b) || b < a) {
    return RangeAsk::none;
  }
  if (a >= size) return RangeAsk::unsatisfiable;
  range = {a, std::min(b, size - 1)};
  return RangeAsk::satisfiable;
}

struct OpenFile {
  explicit OpenFile(int descriptor) : fd(descriptor) {}
  ~OpenFile() {
    if (fd >= 0) close(fd);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd;
};

std::optional<std::filesystem::path> share_file_location(Exchange& exchange) {
  std::lock_guard lock(exchange.state.mutex);
  auto share = exchange.state.shares.find(exchange.captures[0]);
  if (share != exchange.state.shares.end()) {
    for (const ShareFile& file : share->second.files) {
      if (file.info.file_id == exchange.captures[1]) return file.location;
    }
  }
  exchange.answer_error(404, "not_found");
  return std::nullopt;
}

}  // namespace

void handle_put_part(Exchange& exchange) {
  const std::string content_md5 = exchange.request.get_header_value("Content-MD5");
  if (!signature_accepted(exchange, "PUT", content_md5)) return;
  auto target = part_target(exchange);
  if (!target) return;
  std::error_code error;
  std::filesystem::create_directories(target->folder, error);
  const std::string n = exchange.captures[2];
  const std::filesystem::path incoming =
      target->folder / (n + ".incoming-" + State::random_token());
  ReceivedBody received = receive_to_file(exchange, incoming);
  auto refuse = [&](int status, std::string_view detail) {
    std::filesystem::remove(incoming, error);
    exchange.answer_error(status, detail);
  };
  if (!received.complete) return refuse(400, "incomplete_body");
  if (base::base64_encode(received.md5) != content_md5) return refuse(400, "bad_digest");
  if (received.size != target->length) return refuse(400, "part_size_mismatch");
  const std::filesystem::path location = target->folder / (n + ".part");
  std::filesystem::rename(incoming, location, error);
  if (error) return refuse(500, "storage_failure");

  const std::string etag = "\"" + base::to_hex(received.md5) + "\"";
  std::lock_guard lock(exchange.state.mutex);
  for (UploadFile& file : exchange.state.deliveries.at(exchange.captures[0]).files) {
    if (file.id == exchange.captures[1]) {
      file.parts[std::stoull(n)] = {received.size, etag, location};
    }
  }
  exchange.response.set_header("ETag", etag);
  exchange.answer_raw(200, "", "text/plain");
}

void handle_get_file(Exchange& exchange) {
  if (!signature_accepted(exchange, "GET", "")) return;
  auto location = share_file_location(exchange);
  if (!location) return;
  auto file = std::make_shared<OpenFile>(open(location->c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (file->fd < 0 || fstat(file->fd, &info) != 0) {
    exchange.answer_error(404, "not_found");
    return;
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  exchange.response.set_header("Accept-Ranges", "bytes");

  ByteRange range{0, size == 0 ? 0 : size - 1};
  RangeAsk ask = parse_range(exchange.request.get_header_value("Range"), size, range);
  const bool whole =
      ask == RangeAsk::none || (exchange.fault && exchange.fault->kind == Fault::Kind::whole_file);
  if (ask == RangeAsk::unsatisfiable && !whole) {
    exchange.response.set_header("Content-Range", "bytes */" + std::to_string(size));
    exchange.answer_error(416, "range_not_satisfiable");
    return;
  }
  std::uint64_t start = 0;
  std::uint64_t length = size;
  int status = 200;
  if (!whole) {
    start = range.first;
    length = range.last - range.first + 1;
    status = 206;
    const std::uint64_t shift =
        exchange.fault && exchange.fault->kind == Fault::Kind::wrong_range ? 1 : 0;
    exchange.response.set_header("Content-Range", "bytes " + std::to_string(range.first + shift) +
                                                      "-" + std::to_string(range.last + shift) +
                                                      "/" + std::to_string(size));
  }
  exchange.answer_stream(status, length, "application/octet-stream",
                         [file, start](std::uint64_t offset, char* out, std::size_t count) {
                           std::size_t done = 0;
                           while (done < count) {
                             const ssize_t got = pread(file->fd, out + done, count - done,
                                                       static_cast<off_t>(start + offset + done));
                             if (got < 0 && errno == EINTR) continue;
                             if (got <= 0) return false;
                             done += static_cast<std::size_t>(got);
                           }
                           return true;
                         });
}

}  // namespace orvanta::testing::reference
