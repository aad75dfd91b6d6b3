#pragma once

// The wizard's pages. Each page keeps plain pointers to the child windows it
// creates; the toolkit's parent-child relation owns them.

#include <wx/gdicmn.h>
#include <wx/wizard.h>

#include "core/checked_stack.h"
#include "core/text_string.h"

class wxCheckBox;
class wxListCtrl;
class wxStaticText;
class wxTextCtrl;

// Asks for the Half-Life folder. Leaving the page (Next or Back) checks the
// entry, records it in gHalfLifeDir and rebuilds the next page's mod list.
class PathPage : public wxWizardPageSimple {
public:
    explicit PathPage(wxWizard* parent);
    bool TransferDataFromWindow() override;

    wxTextCtrl* m_pathText;
    wxStaticText* m_prompt;
};

// Lists the known mod folders found below gHalfLifeDir with the add-on version
// installed in each.
class ModListPage : public wxWizardPageSimple {
public:
    explicit ModListPage(wxWizard* parent);
    // Replaces the list control with a fresh one and fills it from scratch:
    // fetches the listing (as a test of the connection), then looks at every
    // known mod folder.
    void FillModList();

    wxStaticText* m_prompt;
    wxListCtrl* m_modList;
};

// The last page: its box must be ticked before the wizard can finish or go back.
class CheckPage : public wxWizardPageSimple {
public:
    explicit CheckPage(wxWizard* parent);
    bool TransferDataFromWindow() override;

    wxCheckBox* m_checkbox;
};

// Where a page's field goes: indented by 10 pixels, just below the page's
// prompt at (0, 0) (its height depends on the font), so the two never touch.
wxPoint belowPrompt(const wxStaticText* prompt);

// Makes gHalfLifeDir the current directory. False when it cannot be entered,
// or when the folder entered holds a backslash in its name as the system
// names it: the program reads every backslash as a separator, so the mod
// folders and the listing would be looked for somewhere else.
bool enterHalfLifeFolder();

// Fetches the mod listing from baseUrl into folder + "\zephyr.cfg". On success
// `names` holds the known mod folder names (the last pushed is visited first);
// on failure the user is told and `names` is left as it was.
void loadModNames(CheckedStack& names, TextString baseUrl, TextString folder);
