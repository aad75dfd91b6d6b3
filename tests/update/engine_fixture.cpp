#include "engine_fixture.h"

#include "core/own_files.h"
#include "net/transfer.h"
#include "platform/platform.h"
#include "release/release_key.h"
#include "update/download_phase.h"

namespace enginetest {

std::string RecordingView::lastStatus() const {
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        if (it->compare(0, 7, "status:") == 0) return it->substr(7);
    }
    return std::string();
}

EngineTest::EngineTest() : work_(root_.path() + "/work"), previousDir_(platform::currentDirectory()) {
    root_.makeDir("work");
    // Runs verify nothing unless a test gives them a release key.
    release::setReleaseKeyForTesting("");
    server_.setFile("/zephyr/1/status.html", "<html><body>News</body></html>", 200, "text/html");
}

EngineTest::~EngineTest() {
    // The run enters the working folder; leave it before the folder goes.
    platform::changeDirectory(previousDir_);
    net::transferLimits() = net::TransferLimits();
    downloadLimits() = DownloadLimits();
    release::setReleaseKeyForTesting("");
}

void EngineTest::serveConfig(const std::string& text) {
    server_.setFile("/zephyr/1/serverconfig.cfg", text, 200, "text/plain");
}

int EngineTest::run() {
    return runUpdate(TextString(url("/zephyr/1/").c_str()), TextString(work_.c_str()), view_, &stop_);
}

std::string EngineTest::partFile(const std::string& relative) {
    return partFilePath(TextString(relative.c_str())).c_str();
}

std::string EngineTest::fetchLines() {
    return "Now attempting to contact VEDIVU and download config file...\n"
           "Now attempting to contact VEDIVU and download status file...\n";
}

}  // namespace enginetest
