#include "uploader/src/engine/upload/session_resolution.h"

#include <array>
#include <cstdlib>
#include <system_error>

#include "base/src/http_client.h"
#include "base/src/json.h"
#include "base/src/json_record.h"
#include "base/src/service_request.h"
#include "base/src/unicode.h"
#include "platform/src/atomic_file.h"
#include "platform/src/build_target.h"
#include "platform/src/console.h"
#include "platform/src/environment.h"
#include "platform/src/read_file.h"
#include "uploader/src/engine/receiver_call.h"
#include "uploader/src/engine/service.h"
#include "uploader/src/engine/upload/state_db.h"

namespace orvanta::engine {
namespace fs = std::filesystem;
using base::fail;
using base::Failure;
using base::Result;

namespace {

constexpr std::array<base::RecordField<SavedSession>, 7> kSavedSessionFields = {{
    {"central_url", base::FieldPresence::required,
     base::read_member<SavedSession, &SavedSession::central_url>},
    {"receiver_url", base::FieldPresence::required,
     base::read_member<SavedSession, &SavedSession::receiver_url>},
    {"delivery_id", base::FieldPresence::required,
     base::read_member<SavedSession, &SavedSession::delivery_id>},
    {"upload_token", base::FieldPresence::required,
     base::read_member<SavedSession, &SavedSession::upload_token>},
    {"invitation_id", base::FieldPresence::required,
     base::read_member<SavedSession, &SavedSession::invitation_id>},
    {"company", base::FieldPresence::required,
     base::read_member<SavedSession, &SavedSession::company>},
    {"context", base::FieldPresence::defaulted,
     base::read_member<SavedSession, &SavedSession::context>},
}};

constexpr base::RecordShape<SavedSession> kSavedSessionShape{
    "struct SavedSession", "struct SavedSession with 7 elements", kSavedSessionFields};

// The central service's address: the options', else the environment's.
Result<std::string> central_address(const UploadOptions& options) {
  std::string central = options.central_url;
  if (central.empty()) {
    const auto value = platform::environment_variable("ORVANTA_CENTRAL_URL");
    if (value && base::is_valid_utf8(*value)) central = *value;
  }
  if (central.empty()) return fail("This client distribution must configure ORVANTA_CENTRAL_URL");
  return base::trim_trailing_slashes(central);
}

Result<ResolvedSession> reuse_saved_session(const UploadOptions& options, const fs::path& file,
                                            const std::string& central, const Console& console) {
  auto saved = read_saved_session(file);
  if (!saved) return fail(std::move(saved.error()));
  if (saved->central_url != central) return fail("State belongs to a different central service");
  if (!options.invitation_id.empty() && options.invitation_id != saved->invitation_id) {
    return fail("State belongs to a different invitation");
  }
  if (auto checked = base::check_service_url(saved->receiver_url, options.allow_http); !checked) {
    return fail(std::move(checked.error()));
  }
  console.out("Destination: " + saved->company.name + "\n");
  return ResolvedSession{saved->receiver_url, saved->delivery_id, saved->upload_token};
}

Result<ResolvedSession> open_new_session(const UploadOptions& options, const fs::path& state,
                                         const std::string& central, base::HttpClient& client,
                                         const Console& console) {
  if (options.invitation_id.empty()) return fail("Set ORVANTA_INVITATION_ID");
  if (!options.grant) return fail("Sign in: this delivery needs a central authorisation");
  if (auto bound = UploadState::bind_session(state, central, options.invitation_id); !bound) {
    return fail(std::move(bound.error()));
  }
  const Grant& grant = *options.grant;
  if (auto checked = base::check_service_url(grant.receiver_url, options.allow_http); !checked) {
    return fail(std::move(checked.error()));
  }
  const std::string receiver = base::trim_trailing_slashes(grant.receiver_url);

  base::JsonWriter body;
  body.begin_object().key("authorization").string(grant.authorization).end_object();
  const std::string body_text = body.take();
  auto answer =
      receiver_call<SessionResponse>(client, "POST", receiver + "/v1/sessions", "", body_text);
  if (!answer) return fail(std::move(answer.error()));

  const SavedSession session{.central_url = central,
                             .receiver_url = receiver,
                             .delivery_id = answer->delivery_id,
                             .upload_token = answer->upload_token,
                             .invitation_id = options.invitation_id,
                             .company = grant.company,
                             .context = answer->context};
  const fs::path file = session_file_path(state);
  if (auto written = write_session_file(file, saved_session_json(session)); !written) {
    return fail(std::move(written.error()));
  }
  console.out("Destination: " + session.company.name + "\n");
  return ResolvedSession{receiver, session.delivery_id, session.upload_token};
}

RemoteDeliveryState state_of(const ReceiverDelivery& delivery) {
  using Kind = RemoteDeliveryState::Kind;
  if (delivery.state == "created" || delivery.state == "uploading") {
    return {delivery.files.empty() ? Kind::not_started : Kind::started, {}};
  }
  if (delivery.state == "verifying") return {Kind::verifying, {}};
  if (delivery.state == "received") {
    return {require_hash_validation(delivery) ? Kind::received : Kind::unknown, {}};
  }
  if (delivery.state == "failed") return {Kind::failed, delivery.error.value_or("")};
  return {};
}

}  // namespace

Result<void> read_value(const base::JsonValue& value, SavedSession& out) {
  return base::read_record(value, kSavedSessionShape, out);
}

Result<SavedSession> read_saved_session(const fs::path& file) {
  auto text = read_session_file(file);
  if (!text) return fail(std::move(text.error()));
  auto saved = base::decode_json<SavedSession>(*text);
  if (!saved) return fail(platform::damaged_file(saved.error()));
  return saved;
}

std::string saved_session_json(const SavedSession& session) {
  base::JsonWriter out;
  out.begin_object();
  out.key("central_url").string(session.central_url);
  out.key("receiver_url").string(session.receiver_url);
  out.key("delivery_id").string(session.delivery_id);
  out.key("upload_token").string(session.upload_token);
  out.key("invitation_id").string(session.invitation_id);
  out.key("company");
  write_company(out, session.company);
  out.key("context");
  write_business_context(out, session.context);
  out.end_object();
  return out.take();
}

std::string client_description(const UploadOptions& options) {
  return options.client + " " + platform::target_platform_name();
}

Result<ResolvedSession> resolve_upload_session(const UploadOptions& options, const fs::path& state,
                                               base::HttpClient& client, const Console& console) {
  const bool has_receiver = !options.receiver.empty();
  const bool has_delivery = !options.delivery.empty();
  if (has_receiver != has_delivery) {
    return fail("Direct delivery requires both receiver and delivery");
  }
  if (has_receiver) {
    if (!options.central_url.empty()) {
      return fail("Direct delivery and central routing cannot be combined");
    }
    if (auto checked = base::check_service_url(options.receiver, options.allow_http); !checked) {
      return fail(std::move(checked.error()));
    }
    if (options.upload_token.empty()) return fail("Set ORVANTA_UPLOAD_TOKEN");
    return ResolvedSession{options.receiver, options.delivery, options.upload_token};
  }

  auto central = central_address(options);
  if (!central) return fail(std::move(central.error()));
  if (auto checked = base::check_service_url(*central, options.allow_http); !checked) {
    return fail(std::move(checked.error()));
  }
  const fs::path file = session_file_path(state);
  std::error_code error;
  if (fs::exists(fs::status(file, error)) && !error) {
    auto reused = reuse_saved_session(options, file, *central, console);
    if (reused || platform::file_trouble(reused.error()) != platform::FileTrouble::damaged) {
      return reused;
    }
    // A damaged session file would block the upload for good: it is kept
    // under a new name, and with a grant a new receiver session takes its
    // place (the state database still holds what was verified).
    if (auto aside = platform::set_aside_damaged_file(file); !aside) {
      return fail(std::move(aside.error()));
    }
    if (!options.grant) return reused;
  }
  return open_new_session(options, state, *central, client, console);
}

Result<DeliveryOverview> fetch_delivery_state(const UploadOptions& options,
                                              const Console& console) {
  platform::ignore_broken_pipe();
  if (options.state.has_parent_path()) {
    if (auto created = platform::create_private_folder(options.state.parent_path()); !created) {
      return fail(std::move(created.error()));
    }
  }
  auto client = build_http_client(options.allow_http);
  if (!client) return fail(std::move(client.error()));
  auto resolved = resolve_upload_session(options, options.state, *client, console);
  if (!resolved) return fail(std::move(resolved.error()));
  auto saved = read_saved_session(session_file_path(options.state));
  if (!saved) return fail(std::move(saved.error()));

  DeliveryOverview overview{saved->company, saved->context, {}};
  if (auto delivery = receiver_call<ReceiverDelivery>(
          *client, "GET",
          base::trim_trailing_slashes(saved->receiver_url) + "/v1/deliveries/" +
              base::path_segment(saved->delivery_id),
          saved->upload_token)) {
    overview.state = state_of(*delivery);
  }
  return overview;
}

Result<DeliveryOverview> load_saved_session(const fs::path& state) {
  auto saved = read_saved_session(session_file_path(state));
  if (!saved) return fail(std::move(saved.error()));
  return DeliveryOverview{std::move(saved->company), std::move(saved->context), {}};
}

}  // namespace orvanta::engine
