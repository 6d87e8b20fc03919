// QuorvelWidgetsExtension and quorvel-host run in a fresh home against a
// file:// recording or a misbehaving server on 127.0.0.1. Whatever fails, a
// request is answered, the failure named, and what was stored stays as it was.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "tests/support/drawing.h"
#include "tests/support/process.h"
#include "tests/support/raw_server.h"

namespace quorvel {
namespace {

using json = nlohmann::ordered_json;
using testing::ProcessResult;
using testing::RawServer;
using testing::responseHead;
using testing::runProcess;
using testing::words;
namespace fs = std::filesystem;

// Where the programs keep their files: the contract on disk.
constexpr char kAppGroup[] = "group.com.tavrin.quorvel";
constexpr char kWidgetsBundle[] = "com.tavrin.quorvel.widgets";

struct Row {
  std::string command;  // "x" (the extension) or "host", then the arguments
  int exit;
  std::string out = "";  // the whole standard output
  std::string err = "";  // a part of standard error
};

class WidgetsEndToEndTest : public ::testing::Test {
 protected:
  ProcessResult widget(const std::string& line, const testing::ProcessOptions& options = {}) {
    return runProcess("QuorvelWidgetsExtension", words(line + " --json -"), options);
  }
  json request(const std::string& line) {
    const auto result = widget(line);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return json::parse(testing::lastLine(result.out), nullptr, false);
  }
  std::string host(const std::string& line) { return runProcess("quorvel-host", words(line)).out; }
  std::string file(const std::string& name, const std::string& text = "") {
    if (!text.empty()) testing::writeFileBytes(home_.path() / name, text);
    return (home_.path() / name).string();
  }
  fs::path container() const { return home_.path() / "AppGroups" / kAppGroup; }
  fs::path storeFile() const { return container() / "TavrinQuorvel.realm"; }
  fs::path snapshotSuite() const {
    return container() / "Library/Preferences" / (std::string(kAppGroup) + ".plist");
  }
  fs::path themeSuite() const {
    return home_.path() / "Containers" / kWidgetsBundle / "Library/Preferences" /
           (std::string(kWidgetsBundle) + ".plist");
  }

  testing::ScopedHome home_;
};

TEST_F(WidgetsEndToEndTest, CommandLines) {
  const std::string widget = R"("families":["system{}"],"displayName":"Portfolio","description":)"
                             R"("Keep an eye on your portfolio's value and its 24-hour change."}})";
  const std::string list = "btcusdt BTC 0.25\nethbtc ETH 1e-08\nX1USDC XONE 3\nBNB BNB 4\n";
  const Row rows[] = {
      {"x describe", 0,
       R"({"widgets":[{"kind":"QuorvelSmallWidget",)" + fmt::format(fmt::runtime(widget), "Small") +
           R"(,{"kind":"QuorvelMediumWidget",)" + fmt::format(fmt::runtime(widget), "Medium") +
           "]}\n"},
      {"x", 2, "", "A subcommand is required"},
      {"x timeline", 2, "", "--kind is required"},
      {"x snapshot --kind QuorvelSmallWidget --scale 3.5", 2, "", "--scale"},
      {"x placeholder --kind QuorvelSmallWidget --appearance dim", 2, "", "--appearance"},
      {"x placeholder --kind QuorvelSmallWidget --deadline 0", 2, "", "--deadline"},
      {"host holdings list", 0},
      {"host", 2},
      {"host holdings add btcusdt 0.25", 0},
      {"host holdings add SOLUSDT 15 --price 98.5 --change -7", 0},
      {"host holdings add ethbtc 1e-8", 0},
      {"host holdings add X1USDC 3 --base xone", 0},
      {"host holdings add BNB 4", 0},
      {"host holdings add SOLBUSD 16", 0},
      {"host holdings list", 0,
       "btcusdt BTC 0.25\nSOLBUSD SOL 16\nethbtc ETH 1e-08\nX1USDC XONE 3\nBNB BNB 4\n"},
      {"host holdings add BTCUSDT -1", 2, "", "amount"},
      {"host holdings add BTC-USDT 1", 2, "", "may hold only letters and digits"},
      {"host holdings add '' 1", 2, "", "symbol is empty"},
      {"host holdings add BTCUSDT 1 --price 1,5", 2, "", R"(price "1,5")"},
      {"host holdings add ADAUSDT 0", 0},
      {"host holdings remove sol", 0},
      {"host holdings remove SOL", 1, "", "no holding of SOL"},
      {"host holdings import " + file("a", R"([{"symbol":"ADAUSDT","amount":5},
          {"symbol":"DOTUSDT","amount":0,"base":"polka"}])"),
       0, "", "imported 2 holding(s)"},
      {"host holdings import " + file("b", "["), 2, "", file("b") + ": it is not JSON"},
      {"host holdings import " + file("c", "{}"), 2, "", "must hold a JSON array"},
      {"host holdings import " + file("e", R"([{"amount":1}])"), 2, "", "needs a string"},
      {"host holdings import " + file("f", R"([{"symbol":"A","amount":"1"}])"), 2, "", "number"},
      {"host holdings import " + file("g", R"([{"symbol":"A","amount":-1}])"), 2, "", "at least"},
      {"host holdings import " + file("none"), 2, "", "cannot read"},
      {"host holdings list", 0, list + "ADAUSDT ADA 5\nDOTUSDT POLKA 0\n"},
      {"host theme set dark", 0},
      {"host theme show", 0, "dark\n"},
      {"host theme set blue", 2},
  };
  for (const Row& row : rows) {
    auto args = words(row.command);
    const std::string program = args[0] == "host" ? "quorvel-host" : "QuorvelWidgetsExtension";
    const auto result = runProcess(program, {args.begin() + 1, args.end()});
    EXPECT_EQ(result.exitCode, row.exit) << row.command << "\n" << result.err;
    EXPECT_EQ(result.out, row.out) << row.command;
    EXPECT_NE(result.err.find(row.err), std::string::npos) << row.command << "\n" << result.err;
  }
}

// Each row sets the host's theme, which outweighs the asked appearance
// unless it follows the system; the references fix the drawings' sizes.
TEST_F(WidgetsEndToEndTest, ResponsesAndDrawings) {
  const std::tuple<std::string, std::string, std::string> rows[] = {
      {"", "placeholder --kind QuorvelSmallWidget --scale 1", "100%,100%,100%"},
      {"dark", "snapshot --kind QuorvelMediumWidget --scale 2", "0%,0%,0%"},
      {"light", "snapshot --kind QuorvelMediumWidget --appearance dark", "100%"},
      {"system", "placeholder --kind QuorvelSmallWidget --appearance dark", "0%,0%"}};
  for (const auto& [theme, line, background] : rows) {
    if (!theme.empty()) {
      ASSERT_EQ(runProcess("quorvel-host", {"theme", "set", theme}).exitCode, 0);
    }
    const auto args = words(line);
    const auto run =
        runProcess("QuorvelWidgetsExtension", words(line + " --json " + file("r.json") + " --png " +
                                                    file("r.png") + " --svg " + file("r.svg")));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json response = json::parse(testing::readFileBytes(file("r.json")));
    EXPECT_EQ(response.dump().substr(0, response.dump().find("\"system")),
              fmt::format(R"({{"request":"{}","kind":"{}","family":)", args[0], args[2]));
    ASSERT_EQ(response["entries"].size(), 1u);
    EXPECT_TRUE(response["entries"][0]["portfolio"].is_null());
    EXPECT_NE(testing::readFileBytes(file("r.svg")).find("fill:rgb(" + background),
              std::string::npos)
        << theme;
    testing::expectDrawnAs(file("r.png"),
                           args[0] + "-" + args[2] + "-" + (theme.empty() ? "unset" : theme));
  }
}

// Holds an exclusive flock on a file, as another process's writer would.
struct HeldLock {
  explicit HeldLock(const fs::path& file) : fd(::open(file.c_str(), O_RDWR | O_CREAT, 0600)) {
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << file;
  }
  ~HeldLock() { ::close(fd); }
  int fd;
};

// Runs `sql` on a connection of the test's own, another writer of the store.
sqlite3* storeConnection(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  return db;
}

// A home with three holdings (one unlisted), the dark theme and a snapshot
// stored by a good refresh from the recording.
class FaultTest : public WidgetsEndToEndTest {
 protected:
  void SetUp() override {
    // No holding listed: nothing to show, nothing stored, no reload until asked.
    ASSERT_EQ(runProcess("quorvel-host", words("holdings add NOSUCHUSDT 9")).exitCode, 0);
    EXPECT_EQ(request("timeline --kind QuorvelSmallWidget")["policy"], "never");
    for (const char* line :
         {"holdings add btcusdt 0.25", "holdings add ETHUSDT 2", "theme set dark"})
      ASSERT_EQ(runProcess("quorvel-host", words(line)).exitCode, 0);
    EXPECT_TRUE(request("snapshot --kind QuorvelSmallWidget")["entries"][0]["portfolio"].is_null());
    refreshed_ = request("timeline --kind QuorvelSmallWidget");
    stored_ = state();
    snapshot_ = json::parse(host("snapshot show"));
  }
  // What the host shows, then the stored bytes: holdings, snapshot, theme.
  std::string state() {
    std::string seen = host("holdings list") + host("snapshot show") + host("theme show");
    for (const fs::path& file : {storeFile(), snapshotSuite(), themeSuite()})
      seen += "\n" + testing::readFileBytes(file);
    return seen;
  }
  // The refresh failed and the widget still answered: an entry without a
  // portfolio, a reload at the end, and the debug line naming `failure`.
  static void expectAnsweredWithFailure(const ProcessResult& result, const std::string& failure) {
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const json response = json::parse(testing::lastLine(result.out));
    EXPECT_EQ(response["policy"], "atEnd");
    EXPECT_TRUE(response["entries"][0]["portfolio"].is_null());
    EXPECT_NE(result.out.find("\"Error price change statistics: " + failure), std::string::npos)
        << result.out;
  }

  testing::ScopedEnv api_{"QUORVEL_API_BASE_URL", testing::recordedExchange(home_.path())};
  json refreshed_, snapshot_;
  std::string stored_;
};

TEST_F(FaultTest, RefreshValuesHoldingsAndStoresTheSnapshot) {
  EXPECT_EQ(refreshed_["entries"][0]["portfolio"].dump(), snapshot_.dump());
  EXPECT_EQ(snapshot_,
            (json{{"todayBalance", 0.0 + 0.25 * 43714.03 + 2 * 2238.28},
                  {"yesterdayBalance", 0.0 + 0.25 * (43714.03 + 529.9) + 2 * (2238.28 + 41.25)}}));
  // Unchanged balances leave the suite's file as it was: not even replaced.
  struct stat before {
  }, after{};
  ::stat(snapshotSuite().c_str(), &before);
  request("timeline --kind QuorvelMediumWidget");
  ::stat(snapshotSuite().c_str(), &after);
  EXPECT_EQ(before.st_ino, after.st_ino);
  // The portfolio as drawn: the dark theme's, then the desktop's light one.
  for (const std::string kind : {"QuorvelSmallWidget", "QuorvelMediumWidget"}) {
    request("timeline --scale 2 --appearance light --kind " + kind + " --png " + file("p.png"));
    testing::expectDrawnAs(file("p.png"), "portfolio-" + kind + "-" + words(host("theme show"))[0]);
    host("theme set system");
  }
}

// The exchange over https, its certificate trusted as the system's would be.
TEST_F(FaultTest, RefreshOverTLSValuesTheSame) {
  const std::string certificate = testing::fixturePath("tls/self-signed.crt");
  httplib::SSLServer exchange(certificate.c_str(),
                              testing::fixturePath("tls/self-signed.key").c_str());
  const std::string answer = testing::fixture("tickers/ticker-24hr-full.json");
  exchange.Get("/api/v3/ticker/24hr", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(answer, "application/json");
  });
  testing::ScopedEnv api(
      "QUORVEL_API_BASE_URL",
      fmt::format("https://127.0.0.1:{}", exchange.bind_to_any_port("127.0.0.1"))),
      trust("SSL_CERT_FILE", certificate);
  std::jthread serving([&] { exchange.listen_after_bind(); });
  const std::shared_ptr<void> halt(nullptr, [&](void*) { exchange.stop(); });  // before the join
  while (!exchange.is_running()) std::this_thread::yield();
  EXPECT_EQ(request("timeline --kind QuorvelSmallWidget")["entries"][0]["portfolio"], snapshot_);
}

std::string chunk(const std::string& bytes) {
  return fmt::format("{:x}\r\n{}\r\n", bytes.size(), bytes);
}
std::string reply(const std::string& status, const std::string& body, std::string field = "") {
  return responseHead(status, {field, "Content-Length: " + std::to_string(body.size())}) + body;
}

TEST_F(FaultTest, MisbehavingExchangeLeavesTheSnapshotAlone) {
  const std::string answer = testing::fixture("tickers/ticker-24hr-full.json");
  const std::string chunked = responseHead("200 OK", {"Transfer-Encoding: chunked"});
  std::string endless = chunked + chunk("[");
  for (int i = 0; i < 768; ++i) endless += chunk(std::string(65536, ' '));  // 48 MiB
  const std::string gzip = std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10) + "not deflate";
  const std::string lost = "The network connection was lost.",
                    big = "The resource exceeds the maximum size.";
  struct Row {
    testing::RawReply reply;
    std::string failure;
    int connections = 1;
  };
  std::vector<Row> rows = {
      {{reply("200 OK", answer).substr(0, answer.size() / 2), {}, true}, lost},
      {{chunked + chunk(answer.substr(0, 16384))}, lost},
      {{reply("200 OK", answer), std::chrono::milliseconds(1000)}, "The request timed out."},
      {{endless}, big},
      {{responseHead("200 OK", {"Content-Length: 33554433"}) + "[", {}, false, true}, big},
      {{reply("200 OK", gzip, "Content-Encoding: gzip")}, "cannot decode raw data"},
      {{reply("302 Found", "", "Location: /api/v3/ticker/24hr")}, "too many HTTP redirects", 11},
      {{reply("400 Bad Request", "<html/>")}, "The exchange answered with HTTP status 400.\""},
  };
  for (const auto& [code, name] : {std::pair{429, "rate-limit"}, {451, "restricted-location"}}) {
    const std::string body = testing::fixture(fmt::format("tickers/error-{}-{}.json", code, name));
    std::string message = json::parse(body)["msg"];
    for (size_t at = message.find('\''); at != std::string::npos; at = message.find('\'', at + 2))
      message.insert(at, "\\");  // as the debug line escapes it
    rows.push_back({{reply(std::to_string(code) + " Error", body)},
                    fmt::format("The exchange answered with HTTP status {}: {}\"", code, message)});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.failure);
    RawServer exchange(row.reply);
    testing::ScopedEnv api("QUORVEL_API_BASE_URL", exchange.baseURL());
    expectAnsweredWithFailure(
        widget(fmt::format("timeline --kind QuorvelMediumWidget --deadline {}",
                           row.reply.pause.count() ? 0.8 : 20)),
        row.failure);
    EXPECT_EQ(exchange.connections(), row.connections);
    EXPECT_EQ(state(), stored_);
  }
}

// Each row breaks the store or a suite, runs `command` (the host's, else a
// timeline), expects its exit status and `failure` named, then mends it.
struct Fault {
  std::function<void()> apply;
  std::string failure;
  std::function<void()> undo;
  std::vector<std::string> command = {"holdings", "add", "SOLUSDT", "15"};
  bool asNobody = false;  // root ignores permission bits: run as nobody
};

TEST_F(FaultTest, UnusableStoreOrSuiteIsNamedAndLeftAsItWas) {
  const std::string file = storeFile().string();
  const fs::path aside = home_.path() / "aside", lock = themeSuite().string() + ".lock";
  sqlite3* writer = nullptr;
  std::optional<HeldLock> held;
  // Puts a file of garbage where `path` was, and back.
  auto swap = [&](const fs::path& path) {
    fs::rename(path, aside);
    testing::writeFileBytes(path, std::string(8192, 'z'));
  };
  auto unswap = [&](const fs::path& path) {
    fs::remove(path);
    fs::rename(aside, path);
  };
  const Fault rows[] = {
      // Exclusive locking mode takes the file lock itself, which even WAL readers must wait for.
      {[&] { writer = storeConnection(file, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"); },
       "The store is locked by another process (" + file + "): database is locked",
       [&] { sqlite3_close_v2(writer); }},
      {[&] { swap(file); },
       "The store file is not a database (" + file + "): file is not a database",
       [&] { unswap(file); }},
      {[&] {
         fs::copy_file(file, aside);
         sqlite3_close_v2(storeConnection(file, "PRAGMA user_version = 301"));
       },
       "Provided schema version 300 is less than last set version 301.",
       [&] { fs::rename(aside, file); }},
      // The schema reads right; the holdings' pages are their index's.
      {[&] {
         fs::copy_file(file, aside);
         sqlite3_close_v2(storeConnection(
             file,
             "PRAGMA writable_schema=ON; UPDATE sqlite_master SET rootpage=rootpage+1 "
             "WHERE name='PortfolioPair'"));
       },
       "The store file is damaged (" + file + "): database disk image is malformed",
       [&] { fs::rename(aside, file); },
       {"holdings", "list"}},
      {[&] { swap(container()); },
       "The store has no file location (the app-group container is unavailable).",
       [&] { unswap(container()); }},
      {[&] { fs::permissions(container(), fs::perms::owner_write, fs::perm_options::remove); },
       "Cannot read the store (" + file + "): attempt to write a readonly database",
       [&] { fs::permissions(container(), fs::perms::owner_write, fs::perm_options::add); },
       Fault{}.command, true},
      {[&] { held.emplace(lock); },
       "cannot store the theme: preference suite " + themeSuite().string() +
           " is locked by another process",
       [&] { held.reset(); },
       {"theme", "set", "light"}},
  };
  for (const Fault& row : rows) {
    SCOPED_TRACE(row.failure);
    testing::ProcessOptions options;
    options.unprivileged = row.asNobody;
    // A build under a private home (root's) is out of nobody's reach.
    if (row.asNobody && runProcess("quorvel-host", {"--help"}, options).exitCode != 0) continue;
    if (row.asNobody) testing::handOverToNobody(home_.path());
    row.apply();
    if (row.command[0] == "holdings") {
      expectAnsweredWithFailure(widget("timeline --kind QuorvelMediumWidget", options),
                                row.failure);
    }
    const auto result = runProcess("quorvel-host", row.command, options);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("quorvel-host: cannot "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(row.failure), std::string::npos) << result.err;
    // Opening the store blocks the request past a short deadline.
    if (&row == rows) {
      EXPECT_EQ(widget("timeline --kind QuorvelSmallWidget --deadline 0.5").exitCode, 3);
    }
    row.undo();
    EXPECT_EQ(state(), stored_);
  }
  // A writer inside its transaction stops other writers, not the readers: they see the last commit.
  writer = storeConnection(file, "BEGIN EXCLUSIVE; UPDATE PortfolioPair SET amount = amount * 10;");
  const auto read = widget("timeline --kind QuorvelMediumWidget");
  EXPECT_EQ(json::parse(testing::lastLine(read.out))["entries"][0]["portfolio"], snapshot_);
  EXPECT_NE(runProcess("quorvel-host", {"holdings", "add", "SOLUSDT", "15"}).err.find("locked"),
            std::string::npos);
  sqlite3_close_v2(writer);
  EXPECT_EQ(state(), stored_);
}

TEST_F(FaultTest, SnapshotSuiteLockedOrUnreadable) {
  {
    // Locked past the deadline: the refresh still answers in time with the
    // new balances it computed; only the snapshot is not replaced.
    const fs::path body = home_.path() / "exchange/api/v3/ticker/24hr";
    const std::string recorded = testing::readFileBytes(body);
    testing::writeFileBytes(body, std::regex_replace(recorded, std::regex("\"lastPrice\":\"43714"),
                                                     "\"lastPrice\":\"43718"));
    HeldLock locked(snapshotSuite().string() + ".lock");
    const auto refreshed = widget("timeline --kind QuorvelMediumWidget --deadline 4");
    EXPECT_EQ(
        json::parse(testing::lastLine(refreshed.out))["entries"][0]["portfolio"]["todayBalance"],
        snapshot_["todayBalance"].get<double>() + 1);
    testing::writeFileBytes(body, recorded);
    EXPECT_NE(refreshed.err.find(snapshotSuite().string() + " is locked by another process"),
              std::string::npos);
  }
  EXPECT_EQ(state(), stored_);
  // Unreadable suites read as unset, and the next write keeps them aside.
  const std::string tornTheme = "bplist00 but a torn write\n", tornSnapshot(512, '\x7f');
  testing::writeFileBytes(snapshotSuite(), tornSnapshot);
  testing::writeFileBytes(themeSuite(), tornTheme);
  EXPECT_EQ(host("snapshot show"), "");
  EXPECT_EQ(host("theme show"), "system\n");
  const std::string logs = runProcess("quorvel-host", {"theme", "set", "dark"}).err +
                           widget("timeline --kind QuorvelSmallWidget").err;
  for (const auto& [suite, torn] :
       {std::pair{themeSuite(), tornTheme}, {snapshotSuite(), tornSnapshot}}) {
    const fs::path kept = suite.string() + ".corrupt-";
    const size_t at = logs.find("unreadable preference file moved aside to " + kept.string());
    ASSERT_NE(at, std::string::npos) << logs;
    const std::string name = logs.substr(at + 42, logs.find_first_of(" \n", at + 42) - at - 42);
    EXPECT_EQ(testing::readFileBytes(name), torn) << name;
  }
  EXPECT_EQ(json::parse(host("snapshot show")), snapshot_);
  EXPECT_EQ(host("theme show"), "dark\n");
}

// Whatever sits at the snapshot suite's path, the request ends in time, the entry goes aside, the
// snapshot is saved and a killed writer's temporary swept. A FIFO as the recorded body fails only
// the refresh; as a push payload, it is refused.
TEST_F(FaultTest, NoRegularFileAtASuiteOrBodyPathStallsOrBlocksSaving) {
  const fs::path suite = snapshotSuite(), body = home_.path() / "exchange/api/v3/ticker/24hr";
  const fs::path stale = suite.parent_path() / ("." + suite.filename().string() + ".Zq3x9A");
  for (const std::function<void()>& put : std::initializer_list<std::function<void()>>{
           [&] { ::mkfifo(suite.c_str(), 0600); }, [&] { fs::create_directory(suite); },
           [&] { testing::writeFileBytes(suite, std::string(5 << 20, 'x')); }}) {
    fs::remove_all(suite);
    put();
    testing::writeFileBytes(stale, "a killed writer's");
    const auto result = widget("timeline --kind QuorvelSmallWidget --deadline 4");
    EXPECT_NE(result.err.find("unusable preference file moved aside"), std::string::npos);
    EXPECT_EQ(json::parse(host("snapshot show")), snapshot_);
    EXPECT_FALSE(fs::exists(stale));
  }
  fs::remove(body);
  ::mkfifo(body.c_str(), 0600);
  expectAnsweredWithFailure(widget("timeline --kind QuorvelSmallWidget --deadline 4"),
                            "The file couldn’t be opened because it isn’t a regular file.");
  const auto payload = runProcess("QuorvelNotificationsExtension", {"--payload", body.string()});
  EXPECT_EQ(payload.exitCode, 2);
  EXPECT_NE(payload.err.find("is not a regular file"), std::string::npos) << payload.err;
}

// Links the programs did not make are never written through, files and
// folders are owner-only, and a home is never guessed.
TEST_F(FaultTest, PathsAreNeitherFollowedNorGuessed) {
  EXPECT_EQ(fs::status(storeFile()).permissions(), fs::perms(0600));
  const fs::path planted = home_.path() / "planted";
  fs::remove(themeSuite().string() + ".lock");
  fs::create_symlink(planted, themeSuite().string() + ".lock");
  EXPECT_EQ(runProcess("quorvel-host", words("theme set light")).exitCode, 1);
  EXPECT_FALSE(fs::exists(fs::symlink_status(planted)));
  if (::geteuid() != 0) return;  // only nobody's home is known not to be there
  const testing::ProcessOptions options{
      "/dev/null", true, {"env", "-u", "HOME", "-u", "XDG_DATA_HOME", "-u", "QUORVEL_HOME"}};
  const auto homeless = runProcess("quorvel-host", words("theme set dark"), options).err;
  EXPECT_NE(homeless.find("cannot create folder /nonexistent"), std::string::npos) << homeless;
}

// On a full device: an error exit, and the program names what it cannot write.
TEST_F(FaultTest, FailedOutputsEndWithAnError) {
  const testing::ProcessOptions full{
      testing::fixturePath("payloads/ordinary.json").string(), false, {}, "/dev/full"};
  for (const std::string line :
       {"QuorvelWidgetsExtension snapshot --kind QuorvelSmallWidget --json /dev/full",
        "QuorvelWidgetsExtension timeline --kind QuorvelSmallWidget --json -",
        "QuorvelWidgetsExtension describe", "quorvel-host holdings list",
        "quorvel-host snapshot show", "QuorvelNotificationsExtension --payload -",
        "QuorvelNotificationsExtension --help"}) {
    const auto args = words(line);
    const auto result = runProcess(args[0], {args.begin() + 1, args.end()}, full);
    const bool file = line.ends_with("/dev/full");
    EXPECT_EQ(result.exitCode, args[0].starts_with("QuorvelN") ? 2 : 1) << line;
    EXPECT_NE(result.err.find(args[0] + ": cannot write " +
                              (file ? "/dev/full" : "standard output") + ": No space left"),
              std::string::npos)
        << line << result.err;
  }
}

// Odd but valid answers are read; a request whose worker cannot start still
// ends; text from outside is printed escaped, and an address's password never.
TEST_F(FaultTest, OddInputsAreReadAndPrintedSafely) {
  const std::string answer = testing::fixture("tickers/ticker-24hr-full.json");
  for (const std::string& text :
       {"\xEF\xBB\xBF" + answer, std::regex_replace(answer, std::regex("\"count\":[0-9]+"),
                                                    "\"count\":1234567890123456789012")}) {
    testing::writeFileBytes(home_.path() / "exchange/api/v3/ticker/24hr", text);
    EXPECT_EQ(request("timeline --kind QuorvelSmallWidget")["entries"][0]["portfolio"], snapshot_);
  }
  const auto symbol = runProcess("quorvel-host", {"holdings", "add", "\x1b[31mX\a", "1"});
  EXPECT_NE(symbol.err.find("\\u{1B}[31mX\\u{7}"), std::string::npos) << symbol.err;
  EXPECT_EQ(widget("timeline --kind \x1b]0;").err.find('\x1b'), std::string::npos);
  const testing::ProcessOptions options{
      "/dev/null", true, {"env", "ASAN_OPTIONS=detect_leaks=0", "prlimit", "--nproc=1"}};
  testing::handOverToNobody(home_.path());
  expectAnsweredWithFailure(widget("timeline --kind QuorvelSmallWidget --deadline 5", options),
                            "The request could not be started.");
  testing::ScopedEnv api("QUORVEL_API_BASE_URL", "http://user:secret@127.0.0.1:9");
  const std::string out = widget("timeline --kind QuorvelSmallWidget").out;
  EXPECT_EQ(out.substr(0, out.find('\n')), "\"http://user:***@127.0.0.1:9/api/v3/ticker/24hr\"");
}

}  // namespace
}  // namespace quorvel
