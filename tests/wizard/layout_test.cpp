// The wizard on screen: on every page each control is whole inside its page,
// nothing overlaps, and the page fits the wizard. scripts/test.sh runs this
// both on a bare X server and under openbox.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "net/server_address.h"
#include "platform/platform.h"
#include "support/http_test_server.h"
#include "support/layout_check.h"
#include "support/temp_dir.h"
#include "support/wx_test_support.h"
#include "wizard/wizard_pages.h"
#include "wizard_driver.h"

using namespace std::chrono_literals;
using wiztest::press;
using wiztest::shownPage;

namespace {

const char* const kMods[] = {"tfc", "cstrike", "amod", "boxwar", "dmc", "dod",
                             "zp",  "osjb",    "pvk",  "ricochet", "sven"};

// Lets pending events run, then joins every fault that layoutFaults reports for the whole wizard
// into one message, so a failure prints them all at once. It then checks that the page's rectangle
// lies inside a rectangle at the client origin, so a page pushed past the right or bottom edge
// fails. pageName only labels failures through SCOPED_TRACE.
void expectWhole(wxWizard& wizard, const char* pageName) {
    SCOPED_TRACE(pageName);
    // Let the toolkit place the page it has just shown.
    testsupport::processEventsFor(150ms);
    wxWizardPage* page = wizard.GetCurrentPage();
    ASSERT_NE(page, nullptr);
    std::string faults;
    for (const std::string& fault : testsupport::layoutFaults(&wizard)) faults += fault + "\n";
    EXPECT_TRUE(faults.empty()) << faults;
    EXPECT_TRUE(wxRect(wxPoint(0, 0), wizard.GetClientSize()).Contains(page->GetRect()));
}

// Walks the welcome, path, mod list and checkbox pages in that order and checks each one as it is
// shown, then cancels. The recorder catches any message box, so a Bad Path or connection error,
// which would stop a page being reached as intended, fails the test.
TEST(WizardLayoutTest, EveryPageShowsEveryControlWhole) {
    const TextString startDir = platform::currentDirectory();
    testsupport::HttpTestServer server;
    server.setFile("/zephyr/mods.cfg", "listing");
    // Points the wizard's listing fetch at the loopback server, which serves "listing".
    setServerRootForTesting(server.url("").c_str());
    testsupport::TempDir halfLife;
    for (const char* mod : kMods) halfLife.write(std::string("hl/") + mod + "/current.cfg", "1.5");
    testsupport::MessageBoxRecorder boxes;
    // Destroyed at the end; the short event pass after that lets the deletion run before the test
    // returns.
    auto* parent = new wxFrame(nullptr, wxID_ANY, "parent");
    parent->Show();

    wiztest::runWizard(parent, [&](wxWizard& wizard) {
        expectWhole(wizard, "welcome");
        press(wizard, wxID_FORWARD);
        ASSERT_NE(shownPage<PathPage>(wizard), nullptr);
        expectWhole(wizard, "path");
        // The next press checks this folder and builds the list from it.
        shownPage<PathPage>(wizard)->m_pathText->SetValue(halfLife.file("hl").c_str());
        press(wizard, wxID_FORWARD);
        ModListPage* list = shownPage<ModListPage>(wizard);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->m_modList->GetItemCount(), 11);
        expectWhole(wizard, "mod list");
        press(wizard, wxID_FORWARD);
        ASSERT_NE(shownPage<CheckPage>(wizard), nullptr);
        expectWhole(wizard, "checkbox");
        press(wizard, wxID_CANCEL);
    });
    EXPECT_TRUE(boxes.seen().empty());
    parent->Destroy();
    testsupport::processEventsFor(20ms);
    // Passing the path page changes the process's current directory, so it is put back for the
    // tests that follow.
    platform::changeDirectory(startDir);
}

}  // namespace
