// The whole client in its real window: the program built for tests (its
// page scripted and its folder picks answered through the test control),
// against the reference service seeded as the demo is, and copies of it
// that share a data folder from separate logins. Needs a display, a
// session bus and a Secret Service: CTest runs it under xvfb-run and
// testing/tools/with_secret_service.sh. Screenshots of each step are written
// into the build folder as end-to-end-*.png.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gio/gio.h>

#include "platform/src/secret_store.h"
#include "testing/src/dcp_fixture.h"
#include "testing/src/reference_service.h"
#include "testing/src/seed.h"
#include "testing/src/temp_dir.h"

namespace orvanta::app {
namespace {

using nlohmann::json;
using orvanta::testing::Endpoint;
using orvanta::testing::ReferenceService;
using orvanta::testing::TempDir;

constexpr const char* kAccount = "demo@orvanta.test";
constexpr const char* kAccountName = "Camille Martin";
constexpr const char* kDeliveryFilm = "Les Heures claires";
constexpr const char* kShareFilm = "Le Dernier Été";
constexpr const char* kKeptTitle = "Nuit blanche · feature";
// What the person's real client keeps in the same keyring.
constexpr const char* kRealClientId = "org.orvanta.desktop";
constexpr const char* kRealClientToken = "the real client's refresh token";

// Small helpers every page script starts with: wait for a condition, find a
// control by its words, fill a field as a person types.
constexpr const char* kPageHelpers = R"JS(
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const words = () => document.body.innerText;
  const until = async (test, what, ms = 30000) => {
    const end = performance.now() + ms;
    for (;;) {
      const found = test();
      if (found) return found;
      if (performance.now() > end) throw new Error('timed out waiting for ' + what);
      await sleep(50);
    }
  };
  // While a dialog is open only its controls can be reached, as for a person.
  const control = (label) => [...(document.querySelector('[aria-modal="true"]') ?? document)
      .querySelectorAll('button, a, [role="tab"]')]
      .find((c) => c.textContent.trim() === label && !c.disabled);
  const click = async (label) => (await until(() => control(label), 'the control ' + label)).click();
  const clickTab = async (label) => (await until(() => [...document.querySelectorAll('[role="tab"]')]
      .find((t) => t.textContent.trim().startsWith(label + ' (')), 'the tab ' + label)).click();
  const clickRow = async (text) => (await until(() => [...document.querySelectorAll('.row-main')]
      .find((r) => r.textContent.includes(text)), 'the row of ' + text)).click();
  const fill = async (selector, value) => {
    const field = await until(() => document.querySelector(selector), selector);
    field.value = value;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  };
  const see = (text, ms) => until(() => words().includes(text), JSON.stringify(text), ms);
)JS";

std::string js_text(std::string_view text) { return json(std::string(text)).dump(); }

bool has_display_and_secret_service() {
  return std::getenv("DISPLAY") && std::getenv("DBUS_SESSION_BUS_ADDRESS") &&
         std::getenv("ORVANTA_SECRET_SERVICE");
}

// The host and port of the service address the program was built with
// ("http://127.x.y.z:port").
std::pair<std::string, std::uint16_t> built_service_address() {
  const std::string url = ORVANTA_TEST_SERVICE_URL;
  const std::size_t colon = url.rfind(':');
  if (!url.starts_with("http://") || colon < 7) return {"", 0};
  return {url.substr(7, colon - 7), static_cast<std::uint16_t>(std::stoi(url.substr(colon + 1)))};
}

// One run of the real program, driven through its control socket.
class Program {
 public:
  // Starts the program with its data in `data_home`; with `own_login`,
  // through testing/tools/with_secret_service.sh: on a session bus and with
  // a Secret Service of its own, as in a second login of the same person,
  // where it ends with its bus and its other processes.
  explicit Program(const std::filesystem::path& data_home, bool own_login = false)
      : own_login_(own_login) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    fd_ = ends[0];
    // Everything the child needs is made before the fork.
    std::vector<std::string> env_texts;
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      if (!entry.starts_with("XDG_DATA_HOME=") && !entry.starts_with("ORVANTA_TEST_CONTROL_FD=")) {
        env_texts.push_back(entry);
      }
    }
    env_texts.push_back("XDG_DATA_HOME=" + data_home.string());
    env_texts.push_back("ORVANTA_TEST_CONTROL_FD=3");
    std::vector<char*> envp;
    for (auto& e : env_texts) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = ORVANTA_DESKTOP_EXECUTABLE;
    // The login's own home has no data folder: the program is given this one.
    std::vector<std::string> login = {"/bin/sh", ORVANTA_WITH_SECRET_SERVICE, "env",
                                      "XDG_DATA_HOME=" + data_home.string()};
    std::vector<char*> argv;
    if (own_login) {
      for (std::string& word : login) argv.push_back(word.data());
    }
    argv.push_back(program.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      if (own_login) setpgid(0, 0);
      dup2(ends[1], 3);  // dup2 clears close-on-exec on the copy
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    close(ends[1]);
  }

  ~Program() {
    if (fd_ >= 0) close(fd_);
    if (pid_ > 0 && !exited_) kill_now();
  }

  bool started() const { return pid_ > 0 && fd_ >= 0; }

  // Sends one request and waits for its answer; an error or a silent program
  // fails the test.
  json request(const json& request, std::chrono::seconds limit = std::chrono::seconds(90)) {
    const std::string line = request.dump() + "\n";
    if (write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      ADD_FAILURE() << "the program's control is gone";
      return nullptr;
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    std::string answer;
    char c = 0;
    while (true) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
        ADD_FAILURE() << "no answer to " << request.dump().substr(0, 200);
        return nullptr;
      }
      if (read(fd_, &c, 1) != 1) {
        ADD_FAILURE() << "the program ended during " << request.dump().substr(0, 200);
        return nullptr;
      }
      if (c == '\n') break;
      answer += c;
    }
    json out = json::parse(answer, nullptr, false);
    if (out.contains("error")) {
      ADD_FAILURE() << out["error"].get<std::string>();
      return nullptr;
    }
    return out["value"];
  }

  // Runs `steps` in the page after the helpers.
  json page(const std::string& steps) { return request({{"script", kPageHelpers + steps}}); }

  void screenshot(const std::string& name) {
    const std::string path = std::string(ORVANTA_SCREENSHOT_DIR) + "/end-to-end-" + name + ".png";
    EXPECT_EQ(request({{"screenshot", path}}), json(true)) << path;
  }

  void pick(const std::filesystem::path& folder) { request({{"pick", folder.string()}}); }

  // Closes the control: the window closes as if the person had. Answers the
  // exit status.
  int close_and_wait() {
    close(fd_);
    fd_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void kill_now() {
    kill(own_login_ ? -pid_ : pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    exited_ = true;
  }

 private:
  bool own_login_;
  pid_t pid_ = -1;
  int fd_ = -1;
  bool exited_ = false;
};

// The seeded reference service at the address the program was built for.
class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!has_display_and_secret_service()) {
      FAIL() << "needs a display, a session bus and a Secret Service: run under xvfb-run -a "
                "testing/tools/with_secret_service.sh";
    }
    if (!ORVANTA_TEST_HOOKS_BUILT) {
      GTEST_SKIP() << "the program is built without its test control "
                      "(configure with -DORVANTA_TEST_HOOKS=ON, as scripts/test does)";
    }
    auto [host, port] = built_service_address();
    ASSERT_NE(port, 0) << "the program's service address has no port: " << ORVANTA_TEST_SERVICE_URL;
    orvanta::testing::ReferenceServiceOptions options;
    options.host = host;
    options.central_port = port;
    options.work_folder = dir_ / "service";
    auto started = ReferenceService::start(options);
    ASSERT_TRUE(started) << started.error().full_text();
    service_ = std::move(*started);
    auto seeded = orvanta::testing::apply_seed(
        *service_, orvanta::testing::read_file(ORVANTA_SEED_FILE), dir_ / "seed");
    ASSERT_TRUE(seeded) << seeded.error().full_text();
    seed_ = std::move(*seeded);
    // The person's real client is signed in beside the test build.
    real_client_ = platform::make_credential_store(kRealClientId);
    ASSERT_TRUE(real_client_->set("refresh_token", kRealClientToken));
  }

  void TearDown() override {
    if (!real_client_) return;
    // Whatever the test build did, the real client keeps its sign-in, and
    // the person's links still go where they went.
    auto kept = real_client_->get("refresh_token");
    ASSERT_TRUE(kept) << kept.error().full_text();
    EXPECT_EQ(*kept, std::optional<std::string>(kRealClientToken));
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::path(home) / ".config" / "mimeapps.list"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "data" / "applications"));
  }

  std::unique_ptr<Program> start_program() {
    auto program = std::make_unique<Program>(dir_ / "data");
    EXPECT_TRUE(program->started());
    return program;
  }

  void see_sign_in_form(Program& program) {
    program.page(
        "await until(() => document.querySelector('input[inputmode=email]'), 'the sign-in form');");
  }

  // Signs in with the code the service mailed.
  void sign_in(Program& program) {
    program.page("await fill('input[inputmode=email]', " + js_text(kAccount) +
                 "); await click('Receive a code'); await until(() => "
                 "document.querySelector('.code-field'), 'the code field');");
    auto code = service_->sign_in_code(kAccount);
    ASSERT_TRUE(code.has_value());
    program.page("await fill('.code-field', " + js_text(*code) +
                 "); await click('Sign in'); await see(" + js_text(kAccountName) + ");");
  }

  // Opens the waiting delivery, picks `dcp` and starts sending it.
  void start_upload(Program& program, const std::filesystem::path& dcp) {
    program.page("await clickRow(" + js_text(kDeliveryFilm) + ");");
    program.pick(dcp);
    program.page(
        "await click('Choose a folder'); await until(() => control('Check and send') "
        "|| control('Send'), 'the start control'); (control('Check and send') || "
        "control('Send')).click(); await until(() => !control('Check and send') && "
        "!control('Send'), 'the upload to start');");
  }

  bool wait_for(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

  TempDir dir_;
  std::shared_ptr<platform::SecretStore> real_client_;
  std::unique_ptr<ReferenceService> service_;
  orvanta::testing::SeedReport seed_;
};

// Takes the real client's name on the session bus, as if it were running.
class RealClientOnTheBus {
 public:
  RealClientOnTheBus() : bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    if (!bus_) return;
    constexpr guint32 kDoNotQueue = 4;
    GVariant* answer = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", kRealClientId, kDoNotQueue), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (!answer) return;
    guint32 reply = 0;
    g_variant_get(answer, "(u)", &reply);
    g_variant_unref(answer);
    owned_ = reply == 1;  // the primary owner
  }
  ~RealClientOnTheBus() {
    if (bus_) g_object_unref(bus_);
  }
  bool owned() const { return owned_; }

 private:
  GDBusConnection* bus_;
  bool owned_ = false;
};

TEST_F(EndToEndTest, TheProgramOpensItsPageAgainstTheSeededService) {
  // The test build is a program of its own: the real client running beside
  // it neither receives its start nor keeps it from opening.
  RealClientOnTheBus real_client;
  ASSERT_TRUE(real_client.owned());
  auto program = start_program();
  // The page is the program's own, loaded from its built-in files.
  json page = program->page("return { address: location.href, bridge: !!window.orvantaBridge };");
  ASSERT_TRUE(page.is_object());
  EXPECT_EQ(page["address"], "orvanta-app://main/index.html");
  EXPECT_EQ(page["bridge"], true);
  // The workspace's first view: the sign-in form of a person not signed in.
  see_sign_in_form(*program);
  program->screenshot("0-start");
  EXPECT_EQ(program->close_and_wait(), 0);
}

// Sign in with the mailed code, send a DCP to the waiting delivery until the
// receiver has it, download the share and compare it byte for byte, share the
// kept DCP, sign out.
TEST_F(EndToEndTest, SignInSendDownloadShareAndSignOut) {
  auto program = start_program();
  see_sign_in_form(*program);
  program->screenshot("1-sign-in");
  sign_in(*program);
  program->screenshot("2-signed-in");

  const std::filesystem::path dcp = dir_ / "DCP to send";
  orvanta::testing::write_demo_dcp(dcp, "Les Heures claires · feature", 1024 * 1024);
  start_upload(*program, dcp);
  const std::string delivery = seed_.deliveries.at(0).delivery_id;
  program->screenshot("3-sending");
  EXPECT_TRUE(wait_for([&] { return service_->delivery_state(delivery) == "received"; },
                       std::chrono::seconds(120)))
      << service_->delivery_state(delivery);
  program->page("await see('Transfer complete');");
  program->screenshot("4-received");
  program->page("await click('Back');");

  const std::filesystem::path destination = dir_ / "downloads";
  std::filesystem::create_directories(destination);
  // The shared DCP's files are all stored: it is ready at once.
  program->page("await clickTab('Downloads'); await see('Ready to download'); await clickRow(" +
                js_text(kShareFilm) + ");");
  program->pick(destination);
  program->page(
      "await click('Choose a folder'); await click('Start download'); "
      "await see('Download complete', 120000);");
  program->screenshot("5-downloaded");
  // It is written into a folder of the name its sender gave it.
  EXPECT_TRUE(std::filesystem::is_directory(destination / kShareFilm));
  const std::filesystem::path shared = seed_.shares.at(0).dcp_folder;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(shared)) {
    if (!entry.is_regular_file()) continue;
    const auto relative = std::filesystem::relative(entry.path(), shared);
    std::optional<std::filesystem::path> copy;
    for (const auto& d : std::filesystem::recursive_directory_iterator(destination)) {
      if (d.is_regular_file() && d.path().filename() == relative.filename()) copy = d.path();
    }
    ASSERT_TRUE(copy.has_value()) << relative;
    EXPECT_EQ(orvanta::testing::read_file(*copy), orvanta::testing::read_file(entry.path()))
        << relative;
  }
  program->page("await click('Back');");

  program->page("await clickTab('DCPs'); await see(" + js_text(kKeptTitle) +
                "); await click('Share');"
                "await fill('textarea', 'programmation@cinema-lumiere.test');"
                "await click('Share'); await see('Shares sent: 1');");
  program->screenshot("6-shared");
  // The kept DCP's row lists the new share once the dialog is closed.
  program->page("await click('Close'); await see('programmation@cinema-lumiere.test');");
  program->screenshot("7-share-listed");
  EXPECT_FALSE(service_->requests_to(Endpoint::shares).empty());

  program->page(
      "(await until(() => document.querySelector('.account-button'), "
      "'the account')).click(); await click('Sign out'); await see('Receive a code');");
  program->screenshot("8-signed-out");
  EXPECT_FALSE(service_->requests_to(Endpoint::logout).empty());
  EXPECT_EQ(program->close_and_wait(), 0);
}

// Killed in the middle of an upload, the program shows it paused at its next
// start and completes it without sending a stored part again.
TEST_F(EndToEndTest, AnUploadKilledMidwayResumesWithoutSendingStoredPartsAgain) {
  const std::filesystem::path dcp = dir_ / "DCP to send";
  // 8 parts of the seed's 5 MiB, each held back a little by the storage.
  orvanta::testing::write_demo_dcp(dcp, "Les Heures claires · feature", 40 * 1024 * 1024);
  service_->add_fault(Endpoint::put_part,
                      orvanta::testing::Fault::stall(std::chrono::milliseconds(500)).times(1000));
  {
    auto program = start_program();
    sign_in(*program);
    start_upload(*program, dcp);
    ASSERT_TRUE(wait_for(
        [&] {
          std::size_t stored = 0;
          for (const auto& r : service_->requests_to(Endpoint::put_part)) stored += r.status == 200;
          return stored >= 2;
        },
        std::chrono::seconds(120)));
    program->kill_now();
  }
  service_->clear_faults();
  std::set<std::string> stored_before;
  for (const auto& r : service_->requests_to(Endpoint::put_part)) {
    if (r.status == 200) stored_before.insert(r.path);
  }
  service_->clear_requests();

  auto program = start_program();
  program->page("await see('Paused');");
  program->screenshot("9-paused-after-kill");
  program->page("await clickRow(" + js_text(kDeliveryFilm) + "); await click('Resume');");
  const std::string delivery = seed_.deliveries.at(0).delivery_id;
  EXPECT_TRUE(wait_for([&] { return service_->delivery_state(delivery) == "received"; },
                       std::chrono::seconds(120)));
  program->page("await see('Transfer complete');");
  program->screenshot("10-resumed-and-received");
  for (const auto& r : service_->requests_to(Endpoint::put_part)) {
    EXPECT_FALSE(stored_before.contains(r.path)) << "sent again: " << r.path;
  }
  EXPECT_EQ(program->close_and_wait(), 0);
}

// Two copies of the program on one data folder, each on a session bus of its
// own (two logins of the same person): the first, alone, clears what a cut
// write left; the second neither finds the first on its bus nor removes the
// first copy's write under way at its start. No service is needed.
TEST(ProgramCopiesTest, ACopyOnAnotherBusLeavesTheWriteOfTheRunningCopy) {
  if (!std::getenv("DISPLAY")) FAIL() << "needs a display: run under xvfb-run";
  if (!ORVANTA_TEST_HOOKS_BUILT) {
    GTEST_SKIP() << "the program is built without its test control "
                    "(configure with -DORVANTA_TEST_HOOKS=ON, as scripts/test does)";
  }
  TempDir dir;
  const std::filesystem::path data = dir / "data" / "Orvanta";
  // Left by a copy killed before its rename.
  const std::filesystem::path left = data / "preferences.json.tmp-Ab3xY9";
  // The running copy's new account file, written and not yet renamed.
  const std::filesystem::path pending = data / "account.json.tmp-Ab3xY9";
  orvanta::testing::write_file(left, "{}");
  // Answered once the copy is set up and its page loaded.
  const std::string running = "return true;";

  Program first(dir / "data", true);
  ASSERT_TRUE(first.started());
  ASSERT_EQ(first.page(running), json(true));
  EXPECT_FALSE(std::filesystem::exists(left));
  orvanta::testing::write_file(pending, "{}");

  Program second(dir / "data", true);
  ASSERT_TRUE(second.started());
  ASSERT_EQ(second.page(running), json(true));
  EXPECT_EQ(second.close_and_wait(), 0);
  EXPECT_TRUE(std::filesystem::exists(pending));
  EXPECT_EQ(first.close_and_wait(), 0);
}

}  // namespace
}  // namespace orvanta::app
