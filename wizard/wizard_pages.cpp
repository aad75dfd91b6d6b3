/*
 * Lays out page fields and checks the entered Half-Life folder. The path page records the folder
 * and fills the next page's mod list. The check page keeps the user on it until its box is ticked.
 */
#include "wizard/wizard_pages.h"

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/folders.h"
#include "platform/bitmap_resource.h"
#include "platform/platform.h"
#include "wizard/wx_text.h"

wxPoint belowPrompt(const wxStaticText* prompt) {
    // A prompt 20 pixels tall puts the field at y 24; one 8 pixels tall puts it at the floor of
    // 15.
    return wxPoint(10, std::max(15, prompt->GetSize().y + 4));
}

bool enterHalfLifeFolder() {
    // The folder's name is checked only after entering it succeeded, and as the system reports the
    // current directory.
    return platform::changeDirectory(gHalfLifeDir) && platform::isUsableFolderName(platform::currentDirectory());
}

PathPage::PathPage(wxWizard* parent) : wxWizardPageSimple(parent) {
    m_prompt = new wxStaticText(this, wxID_ANY, "Where is your half-life located?", wxPoint(0, 0));
    m_pathText = new wxTextCtrl(this, wxID_ANY, "C:\\sierra\\half-life\\", belowPrompt(m_prompt),
                                wxSize(250, -1), wxTE_PROCESS_ENTER);
}

bool PathPage::TransferDataFromWindow() {
    const wxString entry = m_pathText->GetValue();
    if (entry.empty()) {
        wxMessageBox("Specify a path first!", "Ack", wxOK | wxICON_EXCLAMATION, this);
        return false;
    }
    gHalfLifeDir = toText(entry);
    // The entry is known to be non-empty, so the last index is valid. A trailing backslash lets
    // mod names be appended directly: "C:\half-life" becomes "C:\half-life\".
    if (gHalfLifeDir[gHalfLifeDir.length() - 1] != '\\') gHalfLifeDir += '\\';

    if (!enterHalfLifeFolder()) {
        wxMessageBox("Bad Path:\n" + toWx(gHalfLifeDir), "Ack", wxOK | wxICON_EXCLAMATION, this);
        return false;
    }
    // The list is rebuilt each time this page is left with a valid path.
    if (auto* modList = dynamic_cast<ModListPage*>(GetNext())) modList->FillModList();
    return true;
}

CheckPage::CheckPage(wxWizard* parent) : wxWizardPageSimple(parent) {
    m_bitmap = loadBitmapResource("wiztest2");
    m_checkbox = new wxCheckBox(this, wxID_ANY, "&Check me");
}

bool CheckPage::TransferDataFromWindow() {
    // An unticked box keeps the user on this page.
    if (m_checkbox->GetValue()) return true;
    wxMessageBox("Check the checkbox first!", "No way", wxOK | wxICON_EXCLAMATION, this);
    return false;
}
