#include "uploader/src/engine/download/records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvanta::engine {
namespace {

std::string outcome(const base::Result<SessionView>& view) {
  if (!view) return view.error().full_text();
  std::string text = "poll " + std::to_string(view->poll_after) + ", files " +
                     std::to_string(view->dcp.files.size());
  if (view->dcp.error)
    text += ", error '" + view->dcp.error->code + "' '" + view->dcp.error->message + "'";
  if (view->dcp.title) text += ", title " + *view->dcp.title;
  if (view->context != BusinessContext{}) text += ", context";
  return text;
}

TEST(DownloadRecords, SessionViewDefaultsAndRefusals) {
  const std::string dcp = R"({"storage_name":"F","state":"ready","total_bytes":3,"files":[]})";
  struct Case {
    std::string json;
    std::string result;
  };
  const std::vector<Case> cases = {
      {R"({"download_id":"d","dcp":)" + dcp + "}", "poll 30, files 0"},
      {R"({"download_id":"d","dcp":)" + dcp + R"(,"poll_after":0,"extra":[1,{"a":null}]})",
       "poll 0, files 0"},
      {R"({"download_id":"d","dcp":)" + dcp + R"(,"poll_after":null})",
       "invalid type: null, expected u64"},
      {R"({"download_id":"d","dcp":)" + dcp + R"(,"context":null})",
       "invalid type: null, expected struct BusinessContext"},
      {R"({"download_id":"d","dcp":)" + dcp + R"(,"context":{"film":"Film"}})",
       "poll 30, files 0, context"},
      {R"(["d"])", "invalid length 2, expected struct SessionView with 4 elements"},
      {R"(["d",{},)" + dcp + "]", "poll 30, files 0"},
      {R"({"download_id":"d","download_id":"e","dcp":)" + dcp + "}",
       "duplicate field `download_id`"},
      {R"({"download_id":"d","dcp":{"title":null,"storage_name":"F","state":"failed",)"
       R"("total_bytes":0,"error":{"code":"bad"},"files":[["f1","a.mxf",3,null,"ready"]]}})",
       "poll 30, files 1, error 'bad' ''"},
      {R"({"download_id":"d","dcp":{"title":"T","storage_name":"F","state":"failed",)"
       R"("total_bytes":0,"error":{"message":"m"},"files":[]}})",
       "missing field `code`"},
      {R"({"download_id":"d","dcp":{"storage_name":"F","state":"ready","total_bytes":0,)"
       R"("files":[["f1","a.mxf",3,"ready"]]}})",
       "invalid length 4, expected struct RemoteFile with 5 elements"},
      {R"({"download_id":"d","dcp":{"storage_name":"F","state":"ready","total_bytes":-1,)"
       R"("files":[]}})",
       "invalid value: integer `-1`, expected u64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto view = decode_session_view(c.json);
    const std::string text = outcome(view);
    EXPECT_TRUE(text.starts_with(c.result)) << text;
  }
}

TEST(DownloadRecords, SavedSessionIsWrittenInFieldOrderAndReadBack) {
  const SavedDownloadSession saved{"https://c", "https://r", "d-1", "s-1", "tok\"en"};
  const std::string text = encode_saved_download_session(saved);
  EXPECT_EQ(text, R"({"central_url":"https://c","receiver_url":"https://r","download_id":"d-1",)"
                  R"("session_id":"s-1","token":"tok\"en"})");
  EXPECT_EQ(decode_saved_download_session(text).value(), saved);
}

}  // namespace
}  // namespace orvanta::engine
