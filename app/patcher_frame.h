#pragma once

#include <wx/frame.h>

class wxButton;
class wxGauge;
class wxHtmlWindow;
class wxNotebook;
class wxPanel;
class wxStaticBitmap;
class wxTextCtrl;
class wxWizardEvent;

// The status page view inside the "Download Info" tab. Set by the frame's
// constructor; the update worker loads the downloaded status page into it.
extern wxHtmlWindow* gHtmlWindow;

// The patcher's one main window: logo, notebook with the status page, gauge,
// buttons, menus and status bar. Its constructor performs the start-up fetch
// and shows the window.
class PatcherFrame : public wxFrame {
public:
    // Command ids. "Cancel", "Done! :D" and the chat panel's "Go" share ID_CLOSE.
    enum {
        ID_CLOSE = 0,
        ID_LAUNCH = 1,
        ID_QUIT = 100,
        ID_WIZARD = 101,
        ID_ABOUT = 1000
    };

    explicit PatcherFrame(const wxString& title);
    ~PatcherFrame() override;

    // Child windows, owned by the window tree. Public: the update worker drives
    // the gauge and the done button.
    wxGauge* m_gauge;
    wxButton* m_doneButton;
    wxStaticBitmap* m_logo;
    wxButton* m_cancelButton;
    wxPanel* m_infoPanel;
    wxPanel* m_chatPanel;
    wxTextCtrl* m_chatLog;
    wxTextCtrl* m_chatEntry;
    wxNotebook* m_notebook;
    // "Play": the one control that carries ID_LAUNCH.
    wxButton* m_launchButton;

private:
    void fixClientSize();
    void OnQuit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnRunWizard(wxCommandEvent& event);
    void OnWizardCancel(wxWizardEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnLaunchClient(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};
