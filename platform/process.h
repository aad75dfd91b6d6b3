#pragma once

// Running a helper program to its end (the publisher tool runs minisign).

#include <string>
#include <vector>

namespace platform {

// Runs argv[0], found on the search path, with the given arguments (no shell),
// sharing this process's standard streams, and waits for it. Its exit status,
// or -1 when it could not be started or did not exit normally.
int runProgram(const std::vector<std::string>& argv);

}  // namespace platform
