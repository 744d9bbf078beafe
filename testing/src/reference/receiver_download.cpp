// The receiver's download side: sessions on a share, the share's view, the
// files' signed addresses and the completion.
#include <algorithm>
#include <fstream>

#include "base/src/digest.h"
#include "testing/src/reference/arrival_check.h"
#include "testing/src/reference/exchange.h"
#include "testing/src/reference/signing.h"

namespace orvanta::testing {

namespace reference {

namespace {

// How the share looks now: its current stage, or its final settings.
struct ShareLook {
  const std::string& dcp_state;
  const std::optional<std::pair<std::string, std::string>>& error;
  const std::set<std::string>& files_not_ready;
};

ShareLook look(const Share& share) {
  if (share.stage < share.setup.stages.size()) {
    const ShareStage& stage = share.setup.stages[share.stage];
    return {stage.dcp_state, stage.error, stage.files_not_ready};
  }
  return {share.dcp_state, share.error, share.files_not_ready};
}

// A read of the view moves past the stages whose reads are used up, and then
// counts; other requests see the stage that the last read showed.
void begin_read(Share& share) {
  const auto& stages = share.setup.stages;
  while (share.stage < stages.size() && share.stage_reads >= stages[share.stage].reads) {
    ++share.stage;
    share.stage_reads = 0;
  }
}

void end_read(Share& share) {
  if (share.stage < share.setup.stages.size()) ++share.stage_reads;
}

bool file_ready(const Share& share, const ShareFile& file) {
  return !look(share).files_not_ready.contains(file.info.path);
}

// The share's view as this read shows it; the read then counts.
nlohmann::json view_json(Share& share) {
  begin_read(share);
  const ShareLook now = look(share);
  nlohmann::json files = nlohmann::json::array();
  for (const ShareFile& file : share.files) {
    nlohmann::json sha1 = nullptr;
    if (file.with_sha1) sha1 = file.info.sha1;
    files.push_back({{"file_id", file.info.file_id},
                     {"path", file.info.path},
                     {"size", file.info.size},
                     {"sha1", sha1},
                     {"state", file_ready(share, file) ? "ready" : "pending"}});
  }
  nlohmann::json error = nullptr;
  if (now.error) error = {{"code", now.error->first}, {"message", now.error->second}};
  nlohmann::json title = nullptr;
  if (share.setup.title) title = *share.setup.title;
  nlohmann::json view = {{"download_id", share.setup.download_id},
                         {"context", context_json(share.setup.context)},
                         {"dcp",
                          {{"title", title},
                           {"storage_name", share.setup.dcp_folder.filename().string()},
                           {"state", now.dcp_state},
                           {"total_bytes", share.total_bytes},
                           {"error", error},
                           {"files", files}}}};
  if (share.setup.poll_after) view["poll_after"] = *share.setup.poll_after;
  end_read(share);
  return view;
}

// The share of the request's session, with the session's token checked and
// the share still available; answers 404, 401 or 410 and gives nullptr
// otherwise. The caller holds the state's mutex.
Share* find_session_share(Exchange& exchange) {
  auto session = exchange.state.sessions.find(exchange.captures[0]);
  if (session == exchange.state.sessions.end()) {
    exchange.answer_error(404, "session_not_found");
    return nullptr;
  }
  if (!exchange.authorized(session->second.token)) return nullptr;
  Share& share = exchange.state.shares.at(session->second.download_id);
  if (share.gone_detail) {
    exchange.answer_error(410, *share.gone_detail);
    return nullptr;
  }
  return &share;
}

// Every regular file under `folder`, in path order, with its size and SHA-1.
base::Result<std::vector<ShareFile>> list_share_files(const ShareSetup& setup) {
  std::vector<ShareFile> files;
  std::error_code error;
  std::filesystem::recursive_directory_iterator walk(setup.dcp_folder, error);
  if (error) return base::fail(base::Failure::os(error.value()).wrap("Cannot read the DCP folder"));
  for (const auto& entry : walk) {
    if (!entry.is_regular_file(error) || entry.is_symlink(error)) continue;
    ShareFile file;
    file.location = entry.path();
    file.info.path = entry.path().lexically_relative(setup.dcp_folder).generic_string();
    file.info.size = entry.file_size(error);
    if (error) return base::fail(base::Failure::os(error.value()));
    auto sha1 = sha1_of_file(file.location);
    if (!sha1) return base::fail("Cannot read a shared file: " + file.info.path);
    file.info.sha1 = base::to_hex(*sha1);
    file.with_sha1 = !setup.without_sha1.contains(file.info.path);
    files.push_back(std::move(file));
  }
  std::sort(files.begin(), files.end(),
            [](const ShareFile& a, const ShareFile& b) { return a.info.path < b.info.path; });
  for (std::size_t i = 0; i < files.size(); ++i) {
    files[i].info.file_id = "file-" + std::to_string(i + 1);
  }
  return files;
}

}  // namespace

SharePreparation share_preparation(const Share& share) {
  const ShareLook now = look(share);
  SharePreparation out;
  out.total_bytes = share.total_bytes;
  out.files_total = share.files.size();
  for (const ShareFile& file : share.files) {
    if (!file_ready(share, file)) continue;
    out.ready_bytes += file.info.size;
    ++out.files_ready;
  }
  const bool all_stored = out.files_ready == out.files_total;
  out.dcp_state = now.dcp_state == "ready" && !all_stored ? "importing" : now.dcp_state;
  return out;
}

void handle_open_download(Exchange& exchange) {
  auto authorization = exchange.read_authorization();
  if (!authorization) return;
  std::lock_guard lock(exchange.state.mutex);
  for (auto& [download_id, share] : exchange.state.shares) {
    if (share.authorization != *authorization) continue;
    if (share.gone_detail) {
      exchange.answer_error(410, *share.gone_detail);
      return;
    }
    DownloadSession session{"session-" + std::to_string(exchange.state.next_id++),
                            State::random_token(), download_id};
    share.sessions.push_back(session.id);
    exchange.state.sessions[session.id] = session;
    exchange.answer_json(
        200, {{"session_id", session.id}, {"token", session.token}, {"session", view_json(share)}});
    return;
  }
  exchange.answer_error(401, "invalid_authorization");
}

void handle_download_view(Exchange& exchange) {
  std::lock_guard lock(exchange.state.mutex);
  Share* share = find_session_share(exchange);
  if (share == nullptr) return;
  exchange.answer_json(200, view_json(*share));
}

void handle_file_url(Exchange& exchange) {
  auto body = exchange.read_json();
  if (!body) return;
  std::lock_guard lock(exchange.state.mutex);
  Share* share = find_session_share(exchange);
  if (share == nullptr) return;
  auto file = std::find_if(share->files.begin(), share->files.end(), [&](const ShareFile& f) {
    return f.info.file_id == exchange.captures[1];
  });
  if (file == share->files.end()) {
    exchange.answer_error(404, "file_not_found");
    return;
  }
  if (!file_ready(*share, *file)) {
    exchange.answer_error(409, "file_not_ready");
    return;
  }
  const std::string path = "/files/" + share->setup.download_id + "/" + file->info.file_id;
  const std::int64_t expires = exchange.state.now() + exchange.state.url_lifetime;
  const std::string query = signed_query(exchange.state.hmac_key, {"GET", path, expires, ""});
  exchange.answer_json(200, {{"url", exchange.state.url(Role::storage) + path + "?" + query},
                             {"expires_at", expires}});
}

void handle_complete_download(Exchange& exchange) {
  auto body = exchange.read_json();
  if (!body) return;
  std::lock_guard lock(exchange.state.mutex);
  Share* share = find_session_share(exchange);
  if (share == nullptr) return;
  const ShareLook now = look(*share);
  if (now.dcp_state != "ready" || !now.files_not_ready.empty()) {
    exchange.answer_error(409, "dcp_not_ready");
    return;
  }
  ++share->completions;
  exchange.answer_json(200, {{"state", "completed"}});
}

}  // namespace reference

base::Result<std::vector<ShareFileInfo>> ReferenceService::create_share(ShareSetup setup) {
  if (!nlohmann::json::accept(setup.company.branding_json)) {
    return base::fail("The company's branding is not JSON");
  }
  auto files = reference::list_share_files(setup);
  if (!files) return base::fail(files.error());
  std::lock_guard lock(state_->mutex);
  if (state_->invitations.contains(setup.download_id)) {
    return base::fail("The download id is taken: " + setup.download_id);
  }
  reference::Share share;
  share.files = std::move(*files);
  share.authorization = State::random_token();
  std::vector<ShareFileInfo> listed;
  for (const auto& file : share.files) {
    share.total_bytes += file.info.size;
    listed.push_back(file.info);
  }
  reference::Invitation invitation;
  invitation.access_token = setup.access_token;
  invitation.authorization = share.authorization;
  invitation.company = setup.company;
  invitation.expires_at = setup.grant_expires_at;
  invitation.download_id = setup.download_id;
  state_->invitations[setup.download_id] = std::move(invitation);
  share.setup = std::move(setup);
  state_->shares[share.setup.download_id] = std::move(share);
  return listed;
}

namespace {

template <class Change>
void change_share(ReferenceService::State& state, const std::string& download_id, Change change) {
  std::lock_guard lock(state.mutex);
  auto found = state.shares.find(download_id);
  if (found != state.shares.end()) change(found->second);
}

}  // namespace

void ReferenceService::set_share_state(const std::string& download_id, std::string dcp_state,
                                       std::optional<std::pair<std::string, std::string>> error) {
  change_share(*state_, download_id, [&](reference::Share& share) {
    share.dcp_state = std::move(dcp_state);
    share.error = std::move(error);
  });
}

void ReferenceService::set_share_file_ready(const std::string& download_id, const std::string& path,
                                            bool ready) {
  change_share(*state_, download_id, [&](reference::Share& share) {
    if (ready) {
      share.files_not_ready.erase(path);
    } else {
      share.files_not_ready.insert(path);
    }
  });
}

void ReferenceService::revoke_share(const std::string& download_id) {
  change_share(*state_, download_id,
               [](reference::Share& share) { share.gone_detail = "download_revoked"; });
}

void ReferenceService::expire_share(const std::string& download_id) {
  change_share(*state_, download_id,
               [](reference::Share& share) { share.gone_detail = "download_expired"; });
}

unsigned ReferenceService::download_completions(const std::string& download_id) const {
  std::lock_guard lock(state_->mutex);
  auto found = state_->shares.find(download_id);
  return found == state_->shares.end() ? 0 : found->second.completions;
}

std::vector<std::string> ReferenceService::download_sessions(const std::string& download_id) const {
  std::lock_guard lock(state_->mutex);
  auto found = state_->shares.find(download_id);
  return found == state_->shares.end() ? std::vector<std::string>() : found->second.sessions;
}

}  // namespace orvanta::testing
