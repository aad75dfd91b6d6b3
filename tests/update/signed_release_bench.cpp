// What verification costs: the same update of many small files and one large
// file, in an unsigned and in a signed build (the key set at run time), against
// the loopback server, the large file paced at about 1 Gbit/s, the speed of a
// fast link. The ratio of the best wall-clock times is asserted, not a time;
// processor time is printed too. (Unpaced, a loopback transfer costs so little
// that hashing at about 1.7 GB/s shows as a fifth or more.) And a rerun of the
// signed update with nothing changed fetches no file.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "release/manifest.h"
#include "release/release_key.h"
#include "release/sha256.h"
#include "support/minisign_tool.h"

namespace enginetest {
namespace {

constexpr int kSmallFiles = 500;
constexpr std::size_t kSmallBytes = 32 * 1024;
constexpr std::size_t kLargeBytes = 128u * 1024 * 1024;
constexpr int kRounds = 9;
// The large file's pace: a chunk every interval, about 125 MiB/s.
constexpr std::size_t kPaceChunk = 1024 * 1024;
constexpr std::chrono::milliseconds kPaceInterval{8};

std::string bytes(std::size_t n, unsigned seed) {
    std::string out(n, '\0');
    unsigned x = seed * 2654435761u + 1;
    for (char& c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return out;
}

class SignedReleaseBench : public EngineTest {
protected:
    SignedReleaseBench() {
        std::string config = "OK\n\n1 old\n2 new\n-5\nFILES\n";
        release::Manifest manifest;
        auto add = [&](const std::string& name, const std::string& body) {
            if (body.size() > kPaceChunk)
                server_.setTrickle("/f/" + name, body, kPaceChunk, kPaceInterval);
            else
                server_.setFile("/f/" + name, body);
            config += "2 " + url("/f/" + name) + " data\\" + name + "\n";
            manifest.addFile(url("/f/" + name),
                             {release::sha256Hex(body), static_cast<long long>(body.size())});
            names_.push_back(name);
        };
        for (int i = 0; i < kSmallFiles; ++i) add("s" + std::to_string(i) + ".bin", bytes(kSmallBytes, i));
        add("large.bin", bytes(kLargeBytes, 999));
        config += "-5 end end\n";
        manifest.config = {release::sha256Hex(config), static_cast<long long>(config.size())};
        serveConfig(config);
        const std::string text = release::writeManifest(manifest);
        server_.setFile("/zephyr/1/release.manifest", text);
        server_.setFile("/zephyr/1/release.manifest.minisig", key_.sign(text));
    }

    struct Times {
        double wall;
        double cpu;
    };

    // One update from version 1, old copies of every file in place.
    Times timedUpdate(bool signedBuild) {
        release::setReleaseKeyForTesting(signedBuild ? key_.publicLine() : "");
        writeWork("current.cfg", "1");
        for (const std::string& name : names_) writeWork("data/" + name, "old " + name);
        view_.reset();
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        const int result = run();
        const Times times{
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC};
        EXPECT_EQ(0, result) << view_.logText().substr(view_.logText().size() - 300);
        EXPECT_EQ("2", workFile("current.cfg"));
        return times;
    }

    testsupport::MinisignKey key_;
    std::vector<std::string> names_;
};

TEST_F(SignedReleaseBench, VerificationCostsAtMostATenthAndARerunFetchesNothing) {
    timedUpdate(false);  // warm-up: caches, connections
    Times unsignedBest{1e9, 1e9};
    Times signedBest{1e9, 1e9};
    // Alternating which goes first, so neither always follows the other's
    // writes still being flushed.
    for (int round = 0; round < kRounds; ++round) {
        const bool signedFirst = round % 2 == 1;
        const Times first = timedUpdate(signedFirst);
        const Times second = timedUpdate(!signedFirst);
        const Times& u = signedFirst ? second : first;
        const Times& s = signedFirst ? first : second;
        unsignedBest = {std::min(unsignedBest.wall, u.wall), std::min(unsignedBest.cpu, u.cpu)};
        signedBest = {std::min(signedBest.wall, s.wall), std::min(signedBest.cpu, s.cpu)};
    }
    const double ratio = signedBest.wall / unsignedBest.wall;
    std::printf("%d x %zu bytes + %zu bytes, best of %d: unsigned %.3f s (processor %.3f s), "
                "signed %.3f s (processor %.3f s); ratio %.3f (limit 1.10), processor %.3f\n",
                kSmallFiles, kSmallBytes, kLargeBytes, kRounds, unsignedBest.wall, unsignedBest.cpu,
                signedBest.wall, signedBest.cpu, ratio, signedBest.cpu / unsignedBest.cpu);
    EXPECT_LE(ratio, 1.10);

    // Nothing changed since the signed update: the rerun fetches no file.
    writeWork("current.cfg", "1");
    server_.clearRequests();
    view_.reset();
    EXPECT_EQ(0, run());
    for (const std::string& path : server_.requests()) EXPECT_NE(0u, path.find("/f/")) << path;
    EXPECT_EQ(static_cast<std::size_t>(kSmallFiles + 1) * std::string("   Finished! GOOD (unchanged)\n").size(),
              [&] {
                  std::size_t total = 0;
                  const std::string log = view_.logText();
                  const std::string line = "   Finished! GOOD (unchanged)\n";
                  for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
                      total += line.size();
                  return total;
              }());
}

}  // namespace
}  // namespace enginetest
