#pragma once

// Drives the real, modal update wizard from a test: the script runs inside the
// wizard's own modal loop and presses its buttons the way a user would.

#include <functional>

#include <wx/wizard.h>

namespace wiztest {

// Runs showUpdateWizard(parent) and calls `script` with the open wizard from
// inside its modal loop. The script ends the run with Finish or Cancel; if it
// leaves the wizard open, or the wizard is still open after `limitSeconds`,
// the test fails and the wizard is cancelled, so no test can hang. The test
// also fails when the wizard is not destroyed once the run is over.
void runWizard(wxWindow* parent, const std::function<void(wxWizard&)>& script,
               int limitSeconds = 30);

// Presses one of the wizard's buttons: wxID_FORWARD (Next or Finish),
// wxID_BACKWARD or wxID_CANCEL.
void press(wxWizard& wizard, int buttonId);

// The page shown, as the page class expected; null when another page is shown.
template <typename Page>
Page* shownPage(wxWizard& wizard) {
    return dynamic_cast<Page*>(wizard.GetCurrentPage());
}

// True while a wizard is still on screen or waiting to be destroyed.
bool anyWizardAlive();

}  // namespace wiztest
