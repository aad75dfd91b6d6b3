/*
 * Drives the modal update wizard from a test. runWizard queues the script with CallAfter before
 * showUpdateWizard starts its modal loop, so the script runs inside that loop once the wizard is
 * open, and it finds the wizard through the list of top-level windows. A one-shot Watchdog timer
 * cancels a wizard still open at the time limit. press sends a button event straight to the
 * button's handler, as a click would. After the run, a short event pass lets the wizard's deferred
 * destruction happen before anyWizardAlive looks for it.
 */
#include "wizard_driver.h"

#include <gtest/gtest.h>

#include <memory>

#include <wx/app.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "support/wx_test_support.h"
#include "wizard/update_wizard.h"

namespace wiztest {
namespace {

// Only a modal wizard counts, so a wizard that has closed but is still waiting to be destroyed is
// never driven or cancelled here.
wxWizard* openWizard() {
    for (wxWindow* window : wxTopLevelWindows) {
        auto* wizard = dynamic_cast<wxWizard*>(window);
        if (wizard != nullptr && wizard->IsModal()) return wizard;
    }
    return nullptr;
}

// Cancels a wizard that outlives its time limit.
class Watchdog : public wxTimer {
public:
    void Notify() override {
        if (wxWizard* wizard = openWizard()) {
            ADD_FAILURE() << "the wizard was still open after its time limit; cancelled";
            press(*wizard, wxID_CANCEL);
            // If pressing Cancel did not end the modal loop, EndModal ends it, so showUpdateWizard
            // returns and the test goes on.
            if (wizard->IsModal()) wizard->EndModal(wxID_CANCEL);
        }
    }
};

}  // namespace

void press(wxWizard& wizard, int buttonId) {
    wxWindow* button = wizard.FindWindow(buttonId);
    // ASSERT in a void function only returns from press; the script that called it keeps running.
    ASSERT_NE(button, nullptr) << "no button with id " << buttonId;
    wxCommandEvent event(wxEVT_BUTTON, buttonId);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

void runWizard(wxWindow* parent, const std::function<void(wxWizard&)>& script, int limitSeconds) {
    // The flag is shared with the queued lambda, so a lambda that never runs, or finds no wizard,
    // leaves it false and the check after the run fails.
    auto scriptRan = std::make_shared<bool>(false);
    wxTheApp->CallAfter([script, scriptRan] {
        wxWizard* wizard = openWizard();
        if (wizard == nullptr) {
            ADD_FAILURE() << "no wizard was open when the script started";
            return;
        }
        *scriptRan = true;
        script(*wizard);
        if (wizard->IsModal()) {
            ADD_FAILURE() << "the script left the wizard open; cancelled";
            press(*wizard, wxID_CANCEL);
        }
    });
    Watchdog watchdog;
    watchdog.StartOnce(limitSeconds * 1000);
    // Blocks until the wizard's modal loop ends; the queued script runs inside it.
    showUpdateWizard(parent);
    watchdog.Stop();
    EXPECT_TRUE(*scriptRan) << "the wizard ran without the script";
    testsupport::processEventsFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(anyWizardAlive()) << "the wizard outlived its run";
}

bool anyWizardAlive() {
    for (wxWindow* window : wxTopLevelWindows) {
        if (dynamic_cast<wxWizard*>(window) != nullptr) return true;
    }
    return false;
}

}  // namespace wiztest
