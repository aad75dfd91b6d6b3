// The test server and temporary folders: each misbehaviour really reaches a
// plain libcurl transfer as the failure the other tests rely on.

#include "support/http_test_server.h"
#include "support/temp_dir.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <limits>
#include <thread>

using namespace std::chrono_literals;
using testsupport::HttpTestServer;
using testsupport::TempDir;

namespace {

// The outcome of one fetch: the curl result, the HTTP status curl saw, the body collected and how
// long curl_easy_perform took.
struct Transfer {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    std::chrono::milliseconds took{0};
};

// Where collect appends the body, with the most bytes it may hold.
struct Sink {
    std::string* body;
    std::size_t cap;
};

// A libcurl write callback that accepts a whole chunk or none of it. A chunk that would push the
// body past cap is refused in full, so the body never grows beyond cap, and curl reports
// CURLE_WRITE_ERROR; EndlessStopsAtWriteCap depends on this.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* userdata)
{
    auto* sink = static_cast<Sink*>(userdata);
    const std::size_t n = size * count;
    if (sink->body->size() + n > sink->cap)
        return 0;  // a write error ends the transfer
    sink->body->append(data, n);
    return n;
}

// Runs one blocking transfer on a fresh easy handle. configure runs after the defaults, so a row
// can replace the 30 s timeout with its own, as StallBeforeHeadersTimesOut does with 500 ms.
Transfer fetch(const std::string& url, const std::function<void(CURL*)>& configure = {},
               std::size_t cap = std::numeric_limits<std::size_t>::max())
{
    Transfer t;
    Sink sink{&t.body, cap};
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);  // a safety net; rows set their own limits
    if (configure)
        configure(curl);
    const auto start = std::chrono::steady_clock::now();
    t.code = curl_easy_perform(curl);
    t.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // The status is read even when the transfer failed, so tests can check a 404 that arrived
    // without FAILONERROR.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t.status);
    curl_easy_cleanup(curl);
    return t;
}

// One misbehaviour row: arrange sets up the server routes, path is fetched with configure applied
// and writeCap as the body limit, and within bounds the duration, so the failure must arrive
// promptly rather than at fetch's 30 s limit.
struct Misbehaviour {
    const char* name;
    std::function<void(HttpTestServer&)> arrange;
    const char* path;
    std::function<void(CURL*)> configure;
    std::size_t writeCap;
    CURLcode expected;
    const char* expectedBody;  // nullptr: not checked
    std::chrono::milliseconds within;
};

constexpr std::size_t kNoCap = std::numeric_limits<std::size_t>::max();

// With FAILONERROR, a status of 400 or above ends the transfer before any body is written, hence
// the empty expected bodies for 404 and 503. CutBody declares 100 bytes but sends "abc".
// EndlessStopsAtWriteCap stops at 1 << 20 = 1 MiB.
const Misbehaviour kMisbehaviours[] = {
    {"MissingFileFailsOnError", [](HttpTestServer&) {}, "/missing.cfg",
     [](CURL* c) { curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L); }, kNoCap, CURLE_HTTP_RETURNED_ERROR, "", 5000ms},
    {"ErrorStatusWithBody", [](HttpTestServer& s) { s.setFile("/busy", "try later", 503); }, "/busy",
     [](CURL* c) { curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L); }, kNoCap, CURLE_HTTP_RETURNED_ERROR, "", 5000ms},
    {"CutBody", [](HttpTestServer& s) { s.setCutBody("/cut", "abc", 100); }, "/cut", {}, kNoCap,
     CURLE_PARTIAL_FILE, "abc", 5000ms},
    {"StallAfterHeadersTripsLowSpeed", [](HttpTestServer& s) { s.setStallAfterHeaders("/stall"); }, "/stall",
     [](CURL* c) {
         // Below 1 byte per second for 1 second aborts the transfer, which is how a stall after
         // the headers shows up to curl.
         curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
         curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 1L);
     },
     kNoCap, CURLE_OPERATION_TIMEDOUT, "", 15000ms},
    {"StallBeforeHeadersTimesOut", [](HttpTestServer& s) { s.setStallBeforeHeaders("/silent"); }, "/silent",
     [](CURL* c) { curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 500L); }, kNoCap, CURLE_OPERATION_TIMEDOUT, "", 5000ms},
    {"RedirectLoop",
     [](HttpTestServer& s) {
         s.setRedirect("/a", "/b");
         // /a redirects by relative path and /b by absolute URL, so both forms of Location are
         // followed and the loop never ends on its own; MAXREDIRS 5 stops it.
         s.setRedirect("/b", s.url("/a"));
     },
     "/a",
     [](CURL* c) {
         curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
         curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
     },
     kNoCap, CURLE_TOO_MANY_REDIRECTS, nullptr, 5000ms},
    {"EndlessStopsAtWriteCap", [](HttpTestServer& s) { s.setEndless("/endless"); }, "/endless", {}, 1 << 20,
     CURLE_WRITE_ERROR, nullptr, 10000ms},
};

class MisbehaviourTest : public testing::TestWithParam<Misbehaviour> {};

TEST_P(MisbehaviourTest, EndsTheTransferWithTheExpectedCode)
{
    const Misbehaviour& row = GetParam();
    HttpTestServer server;
    row.arrange(server);
    const Transfer t = fetch(server.url(row.path), row.configure, row.writeCap);
    EXPECT_EQ(t.code, row.expected) << curl_easy_strerror(t.code);
    if (row.expectedBody) {
        EXPECT_EQ(t.body, row.expectedBody);
    }
    EXPECT_LT(t.took, row.within);
}

// Test names come from each row's name, so every name must be unique and usable as a gtest name.
INSTANTIATE_TEST_SUITE_P(HttpTestServer, MisbehaviourTest, testing::ValuesIn(kMisbehaviours),
                         [](const testing::TestParamInfo<Misbehaviour>& info) { return info.param.name; });

TEST(HttpTestServerTest, ServesFolderBytesExactlyAndRecordsRequests)
{
    TempDir dir;
    // The explicit length 8 keeps the embedded NUL, along with the CR LF and the 0xff byte, so
    // byte-exact serving is checked.
    const std::string binary("a\0b\r\nc\n\xff", 8);
    dir.write("sub/data.bin", binary);
    dir.write("current.cfg", "1.5\n");
    HttpTestServer server;
    server.serveFolder("/zephyr/1/", dir.path());
    server.setFile("/zephyr/1/current.cfg", "2\n");  // an exact route wins over the folder

    const Transfer nested = fetch(server.url("/zephyr/1/sub/data.bin"));
    EXPECT_EQ(nested.code, CURLE_OK);
    EXPECT_EQ(nested.status, 200);
    EXPECT_EQ(nested.body, binary);
    EXPECT_EQ(fetch(server.url("/zephyr/1/current.cfg")).body, "2\n");
    EXPECT_EQ(fetch(server.url("/zephyr/1/nothing.bin")).status, 404);
    // The path lies outside "/zephyr/1/" and has no route, so it gets 404.
    EXPECT_EQ(fetch(server.url("/zephyr/sub/data.bin")).status, 404);  // outside the prefix

    server.removeRoute("/zephyr/1/current.cfg");
    // Once the exact route is gone, the mounted folder's file answers the same path.
    EXPECT_EQ(fetch(server.url("/zephyr/1/current.cfg")).body, "1.5\n");

    // Every request is recorded in arrival order, including the ones answered with 404.
    const std::vector<std::string> expected = {"/zephyr/1/sub/data.bin", "/zephyr/1/current.cfg",
                                               "/zephyr/1/nothing.bin", "/zephyr/sub/data.bin",
                                               "/zephyr/1/current.cfg"};
    EXPECT_EQ(server.requests(), expected);
    EXPECT_EQ(server.requestCount("/zephyr/1/current.cfg"), 2);
    server.clearRequests();
    EXPECT_TRUE(server.requests().empty());
}

TEST(HttpTestServerTest, RedirectIsFollowedAndEveryHopRecorded)
{
    HttpTestServer server;
    server.setRedirect("/old", "/new");
    server.setFile("/new", "moved here");
    const Transfer t = fetch(server.url("/old"), [](CURL* c) { curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L); });
    EXPECT_EQ(t.code, CURLE_OK);
    EXPECT_EQ(t.body, "moved here");
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"/old", "/new"}));
}

TEST(HttpTestServerTest, TrickleDeliversTheWholeBodySlowly)
{
    HttpTestServer server;
    const std::string body = "0123456789abcdefghij";
    // 20 bytes in 4-byte chunks are five chunks, with a 50 ms pause before each chunk after the
    // first.
    server.setTrickle("/slow", body, 4, 50ms);
    const Transfer t = fetch(server.url("/slow"));
    EXPECT_EQ(t.code, CURLE_OK);
    EXPECT_EQ(t.body, body);
    EXPECT_GE(t.took, 200ms);  // five chunks, four pauses
}

TEST(HttpTestServerTest, ReleaseAndShutdownEndStalledTransfersPromptly)
{
    // Kept in a unique_ptr so the server can be destroyed in the middle of the test with reset().
    auto server = std::make_unique<HttpTestServer>();
    server->setStallBeforeHeaders("/before");
    server->setStallAfterHeaders("/after");
    // One byte per second for 100 bytes would take about 99 s, so this transfer is still running
    // when shutdown comes.
    server->setTrickle("/slow", std::string(100, 'x'), 1, 1000ms);
    server->setEndless("/endless");

    Transfer released;
    std::thread releasedClient([&] { released = fetch(server->url("/before")); });
    // Only release once the request has arrived, so it is really stalled.
    while (server->requestCount("/before") == 0)
        std::this_thread::sleep_for(5ms);
    // A request is recorded before its handler runs, so the extra wait lets the handler reach its
    // wait before the release.
    std::this_thread::sleep_for(50ms);
    server->releaseStalls();
    releasedClient.join();
    // A released stall drops the connection without answering, so curl reports a failure, not
    // CURLE_OK.
    EXPECT_NE(released.code, CURLE_OK);
    EXPECT_LT(released.took, 5000ms);

    // A stall set after a release stalls again; shutdown ends it and the others.
    std::vector<Transfer> results(4);
    std::vector<std::thread> clients;
    std::atomic<int> finished{0};
    const char* paths[] = {"/before", "/after", "/slow", "/endless"};
    for (int i = 0; i < 4; ++i) {
        const std::string url = server->url(paths[i]);
        clients.emplace_back([&results, &finished, url, i] {
            results[i] = fetch(url);
            ++finished;
        });
    }
    // Five recorded requests: the earlier /before plus the four just started.
    while (server->requests().size() < 5)
        std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(finished, 0) << "a transfer ended before shutdown";

    const auto start = std::chrono::steady_clock::now();
    // Destroying the server wakes the stall waits and the trickle pause and stops the endless
    // stream; all of this has to happen within 3 s.
    server.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3000ms);
    for (auto& c : clients)
        c.join();
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(results[i].code, CURLE_OK) << paths[i];
}

TEST(TempDirTest, WritesReadsListsAndRemovesEverything)
{
    std::string path;
    {
        TempDir dir;
        path = dir.path();
        // The path has no trailing slash.
        EXPECT_EQ(path.back() == '/', false);
        dir.write("a/b/c.txt", std::string("x\0y", 3));
        dir.makeDir("empty");
        EXPECT_EQ(dir.read("a/b/c.txt"), std::string("x\0y", 3));
        EXPECT_EQ(testsupport::readFileBytes(dir.file("a/b/c.txt")), std::string("x\0y", 3));
        // Reading a missing file gives an empty string instead of failing.
        EXPECT_EQ(dir.read("missing"), "");
        EXPECT_TRUE(dir.exists("empty"));
        EXPECT_FALSE(dir.exists("missing"));
        // Relative paths of every folder and file, in the order shown, with the empty folder
        // included.
        EXPECT_EQ(dir.listAll(), (std::vector<std::string>{"a", "a/b", "a/b/c.txt", "empty"}));
        // A folder a test left without rights is still removed.
        std::filesystem::permissions(dir.file("a/b"), std::filesystem::perms::owner_read);
    }
    // The folder is gone once dir has left its scope, even though a/b was set to owner read only
    // above.
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
