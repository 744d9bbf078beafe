#include "testing/src/reference_service.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "base/src/base64.h"
#include "base/src/digest.h"
#include "testing/src/child_process.h"
#include "testing/src/dcp_fixture.h"
#include "testing/src/temp_dir.h"
#include "testing/src/wait_until.h"

namespace orvanta::testing {
namespace {

using nlohmann::json;

// Splits "http://127.0.0.1:1234/a/b?q" into the base and "/a/b?q".
std::pair<std::string, std::string> split_url(const std::string& url) {
  const std::size_t path = url.find('/', std::string("http://").size());
  return {url.substr(0, path), url.substr(path)};
}

httplib::Headers bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

json body_of(const httplib::Result& result) {
  EXPECT_TRUE(result);
  if (!result) return nullptr;
  return json::parse(result->body, nullptr, false);
}

std::string pattern_bytes(std::size_t size, unsigned seed = 7) {
  std::string bytes(size, '\0');
  std::uint32_t x = seed;
  for (char& c : bytes) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

std::string md5_base64(std::string_view bytes) { return base::base64_encode(base::md5(bytes)); }

// The files of `package` as written, by relative path.
std::map<std::string, std::string> package_files(const DcpPackage& package) {
  TempDir dir;
  package.write(dir.path());
  std::map<std::string, std::string> files;
  for (const std::string& path : inventory_of(dir.path()).files) {
    files[path] = read_file(dir.path() / path);
  }
  return files;
}

// A good package with one more asset of `reel` bytes at "reel/picture.mxf".
std::map<std::string, std::string> package_with_reel(const std::string& reel) {
  DcpPackage package = sample_dcp();
  package.add("reel/picture.mxf", reel);
  return package_files(package);
}

class ReferenceServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { start_service(); }

  // Starts the service anew, in place of the one running.
  void start_service(ReferenceServiceOptions options = {}) {
    service.reset();
    auto started = ReferenceService::start(std::move(options));
    ASSERT_TRUE(started) << started.error().full_text();
    service = std::move(*started);
  }

  httplib::Client client(Role role) { return httplib::Client(service->url(role)); }

  DeliveryHandle make_delivery(DeliverySetup setup = {}) {
    auto handle = service->create_delivery(std::move(setup));
    EXPECT_TRUE(handle) << handle.error().full_text();
    return *handle;
  }

  std::string base(const DeliveryHandle& handle) { return "/v1/deliveries/" + handle.delivery_id; }

  // Posts the manifest of `files` and gives the receiver's file list.
  json post_manifest(const DeliveryHandle& handle,
                     const std::map<std::string, std::string>& files) {
    json entries = json::array();
    for (const auto& [path, bytes] : files)
      entries.push_back({{"path", path}, {"size", bytes.size()}});
    json manifest = {{"client", "test linux/x86_64"},
                     {"files", entries},
                     {"local_validation", false},
                     {"verification_level", 2}};
    auto answer = client(Role::receiver)
                      .Post(base(handle) + "/manifest", bearer(handle.upload_token),
                            manifest.dump(), "application/json");
    EXPECT_EQ(answer ? answer->status : 0, 200);
    return body_of(answer)["files"];
  }

  // Asks for part n's address; gives the signed answer.
  json sign_part(const DeliveryHandle& handle, const std::string& file_id, std::uint64_t n,
                 std::string_view bytes) {
    auto answer =
        client(Role::receiver)
            .Post(base(handle) + "/files/" + file_id + "/parts/" + std::to_string(n) + "/url",
                  bearer(handle.upload_token), json{{"content_md5", md5_base64(bytes)}}.dump(),
                  "application/json");
    EXPECT_EQ(answer ? answer->status : 0, 200);
    return body_of(answer);
  }

  httplib::Result put(const json& signed_part, const std::string& bytes) {
    auto [storage, target] = split_url(signed_part["url"].get<std::string>());
    httplib::Headers headers;
    for (const auto& [name, value] : signed_part["headers"].items()) {
      headers.emplace(name, value.get<std::string>());
    }
    return httplib::Client(storage).Put(target, headers, bytes, "application/octet-stream");
  }

  httplib::Result complete_file(const DeliveryHandle& handle, const json& file) {
    return client(Role::receiver)
        .Post(base(handle) + "/files/" + file["id"].get<std::string>() + "/complete",
              bearer(handle.upload_token), "{}", "application/json");
  }

  // Sends every file of `files` in parts and, unless told not to, completes
  // each; gives the receiver's file list.
  json upload_all(const DeliveryHandle& handle, const std::map<std::string, std::string>& files,
                  bool complete = true) {
    json remote = post_manifest(handle, files);
    for (const auto& file : remote) {
      const std::string& bytes = files.at(file["path"].get<std::string>());
      const std::uint64_t part_size = file["part_size"];
      for (std::uint64_t offset = 0, n = 1; offset < bytes.size(); offset += part_size, ++n) {
        const std::string part = bytes.substr(offset, part_size);
        auto stored = put(sign_part(handle, file["id"], n, part), part);
        EXPECT_EQ(stored ? stored->status : 0, 200);
      }
      if (!complete) continue;
      auto completed = complete_file(handle, file);
      EXPECT_EQ(completed ? completed->status : 0, 200);
    }
    return remote;
  }

  json complete_and_read(const DeliveryHandle& handle) {
    auto completed = client(Role::receiver)
                         .Post(base(handle) + "/complete", bearer(handle.upload_token), "{}",
                               "application/json");
    EXPECT_EQ(body_of(completed)["state"], "verifying");
    return body_of(client(Role::receiver).Get(base(handle), bearer(handle.upload_token)));
  }

  std::unique_ptr<ReferenceService> service;
};

TEST_F(ReferenceServiceTest, UploadThroughGrantSessionPartsAndArrivalCheck) {
  const DeliveryHandle handle = make_delivery();
  auto grant = body_of(client(Role::central)
                           .Post("/v1/deliveries/invitation-1/authorization",
                                 bearer("access-token"), "{}", "application/json"));
  EXPECT_EQ(grant["receiver_url"], service->receiver_url());
  EXPECT_EQ(grant["company"]["name"], "Cinema Lumière");
  auto session =
      body_of(client(Role::receiver)
                  .Post("/v1/sessions", json{{"authorization", grant["authorization"]}}.dump(),
                        "application/json"));
  EXPECT_EQ(session["delivery_id"], handle.delivery_id);
  EXPECT_EQ(session["upload_token"], handle.upload_token);

  const auto files = package_with_reel(pattern_bytes(6 * kMiB + 5));
  json remote = upload_all(handle, files);
  ASSERT_EQ(remote.size(), files.size());
  EXPECT_EQ(service->stored_parts(handle.delivery_id, "reel/picture.mxf"),
            (std::vector<std::uint64_t>{1, 2}));
  json delivery = complete_and_read(handle);
  EXPECT_EQ(delivery["state"], "received");
  EXPECT_EQ(delivery["verification"], (json{{"level", 2}, {"status", "passed"}}));
  EXPECT_EQ(delivery["files"][0]["state"], "verified");
  auto assembled = service->assembled_file(handle.delivery_id, "reel/picture.mxf");
  ASSERT_TRUE(assembled);
  EXPECT_TRUE(read_file(*assembled) == files.at("reel/picture.mxf"));
}

// A client killed while completing a file asks again while the first request
// still assembles it: every request gets the assembled file.
TEST_F(ReferenceServiceTest, ConcurrentCompletionsOfOneFileAllSucceed) {
  const DeliveryHandle handle = make_delivery();
  const auto files = package_with_reel(pattern_bytes(6 * kMiB + 5));
  const json remote = upload_all(handle, files, false);
  json reel;
  for (const auto& file : remote) {
    if (file["path"] == "reel/picture.mxf") reel = file;
  }
  ASSERT_FALSE(reel.is_null());
  constexpr int kRequests = 4;
  std::vector<int> statuses(kRequests, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRequests; ++i) {
    threads.emplace_back([&, i] {
      auto completed = complete_file(handle, reel);
      statuses[i] = completed ? completed->status : 0;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(statuses, std::vector<int>(kRequests, 200));
  auto assembled = service->assembled_file(handle.delivery_id, "reel/picture.mxf");
  ASSERT_TRUE(assembled);
  EXPECT_TRUE(read_file(*assembled) == files.at("reel/picture.mxf"));
}

TEST_F(ReferenceServiceTest, ArrivalCheckComparesSizesAndHashesWithThePackingLists) {
  struct Case {
    const char* name;
    std::function<void(DcpPackage&)> change;
    std::string error;  // empty: received
  };
  const Case cases[] = {
      {"good SMPTE package", [](DcpPackage&) {}, ""},
      {"Interop package in a subfolder",
       [](DcpPackage& p) {
         p = sample_dcp(DcpStandard::interop);
         p.folder = "pkg";
       },
       ""},
      {"declared hash of another content",
       [](DcpPackage& p) { p.assets[1].declared_hash = sha1_base64("other"); },
       "Hash mismatch: " + sample_dcp().assets[1].path},
      {"declared size one more",
       [](DcpPackage& p) { p.assets[1].declared_size = p.assets[1].true_size() + 1; },
       "Size mismatch: " + sample_dcp().assets[1].path},
      {"listed file never written", [](DcpPackage& p) { p.assets[1].file_written = false; },
       "Missing file: " + sample_dcp().assets[1].path},
  };
  int invitation = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DcpPackage package = sample_dcp();
    c.change(package);
    DeliverySetup setup;
    setup.invitation_id = "invitation-" + std::to_string(++invitation);
    const DeliveryHandle handle = make_delivery(setup);
    upload_all(handle, package_files(package));
    json delivery = complete_and_read(handle);
    EXPECT_EQ(delivery["state"], c.error.empty() ? "received" : "failed");
    EXPECT_EQ(delivery["error"], c.error.empty() ? json(nullptr) : json(c.error));
  }
}

TEST_F(ReferenceServiceTest, ArrivalCheckShowsVerifyingForTheScriptedReads) {
  DeliverySetup setup;
  setup.verifying_reads = 2;
  const DeliveryHandle handle = make_delivery(setup);
  upload_all(handle, package_with_reel("reel bytes"));
  json first = complete_and_read(handle);
  EXPECT_EQ(first["state"], "verifying");
  const std::uint64_t total = first["verify_total_bytes"];
  EXPECT_GT(first["verified_bytes"].get<std::uint64_t>(), 0u);
  auto reader = client(Role::receiver);
  json second = body_of(reader.Get(base(handle), bearer(handle.upload_token)));
  EXPECT_EQ(second["state"], "verifying");
  EXPECT_GT(second["verified_bytes"], first["verified_bytes"]);
  EXPECT_LT(second["verified_bytes"].get<std::uint64_t>(), total);
  json last = body_of(reader.Get(base(handle), bearer(handle.upload_token)));
  EXPECT_EQ(last["state"], "received");
  EXPECT_EQ(service->delivery_state(handle.delivery_id), "received");
}

TEST_F(ReferenceServiceTest, StorageRefusesWrongOrExpiredSignatures) {
  const DeliveryHandle handle = make_delivery();
  const std::string bytes = pattern_bytes(6 * kMiB);
  json remote = post_manifest(handle, {{"big.bin", bytes}});
  const std::string part1 = bytes.substr(0, 5 * kMiB);
  const std::string part2 = bytes.substr(5 * kMiB);
  const json signed1 = sign_part(handle, remote[0]["id"], 1, part1);
  const std::string url = signed1["url"];

  auto replace = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  struct Case {
    const char* name;
    json signed_part;
    std::string body;
    std::string detail;
  };
  const std::string signature = url.substr(url.find("signature=") + 10);
  std::string flipped = signature;
  flipped[0] = flipped[0] == '0' ? '1' : '0';
  const Case cases[] = {
      {"tampered signature",
       {{"url", replace(url, signature, flipped)}, {"headers", signed1["headers"]}},
       part1,
       "signature_mismatch"},
      {"no signature",
       {{"url", url.substr(0, url.find('?'))}, {"headers", signed1["headers"]}},
       part1,
       "signature_mismatch"},
      {"another part's path",
       {{"url", replace(url, "/1?", "/2?")}, {"headers", signed1["headers"]}},
       part1,
       "signature_mismatch"},
      {"another Content-MD5",
       {{"url", url}, {"headers", {{"Content-MD5", md5_base64(part2)}}}},
       part2,
       "signature_mismatch"},
      {"later expiry",
       {{"url", replace(url, "expires=", "expires=9")}, {"headers", signed1["headers"]}},
       part1,
       "signature_mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = put(c.signed_part, c.body);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 403);
    EXPECT_EQ(json::parse(answer->body)["detail"], c.detail);
  }
  EXPECT_TRUE(service->stored_parts(handle.delivery_id, "big.bin").empty());

  service->advance_clock(std::chrono::seconds(901));
  auto expired = put(signed1, part1);
  ASSERT_TRUE(expired);
  EXPECT_EQ(expired->status, 403);
  EXPECT_EQ(json::parse(expired->body)["detail"], "url_expired");
  // A fresh address after the clock moved is good again.
  auto fresh = put(sign_part(handle, remote[0]["id"], 1, part1), part1);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->status, 200);
}

TEST_F(ReferenceServiceTest, StorageChecksTheBodyAgainstContentMd5AndThePartSize) {
  const DeliveryHandle handle = make_delivery();
  const std::string bytes = pattern_bytes(6 * kMiB);
  json remote = post_manifest(handle, {{"big.bin", bytes}});
  const std::string part1 = bytes.substr(0, 5 * kMiB);
  std::string damaged = part1;
  damaged[12345] ^= 1;
  const std::string short_part = part1.substr(1);

  struct Case {
    const char* name;
    std::string signed_for;
    std::string sent;
    int status;
    std::string detail;
  };
  const Case cases[] = {
      {"one flipped bit", part1, damaged, 400, "bad_digest"},
      {"a shorter part with its own digest", short_part, short_part, 400, "part_size_mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = put(sign_part(handle, remote[0]["id"], 1, c.signed_for), c.sent);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    EXPECT_EQ(json::parse(answer->body)["detail"], c.detail);
    EXPECT_TRUE(service->stored_parts(handle.delivery_id, "big.bin").empty());
  }

  auto stored = put(sign_part(handle, remote[0]["id"], 1, part1), part1);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->status, 200);
  const std::string etag = "\"" + base::to_hex(base::md5(part1)) + "\"";
  EXPECT_EQ(stored->get_header_value("ETag"), etag);
  auto listing =
      body_of(client(Role::receiver)
                  .Get(base(handle) + "/files/" + remote[0]["id"].get<std::string>() + "/parts",
                       bearer(handle.upload_token)));
  EXPECT_EQ(listing["parts"], (json::array({{{"number", 1}, {"size", 5 * kMiB}, {"etag", etag}}})));
  // The file is not complete without its second part.
  auto early =
      client(Role::receiver)
          .Post(base(handle) + "/files/" + remote[0]["id"].get<std::string>() + "/complete",
                bearer(handle.upload_token), "{}", "application/json");
  EXPECT_EQ(early->status, 409);
}

TEST_F(ReferenceServiceTest, DeliverySetStraightToReceivedReportsItsLevel) {
  DeliverySetup setup;
  setup.verification_level = 1;
  const DeliveryHandle handle = make_delivery(setup);
  service->set_delivery_state(handle.delivery_id, "received");
  json delivery = body_of(client(Role::receiver).Get(base(handle), bearer(handle.upload_token)));
  EXPECT_EQ(delivery["state"], "received");
  EXPECT_EQ(delivery["verification"], (json{{"level", 1}, {"status", "passed"}}));
  EXPECT_FALSE(delivery.contains("verified_bytes"));
}

TEST_F(ReferenceServiceTest, ManifestOverTheSizeLimitIsRefused) {
  DeliverySetup setup;
  setup.max_dcp_bytes = 10;
  const DeliveryHandle handle = make_delivery(setup);
  auto answer = client(Role::receiver)
                    .Post(base(handle) + "/manifest", bearer(handle.upload_token),
                          R"({"files":[{"path":"a","size":11}]})", "application/json");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 422);
  EXPECT_EQ(json::parse(answer->body)["detail"], "dcp_too_large_for_kind");
}

TEST_F(ReferenceServiceTest, TokensAreChecked) {
  const DeliveryHandle handle = make_delivery();
  struct Case {
    const char* name;
    Role role;
    std::string path;
    httplib::Headers headers;
    int status;
  };
  const Case cases[] = {
      {"grant without token", Role::central, "/v1/deliveries/invitation-1/authorization", {}, 401},
      {"grant with another token", Role::central, "/v1/deliveries/invitation-1/authorization",
       bearer("other"), 401},
      {"grant of an unknown invitation", Role::central, "/v1/deliveries/nobody/authorization",
       bearer("access-token"), 404},
      {"manifest without token", Role::receiver, base(handle) + "/manifest", {}, 401},
      {"manifest with the grant's text", Role::receiver, base(handle) + "/manifest",
       bearer(handle.authorization), 401},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = client(c.role).Post(c.path, c.headers, "{}", "application/json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
  }
}

class ShareTest : public ReferenceServiceTest {
 protected:
  void SetUp() override {
    ReferenceServiceTest::SetUp();
    write_file(folder / "DCP" / "ASSETMAP.xml", "<AssetMap/>");
    write_file(folder / "DCP" / "reel.mxf", reel);
  }

  // Opens a download session on the share; gives (session id, token, view).
  std::tuple<std::string, std::string, json> open_session(const std::string& download_id) {
    auto grant = body_of(client(Role::central)
                             .Post("/v1/deliveries/" + download_id + "/authorization",
                                   bearer("access-token"), "{}", "application/json"));
    auto exchange = body_of(client(Role::receiver)
                                .Post("/v1/download-sessions",
                                      json{{"authorization", grant["authorization"]}}.dump(),
                                      "application/json"));
    return {exchange["session_id"], exchange["token"], exchange["session"]};
  }

  json file_url(const std::string& session, const std::string& token, const std::string& file_id,
                int expected_status = 200) {
    auto answer = client(Role::receiver)
                      .Post("/v1/download-sessions/" + session + "/files/" + file_id + "/url",
                            bearer(token), "{}", "application/json");
    EXPECT_EQ(answer ? answer->status : 0, expected_status);
    return body_of(answer);
  }

  // Shares the folder as "download-1" and gives the storage's base address
  // and the path of the reel's signed address.
  std::pair<std::string, std::string> shared_reel_address() {
    ShareSetup setup;
    setup.dcp_folder = folder / "DCP";
    EXPECT_TRUE(service->create_share(setup));
    auto [session, token, view] = open_session("download-1");
    return split_url(file_url(session, token, "file-2")["url"]);
  }

  TempDir folder;
  const std::string reel = pattern_bytes(1000, 3);
};

TEST_F(ShareTest, ViewListsTheFolderAndRangedReadsAnswerTheAskedBytes) {
  ShareSetup setup;
  setup.dcp_folder = folder / "DCP";
  auto listed = service->create_share(setup);
  ASSERT_TRUE(listed) << listed.error().full_text();
  auto [session, token, view] = open_session("download-1");
  EXPECT_EQ(view["dcp"]["storage_name"], "DCP");
  EXPECT_EQ(view["dcp"]["state"], "ready");
  EXPECT_EQ(view["dcp"]["total_bytes"], reel.size() + 11);
  EXPECT_EQ(view["dcp"]["files"][1], (json{{"file_id", "file-2"},
                                           {"path", "reel.mxf"},
                                           {"size", 1000},
                                           {"sha1", base::to_hex(base::sha1(reel))},
                                           {"state", "ready"}}));
  json signed_url = file_url(session, token, "file-2");
  EXPECT_GT(signed_url["expires_at"].get<std::int64_t>(), service->now());
  auto [storage, target] = split_url(signed_url["url"]);

  struct Case {
    std::string range;
    int status;
    std::string content_range;
    std::string body;
  };
  const Case cases[] = {
      {"bytes=0-99", 206, "bytes 0-99/1000", reel.substr(0, 100)},
      {"bytes=100-999", 206, "bytes 100-999/1000", reel.substr(100)},
      {"bytes=990-5000", 206, "bytes 990-999/1000", reel.substr(990)},
      {"bytes=900-", 206, "bytes 900-999/1000", reel.substr(900)},
      {"bytes=-10", 206, "bytes 990-999/1000", reel.substr(990)},
      {"bytes=1000-1001", 416, "bytes */1000", ""},
      {"", 200, "", reel},
  };
  httplib::Client reader(storage);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    httplib::Headers headers;
    if (!c.range.empty()) headers.emplace("Range", c.range);
    auto answer = reader.Get(target, headers);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    EXPECT_EQ(answer->get_header_value("Content-Range"), c.content_range);
    if (c.status != 416) {
      EXPECT_TRUE(answer->body == c.body);
    }
  }

  auto expired_in_future = service->now();
  service->advance_clock(std::chrono::seconds(901));
  auto expired = reader.Get(target, {{"Range", "bytes=0-9"}});
  ASSERT_TRUE(expired);
  EXPECT_EQ(expired->status, 403);
  EXPECT_GT(service->now(), expired_in_future);
}

TEST_F(ShareTest, ReadinessStagesAndRevocation) {
  ShareSetup setup;
  setup.dcp_folder = folder / "DCP";
  setup.poll_after = 5;
  setup.stages = {{"failed", std::pair{"import_failed", "bad reel"}, {"reel.mxf"}, 1},
                  {"importing", std::nullopt, {"reel.mxf"}, 1}};
  ASSERT_TRUE(service->create_share(setup));
  auto [session, token, view] = open_session("download-1");
  EXPECT_EQ(view["dcp"]["state"], "failed");
  EXPECT_EQ(view["dcp"]["error"], (json{{"code", "import_failed"}, {"message", "bad reel"}}));
  EXPECT_EQ(view["poll_after"], 5);
  EXPECT_EQ(view["dcp"]["files"][1]["state"], "pending");
  EXPECT_EQ(file_url(session, token, "file-2", 409)["detail"], "file_not_ready");

  auto receiver = client(Role::receiver);
  const std::string path = "/v1/download-sessions/" + session;
  EXPECT_EQ(body_of(receiver.Get(path, bearer(token)))["dcp"]["state"], "importing");
  auto early = receiver.Post(path + "/complete", bearer(token), "{}", "application/json");
  EXPECT_EQ(body_of(early)["detail"], "dcp_not_ready");
  json ready = body_of(receiver.Get(path, bearer(token)));
  EXPECT_EQ(ready["dcp"]["state"], "ready");
  EXPECT_TRUE(ready["dcp"]["error"].is_null());
  file_url(session, token, "file-2");
  auto completed = receiver.Post(path + "/complete", bearer(token), "{}", "application/json");
  EXPECT_EQ(completed->status, 200);
  EXPECT_EQ(service->download_completions("download-1"), 1u);

  service->revoke_share("download-1");
  auto revoked = receiver.Get(path, bearer(token));
  EXPECT_EQ(revoked->status, 410);
  EXPECT_EQ(body_of(revoked)["detail"], "download_revoked");
  auto grant = client(Role::central)
                   .Post("/v1/deliveries/download-1/authorization", bearer("access-token"), "{}",
                         "application/json");
  EXPECT_EQ(grant->status, 410);
}

TEST_F(ShareTest, ScriptedStorageFaults) {
  auto [storage, target] = shared_reel_address();
  httplib::Client reader(storage);
  const httplib::Headers range = {{"Range", "bytes=100-199"}};

  service->add_fault(Endpoint::get_file, Fault::whole_file());
  auto whole = reader.Get(target, range);
  EXPECT_EQ(whole->status, 200);
  EXPECT_TRUE(whole->body == reel);

  service->add_fault(Endpoint::get_file, Fault::wrong_range());
  auto wrong = reader.Get(target, range);
  EXPECT_EQ(wrong->status, 206);
  EXPECT_EQ(wrong->get_header_value("Content-Range"), "bytes 101-200/1000");
  EXPECT_TRUE(wrong->body == reel.substr(100, 100));

  service->add_fault(Endpoint::get_file, Fault::answer(503, "busy").times(2));
  for (int i = 0; i < 2; ++i) {
    auto busy = reader.Get(target, range);
    EXPECT_EQ(busy->status, 503);
    EXPECT_EQ(busy->body, R"({"detail":"busy"})");
  }
  EXPECT_EQ(reader.Get(target, range)->status, 206);

  service->add_fault(Endpoint::get_file, Fault::cut_answer(40));
  auto cut = reader.Get(target, range);
  EXPECT_FALSE(cut);

  service->add_fault(Endpoint::get_file, Fault::stall(std::chrono::milliseconds(50), 10));
  auto stalled = reader.Get(target, range);
  ASSERT_TRUE(stalled);
  EXPECT_TRUE(stalled->body == reel.substr(100, 100));

  const auto log = service->requests_to(Endpoint::get_file);
  ASSERT_EQ(log.size(), 7u);
  EXPECT_EQ(log[0].path, "/files/download-1/file-2");
  EXPECT_TRUE(log[0].faulted);
  EXPECT_FALSE(log[4].faulted);
  EXPECT_EQ(log[4].status, 206);
}

// A stall, before the answer or after the first bytes of its body, is
// counted while it waits and ends when the test says, long before its own
// time: the client would give up first.
TEST_F(ShareTest, StallsAreCountedAndEndedOnRequest) {
  auto [storage, target] = shared_reel_address();
  struct Case {
    std::string name;
    Fault fault;
  };
  const Case cases[] = {{"before the answer", Fault::stall(std::chrono::hours(1))},
                        {"after 10 bytes of the body", Fault::stall(std::chrono::hours(1), 10)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service->add_fault(Endpoint::get_file, c.fault);
    int status = 0;
    std::string body;
    std::thread reading([&, storage = storage, target = target] {
      httplib::Client reader(storage);
      reader.set_read_timeout(std::chrono::seconds(60));
      if (auto answer = reader.Get(target, {{"Range", "bytes=100-199"}})) {
        status = answer->status;
        body = answer->body;
      }
    });
    EXPECT_TRUE(wait_until([&] { return service->stalled_requests() == 1; }));
    service->end_stalls();
    reading.join();
    EXPECT_EQ(service->stalled_requests(), 0u);
    EXPECT_EQ(status, 206);
    EXPECT_TRUE(body == reel.substr(100, 100));
  }
}

TEST_F(ReferenceServiceTest, HangUpAndRefusedConnectionsGiveNoAnswer) {
  // Idle kept-alive connections stay open longer than the test may run, so
  // that a refusal that waited for them to end by itself would never end.
  ReferenceServiceOptions options;
  options.keep_alive_idle = std::chrono::hours(1);
  start_service(std::move(options));
  const DeliveryHandle handle = make_delivery();
  const std::string bytes = pattern_bytes(5 * kMiB + 1);
  json remote = post_manifest(handle, {{"big.bin", bytes}});
  const std::string part1 = bytes.substr(0, 5 * kMiB);

  service->add_fault(Endpoint::put_part, Fault::hang_up(kMiB));
  EXPECT_FALSE(put(sign_part(handle, remote[0]["id"], 1, part1), part1));
  EXPECT_TRUE(service->stored_parts(handle.delivery_id, "big.bin").empty());
  EXPECT_EQ(service->requests_to(Endpoint::put_part).at(0).status, 0);

  // A connection kept alive from before is closed too: the refusal ends,
  // which it does only once no connection is open.
  httplib::Client kept(service->receiver_url());
  kept.set_keep_alive(true);
  ASSERT_TRUE(kept.Get(base(handle), bearer(handle.upload_token)));
  service->refuse_connections(Role::receiver);
  auto refused = client(Role::receiver).Get(base(handle), bearer(handle.upload_token));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), httplib::Error::Connection);
  ASSERT_TRUE(service->accept_connections(Role::receiver));
  auto back = kept.Get(base(handle), bearer(handle.upload_token));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->status, 200);

  // Refused for a time: refused at once, and answered again once the time
  // has passed (or when accepted before).
  service->refuse_connections_for(Role::storage, std::chrono::seconds(60));
  EXPECT_FALSE(client(Role::storage).Get("/"));
  ASSERT_TRUE(service->accept_connections(Role::storage));
  EXPECT_TRUE(client(Role::storage).Get("/"));
  const auto began = std::chrono::steady_clock::now();
  service->refuse_connections_for(Role::storage, std::chrono::milliseconds(100));
  ASSERT_TRUE(wait_until([&] { return static_cast<bool>(client(Role::storage).Get("/")); }));
  EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(100));
}

TEST_F(ReferenceServiceTest, FaultsMatchTheirPathAndAreSpentInOrder) {
  const DeliveryHandle handle = make_delivery();
  json remote = post_manifest(handle, {{"big.bin", pattern_bytes(5 * kMiB + 1)}});
  const std::string parts =
      base(handle) + "/files/" + remote[0]["id"].get<std::string>() + "/parts/";
  service->add_fault(Endpoint::sign_part, Fault::answer(409, "later").on_path("/parts/2/"));
  service->add_fault(Endpoint::sign_part,
                     Fault::answer_body(503, "<html>busy</html>", "text/html").times(2));
  struct Step {
    int part;
    int status;
    std::string body_start;
  };
  const Step steps[] = {{1, 503, "<html>"},
                        {1, 503, "<html>"},
                        {1, 200, "{\"headers\""},
                        {2, 409, R"({"detail":"later"})"},
                        {2, 200, "{\"headers\""}};
  auto receiver = client(Role::receiver);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.part);
    auto answer =
        receiver.Post(parts + std::to_string(step.part) + "/url", bearer(handle.upload_token),
                      R"({"content_md5":"AAAAAAAAAAAAAAAAAAAAAA=="})", "application/json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, step.status);
    EXPECT_EQ(answer->body.substr(0, step.body_start.size()), step.body_start);
  }
}

TEST_F(ReferenceServiceTest, JournalKeepsEachRowOnceAndTheLogHidesSecrets) {
  const DeliveryHandle handle = make_delivery();
  auto row = [](int seq) {
    return json{{"at", 1000 + seq}, {"code", "file.uploaded"}, {"data", {{"size", seq}}},
                {"level", "info"},  {"message", "m"},          {"seq", seq}};
  };
  auto journal = client(Role::receiver);
  for (const json& batch : {json::array({row(1), row(2)}), json::array({row(2), row(3)})}) {
    auto answer = journal.Post(base(handle) + "/journal", bearer(handle.upload_token),
                               json{{"entries", batch}}.dump(), "application/json");
    EXPECT_EQ(answer->status, 200);
  }
  const auto rows = service->journal_rows(handle.delivery_id);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].seq, 3);
  EXPECT_EQ(rows[2].data_json, R"({"size":3})");
  EXPECT_EQ(service->journal_batches(handle.delivery_id), 2u);

  journal.Post("/v1/sessions", json{{"authorization", handle.authorization}}.dump(),
               "application/json");
  const auto log = service->requests();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].header("authorization"), "<hidden>");
  EXPECT_FALSE(log[0].header("REMOTE_PORT"));
  EXPECT_EQ(log[2].endpoint, Endpoint::open_upload);
  EXPECT_EQ(log[2].body, "<hidden>");
  EXPECT_EQ(log[2].status, 200);
}

TEST(ReferenceService, AnswersUnknownPathsWith404) {
  auto service = ReferenceService::start();
  ASSERT_TRUE(service) << service.error().full_text();
  auto answer = httplib::Client((*service)->receiver_url()).Get("/nowhere");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 404);
  EXPECT_EQ((*service)->requests().at(0).endpoint, Endpoint::unknown);
}

// A port of 127.0.0.1 held by a plain listening socket of this process,
// as any other program might hold it.
class HeldPort {
 public:
  HeldPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd_, 1) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~HeldPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;
  std::uint16_t port() const { return port_; }

 private:
  int fd_;
  std::uint16_t port_ = 0;
};

TEST(ReferenceService, RefusesToStartOnAPortThatIsTakenAndSaysWhich) {
  auto first = ReferenceService::start();
  ASSERT_TRUE(first) << first.error().full_text();
  HeldPort held;
  ASSERT_NE(held.port(), 0);
  struct Case {
    const char* holder;
    std::uint16_t port;
  } cases[] = {
      {"another program's socket", held.port()},
      {"another reference service", (*first)->port(Role::central)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holder);
    ReferenceServiceOptions options;
    options.central_port = c.port;
    auto second = ReferenceService::start(options);
    ASSERT_FALSE(second);
    EXPECT_NE(second.error().full_text().find("127.0.0.1:" + std::to_string(c.port)),
              std::string::npos)
        << second.error().full_text();
  }
  // The running one still answers.
  auto answer = httplib::Client((*first)->central_url()).Get("/nowhere");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 404);
}

TEST(ReferenceService, TheProgramEndsWithStatusOneNamingTheTakenPort) {
  HeldPort held;
  ASSERT_NE(held.port(), 0);
  TempDir dir;
  const std::filesystem::path errors = dir / "errors.txt";
  const pid_t pid = start_process(
      "/bin/sh",
      {"-c", "exec \"$0\" --host 127.0.0.1 --central-port \"$1\" --work \"$2\" 2>\"$3\" </dev/null",
       ORVANTA_REFERENCE_SERVICE, std::to_string(held.port()), (dir / "work").string(),
       errors.string()});
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(read_file(errors),
            "orvanta-reference-service: Cannot listen on 127.0.0.1:" + std::to_string(held.port()) +
                " (is another program using that port?)\n");
}

}  // namespace
}  // namespace orvanta::testing
