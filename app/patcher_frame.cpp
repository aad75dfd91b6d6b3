#include "app/patcher_frame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <ostream>
#include <utility>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/html/htmlwin.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/wizard.h>

#include "core/folders.h"
#include "core/log.h"
#include "net/server_address.h"
#include "platform/bitmap_resource.h"
#include "platform/platform.h"
#include "app/status_page_view.h"
#include "app/update_thread.h"
#include "update/startup_fetch.h"
#include "update/working_folder.h"
#include "update/worker_control.h"
#include "wizard/update_wizard.h"

wxHtmlWindow* gHtmlWindow = nullptr;

wxBEGIN_EVENT_TABLE(PatcherFrame, wxFrame)
    EVT_MENU(PatcherFrame::ID_QUIT, PatcherFrame::OnQuit)
    EVT_MENU(PatcherFrame::ID_ABOUT, PatcherFrame::OnAbout)
    EVT_MENU(PatcherFrame::ID_WIZARD, PatcherFrame::OnRunWizard)
    EVT_WIZARD_CANCEL(wxID_ANY, PatcherFrame::OnWizardCancel)
    EVT_BUTTON(PatcherFrame::ID_CLOSE, PatcherFrame::OnCloseButton)
    EVT_BUTTON(PatcherFrame::ID_LAUNCH, PatcherFrame::OnLaunchClient)
wxEND_EVENT_TABLE()

PatcherFrame::PatcherFrame(const wxString& title)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(680, 420),
              wxCAPTION | wxMINIMIZE_BOX | wxRESIZE_BORDER, "Zephyr AutoPatcher") {
    SetBackgroundColour(*wxBLACK);

    wxMenu* fileMenu = new wxMenu;
    fileMenu->Append(ID_WIZARD, "&Mod Wizard...\tCtrl-W",
                     "Find your mod folders and the Zephyr version installed in each");
    fileMenu->AppendSeparator();
    fileMenu->Append(ID_QUIT, "E&xit\tAlt-X", "Quit this program");
    wxMenu* helpMenu = new wxMenu;
    helpMenu->Append(ID_ABOUT, "&About...\tF1", "Show about dialog");
    wxMenuBar* menuBar = new wxMenuBar;
    menuBar->Append(fileMenu, "&File");
    menuBar->Append(helpMenu, "&Help");
    SetMenuBar(menuBar);

    wxInitAllImageHandlers();

    m_logo = new wxStaticBitmap(this, wxID_ANY, loadBitmapResource("zephyrlogo"), wxPoint(10, 10));
    // Narrower than the theme's default button width, which would reach into the gauge at x 294.
    m_cancelButton = new wxButton(this, ID_CLOSE, "Cancel", wxPoint(210, 325), wxSize(80, -1));
    m_doneButton = new wxButton(this, ID_CLOSE, "Done! :D", wxPoint(580, 325));
    m_doneButton->Disable();
    m_gauge = new wxGauge(this, wxID_ANY, 100, wxPoint(294, 330), wxSize(270, 15), wxGA_HORIZONTAL);
    m_gauge->SetValue(50);
    // In the free column between the logo and the notebook.
    m_launchButton = new wxButton(this, ID_LAUNCH, "Play", wxPoint(184, 10), wxSize(46, 30));
    m_launchButton->SetToolTip("Start the DEVov client and close the patcher");

    CreateStatusBar();
    fixClientSize();
    SetStatusText("Zephyr is ZERadodiz...", 0);
    SetStatusText("Getting server config...", 0);

    // Blocks the window's construction; the shared transfer time-outs bound it.
    // A working folder that cannot be read is not replaced by the file
    // system's root: nothing is fetched then. The folder's update lock is
    // taken here and handed to the worker, so a second copy started in the
    // same folder touches none of its files.
    UpdateLock updateLock;
    startupFetch(updateBaseUrl(), currentWorkingFolder(), updateLock, logStream());

    m_notebook = new wxNotebook(this, wxID_ANY, wxPoint(234, 10), wxSize(400, 300), 0, "notebook");
    m_notebook->SetBackgroundColour(*wxBLACK);
    // The theme's dark tab text would be unreadable on the black tab row.
    m_notebook->SetForegroundColour(*wxWHITE);
    m_infoPanel = new wxPanel(m_notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxNO_BORDER);
    m_infoPanel->SetBackgroundColour(*wxBLACK);
    // The chat panel is never added as a page: hidden, so it does not sit as
    // a stray square over the page.
    m_chatPanel = new wxPanel(m_notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxNO_BORDER);
    m_chatPanel->SetBackgroundColour(*wxBLACK);
    m_chatPanel->Hide();
    gHtmlWindow = new StatusPageView(m_infoPanel, wxPoint(5, 5), wxSize(382, 268));
    new wxButton(m_chatPanel, ID_CLOSE, "Go", wxPoint(365, 238), wxSize(25, 25));
    m_chatLog = new wxTextCtrl(m_chatPanel, wxID_ANY, "", wxPoint(5, 5), wxSize(382, 230),
                               wxTE_MULTILINE | wxTE_READONLY);
    m_chatEntry = new wxTextCtrl(m_chatPanel, wxID_ANY, "Chat here!", wxPoint(5, 238), wxSize(350, 25));
    m_notebook->AddPage(m_infoPanel, "Download Info", true, -1);
    // The page below the tab row is shorter than the view's 268 pixels with
    // most themes: the view keeps its 5-pixel margin inside the page instead
    // of losing its bottom edge and scroll arrow.
    m_infoPanel->Bind(wxEVT_SIZE, [](wxSizeEvent& event) {
        if (gHtmlWindow != nullptr) {
            const wxSize page = event.GetSize();
            gHtmlWindow->SetSize(std::min(382, page.x - 10), std::min(268, page.y - 10));
        }
        event.Skip();
    });

    Show(true);
    SetStatusText("Updating...", 0);

    // Last construction step: the update worker, which deletes itself when done.
    UpdateThread* worker = new UpdateThread(this, std::move(updateLock));
    worker->Create(0);
    worker->Run();
}

// The 680 x 420 window the layout was drawn for, without a window manager:
// its inside, between menu bar and status bar, is 680 x 373, which every
// control fits. A window manager's title bar and borders come on top of that
// inside instead of out of it. Minimum and maximum alike: no resizing.
void PatcherFrame::fixClientSize() {
    const wxSize inside(680, 373);
    SetClientSize(inside);
    const wxSize whole = ClientToWindowSize(inside);
    SetSizeHints(whole.x, whole.y, whole.x, whole.y, 0, 0);
}

// However the frame goes (its close commands, or the window manager's close),
// the update worker stops first: a process that ends under a running worker
// can crash.
PatcherFrame::~PatcherFrame() { stopUpdateWorker(); }

void PatcherFrame::OnQuit(wxCommandEvent&) {
    stopUpdateWorker();
    Close(true);
}

void PatcherFrame::OnAbout(wxCommandEvent&) {
    wxMessageBox("Zephyr\n \t\t\t\tCopyright (C) the Zephyr team\n \t\t\t\thttps://zephyr.example.org/",
                 "About DEVov Launcher", wxOK | wxICON_INFORMATION, this);
}

void PatcherFrame::OnRunWizard(wxCommandEvent&) { showUpdateWizard(this); }

void PatcherFrame::OnWizardCancel(wxWizardEvent&) { wxLogStatus(this, "The wizard was cancelled."); }

void PatcherFrame::OnCloseButton(wxCommandEvent&) {
    stopUpdateWorker();
    Close(true);
}

void PatcherFrame::OnLaunchClient(wxCommandEvent&) {
    // The worker changes the current directory as it goes: stop it first, so
    // the client is looked up in the folder chosen here.
    stopUpdateWorker();
    // gWorkDir ends in a backslash, so the path holds a doubled separator, which
    // the platform layer accepts. When the folder can't be entered, no program
    // is started from whatever folder happens to be current.
    TextString clientFolder = workDir() + "\\mud\\";
    if (platform::changeDirectory(clientFolder))
        platform::startDetached("devov.exe");
    // End at once with 0, without destroying static objects: a worker thread that
    // has just been stopped may still be leaving the toolkit's thread code, and
    // tearing the toolkit's statics down under it crashes the process.
    logStream().flush();
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(0);
}
