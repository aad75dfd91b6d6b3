#include <locale>
#include <memory>
#include <sstream>

#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include "core/folders.h"
#include "net/fetch.h"
#include "net/server_address.h"
#include "platform/platform.h"
#include "wizard/wizard_pages.h"
#include "wizard/wx_text.h"

namespace {

// Pushed in this order, so the list shows them from "sven" to "tfc".
const char* const kModNames[] = {"tfc", "cstrike", "amod", "boxwar",   "dmc", "dod",
                                 "zp",  "osjb",    "pvk",  "ricochet", "sven"};

// The installed add-on version in `file`: its first number, or -1 when the
// file cannot be opened or does not start with a number.
double readInstalledVersion(const TextString& file) {
    double version = -1;
    std::unique_ptr<std::istream> in = platform::openTextInput(file);
    if (in) {
        in->imbue(std::locale::classic());
        double read = 0;
        if (*in >> read) version = read;
    }
    return version;
}

// Six significant digits, no trailing zeros, with a point whatever the
// user's locale says.
wxString formatVersion(double version) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << version;
    return wxString(out.str());
}

TextString nextName(CheckedStack& names) { return names.isEmpty() ? TextString("#") : names.popTop(); }

}  // namespace

ModListPage::ModListPage(wxWizard* parent) : wxWizardPageSimple(parent), m_modList(nullptr) {
    m_prompt = new wxStaticText(this, wxID_ANY, "Choose a mod to update:", wxPoint(0, 0));
}

void ModListPage::FillModList() {
    if (m_modList != nullptr) m_modList->Destroy();
    m_modList = new wxListCtrl(this, wxID_ANY, belowPrompt(m_prompt), wxSize(250, 240),
                               wxLC_REPORT | wxLC_SINGLE_SEL | wxSUNKEN_BORDER, wxDefaultValidator,
                               "wxListCtrl");
    m_modList->InsertColumn(0, "Mod Name");
    m_modList->InsertColumn(1, "Your Version");
    m_modList->InsertColumn(2, "Current Version");

    if (!enterHalfLifeFolder()) {
        wxMessageBox("Bad Path:\n" + toWx(gHalfLifeDir), "Ack", wxOK | wxICON_EXCLAMATION, this);
    } else {
        platform::changeDirectory(gHalfLifeDir);
        CheckedStack names;
        loadModNames(names, listingBaseUrl(), gHalfLifeDir);

        // Every look at a mod folder goes through its full path, so another
        // thread changing the current directory meanwhile cannot change what
        // the list shows. A folder gets a row when it can be entered; one that
        // exists but cannot be entered gets none. Where the walk leaves the
        // current directory is part of the behaviour.
        long row = 0;
        for (TextString name = nextName(names); name != "#"; name = nextName(names)) {
            const TextString modFolder = gHalfLifeDir + name;
            platform::changeDirectory(gHalfLifeDir);
            if (!platform::changeDirectory(modFolder)) continue;

            const TextString file = modFolder + "\\current.cfg";
            double version = -1;
            if (platform::isRegularFile(file)) version = readInstalledVersion(file);

            m_modList->InsertItem(row, toWx(name));
            m_modList->SetItem(row, 1, formatVersion(version));
            m_modList->SetItem(row, 2, wxString::Format("%s", toWx(file)));
            m_modList->SetItemTextColour(row, version == -1 ? *wxLIGHT_GREY : *wxBLACK);
            ++row;
        }
    }

    for (int column = 0; column < 3; ++column) m_modList->SetColumnWidth(column, wxLIST_AUTOSIZE);
}

void loadModNames(CheckedStack& names, TextString baseUrl, TextString folder) {
    if (!fetchModListing(baseUrl, folder)) {
        wxMessageBox("Error connecting to Zephyr listing DB!", "Ack", wxOK | wxICON_EXCLAMATION,
                     nullptr);
        return;
    }
    names.clear();
    for (const char* name : kModNames) names.push(name);
}
