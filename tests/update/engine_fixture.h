#pragma once

// An update run against a loopback server in a real temporary folder, seen
// through a view that records every call in order.

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <vector>

#include "core/text_string.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"
#include "update/update_run.h"
#include "update/update_view.h"

namespace enginetest {

// Every call as one text: "status:<text>", "range:<n>", "value:<n>", "done",
// "redraw", "page:<path>", "notice:<message>".
class RecordingView : public UpdateView {
public:
    void setStatus(const TextString& text) override { add("status:" + str(text)); }
    void setGaugeRange(int range) override { add("range:" + std::to_string(range)); }
    void setGaugeValue(int value) override { add("value:" + std::to_string(value)); }
    void enableDone() override { add("done"); }
    void redraw() override { add("redraw"); }
    void showStatusPage(const TextString& fullPath) override { add("page:" + str(fullPath)); }
    void showOutdatedNotice(const TextString& message) override { add("notice:" + str(message)); }
    std::ostream& log() override { return log_; }

    void reset() {
        events.clear();
        log_.str("");
    }

    std::vector<std::string> events;
    std::string logText() const { return log_.str(); }
    // The last status text set, empty when none was.
    std::string lastStatus() const;

private:
    static std::string str(const TextString& t) { return std::string(t.c_str(), t.length()); }
    void add(std::string event) { events.push_back(std::move(event)); }
    std::ostringstream log_;
};

class EngineTest : public ::testing::Test {
protected:
    EngineTest();
    ~EngineTest() override;

    // Serves the server configuration (and a fixed status page).
    void serveConfig(const std::string& text);
    // The URL of a path on the loopback server.
    std::string url(const std::string& path) const { return server_.url(path); }
    // Runs one update in the working folder.
    int run();

    // The working folder as the run names it in its log: ends in a backslash.
    std::string folder() const { return work_ + "\\"; }
    std::string workFile(const std::string& relative) const { return root_.read("work/" + relative); }
    bool workExists(const std::string& relative) const { return root_.exists("work/" + relative); }
    void writeWork(const std::string& relative, const std::string& bytes) const {
        root_.write("work/" + relative, bytes);
    }
    // The part file that stands in for a file (both relative, with "/") while it downloads.
    static std::string partFile(const std::string& relative);
    // Everything below the test's root folder (the working folder is root/work).
    std::vector<std::string> everything() const { return root_.listAll(); }

    // The log lines that a successful fetch of the server files writes.
    static std::string fetchLines();

    testsupport::HttpTestServer server_;
    testsupport::TempDir root_;
    std::string work_;
    RecordingView view_;
    std::atomic<bool> stop_{false};

private:
    TextString previousDir_;
};

}  // namespace enginetest
