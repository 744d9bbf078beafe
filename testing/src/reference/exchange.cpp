#include "testing/src/reference/exchange.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>

#include <httplib.h>

namespace orvanta::testing::reference {

namespace {

constexpr std::size_t kMaxJsonBody = 64 * kMiB;
constexpr std::size_t kStreamBlock = kMiB;

int socket_port(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  }
  return -1;
}

// How a fault shapes an answer's body: cut after some bytes, or wait once
// after some bytes.
struct BodyShape {
  std::optional<std::uint64_t> cut_after;
  std::optional<std::uint64_t> stall_after;
  std::chrono::milliseconds stall{0};
};

BodyShape body_shape(const std::optional<Fault>& fault) {
  BodyShape shape;
  if (!fault) return shape;
  if (fault->kind == Fault::Kind::cut_answer) shape.cut_after = fault->bytes;
  if (fault->kind == Fault::Kind::stall && fault->bytes_set) {
    shape.stall_after = fault->bytes;
    shape.stall = fault->wait;
  }
  return shape;
}

// A stall of `role`'s server: waits at most `wait`, counted among the
// stalled requests, and ends early at `end_stalls` or when the service or
// that server stops.
void wait_in_stall(State& state, Role role, std::chrono::milliseconds wait) {
  std::unique_lock lock(state.mutex);
  const std::uint64_t round = state.stalls_ended;
  ++state.stalled;
  state.wake.wait_for(lock, wait, [&] {
    return state.stopping.load() || !state.servers[static_cast<int>(role)].listening ||
           state.stalls_ended != round;
  });
  --state.stalled;
}

}  // namespace

Exchange::Exchange(State& service, Role server_role, const httplib::Request& http_request,
                   httplib::Response& http_response, const httplib::ContentReader* reader)
    : state(service),
      role(server_role),
      request(http_request),
      response(http_response),
      reader_(reader) {}

bool Exchange::read_body(const std::function<bool(const char*, std::size_t)>& sink) {
  if (body_read_) return true;
  body_read_ = true;
  if (reader_ == nullptr) return true;
  bool sink_refused = false;
  bool complete = (*reader_)([&](const char* data, std::size_t length) {
    record.body_bytes += length;
    if (!sink(data, length)) {
      sink_refused = true;
      return false;
    }
    return true;
  });
  return complete && !sink_refused;
}

std::optional<std::string> Exchange::read_body() {
  std::string body;
  bool complete = read_body([&](const char* data, std::size_t length) {
    if (body.size() + length > kMaxJsonBody) return false;
    body.append(data, length);
    return true;
  });
  if (!complete) {
    answer_error(413, "body_too_large");
    return std::nullopt;
  }
  return body;
}

std::optional<nlohmann::json> Exchange::read_json() {
  auto body = read_body();
  if (!body) return std::nullopt;
  record.body = *body;
  auto value = nlohmann::json::parse(*body, nullptr, false);
  if (value.is_discarded()) {
    answer_error(400, "invalid_json");
    return std::nullopt;
  }
  return value;
}

std::optional<std::string> Exchange::read_authorization() {
  auto body = read_json();
  record.body = "<hidden>";
  if (!body) return std::nullopt;
  if (!body->is_object() || !body->contains("authorization") ||
      !(*body)["authorization"].is_string()) {
    answer_error(400, "invalid_request");
    return std::nullopt;
  }
  return (*body)["authorization"].get<std::string>();
}

std::optional<std::string> Exchange::bearer_token() const {
  if (!request.has_header("Authorization")) return std::nullopt;
  const std::string value = request.get_header_value("Authorization");
  constexpr std::string_view prefix = "Bearer ";
  if (value.size() < prefix.size() || value.compare(0, prefix.size(), prefix) != 0) {
    return std::nullopt;
  }
  return value.substr(prefix.size());
}

bool Exchange::authorized(std::string_view token) {
  auto given = bearer_token();
  if (given && !token.empty() && *given == token) return true;
  read_body([](const char*, std::size_t) { return true; });
  answer_error(401, "unauthorized");
  return false;
}

void Exchange::answer_json(int status, const nlohmann::json& body) {
  answer_raw(status, body.dump(), "application/json");
}

void Exchange::answer_error(int status, std::string_view detail) {
  nlohmann::json body = nlohmann::json::object();
  if (!detail.empty()) body["detail"] = std::string(detail);
  answer_json(status, body);
}

void Exchange::answer_raw(int status, std::string body, std::string content_type) {
  BodyShape shape = body_shape(fault);
  if (!shape.cut_after && !shape.stall_after) {
    response.status = status;
    response.set_content(body, content_type.c_str());
    return;
  }
  auto text = std::make_shared<std::string>(std::move(body));
  const std::uint64_t length = text->size();
  answer_stream(status, length, std::move(content_type),
                [text](std::uint64_t offset, char* out, std::size_t count) {
                  std::copy_n(text->data() + offset, count, out);
                  return true;
                });
}

void Exchange::answer_stream(int status, std::uint64_t length, std::string content_type,
                             ByteSource source) {
  struct Progress {
    BodyShape shape;
    bool stalled = false;
    std::vector<char> buffer;
  };
  if (length == 0) {
    response.status = status;
    response.set_content("", content_type.c_str());
    return;
  }
  auto progress = std::make_shared<Progress>();
  progress->shape = body_shape(fault);
  State* service = &state;
  const Role server_role = role;
  response.status = status;
  response.set_content_provider(
      static_cast<std::size_t>(length), content_type,
      [progress, source = std::move(source), service, server_role, this_length = length](
          std::size_t offset, std::size_t wanted, httplib::DataSink& sink) {
        const BodyShape& shape = progress->shape;
        if (shape.cut_after && offset >= *shape.cut_after) return false;
        if (shape.stall_after && !progress->stalled && offset >= *shape.stall_after) {
          progress->stalled = true;
          wait_in_stall(*service, server_role, shape.stall);
        }
        std::uint64_t count = std::min<std::uint64_t>({wanted, kStreamBlock, this_length - offset});
        if (shape.cut_after) count = std::min<std::uint64_t>(count, *shape.cut_after - offset);
        if (shape.stall_after && !progress->stalled) {
          count = std::min<std::uint64_t>(count, *shape.stall_after - offset);
        }
        progress->buffer.resize(static_cast<std::size_t>(count));
        if (!source(offset, progress->buffer.data(), progress->buffer.size())) return false;
        return sink.write(progress->buffer.data(), progress->buffer.size());
      });
}

void Exchange::hang_up() {
  hung_up_ = true;
  publish_record();
  shut_down_connections(request.local_port, request.remote_port);
  response.status = 500;
}

void Exchange::publish_record() {
  if (published_) return;
  published_ = true;
  record.status = hung_up_ ? 0 : response.status;
  std::lock_guard lock(state.mutex);
  state.log.push_back(std::move(record));
}

void Exchange::pause_for(std::chrono::milliseconds wait) const { wait_in_stall(state, role, wait); }

// The HTTP library does not hand its sockets out, so connections are found
// among the process's descriptors by their ports. A connection cannot be
// closed and its descriptor reused while its handler or the library's
// worker still holds it, so the ports name it for as long as it matters.
void shut_down_connections(int local_port, std::optional<int> remote_port) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    int fd = -1;
    const std::string name = entry.path().filename().string();
    if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc{}) continue;
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t length = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) continue;
    length = sizeof peer;
    // A listening socket has no peer and is left alone.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;
    if (socket_port(local) != local_port) continue;
    if (remote_port && socket_port(peer) != *remote_port) continue;
    shutdown(fd, SHUT_RDWR);
  }
}

nlohmann::json context_json(const ContextSetup& context) {
  auto text = [](const std::optional<std::string>& value) -> nlohmann::json {
    if (value) return *value;
    return nullptr;
  };
  nlohmann::json out = nlohmann::json::object();
  out["distributor"] = text(context.distributor);
  out["distributor_reference"] = text(context.distributor_reference);
  out["film"] = text(context.film);
  out["film_reference"] = text(context.film_reference);
  out["recipient_name"] = text(context.recipient_name);
  out["recipient_logo_url"] = text(context.recipient_logo_url);
  out["distributor_logo_url"] = text(context.distributor_logo_url);
  out["poster_url"] = text(context.poster_url);
  out["instructions"] = text(context.instructions);
  return out;
}

}  // namespace orvanta::testing::reference
