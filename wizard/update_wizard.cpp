#include "wizard/update_wizard.h"

void showUpdateWizard(wxWindow*) {}
