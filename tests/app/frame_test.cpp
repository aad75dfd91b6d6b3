// The main window as it stands right after start-up: window tree, menus,
// initial states and the start-up fetch, with the update server up and down.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/html/htmlwin.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/thread.h>
#include <wx/toplevel.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "frame_fixture.h"
#include "platform/platform.h"
#include "support/wx_test_support.h"
#include "update/worker_control.h"

using namespace std::chrono_literals;

namespace {

// The first line of the log that reports the start-up fetch's result.
std::string firstResultLine(const std::string& log) {
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line == "Config file downloaded!" || line == "*** There was an error getting the config file - sorry :/")
            return line;
    return "(none)";
}

wxButton* goButton(PatcherFrame* frame) {
    for (wxWindow* child : frame->m_chatPanel->GetChildren())
        if (auto* button = dynamic_cast<wxButton*>(child))
            return button;
    return nullptr;
}

// A log that notes, for every line the GUI thread writes, how the main frame
// looked at that moment. Lines of the update worker's thread are not noted.
class FrameWatchingLog : public std::stringbuf {
public:
    struct Moment {
        std::string line;
        wxString status;
        bool shown;
        bool notebook;
    };
    std::vector<Moment> moments;

protected:
    int sync() override {
        if (!wxThread::IsMain()) return 0;
        std::string text = str();
        if (!text.empty() && text.back() == '\n') text.pop_back();
        const size_t lineEnd = text.rfind('\n');
        Moment moment{text.substr(lineEnd == std::string::npos ? 0 : lineEnd + 1), "(no frame)", false, false};
        for (wxWindow* window : wxTopLevelWindows) {
            auto* frame = dynamic_cast<PatcherFrame*>(window);
            if (frame == nullptr || frame->IsBeingDeleted()) continue;
            if (frame->GetStatusBar() != nullptr) moment.status = frame->GetStatusBar()->GetStatusText(0);
            moment.shown = frame->IsShown();
            moment.notebook = wxWindow::FindWindowByName("notebook", frame) != nullptr;
        }
        moments.push_back(moment);
        return 0;
    }
};

class StartupTest : public apptest::FrameFixture, public ::testing::WithParamInterface<bool> {};

// The start-up fetch runs while the frame is still hidden, after the status
// bar reads "Getting server config..." and before the notebook is built.
TEST_P(StartupTest, FetchesWhileHiddenBeforeTheNotebookIsBuilt) {
    FrameWatchingLog watched;
    std::ostream log(&watched);
    setLogStream(&log);
    PatcherFrame* frame = openFrame(GetParam());
    const std::vector<FrameWatchingLog::Moment> during = watched.moments;
    stopUpdateWorker();
    setLogStream(&log_);

    ASSERT_GE(during.size(), 2u);
    EXPECT_EQ(during.front().line.rfind("Now attempting to contact ", 0), 0u) << during.front().line;
    EXPECT_EQ(during.back().line,
              GetParam() ? "Config file downloaded!" : "*** There was an error getting the config file - sorry :/");
    for (const auto& moment : during) {
        SCOPED_TRACE(moment.line);
        EXPECT_EQ(moment.status, "Getting server config...");
        EXPECT_FALSE(moment.shown);
        EXPECT_FALSE(moment.notebook);
    }
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Updating...");
    EXPECT_TRUE(frame->IsShown());
}

TEST_P(StartupTest, WritesTheFetchResultAndBuildsTheSameWindowQuickly) {
    const auto start = std::chrono::steady_clock::now();
    PatcherFrame* frame = openFrame(GetParam());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

    // Before any event is processed (the worker reports through events).
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Updating...");
    EXPECT_EQ(frame->m_gauge->GetRange(), 100);
    EXPECT_EQ(frame->m_gauge->GetValue(), 50);
    EXPECT_FALSE(frame->m_doneButton->IsEnabled());
    EXPECT_TRUE(frame->m_cancelButton->IsEnabled());
    EXPECT_TRUE(frame->IsShown());

    // The worker writes to the log too: stop it before reading. Its lines come
    // after the start-up fetch's result line.
    stopUpdateWorker();
    const std::string expected =
        GetParam() ? "Config file downloaded!" : "*** There was an error getting the config file - sorry :/";
    EXPECT_EQ(firstResultLine(log_.str()), expected) << log_.str();
    if (GetParam()) {
        // Fetched from the update base URL into the working folder.
        EXPECT_GE(server_.requestCount("/zephyr/1/serverconfig.cfg"), 1);
        EXPECT_GE(server_.requestCount("/zephyr/1/status.html"), 1);
        EXPECT_TRUE(work_.exists("serverconfig.cfg"));
        EXPECT_TRUE(work_.exists("status.html"));
    }
}

TEST_P(StartupTest, WindowTreeMatchesTheLayout) {
    PatcherFrame* f = openFrame(GetParam());
    testsupport::processEventsFor(150ms);
    wxButton* go = goButton(f);
    ASSERT_NE(go, nullptr);
    ASSERT_NE(gHtmlWindow, nullptr);

    struct Row {
        const char* what;
        wxWindow* window;
        wxWindow* parent;
        int id;  // wxID_ANY: chosen by the toolkit, so only "not one of ours"
        wxString label;
        wxPoint pos;
        wxSize size;  // wxDefaultSize: not checked
        wxString name;
    };
    const std::vector<Row> rows = {
        {"frame", f, nullptr, wxID_ANY, "Zephyr BETA", wxDefaultPosition, wxDefaultSize, "Zephyr AutoPatcher"},
        {"logo", f->m_logo, f, wxID_ANY, "", wxPoint(10, 10), wxSize(171, 332), wxStaticBitmapNameStr},
        {"cancel", f->m_cancelButton, f, 0, "Cancel", wxPoint(210, 325), wxDefaultSize, wxButtonNameStr},
        {"done", f->m_doneButton, f, 0, "Done! :D", wxPoint(580, 325), wxDefaultSize, wxButtonNameStr},
        {"gauge", f->m_gauge, f, wxID_ANY, "", wxPoint(294, 330), wxSize(270, 15), wxGaugeNameStr},
        {"notebook", f->m_notebook, f, wxID_ANY, "", wxPoint(234, 10), wxSize(400, 300), "notebook"},
        {"info page", f->m_infoPanel, f->m_notebook, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxPanelNameStr},
        {"chat panel", f->m_chatPanel, f->m_notebook, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxPanelNameStr},
        // At most 382 x 268, as far as the page below the tab row allows (layout_test.cpp).
        {"status page", gHtmlWindow, f->m_infoPanel, wxID_ANY, "", wxPoint(5, 5), wxDefaultSize, "htmlWindow"},
        {"go", go, f->m_chatPanel, 0, "Go", wxPoint(365, 238), wxSize(25, 25), wxButtonNameStr},
        {"chat log", f->m_chatLog, f->m_chatPanel, wxID_ANY, "", wxPoint(5, 5), wxSize(382, 230), wxTextCtrlNameStr},
        {"chat entry", f->m_chatEntry, f->m_chatPanel, wxID_ANY, "Chat here!", wxPoint(5, 238), wxSize(350, 25),
         wxTextCtrlNameStr},
        {"play", f->m_launchButton, f, 1, "Play", wxDefaultPosition, wxDefaultSize, wxButtonNameStr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_NE(r.window, nullptr);
        EXPECT_EQ(r.window->GetParent(), r.parent);
        if (r.id == wxID_ANY) {
            for (int ours : {0, 1, 100, 101, 1000})
                EXPECT_NE(r.window->GetId(), ours);
        } else {
            EXPECT_EQ(r.window->GetId(), r.id);
        }
        if (auto* text = dynamic_cast<wxTextCtrl*>(r.window)) {
            EXPECT_EQ(text->GetValue(), r.label);
        } else if (!r.label.empty()) {
            EXPECT_EQ(r.window->GetLabel(), r.label);
        }
        if (r.pos != wxDefaultPosition) {
            EXPECT_EQ(r.window->GetPosition(), r.pos);
        }
        if (r.size != wxDefaultSize) {
            EXPECT_EQ(r.window->GetSize(), r.size);
        }
        EXPECT_EQ(r.window->GetName(), r.name);
    }

    // Styles that can be read back.
    const long frameStyles = wxCAPTION | wxMINIMIZE_BOX | wxRESIZE_BORDER;
    EXPECT_EQ(f->GetWindowStyleFlag() & (frameStyles | wxSYSTEM_MENU | wxMAXIMIZE_BOX | wxCLOSE_BOX | wxCLIP_CHILDREN),
              frameStyles);
    EXPECT_FALSE(f->m_gauge->IsVertical());
    for (wxPanel* panel : {f->m_infoPanel, f->m_chatPanel}) {
        EXPECT_TRUE(panel->HasFlag(wxTAB_TRAVERSAL));
        EXPECT_EQ(panel->GetBorder(), wxBORDER_NONE);
    }
    EXPECT_TRUE(gHtmlWindow->HasFlag(wxHW_SCROLLBAR_AUTO));
    EXPECT_TRUE(f->m_chatLog->IsMultiLine());
    EXPECT_FALSE(f->m_chatLog->IsEditable());
    EXPECT_TRUE(f->m_chatEntry->IsSingleLine());
    EXPECT_TRUE(f->m_chatEntry->IsEditable());
    EXPECT_EQ(f->GetStatusBar()->GetFieldsCount(), 1);
    EXPECT_TRUE(f->GetStatusBar()->HasFlag(wxSTB_SIZEGRIP));

    for (wxWindow* black : std::vector<wxWindow*>{f, f->m_notebook, f->m_infoPanel, f->m_chatPanel})
        EXPECT_EQ(black->GetBackgroundColour(), *wxBLACK) << black->GetName();
    // The tab title must stay readable on the black tab row.
    EXPECT_GT(f->m_notebook->GetForegroundColour().GetLuminance(), 0.5);

    // The inside of a 680 x 420 window on a bare X server, and a fixed size
    // (minimum and maximum alike, no maximise box; see layout_test.cpp).
    EXPECT_EQ(f->GetClientSize(), wxSize(680, 373));
    EXPECT_EQ(f->GetMinSize(), f->GetSize());
    EXPECT_EQ(f->GetMaxSize(), f->GetSize());

    // One tab, selected; the chat panel is not a page.
    ASSERT_EQ(f->m_notebook->GetPageCount(), 1u);
    EXPECT_EQ(f->m_notebook->GetPage(0), f->m_infoPanel);
    EXPECT_EQ(f->m_notebook->GetPageText(0), "Download Info");
    EXPECT_EQ(f->m_notebook->GetSelection(), 0);
    EXPECT_EQ(f->m_notebook->FindPage(f->m_chatPanel), wxNOT_FOUND);
}

INSTANTIATE_TEST_SUITE_P(ServerUpAndDown, StartupTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("ServerUp") : std::string("ServerDown");
                         });

using MenuTest = apptest::FrameFixture;

TEST_F(MenuTest, LabelsHelpStringsAndAccelerators) {
    PatcherFrame* f = openFrame();
    wxMenuBar* bar = f->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 2u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&File");
    EXPECT_EQ(bar->GetMenuLabel(1), "&Help");

    struct Item {
        int id;
        size_t menu;
        wxString label;
        wxString help;
        int accelFlags;
        int accelKey;
    };
    const Item items[] = {
        {100, 0, "E&xit\tAlt-X", "Quit this program", wxACCEL_ALT, 'X'},
        {1000, 1, "&About...\tF1", "Show about dialog", wxACCEL_NORMAL, WXK_F1},
        {101, 0, "&Mod Wizard...\tCtrl-W", "Find your mod folders and the Zephyr version installed in each",
         wxACCEL_CTRL, 'W'},
    };
    for (const Item& it : items) {
        SCOPED_TRACE(it.id);
        wxMenuItem* item = bar->FindItem(it.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetMenu(), bar->GetMenu(it.menu));
        EXPECT_EQ(item->GetItemLabel(), it.label);
        EXPECT_EQ(item->GetHelp(), it.help);
        EXPECT_EQ(item->GetKind(), wxITEM_NORMAL);
        std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
        ASSERT_NE(accel, nullptr);
        EXPECT_EQ(accel->GetFlags(), it.accelFlags);
        EXPECT_EQ(accel->GetKeyCode(), it.accelKey);
    }
    // Exit stays the last item of the File menu; nothing else was added.
    wxMenu* file = bar->GetMenu(0);
    EXPECT_EQ(file->GetMenuItemCount(), 3u);
    EXPECT_EQ(file->FindItemByPosition(2)->GetId(), 100);
    EXPECT_EQ(bar->GetMenu(1)->GetMenuItemCount(), 1u);
}

}  // namespace

using UnreadableWorkingFolderTest = apptest::FrameFixture;

// When the working folder cannot be read (it was removed under the running
// program), neither the start-up fetch nor the worker falls back to the file
// system's root: both report the error and fetch nothing.
TEST_F(UnreadableWorkingFolderTest, FetchesNothingAndWritesNothingAtTheRoot) {
    const bool rootHadConfig = platform::isRegularFile("/serverconfig.cfg");
    work_.makeDir("gone");
    ASSERT_TRUE(platform::changeDirectory(work_.file("gone").c_str()));
    std::filesystem::remove(work_.file("gone"));
    ASSERT_EQ(0, platform::currentDirectory().length());

    PatcherFrame* f = openFrame();
    ASSERT_TRUE(testsupport::processEventsUntil(
        [f] { return f->GetStatusBar()->GetStatusText(0) == "Could not get the server config!"; }, 5000ms));

    const std::string error = "*** There was an error getting the config file - sorry :/\n";
    EXPECT_EQ(error + error, log_.str());
    EXPECT_TRUE(server_.requests().empty());
    if (!rootHadConfig) {
        EXPECT_FALSE(platform::isRegularFile("/serverconfig.cfg"));
    }
}
