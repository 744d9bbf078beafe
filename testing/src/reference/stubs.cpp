#include "testing/src/reference/exchange.h"

namespace orvanta::testing {

namespace reference {
#define STUB(name) \
  void name(Exchange& exchange) { exchange.answer_error(501, "not_implemented"); }
STUB(handle_grant)
STUB(handle_open_upload)
STUB(handle_delivery)
STUB(handle_manifest)
STUB(handle_list_parts)
STUB(handle_sign_part)
STUB(handle_complete_file)
STUB(handle_complete_delivery)
STUB(handle_journal)
STUB(handle_open_download)
STUB(handle_download_view)
STUB(handle_file_url)
STUB(handle_complete_download)
STUB(handle_put_part)
STUB(handle_get_file)
}  // namespace reference

base::Result<DeliveryHandle> ReferenceService::create_delivery(DeliverySetup) {
  return base::fail("not implemented");
}
base::Result<std::vector<ShareFileInfo>> ReferenceService::create_share(ShareSetup) {
  return base::fail("not implemented");
}
void ReferenceService::set_share_state(const std::string&, std::string,
                                       std::optional<std::pair<std::string, std::string>>) {}
void ReferenceService::set_share_file_ready(const std::string&, const std::string&, bool) {}
void ReferenceService::revoke_share(const std::string&) {}
void ReferenceService::expire_share(const std::string&) {}
std::string ReferenceService::delivery_state(const std::string&) const { return {}; }
std::optional<std::string> ReferenceService::delivery_error(const std::string&) const { return {}; }
std::vector<std::uint64_t> ReferenceService::stored_parts(const std::string&,
                                                          const std::string&) const {
  return {};
}
std::optional<std::filesystem::path> ReferenceService::assembled_file(const std::string&,
                                                                      const std::string&) const {
  return {};
}
std::vector<JournalRow> ReferenceService::journal_rows(const std::string&) const { return {}; }
std::size_t ReferenceService::journal_batches(const std::string&) const { return 0; }
unsigned ReferenceService::download_completions(const std::string&) const { return 0; }
std::vector<std::string> ReferenceService::download_sessions(const std::string&) const {
  return {};
}

}  // namespace orvanta::testing
