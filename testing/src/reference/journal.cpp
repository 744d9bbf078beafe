// The receiver's journal endpoints: batches of rows from an upload or a
// download, kept per delivery or session.
#include "testing/src/reference/exchange.h"

namespace orvanta::testing {

namespace reference {

namespace {

// The token that the journal of the request's id must carry, or nothing when
// the id is unknown. The caller holds the state's mutex.
std::optional<std::string> journal_token(Exchange& exchange) {
  const std::string& id = exchange.captures[0];
  if (exchange.record.endpoint == Endpoint::upload_journal) {
    auto found = exchange.state.deliveries.find(id);
    if (found != exchange.state.deliveries.end()) return found->second.handle.upload_token;
  } else {
    auto found = exchange.state.sessions.find(id);
    if (found != exchange.state.sessions.end()) return found->second.token;
  }
  return std::nullopt;
}

std::optional<JournalRow> read_row(const nlohmann::json& entry) {
  if (!entry.is_object()) return std::nullopt;
  for (const char* key : {"seq", "at"}) {
    if (!entry.contains(key) || !entry[key].is_number_integer()) return std::nullopt;
  }
  for (const char* key : {"level", "code", "message"}) {
    if (!entry.contains(key) || !entry[key].is_string()) return std::nullopt;
  }
  if (!entry.contains("data")) return std::nullopt;
  return JournalRow{entry["seq"].get<std::int64_t>(),    entry["at"].get<std::int64_t>(),
                    entry["level"].get<std::string>(),   entry["code"].get<std::string>(),
                    entry["message"].get<std::string>(), entry["data"].dump()};
}

}  // namespace

void handle_journal(Exchange& exchange) {
  auto body = exchange.read_json();
  if (!body) return;
  std::lock_guard lock(exchange.state.mutex);
  auto token = journal_token(exchange);
  if (!token) {
    exchange.answer_error(404, "not_found");
    return;
  }
  if (!exchange.authorized(*token)) return;
  if (!body->is_object() || !body->contains("entries") || !(*body)["entries"].is_array()) {
    exchange.answer_error(400, "invalid_journal");
    return;
  }
  std::vector<JournalRow> rows;
  for (const auto& entry : (*body)["entries"]) {
    auto row = read_row(entry);
    if (!row) {
      exchange.answer_error(400, "invalid_journal");
      return;
    }
    rows.push_back(std::move(*row));
  }
  Journal& journal = exchange.state.journals[exchange.captures[0]];
  ++journal.batches;
  for (auto& row : rows) {
    if (journal.seqs.insert(row.seq).second) journal.rows.push_back(std::move(row));
  }
  exchange.answer_json(200, {{"accepted", (*body)["entries"].size()}});
}

}  // namespace reference

std::vector<JournalRow> ReferenceService::journal_rows(const std::string& id) const {
  std::lock_guard lock(state_->mutex);
  auto found = state_->journals.find(id);
  return found == state_->journals.end() ? std::vector<JournalRow>() : found->second.rows;
}

std::size_t ReferenceService::journal_batches(const std::string& id) const {
  std::lock_guard lock(state_->mutex);
  auto found = state_->journals.find(id);
  return found == state_->journals.end() ? 0 : found->second.batches;
}

}  // namespace orvanta::testing
