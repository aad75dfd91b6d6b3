// main() for GoogleTest binaries that drive real windows.

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/generic/logg.h>
#include <wx/init.h>
#include <wx/log.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "release/release_key.h"

// From GDK, which the toolkit draws with; declared here since only its
// runtime library, not its headers, is installed. The types are opaque.
extern "C" void* gdk_display_manager_get();
extern "C" void* gdk_display_open(const char* name);
extern "C" void gdk_display_manager_set_default_display(void* manager, void* display);

namespace {

std::atomic<bool> gTestsRunning{false};
std::atomic<int> gAssertsOutsideTests{0};

// A failed wx check fails the running test; the default handler would open a
// modal dialog that nobody can answer under a virtual display.
void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    const std::string where(file.utf8_str());
    const std::string text = "wx assertion \"" + std::string(cond.utf8_str()) + "\" failed in " +
                             std::string(func.utf8_str()) + "(): " + std::string(msg.utf8_str());
    if (gTestsRunning) {
        ADD_FAILURE_AT(where.c_str(), line) << text;
    } else {
        ++gAssertsOutsideTests;
        std::cerr << where << ":" << line << ": " << text << std::endl;
    }
}

// Status messages still reach the status bar; everything else goes to the
// error stream instead of a log dialog that would block the test.
class TestLog : public wxLogGui {
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        if (level == wxLOG_Status)
            wxLogGui::DoLogRecord(level, msg, info);
        else
            std::cerr << "wx log: " << msg.utf8_str() << std::endl;
    }
};

// Runs where GoogleTest only prints (test list, help): no display is needed.
bool onlyPrints(int argc, char** argv)
{
    if (GTEST_FLAG_GET(list_tests))
        return true;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0 || std::strcmp(a, "-?") == 0 ||
            std::strcmp(a, "/?") == 0 || std::strcmp(a, "--gtest_help") == 0)
            return true;
    }
    return false;
}

// Xvfb here now and then closes a new client's connection at once (a few in
// a hundred), so opening the display is tried again for a while before it
// counts as missing. The toolkit then starts on the display already open.
bool startToolkit(int& argc, char** argv, const char* display)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    void* opened = nullptr;
    while ((opened = gdk_display_open(display)) == nullptr) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    gdk_display_manager_set_default_display(gdk_display_manager_get(), opened);
    wxApp::SetInstance(new wxApp);
    return wxEntryStart(argc, argv);
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Window tests serve unsigned releases; a test that wants verification sets its own key.
    release::setReleaseKeyForTesting("");
    if (onlyPrints(argc, argv))
        return RUN_ALL_TESTS();

    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0')) {
        std::cerr << "These window tests need a display: start Xvfb (e.g. Xvfb :99 &) and set DISPLAY." << std::endl;
        return 1;
    }

    wxSetAssertHandler(failOnAssert);
    if (!startToolkit(argc, argv, display)) {
        std::cerr << "Cannot open the display \"" << (display ? display : "") << "\" for the window tests." << std::endl;
        return 1;
    }
    delete wxLog::SetActiveTarget(new TestLog);

    int result = 0;
    {
        // An active event loop lets wxYield and friends work between test steps.
        wxEventLoopGuarantor activeLoop;
        gTestsRunning = true;
        result = RUN_ALL_TESTS();
        gTestsRunning = false;
    }

    wxTheApp->OnExit();
    wxEntryCleanup();
    if (gAssertsOutsideTests > 0 && result == 0)
        result = 1;
    return result;
}
