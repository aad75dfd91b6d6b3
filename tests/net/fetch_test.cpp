// Fetching the server files into local text files, against a real loopback
// HTTP server and real folders.

#include "net/fetch.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include "net/transfer.h"
#include "platform/platform.h"
#include "support/http_test_server.h"
#include "support/short_transfer_limits.h"
#include "support/temp_dir.h"

namespace {

using testsupport::HttpTestServer;
using testsupport::TempDir;

// These are the exact progress lines the fetch functions write to the log before each transfer.
// The tests compare the whole log text, so any change in wording shows up here.
const std::string kConfigLine = "Now attempting to contact VEDIVU and download config file...\n";
const std::string kStatusLine = "Now attempting to contact VEDIVU and download status file...\n";
const std::string kListingLine = "Now attempting to contact DOREZ and download config file...\n";

// Nothing listens on port 1 of the loopback address: connections are refused.
const char* const kRefusingBase = "http://127.0.0.1:1/zephyr/1/";

// weakly_canonical resolves symbolic links and redundant parts of the path, so the temp folder and
// the reported current directory compare equal even if they are written differently.
std::string canonical(const std::string& path) { return std::filesystem::weakly_canonical(path).string(); }
std::string currentDir() { return canonical(platform::currentDirectory().c_str()); }

// Members are constructed in the order they are declared, so limits_ exists before server_ and
// dir_ are built and is destroyed after them.
class FetchTest : public ::testing::Test {
protected:
    testsupport::ShortTransferLimits limits_;

    // The fetch functions add the file names to this base, as the request paths in the tests show.
    TextString base() const { return TextString(server_.url("/zephyr/1/").c_str()); }
    // The suffix is appended as is: "\\" gives a path ending in a backslash, and "/missing" names
    // a folder that does not exist.
    TextString folder(const char* suffix = "") const { return TextString((dir_.path() + suffix).c_str()); }

    HttpTestServer server_;
    TempDir dir_;
    std::ostringstream log_;

private:
};

// Both local folder forms work (the worker's ends in a backslash, giving a
// doubled separator); bodies are stored in text mode; the process is left in
// the local folder.
TEST_F(FetchTest, ConfigAndStatusStoredInTextModeAndCurrentDirectoryMoved) {
    // The config mixes "\n" and "\r\n". The stored file shows that each "\n" becomes "\r\n", so
    // "\r\n" becomes "\r\r\n", and no other byte changes.
    const std::string config = "OK\nsecond line\n1.1 New\r\n-5\n";
    const std::string status = "<html>\n<b>news</b>\n</html>";
    server_.setFile("/zephyr/1/serverconfig.cfg", config);
    server_.setFile("/zephyr/1/status.html", status, 200, "text/html");
    // Both folder forms are fetched from the same server, which is why each path is requested
    // twice.
    for (const char* suffix : {"", "\\"}) {
        SCOPED_TRACE(std::string("folder suffix \"") + suffix + "\"");
        std::ostringstream log;
        // Starting from "/" means only the fetch can have moved the process into the temp folder,
        // so the directory check proves something.
        ASSERT_TRUE(platform::changeDirectory("/"));
        EXPECT_TRUE(fetchConfigAndStatus(base(), folder(suffix), log));
        EXPECT_EQ(log.str(), kConfigLine + kStatusLine);
        EXPECT_EQ(dir_.read("serverconfig.cfg"), "OK\r\nsecond line\r\n1.1 New\r\r\n-5\r\n");
        EXPECT_EQ(dir_.read("status.html"), "<html>\r\n<b>news</b>\r\n</html>");
        EXPECT_EQ(currentDir(), canonical(dir_.path()));
    }
    EXPECT_EQ(server_.requestCount("/zephyr/1/serverconfig.cfg"), 2);
    EXPECT_EQ(server_.requestCount("/zephyr/1/status.html"), 2);
}

// Old copies are emptied before any network activity, so a failed fetch never
// leaves them behind.
TEST_F(FetchTest, UnreachableServerLeavesBothFilesEmpty) {
    // Old contents show that the files are emptied, not just left alone, when the server refuses
    // the connection. Both files still exist afterwards. Both progress lines appear, and one error
    // line for the refused connection comes last.
    dir_.write("serverconfig.cfg", "old config\n");
    dir_.write("status.html", "old status");
    EXPECT_FALSE(fetchConfigAndStatus(kRefusingBase, folder(), log_));
    EXPECT_EQ(log_.str(), kConfigLine + kStatusLine + "Error code: 7\n");
    EXPECT_TRUE(dir_.exists("serverconfig.cfg"));
    EXPECT_TRUE(dir_.exists("status.html"));
    EXPECT_EQ(dir_.read("serverconfig.cfg"), "");
    EXPECT_EQ(dir_.read("status.html"), "");
}

TEST_F(FetchTest, HttpErrorStatusFailsForConfigButStatusPageKeepsItsErrorPage) {
    struct Case {
        const char* name;
        int configStatus;
        int statusStatus;
        bool result;
        std::string errorLine;
        std::string storedConfig;
        std::string storedStatus;
    };
    // The config fails on any HTTP error status, which leaves its file empty and the result false.
    // The status page is fetched without that check, so a 404 body is stored as the news and
    // counts as success. A single error line appears even when both files get error statuses.
    const Case cases[] = {
        {"config 404", 404, 200, false, "Error code: 22\n", "", "page"},
        {"config 500", 500, 200, false, "Error code: 22\n", "", "page"},
        {"status 404: its error page is the news", 200, 404, true, "", "cfg", "page"},
        {"config 404 and status 500", 404, 500, false, "Error code: 22\n", "", "page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.setFile("/zephyr/1/serverconfig.cfg", "cfg", c.configStatus);
        server_.setFile("/zephyr/1/status.html", "page", c.statusStatus);
        std::ostringstream log;
        EXPECT_EQ(fetchConfigAndStatus(base(), folder(), log), c.result);
        EXPECT_EQ(log.str(), kConfigLine + kStatusLine + c.errorLine);
        EXPECT_EQ(dir_.read("serverconfig.cfg"), c.storedConfig);
        EXPECT_EQ(dir_.read("status.html"), c.storedStatus);
    }
}

TEST_F(FetchTest, StatusFailureAloneFailsTheFetch) {
    server_.setFile("/zephyr/1/serverconfig.cfg", "cfg");
    // The server promises 1000 bytes and sends only "<html>". The partial body is kept, and this
    // status failure alone makes the fetch fail with 18.
    server_.setCutBody("/zephyr/1/status.html", "<html>", 1000);
    EXPECT_FALSE(fetchConfigAndStatus(base(), folder(), log_));
    EXPECT_EQ(log_.str(), kConfigLine + kStatusLine + "Error code: 18\n");
    EXPECT_EQ(dir_.read("serverconfig.cfg"), "cfg");
    EXPECT_EQ(dir_.read("status.html"), "<html>");

    // When both fail, the configuration's code is the one reported.
    server_.setFile("/zephyr/1/serverconfig.cfg", "cfg", 404);
    std::ostringstream log;
    EXPECT_FALSE(fetchConfigAndStatus(base(), folder(), log));
    EXPECT_EQ(log.str(), kConfigLine + kStatusLine + "Error code: 22\n");
}

// A stalled server ends in a time-out, and the status page is still fetched.
TEST_F(FetchTest, StalledConfigTimesOutAndStatusStillRuns) {
    // The server sends the headers and then nothing. The fetch must give up well within 20
    // seconds, report 28, and still fetch the status page afterwards.
    server_.setStallAfterHeaders("/zephyr/1/serverconfig.cfg");
    server_.setFile("/zephyr/1/status.html", "page");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(fetchConfigAndStatus(base(), folder(), log_));
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LT(seconds.count(), 20);
    EXPECT_EQ(log_.str(), kConfigLine + kStatusLine + "Error code: 28\n");
    EXPECT_EQ(dir_.read("status.html"), "page");
}

TEST_F(FetchTest, EndlessConfigStopsAtTheCap) {
    // An endless body is cut off, with 63 logged, and the stored file is no larger than
    // net::kConfigFileCap.
    server_.setEndless("/zephyr/1/serverconfig.cfg");
    server_.setFile("/zephyr/1/status.html", "page");
    EXPECT_FALSE(fetchConfigAndStatus(base(), folder(), log_));
    EXPECT_EQ(log_.str(), kConfigLine + kStatusLine + "Error code: 63\n");
    EXPECT_LE(std::filesystem::file_size(dir_.file("serverconfig.cfg")),
              static_cast<std::uintmax_t>(net::kConfigFileCap));
}

TEST_F(FetchTest, StatusPageStopsAtItsOwnCap) {
    struct {
        const char* label;
        // Every case succeeds: an oversized status page is cut, not rejected, so no error line is
        // logged. This holds at exactly the cap and one byte over it as well as for an endless
        // body.
        std::size_t size;  // 0: endless
        bool fetched;
    } cases[] = {
        {"endless", 0, true},
        {"one byte over 1 MiB", net::kStatusPageCap + 1, true},
        {"exactly 1 MiB", net::kStatusPageCap, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // log_ is shared by all the cases, so it is cleared before each one.
        log_.str("");
        server_.setFile("/zephyr/1/serverconfig.cfg", "OK\n");
        if (c.size == 0) server_.setEndless("/zephyr/1/status.html");
        else server_.setFile("/zephyr/1/status.html", std::string(c.size, 'n'));
        EXPECT_EQ(fetchConfigAndStatus(base(), folder(), log_), c.fetched);
        EXPECT_EQ(log_.str(), kConfigLine + kStatusLine + (c.fetched ? "" : "Error code: 63\n"));
        EXPECT_EQ(dir_.read("serverconfig.cfg"), "OK\r\n");
        // Cut at the cap: far more than any page the view agrees to lay out,
        // so the view shows its notice instead.
        EXPECT_LE(std::filesystem::file_size(dir_.file("status.html")),
                  static_cast<std::uintmax_t>(net::kStatusPageCap));
        // The lower bound shows that the body was cut near the cap and not thrown away.
        EXPECT_GT(std::filesystem::file_size(dir_.file("status.html")),
                  static_cast<std::uintmax_t>(net::kStatusPageCap / 2));
    }
}

TEST_F(FetchTest, RedirectionsAndSchemes) {
    server_.setFile("/zephyr/1/status.html", "page");
    server_.setFile("/moved/serverconfig.cfg", "moved cfg\n");
    server_.setRedirect("/loop/a", "/loop/b");
    server_.setRedirect("/loop/b", "/loop/a");
    struct Case {
        const char* name;
        std::string redirectTo;  // where serverconfig.cfg points; empty: a plain file
        std::string base;        // empty: the test server's base URL
        bool result;
        std::string errorLine;
        std::string storedConfig;
    };
    // A redirect within HTTP is followed and the new body is stored. A redirect loop is stopped
    // with 47. A redirect to another scheme, and file or ftp base URLs, are rejected with 1. In
    // each failing case the "old" content is emptied.
    const Case cases[] = {
        {"redirect followed", "/moved/serverconfig.cfg", "", true, "", "moved cfg\r\n"},
        {"redirect loop", "/loop/a", "", false, "Error code: 47\n", ""},
        {"redirect to another scheme", "ftp://127.0.0.1:1/serverconfig.cfg", "", false, "Error code: 1\n", ""},
        {"file URL", "", "file:///etc/", false, "Error code: 1\n", ""},
        {"ftp URL", "", "ftp://127.0.0.1:1/", false, "Error code: 1\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.redirectTo.empty())
            server_.setFile("/zephyr/1/serverconfig.cfg", "cfg");
        else
            server_.setRedirect("/zephyr/1/serverconfig.cfg", c.redirectTo);
        dir_.write("serverconfig.cfg", "old");
        std::ostringstream log;
        const TextString b = c.base.empty() ? base() : TextString(c.base.c_str());
        EXPECT_EQ(fetchConfigAndStatus(b, folder(), log), c.result);
        EXPECT_EQ(log.str(), kConfigLine + kStatusLine + c.errorLine);
        EXPECT_EQ(dir_.read("serverconfig.cfg"), c.storedConfig);
    }
    // The two loop endpoints together get at most five requests, which bounds the redirections
    // that are followed.
    EXPECT_LE(server_.requestCount("/loop/a") + server_.requestCount("/loop/b"), 5);
}

// A local file that cannot be opened gets no transfer and fails the fetch;
// the other file is still fetched.
TEST_F(FetchTest, LocalFilesThatCannotBeWritten) {
    server_.setFile("/zephyr/1/serverconfig.cfg", "cfg");
    server_.setFile("/zephyr/1/status.html", "page");

    // When the folder is missing, there is no progress line and no request at all, only error 23,
    // so the check comes before the first transfer.
    EXPECT_FALSE(fetchConfigAndStatus(base(), folder("/missing"), log_));
    EXPECT_EQ(log_.str(), "Error code: 23\n");
    EXPECT_TRUE(server_.requests().empty());

    // A folder named status.html makes only the second file impossible to open. The config is
    // still fetched, status.html is never requested, and the log stops after the config line.
    dir_.makeDir("status.html");  // a folder where the file should go
    std::ostringstream log;
    EXPECT_FALSE(fetchConfigAndStatus(base(), folder(), log));
    EXPECT_EQ(log.str(), kConfigLine + "Error code: 23\n");
    EXPECT_EQ(dir_.read("serverconfig.cfg"), "cfg");
    EXPECT_EQ(server_.requestCount("/zephyr/1/status.html"), 0);
}

// A write error that shows only when the file is closed still fails the fetch.
TEST_F(FetchTest, WriteErrorAtCloseFailsTheFetch) {
    server_.setFile("/zephyr/1/serverconfig.cfg", "cfg");
    server_.setFile("/zephyr/1/status.html", "page");
    // Linking the config's local file to /dev/full lets the open succeed. The log shows that both
    // transfers ran before 23 was reported, and status.html is still written.
    std::filesystem::create_symlink("/dev/full", dir_.file("serverconfig.cfg"));
    EXPECT_FALSE(fetchConfigAndStatus(base(), folder(), log_));
    EXPECT_EQ(log_.str(), kConfigLine + kStatusLine + "Error code: 23\n");
    EXPECT_EQ(dir_.read("status.html"), "page");
}

// The library prints nothing of its own, on success, on failure and with a
// stop request watched; only the log stream carries lines.
TEST_F(FetchTest, LibraryPrintsNothingOfItsOwn) {
    // A 404 status page still counts as success, so ok is expected to be true. Output is captured
    // around a successful fetch that watches a stop flag and around a refused one.
    server_.setFile("/zephyr/1/serverconfig.cfg", "cfg");
    server_.setFile("/zephyr/1/status.html", "page", 404);
    std::atomic<bool> stop{false};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool ok = fetchConfigAndStatus(base(), folder(), log_, &stop);
    const bool refused = fetchConfigAndStatus(kRefusingBase, folder(), log_);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ok);
    EXPECT_FALSE(refused);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
}

TEST_F(FetchTest, ModListingStoredAsZephyrCfg) {
    server_.setFile("/zephyr/mods.cfg", "valve\ncstrike\n");
    ASSERT_TRUE(platform::changeDirectory("/"));
    // The listing is requested as mods.cfg but stored as zephyr.cfg in text mode, through a folder
    // path ending in a backslash. Like the other fetch, it moves the process into that folder.
    EXPECT_TRUE(fetchModListing(TextString(server_.url("/zephyr/").c_str()), folder("\\"), log_));
    EXPECT_EQ(log_.str(), kListingLine);
    EXPECT_EQ(dir_.read("zephyr.cfg"), "valve\r\ncstrike\r\n");
    EXPECT_EQ(currentDir(), canonical(dir_.path()));
}

TEST_F(FetchTest, ModListingFailures) {
    struct Case {
        const char* name;
        void (*setUp)(HttpTestServer&);
        std::string base;  // empty: the test server
        std::string errorLine;
        std::uintmax_t maxStored;
    };
    // Each case sets up the server through its function pointer. A maxStored of 0 means the old
    // listing must be emptied. An endless body may leave up to net::kConfigFileCap bytes. Every
    // case logs one progress line followed by its error line.
    const Case cases[] = {
        {"404", [](HttpTestServer& s) { s.setFile("/zephyr/mods.cfg", "gone", 404); }, "", "Error code: 22\n", 0},
        {"endless", [](HttpTestServer& s) { s.setEndless("/zephyr/mods.cfg"); }, "", "Error code: 63\n",
         static_cast<std::uintmax_t>(net::kConfigFileCap)},
        {"refused", [](HttpTestServer&) {}, "http://127.0.0.1:1/zephyr/", "Error code: 7\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp(server_);
        dir_.write("zephyr.cfg", "old listing");
        const TextString b = c.base.empty() ? TextString(server_.url("/zephyr/").c_str()) : TextString(c.base.c_str());
        std::ostringstream log;
        EXPECT_FALSE(fetchModListing(b, folder("\\"), log));
        EXPECT_EQ(log.str(), kListingLine + c.errorLine);
        EXPECT_LE(std::filesystem::file_size(dir_.file("zephyr.cfg")), c.maxStored);
    }
}

}  // namespace
