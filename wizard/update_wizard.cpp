/*
 * Builds the welcome, path, mod list and check pages and chains them in that order. It then runs
 * the wizard modally from the welcome page and tells the user when the wizard finishes. The wizard
 * is destroyed whether it was finished or cancelled.
 */
#include "wizard/update_wizard.h"

#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/wizard.h>

#include "platform/bitmap_resource.h"
#include "wizard/wizard_pages.h"

void showUpdateWizard(wxWindow* parent) {
    auto* wizard = new wxWizard(parent, wxID_ANY, "TarnUpdater!", loadBitmapResource("wiztest"),
                                wxDefaultPosition);

    auto* welcome = new wxWizardPageSimple(wizard);
    auto* welcomeText = new wxStaticText(
        welcome, wxID_ANY,
        "Welcome to TarnUpdater!\n\nThe next pages will help you get up to date!");
    auto* path = new PathPage(wizard);
    auto* modList = new ModListPage(wizard);
    auto* check = new CheckPage(wizard);

    wxWizardPageSimple::Chain(welcome, path);
    wxWizardPageSimple::Chain(path, modList);
    wxWizardPageSimple::Chain(modList, check);

    // The welcome text's best size is the minimum area kept for every page.
    wizard->SetPageSize(welcomeText->GetBestSize());

    // True only when the user finishes on the last page; cancelling shows nothing.
    if (wizard->RunWizard(welcome)) {
        wxMessageBox("The wizard successfully completed", "That's all", wxOK | wxICON_INFORMATION,
                     nullptr);
    }
    wizard->Destroy();
}
