#include "testing/src/reference_service.h"

#include <openssl/rand.h>

#include <algorithm>
#include <regex>

#include <httplib.h>

#include "base/src/ascii.h"
#include "base/src/check.h"
#include "base/src/digest.h"
#include "testing/src/reference/exchange.h"

namespace orvanta::testing {

using reference::Exchange;

namespace {

using Handler = void (*)(Exchange&);

struct Route {
  Role role;
  const char* method;
  std::regex pattern;
  Endpoint endpoint;
  Handler handler;
};

const std::vector<Route>& routes() {
  static const std::vector<Route> table = [] {
    const std::string id = "([^/]+)";
    std::vector<Route> out;
    auto add = [&](Role role, const char* method, const std::string& pattern, Endpoint endpoint,
                   Handler handler) {
      out.push_back({role, method, std::regex(pattern), endpoint, handler});
    };
    const std::string delivery = "/v1/deliveries/" + id;
    const std::string session = "/v1/download-sessions/" + id;
    add(Role::central, "POST", delivery + "/authorization", Endpoint::grant,
        reference::handle_grant);
    add(Role::central, "POST", "/v1/auth/login", Endpoint::login, reference::handle_login);
    add(Role::central, "POST", "/v1/auth/verify", Endpoint::verify, reference::handle_verify);
    add(Role::central, "POST", "/v1/auth/refresh", Endpoint::refresh, reference::handle_refresh);
    add(Role::central, "POST", "/v1/auth/logout", Endpoint::logout, reference::handle_logout);
    add(Role::receiver, "POST", "/v1/sessions", Endpoint::open_upload,
        reference::handle_open_upload);
    add(Role::receiver, "GET", delivery, Endpoint::delivery, reference::handle_delivery);
    add(Role::receiver, "POST", delivery + "/manifest", Endpoint::manifest,
        reference::handle_manifest);
    add(Role::receiver, "GET", delivery + "/files/" + id + "/parts", Endpoint::list_parts,
        reference::handle_list_parts);
    add(Role::receiver, "POST", delivery + "/files/" + id + "/parts/" + id + "/url",
        Endpoint::sign_part, reference::handle_sign_part);
    add(Role::receiver, "POST", delivery + "/files/" + id + "/complete", Endpoint::complete_file,
        reference::handle_complete_file);
    add(Role::receiver, "POST", delivery + "/complete", Endpoint::complete_delivery,
        reference::handle_complete_delivery);
    add(Role::receiver, "POST", delivery + "/journal", Endpoint::upload_journal,
        reference::handle_journal);
    add(Role::receiver, "POST", "/v1/download-sessions", Endpoint::open_download,
        reference::handle_open_download);
    add(Role::receiver, "GET", session, Endpoint::download_view, reference::handle_download_view);
    add(Role::receiver, "POST", session + "/files/" + id + "/url", Endpoint::file_url,
        reference::handle_file_url);
    add(Role::receiver, "POST", session + "/complete", Endpoint::complete_download,
        reference::handle_complete_download);
    add(Role::receiver, "POST", session + "/journal", Endpoint::download_journal,
        reference::handle_journal);
    add(Role::storage, "PUT", "/parts/" + id + "/" + id + "/" + id, Endpoint::put_part,
        reference::handle_put_part);
    add(Role::storage, "GET", "/files/" + id + "/" + id, Endpoint::get_file,
        reference::handle_get_file);
    // The central service's account and delivery calls.
    const std::string organization = "/v1/organizations/" + id;
    const std::string member = organization + "/(members|invitations)(?:/([^/]+))?";
    add(Role::central, "GET", "/v1/me", Endpoint::me, reference::handle_me);
    add(Role::central, "PATCH", "/v1/me", Endpoint::me, reference::handle_me);
    add(Role::central, "POST", "/v1/organizations", Endpoint::organizations,
        reference::handle_organizations);
    add(Role::central, "PATCH", organization, Endpoint::organizations,
        reference::handle_organizations);
    add(Role::central, "POST", organization + "/leave", Endpoint::organizations,
        reference::handle_organizations);
    for (const char* method : {"GET", "POST", "PATCH", "DELETE"}) {
      add(Role::central, method, member, Endpoint::members, reference::handle_members);
    }
    add(Role::central, "POST", "/v1/member-invitations/" + id + "/accept",
        Endpoint::accept_invitation, reference::handle_accept_invitation);
    add(Role::central, "GET", "/v1/deliveries", Endpoint::list_deliveries,
        reference::handle_list_deliveries);
    add(Role::central, "GET", "/v1/authorizations", Endpoint::list_authorizations,
        reference::handle_list_authorizations);
    add(Role::central, "GET", "/v1/dcps", Endpoint::list_dcps, reference::handle_list_dcps);
    add(Role::central, "POST", "/v1/authorizations/" + id + "/(deliveries|organization)",
        Endpoint::authorization_change, reference::handle_authorization_change);
    add(Role::central, "POST", delivery + "/(organization|note|title|abandon|facts)",
        Endpoint::delivery_change, reference::handle_delivery_change);
    for (const char* method : {"PUT", "DELETE"}) {
      add(Role::central, method, delivery + "/(archive)", Endpoint::delivery_change,
          reference::handle_delivery_change);
    }
    add(Role::central, "POST", "/v1/dcps/" + id + "/downloads", Endpoint::shares,
        reference::handle_shares);
    add(Role::central, "DELETE", "/v1/dcps/" + id, Endpoint::shares, reference::handle_shares);
    add(Role::central, "DELETE", "/v1/downloads/" + id, Endpoint::shares, reference::handle_shares);
    add(Role::web, "GET", "/images/" + id, Endpoint::image, reference::handle_image);
    add(Role::web, "GET", "/releases(/.*)?", Endpoint::release_feed,
        reference::handle_release_feed);
    return out;
  }();
  return table;
}

const Route* find_route(Role role, const std::string& method, const std::string& path,
                        std::vector<std::string>& captures) {
  // A HEAD request is routed as a GET by the HTTP library.
  const std::string as = method == "HEAD" ? "GET" : method;
  for (const Route& route : routes()) {
    std::smatch match;
    if (route.role != role || as != route.method || !std::regex_match(path, match, route.pattern)) {
      continue;
    }
    for (std::size_t i = 1; i < match.size(); ++i) captures.push_back(match[i].str());
    return &route;
  }
  return nullptr;
}

RecordedRequest start_record(Role role, const httplib::Request& request) {
  RecordedRequest record;
  record.role = role;
  record.method = request.method;
  record.path = request.path;
  record.raw_path = request.target.substr(0, request.target.find('?'));
  for (const auto& [name, value] : request.headers) {
    // The library adds the connection's addresses as headers of its own.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
        name == "LOCAL_PORT") {
      continue;
    }
    const bool secret = base::ascii_iequals(name, "Authorization");
    record.headers.emplace_back(name, secret ? "<hidden>" : value);
  }
  return record;
}

std::optional<Fault> take_fault(ReferenceService::State& state, Endpoint endpoint,
                                const std::string& path) {
  std::lock_guard lock(state.mutex);
  for (auto it = state.faults.begin(); it != state.faults.end(); ++it) {
    if (it->endpoint != endpoint) continue;
    if (!it->fault.path_contains.empty() &&
        path.find(it->fault.path_contains) == std::string::npos) {
      continue;
    }
    Fault fault = it->fault;
    if (++it->used >= it->fault.count) state.faults.erase(it);
    return fault;
  }
  return std::nullopt;
}

void drain(Exchange& exchange) {
  exchange.read_body([](const char*, std::size_t) { return true; });
}

// Applies a fault that replaces the answer; true when it did.
bool answer_by_fault(Exchange& exchange) {
  const Fault& fault = *exchange.fault;
  switch (fault.kind) {
    case Fault::Kind::answer:
      drain(exchange);
      if (!fault.location.empty()) exchange.response.set_header("Location", fault.location);
      exchange.answer_raw(fault.status, fault.body, fault.content_type);
      return true;
    case Fault::Kind::hang_up: {
      std::uint64_t received = 0;
      if (fault.bytes > 0) {
        exchange.read_body([&](const char*, std::size_t length) {
          received += length;
          return received < fault.bytes;
        });
      }
      exchange.hang_up();
      return true;
    }
    case Fault::Kind::stall:
      if (!fault.bytes_set) exchange.pause_for(fault.wait);
      return false;
    default:
      return false;
  }
}

void dispatch(ReferenceService::State& state, Role role, const httplib::Request& request,
              httplib::Response& response, const httplib::ContentReader* reader) {
  // Ranges are served by the storage's own code, so that it can also answer
  // them wrongly on purpose; the library must not cut the answer again.
  const_cast<httplib::Request&>(request).ranges.clear();
  Exchange exchange(state, role, request, response, reader);
  exchange.record = start_record(role, request);
  const Route* route = find_route(role, request.method, request.path, exchange.captures);
  exchange.record.endpoint = route != nullptr ? route->endpoint : Endpoint::unknown;
  exchange.fault = take_fault(state, exchange.record.endpoint, request.path);
  exchange.record.faulted = exchange.fault.has_value();

  if (exchange.fault && answer_by_fault(exchange)) {
    // answered by the fault
  } else if (route == nullptr) {
    drain(exchange);
    exchange.answer_error(404, "not_found");
  } else {
    route->handler(exchange);
    drain(exchange);
  }
  exchange.publish_record();
}

std::unique_ptr<httplib::Server> make_server(ReferenceService::State& state, Role role) {
  auto server = std::make_unique<httplib::Server>();
  auto plain = [&state, role](const httplib::Request& request, httplib::Response& response) {
    dispatch(state, role, request, response, nullptr);
  };
  auto with_body = [&state, role](const httplib::Request& request, httplib::Response& response,
                                  const httplib::ContentReader& reader) {
    dispatch(state, role, request, response, &reader);
  };
  server->Get(".*", plain);
  server->Post(".*", with_body);
  server->Put(".*", with_body);
  server->Patch(".*", with_body);
  server->Delete(".*", with_body);
  // A port is refused while anything listens on it, another copy of this
  // service included (the library's own default would share the port with
  // one); a port that only has closing connections can be taken again.
  server->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server->set_keep_alive_max_count(1000);
  server->set_keep_alive_timeout(state.options.keep_alive_idle.count());
  // A kept-alive connection holds a worker until it closes or stays idle
  // for `keep_alive_idle`, and a client opens a connection of its own for
  // every request it must not send twice: with the library's few workers,
  // the next request would wait that long for one.
  server->new_task_queue = [] { return new httplib::ThreadPool(64); };
  // Small answers on a kept-alive connection would otherwise wait for the
  // client's delayed acknowledgement (about 40 ms each).
  server->set_tcp_nodelay(true);
  return server;
}

base::Result<void> start_server(ReferenceService::State& state, Role role) {
  auto& slot = state.servers[static_cast<int>(role)];
  // The slot holds a server only once it listens: a server that could not
  // bind has no thread to stop.
  auto bound = make_server(state, role);
  const std::string& host = state.options.host;
  if (slot.port == 0) {
    const int port = bound->bind_to_any_port(host);
    if (port <= 0) return base::fail("Cannot listen on any port of " + host);
    slot.port = static_cast<std::uint16_t>(port);
  } else if (!bound->bind_to_port(host, slot.port)) {
    return base::fail("Cannot listen on " + host + ":" + std::to_string(slot.port) +
                      " (is another program using that port?)");
  }
  slot.server = std::move(bound);
  slot.listening = true;
  httplib::Server* server = slot.server.get();
  slot.thread = std::thread([server] { server->listen_after_bind(); });
  // Stopping a server that has not entered its accept loop would be lost.
  while (!server->is_running()) std::this_thread::yield();
  return {};
}

void stop_server(ReferenceService::State& state, Role role) {
  auto& slot = state.servers[static_cast<int>(role)];
  if (!slot.server) return;
  {
    std::lock_guard lock(state.mutex);
    slot.listening = false;
  }
  state.wake.notify_all();
  slot.server->stop();
  // Idle kept-alive connections would hold the library's workers until
  // their time-out; closing them lets the server stop at once.
  reference::shut_down_connections(slot.port, std::nullopt);
  slot.thread.join();
  slot.server.reset();
}

constexpr std::array kRoles = {Role::central, Role::receiver, Role::storage, Role::web};

}  // namespace

// ---- Fault

Fault Fault::answer(int status, std::string detail) {
  nlohmann::json body = nlohmann::json::object();
  if (!detail.empty()) body["detail"] = detail;
  return answer_body(status, body.dump());
}

std::array<std::string, 3> error_body_forms(std::string_view code) {
  const std::string text(code);
  return {nlohmann::json{{"detail", text}}.dump(),
          nlohmann::json{{"detail", {{"code", text}}}}.dump(),
          nlohmann::json{{"detail", {{"detail", text}}}}.dump()};
}

namespace {

Fault fault_of(Fault::Kind kind, std::optional<std::uint64_t> bytes = {}) {
  Fault fault;
  fault.kind = kind;
  fault.bytes = bytes.value_or(0);
  fault.bytes_set = bytes.has_value();
  return fault;
}

}  // namespace

Fault Fault::answer_body(int status, std::string body, std::string content_type) {
  Fault fault = fault_of(Kind::answer);
  fault.status = status;
  fault.body = std::move(body);
  fault.content_type = std::move(content_type);
  return fault;
}

Fault Fault::redirect(int status, std::string location) {
  Fault fault = answer_body(status, "", "text/plain");
  fault.location = std::move(location);
  return fault;
}

Fault Fault::hang_up(std::uint64_t after_request_bytes) {
  return fault_of(Kind::hang_up, after_request_bytes);
}

Fault Fault::cut_answer(std::uint64_t after_bytes) {
  return fault_of(Kind::cut_answer, after_bytes);
}

Fault Fault::stall(std::chrono::milliseconds wait, std::optional<std::uint64_t> after_bytes) {
  Fault fault = fault_of(Kind::stall, after_bytes);
  fault.wait = wait;
  return fault;
}

Fault Fault::whole_file() { return fault_of(Kind::whole_file); }

Fault Fault::wrong_range() { return fault_of(Kind::wrong_range); }

Fault& Fault::times(unsigned n) & {
  count = n;
  return *this;
}
Fault&& Fault::times(unsigned n) && { return std::move(times(n)); }

Fault& Fault::on_path(std::string text) & {
  path_contains = std::move(text);
  return *this;
}
Fault&& Fault::on_path(std::string text) && { return std::move(on_path(std::move(text))); }

const char* endpoint_name(Endpoint endpoint) {
  switch (endpoint) {
    case Endpoint::grant:
      return "grant";
    case Endpoint::login:
      return "login";
    case Endpoint::verify:
      return "verify";
    case Endpoint::refresh:
      return "refresh";
    case Endpoint::logout:
      return "logout";
    case Endpoint::me:
      return "me";
    case Endpoint::open_upload:
      return "open_upload";
    case Endpoint::delivery:
      return "delivery";
    case Endpoint::manifest:
      return "manifest";
    case Endpoint::list_parts:
      return "list_parts";
    case Endpoint::sign_part:
      return "sign_part";
    case Endpoint::complete_file:
      return "complete_file";
    case Endpoint::complete_delivery:
      return "complete_delivery";
    case Endpoint::upload_journal:
      return "upload_journal";
    case Endpoint::open_download:
      return "open_download";
    case Endpoint::download_view:
      return "download_view";
    case Endpoint::file_url:
      return "file_url";
    case Endpoint::complete_download:
      return "complete_download";
    case Endpoint::download_journal:
      return "download_journal";
    case Endpoint::put_part:
      return "put_part";
    case Endpoint::get_file:
      return "get_file";
    case Endpoint::organizations:
      return "organizations";
    case Endpoint::members:
      return "members";
    case Endpoint::accept_invitation:
      return "accept_invitation";
    case Endpoint::list_deliveries:
      return "list_deliveries";
    case Endpoint::list_authorizations:
      return "list_authorizations";
    case Endpoint::list_dcps:
      return "list_dcps";
    case Endpoint::authorization_change:
      return "authorization_change";
    case Endpoint::delivery_change:
      return "delivery_change";
    case Endpoint::shares:
      return "shares";
    case Endpoint::image:
      return "image";
    case Endpoint::release_feed:
      return "release_feed";
    case Endpoint::unknown:
      return "unknown";
  }
  return "unknown";
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (base::ascii_iequals(key, name)) return value;
  }
  return std::nullopt;
}

// ---- State

std::string ReferenceService::State::url(Role role) const {
  return "http://" + options.host + ":" + std::to_string(servers[static_cast<int>(role)].port);
}

std::int64_t ReferenceService::State::now() const {
  if (clock_stopped.load()) return stopped_at.load() + clock_offset.load();
  const auto system = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return system.count() + clock_offset.load();
}

std::string ReferenceService::State::random_token() {
  std::array<std::uint8_t, 16> bytes{};
  ORVANTA_CHECK(RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) == 1);
  return base::to_hex(bytes);
}

// ---- ReferenceService

ReferenceService::ReferenceService(std::unique_ptr<State> state) : state_(std::move(state)) {}

ReferenceService::~ReferenceService() {
  state_->stopping = true;
  { std::lock_guard lock(state_->mutex); }
  state_->wake.notify_all();
  for (std::thread& reopener : state_->reopeners) reopener.join();
  for (Role role : kRoles) stop_server(*state_, role);
}

base::Result<std::unique_ptr<ReferenceService>> ReferenceService::start(
    ReferenceServiceOptions options) {
  auto state = std::make_unique<State>();
  state->options = options;
  state->url_lifetime = options.url_lifetime.count();
  state->hmac_key = State::random_token() + State::random_token();
  state->servers[static_cast<int>(Role::central)].port = options.central_port;
  if (options.work_folder.empty()) {
    state->work = state->own_folder.emplace().path();
  } else {
    std::error_code error;
    std::filesystem::create_directories(options.work_folder, error);
    if (error) {
      return base::fail(base::Failure::os(error.value()).wrap("Cannot create the work folder"));
    }
    state->work = options.work_folder;
  }
  std::unique_ptr<ReferenceService> service(new ReferenceService(std::move(state)));
  for (Role role : kRoles) {
    if (auto started = start_server(*service->state_, role); !started) {
      return base::fail(started.error());
    }
  }
  return service;
}

std::string ReferenceService::central_url() const { return state_->url(Role::central); }
std::string ReferenceService::receiver_url() const { return state_->url(Role::receiver); }
std::string ReferenceService::storage_url() const { return state_->url(Role::storage); }
std::string ReferenceService::url(Role role) const { return state_->url(role); }
std::uint16_t ReferenceService::port(Role role) const {
  return state_->servers[static_cast<int>(role)].port;
}
const std::filesystem::path& ReferenceService::work_folder() const { return state_->work; }

std::int64_t ReferenceService::now() const { return state_->now(); }
void ReferenceService::advance_clock(std::chrono::seconds by) {
  state_->clock_offset += by.count();
}
void ReferenceService::stop_clock() {
  state_->stopped_at = state_->now() - state_->clock_offset.load();
  state_->clock_stopped = true;
}
void ReferenceService::set_url_lifetime(std::chrono::seconds lifetime) {
  state_->url_lifetime = lifetime.count();
}

void ReferenceService::add_fault(Endpoint endpoint, Fault fault) {
  std::lock_guard lock(state_->mutex);
  state_->faults.push_back({endpoint, std::move(fault), 0});
}

void ReferenceService::clear_faults() {
  std::lock_guard lock(state_->mutex);
  state_->faults.clear();
}

std::size_t ReferenceService::stalled_requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->stalled;
}

void ReferenceService::end_stalls() {
  {
    std::lock_guard lock(state_->mutex);
    ++state_->stalls_ended;
  }
  state_->wake.notify_all();
}

void ReferenceService::refuse_connections(Role role) {
  std::lock_guard lock(state_->servers_mutex);
  stop_server(*state_, role);
}

base::Result<void> ReferenceService::accept_connections(Role role) {
  std::lock_guard lock(state_->servers_mutex);
  if (state_->servers[static_cast<int>(role)].server) return {};
  return start_server(*state_, role);
}

void ReferenceService::refuse_connections_for(Role role, std::chrono::milliseconds duration) {
  refuse_connections(role);
  State& state = *state_;
  std::lock_guard lock(state.servers_mutex);
  state.reopeners.emplace_back([&state, role, duration] {
    {
      std::unique_lock wait(state.mutex);
      if (state.wake.wait_for(wait, duration, [&] { return state.stopping.load(); })) return;
    }
    std::lock_guard reopen(state.servers_mutex);
    if (!state.servers[static_cast<int>(role)].server) {
      ORVANTA_CHECK(start_server(state, role).has_value());
    }
  });
}

std::vector<RecordedRequest> ReferenceService::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->log;
}

std::vector<RecordedRequest> ReferenceService::requests_to(Endpoint endpoint) const {
  std::lock_guard lock(state_->mutex);
  std::vector<RecordedRequest> out;
  std::copy_if(state_->log.begin(), state_->log.end(), std::back_inserter(out),
               [&](const RecordedRequest& r) { return r.endpoint == endpoint; });
  return out;
}

void ReferenceService::clear_requests() {
  std::lock_guard lock(state_->mutex);
  state_->log.clear();
}

}  // namespace orvanta::testing
