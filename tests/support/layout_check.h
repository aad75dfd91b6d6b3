#pragma once

// Finds controls that the user cannot see whole: cut by their parent's inside
// or hidden under the frame's status bar, or overlapping a sibling.

#include <string>
#include <vector>

class wxWindow;

namespace testsupport {

// One line per fault found among the shown windows below `top`
// ("Cancel: 210,325 85x34 cut by its parent's inside 680x360"); empty when
// every control is whole.
std::vector<std::string> layoutFaults(wxWindow* top);

// A control's label, or else its window name, for messages.
std::string describe(wxWindow* window);

}  // namespace testsupport
