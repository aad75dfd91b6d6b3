// The shared transfer settings: size cap, stop request, redirection limit,
// HTTP error handling, against a real loopback HTTP server.

#include "net/transfer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "support/http_test_server.h"
#include "support/short_transfer_limits.h"
#include "support/temp_dir.h"

namespace {

using testsupport::HttpTestServer;
using testsupport::TempDir;

class TransferTest : public ::testing::Test {
protected:
    testsupport::ShortTransferLimits limits_;

    // Runs one transfer of `path` into the file "out" (binary) and returns its code.
    int fetch(const std::string& path, const net::TransferOptions& options) {
        std::FILE* sink = platform::openFile(TextString(dir_.file("out").c_str()), "wb");
        EXPECT_NE(sink, nullptr);
        const int code = net::performTransfer(handle_, TextString(server_.url(path).c_str()), sink, options);
        EXPECT_EQ(std::fclose(sink), 0);
        return code;
    }
    std::string stored() const { return dir_.read("out"); }

    HttpTestServer server_;
    TempDir dir_;
    net::EasyHandle handle_;

private:
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(TransferTest, SizeCapWithAndWithoutDeclaredLength) {
    const std::string body(100, 'b');
    server_.setFile("/fixed", body);
    server_.setEndless("/endless");
    net::TransferOptions options;

    options.maxBytes = 100;
    EXPECT_EQ(fetch("/fixed", options), 0);
    EXPECT_EQ(stored(), body);

    options.maxBytes = 99;  // refused from the declared length: nothing stored
    EXPECT_EQ(fetch("/fixed", options), 63);
    EXPECT_EQ(stored(), "");

    options.maxBytes = 10000;  // chunked, no declared length
    EXPECT_EQ(fetch("/endless", options), 63);
    EXPECT_LE(stored().size(), 10000u);
}

TEST_F(TransferTest, HttpErrorFailsOnlyWhenAsked) {
    server_.setFile("/missing", "error page", 404);
    net::TransferOptions options;
    options.failOnHttpError = true;
    EXPECT_EQ(fetch("/missing", options), 22);
    EXPECT_EQ(stored(), "");
    options.failOnHttpError = false;
    EXPECT_EQ(fetch("/missing", options), 0);
    EXPECT_EQ(stored(), "error page");
}

// /r1 -> /r2 -> ... -> /r6 -> /file: five redirections are followed, six are not.
TEST_F(TransferTest, AtMostFiveRedirections) {
    server_.setFile("/file", "arrived");
    for (int i = 1; i <= 6; ++i)
        server_.setRedirect("/r" + std::to_string(i), i == 6 ? "/file" : "/r" + std::to_string(i + 1));
    EXPECT_EQ(fetch("/r2", net::TransferOptions()), 0);
    EXPECT_EQ(stored(), "arrived");
    EXPECT_EQ(fetch("/r1", net::TransferOptions()), 47);
}

TEST_F(TransferTest, StallBeforeHeadersTimesOut) {
    server_.setStallBeforeHeaders("/stall");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(fetch("/stall", net::TransferOptions()), 28);
    EXPECT_LT(secondsSince(start), 20);
}

TEST_F(TransferTest, StopRequestAbortsPromptly) {
    server_.setStallAfterHeaders("/stall");
    std::atomic<bool> stop{false};
    net::TransferOptions options;
    options.stop = &stop;
    // Long enough limits that only the stop request can end the transfer.
    net::transferLimits().lowSpeedTimeSeconds = 60;

    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop = true;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(fetch("/stall", options), 42);
    EXPECT_LT(secondsSince(start), 3.0);
    stopper.join();

    // Already requested: no transfer at all.
    server_.clearRequests();
    EXPECT_EQ(fetch("/stall", options), 42);
    EXPECT_TRUE(server_.requests().empty());
}

// The body reaches the sink gathered in blocks: a large one arrives whole, the
// observer sees every byte in order, nothing is carried into the next transfer,
// and what arrived before a cut is still stored.
TEST_F(TransferTest, BodyArrivesWholeAndObservedInOrder) {
    std::string large(3 * 1024 * 1024 + 12345, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + (i >> 13));
    server_.setFile("/large", large);
    server_.setFile("/small", "small body");
    server_.setCutBody("/cut", std::string(40000, 'c'), 100000);

    std::string seen;
    net::TransferOptions options;
    options.onBody = [&seen](const char* data, std::size_t size) { seen.append(data, size); };
    EXPECT_EQ(fetch("/large", options), 0);
    EXPECT_TRUE(stored() == large) << stored().size() << " bytes stored";
    EXPECT_TRUE(seen == large) << seen.size() << " bytes seen";

    seen.clear();
    EXPECT_EQ(fetch("/small", options), 0);
    EXPECT_EQ(stored(), "small body");
    EXPECT_EQ(seen, "small body");

    EXPECT_EQ(fetch("/cut", options), 18);
    EXPECT_EQ(stored(), std::string(40000, 'c'));
}

// A sink that cannot take the bytes fails the transfer, also when the whole
// body is only written once the transfer has ended.
TEST_F(TransferTest, WriteErrorFailsTheTransfer) {
    server_.setFile("/small", "small body");
    server_.setFile("/large", std::string(2 * 1024 * 1024, 'l'));
    for (const char* path : {"/small", "/large"}) {
        std::FILE* full = std::fopen("/dev/full", "wb");
        if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
        std::setvbuf(full, nullptr, _IONBF, 0);
        EXPECT_EQ(net::performTransfer(handle_, TextString(server_.url(path).c_str()), full,
                                       net::TransferOptions()),
                  23)
            << path;
        std::fclose(full);
    }
}

// Several transfers at once: each ends on its own with the code a single
// transfer would have, its sink and its observer get its body and no other,
// and a stop request ends a stalled one promptly.
TEST_F(TransferTest, TransferSetRunsSeveralAtOnceEachIntoItsOwnSink) {
    std::string large(2 * 1024 * 1024 + 999, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 13 + (i >> 11));
    server_.setFile("/large", large);
    server_.setFile("/small", "small body");
    server_.setFile("/missing", "not here", 404);
    server_.setEndless("/endless");
    server_.setStallAfterHeaders("/stall");
    net::transferLimits().lowSpeedTimeSeconds = 60;  // only the stop ends the stall

    struct Case {
        const char* path;
        long long cap;
        int code;
        std::string stored;
    };
    const Case cases[] = {
        {"/large", 0, 0, large},
        {"/missing", 0, 22, ""},
        {"/endless", 5000, 63, ""},  // what arrived below the cap may stay; checked by size
        {"/small", 0, 0, "small body"},
    };
    constexpr int kCount = 4;
    std::FILE* sinks[kCount];
    std::string seen[kCount];
    net::TransferOptions options[kCount];
    net::TransferSet set(kCount);
    ASSERT_TRUE(set.valid());
    ASSERT_EQ(kCount, set.width());
    for (int i = 0; i < kCount; ++i) {
        sinks[i] = platform::openFile(TextString(dir_.file("out" + std::to_string(i)).c_str()), "wb");
        ASSERT_NE(sinks[i], nullptr);
        options[i].maxBytes = cases[i].cap;
        options[i].onBody = [&seen, i](const char* data, std::size_t size) { seen[i].append(data, size); };
        set.start(100 + i, TextString(server_.url(cases[i].path).c_str()), sinks[i], options[i]);
    }
    EXPECT_EQ(kCount, set.running());
    bool ended[kCount] = {};
    for (int n = 0; n < kCount; ++n) {
        const net::TransferSet::Finished done = set.waitForOne();
        const int i = done.tag - 100;
        ASSERT_TRUE(i >= 0 && i < kCount && !ended[i]) << done.tag;
        ended[i] = true;
        EXPECT_EQ(cases[i].code, done.code) << cases[i].path;
        EXPECT_EQ(std::fclose(sinks[i]), 0);
        const std::string stored = dir_.read("out" + std::to_string(i));
        if (cases[i].cap > 0) {
            EXPECT_LE(stored.size(), static_cast<std::size_t>(cases[i].cap)) << cases[i].path;
        } else if (cases[i].code == 0) {
            EXPECT_TRUE(stored == cases[i].stored) << cases[i].path << ": " << stored.size() << " bytes";
            EXPECT_TRUE(seen[i] == cases[i].stored) << cases[i].path << ": " << seen[i].size() << " bytes seen";
        }
    }
    EXPECT_EQ(0, set.running());

    std::atomic<bool> stop{false};
    net::TransferOptions stoppable;
    stoppable.stop = &stop;
    std::FILE* sink = platform::openFile(TextString(dir_.file("stalled").c_str()), "wb");
    ASSERT_NE(sink, nullptr);
    set.start(7, TextString(server_.url("/stall").c_str()), sink, stoppable);
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop = true;
    });
    const auto start = std::chrono::steady_clock::now();
    const net::TransferSet::Finished done = set.waitForOne();
    EXPECT_LT(secondsSince(start), 3.0);
    stopper.join();
    EXPECT_EQ(7, done.tag);
    EXPECT_EQ(42, done.code);
    std::fclose(sink);
}

}  // namespace
