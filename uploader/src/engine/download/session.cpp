#include "session.h"

#include <system_error>

#include "base/src/service_request.h"
#include "platform/src/atomic_file.h"
#include "platform/src/read_file.h"
#include "uploader/src/engine/download/listing.h"
#include "uploader/src/engine/errors.h"
#include "uploader/src/engine/receiver_call.h"
#include "uploader/src/engine/service.h"
#include "uploader/src/engine/state_files.h"

namespace orvanta::engine {
namespace {

namespace fs = std::filesystem;
namespace ev = download_events;

std::string session_base(const ReceiverSession& session) {
  return session.receiver_url + "/v1/download-sessions/" + base::path_segment(session.session_id);
}

// A call to the receiver (receiver_call), through the network waits when
// the context has a policy.
template <class T>
base::Result<T> json_call(const NetworkContext& net, const std::string& method,
                          const std::string& url, const std::string& token,
                          std::optional<std::string_view> body,
                          base::Result<T> (*decode)(std::string_view)) {
  return through_network_waits(
      net, [&]() { return receiver_call<T>(net.client, method, url, token, body, decode); });
}

base::Result<SavedDownloadSession> read_saved(const fs::path& file) {
  auto text = read_session_file(file);
  if (!text) return base::fail(std::move(text.error()));
  auto saved = decode_saved_download_session(*text);
  if (!saved) return base::fail(platform::damaged_file(saved.error()));
  return saved;
}

// The session file holds the token: 0600, in a folder this program made 0700.
base::Result<void> write_saved(const fs::path& file, const SavedDownloadSession& saved) {
  return write_session_file(file, encode_saved_download_session(saved));
}

// The saved session resumed, or none when the receiver no longer knows its
// token (401) and a new session must replace it.
base::Result<std::optional<ReceiverSession>> resume_saved(const NetworkContext& net,
                                                          const SavedDownloadSession& saved) {
  ReceiverSession session{saved.receiver_url, saved.session_id, saved.token, {}};
  auto view = fetch_session_view(net, session);
  if (view) {
    session.view = std::move(*view);
    return session;
  }
  if (const auto* http = view.error().find<HttpError>(); http && http->status == 401) {
    return std::nullopt;
  }
  return base::fail(view.error());
}

base::Result<Grant> grant_for(const NetworkContext& net, const std::string& central,
                              const DownloadOptions& options) {
  return through_network_waits(net, [&]() {
    return request_delivery_grant(central, options.access_token, options.download_id,
                                  options.allow_http);
  });
}

base::Result<ReceiverSession> open_new_session(const NetworkContext& net,
                                               const std::string& central,
                                               const DownloadOptions& options,
                                               const fs::path& session_file) {
  auto grant = grant_for(net, central, options);
  if (!grant) return base::fail(grant.error());
  const std::string receiver = base::trim_trailing_slashes(grant->receiver_url);
  base::JsonWriter body;
  body.begin_object().key("authorization").string(grant->authorization).end_object();
  const std::string body_text = body.take();
  auto exchange = json_call<Exchange>(net, "POST", receiver + "/v1/download-sessions", {},
                                      body_text, &decode_exchange);
  if (!exchange) return base::fail(exchange.error());
  if (exchange->session.download_id != options.download_id) {
    return base::fail("The receiver opened a different download");
  }
  if (!is_valid_identifier(exchange->session_id)) return base::fail("Invalid download session id");
  SavedDownloadSession saved{central, receiver, options.download_id, exchange->session_id,
                             exchange->token};
  if (auto written = write_saved(session_file, saved); !written) return base::fail(written.error());
  return ReceiverSession{receiver, exchange->session_id, exchange->token,
                         std::move(exchange->session)};
}

}  // namespace

base::Result<ReceiverSession> open_or_resume_download_session(const NetworkContext& net,
                                                              const DownloadOptions& options) {
  const std::string central = base::trim_trailing_slashes(options.central_url);
  if (auto checked = base::check_service_url(central, options.allow_http); !checked) {
    return base::fail(checked.error());
  }
  const fs::path session_file = session_file_path(options.state_path);
  std::error_code ec;
  if (fs::exists(fs::status(session_file, ec))) {
    auto saved = read_saved(session_file);
    if (!saved) {
      if (platform::file_trouble(saved.error()) != platform::FileTrouble::damaged) {
        return base::fail(saved.error());
      }
      // A damaged session file is kept under a new name and a new session
      // takes its place; the state database keeps the verified files.
      if (auto aside = platform::set_aside_damaged_file(session_file); !aside) {
        return base::fail(aside.error());
      }
      return open_new_session(net, central, options, session_file);
    }
    if (saved->central_url != central) {
      return base::fail("State belongs to a different central service");
    }
    if (saved->download_id != options.download_id) {
      return base::fail("State belongs to a different download");
    }
    if (auto checked = base::check_service_url(saved->receiver_url, options.allow_http); !checked) {
      return base::fail(checked.error());
    }
    auto resumed = resume_saved(net, *saved);
    if (!resumed) return base::fail(resumed.error());
    if (*resumed) return std::move(**resumed);
  }
  return open_new_session(net, central, options, session_file);
}

base::Result<DownloadDetails> open_download_session(const DownloadOptions& options) {
  const fs::path folder = options.state_path.parent_path();
  if (!folder.empty()) {
    if (auto made = platform::create_private_folder(folder); !made) return base::fail(made.error());
  }
  auto client = build_http_client(options.allow_http);
  if (!client) return base::fail(client.error());
  static const std::atomic<bool> never_raised{false};
  NetworkContext net{std::nullopt, *client, never_raised, [](DownloadRunEvent) {},
                     base::real_sleeper()};
  auto session = open_or_resume_download_session(net, options);
  if (!session) return base::fail(session.error());
  auto& dcp = session->view.dcp;
  return DownloadDetails{std::move(dcp.title), std::move(dcp.storage_name),
                         std::move(dcp.state), dcp.total_bytes,
                         std::move(dcp.files), std::move(session->view.context)};
}

base::Result<SessionView> fetch_session_view(const NetworkContext& net,
                                             const ReceiverSession& session) {
  return json_call<SessionView>(net, "GET", session_base(session), session.token, std::nullopt,
                                &decode_session_view);
}

base::Result<SignedUrl> request_file_url(const NetworkContext& net, const ReceiverSession& session,
                                         const std::string& file_id) {
  return json_call<SignedUrl>(
      net, "POST", session_base(session) + "/files/" + base::path_segment(file_id) + "/url",
      session.token, "{}", &decode_signed_url);
}

base::Result<base::JsonValue> post_to_session(const NetworkContext& net,
                                              const ReceiverSession& session,
                                              const std::string& suffix) {
  return json_call<base::JsonValue>(net, "POST", session_base(session) + suffix, session.token,
                                    "{}", &base::parse_json);
}

}  // namespace orvanta::engine
