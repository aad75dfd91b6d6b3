#pragma once

// The command line of zephyr-update.

#include <string>

namespace updater {

struct Options {
    enum class Action { Update, Help, Version, Usage };
    Action action = Action::Update;
    std::string folder;  // empty: the current folder
    std::string problem; // for Usage: what is wrong, in a few words
};

Options parseOptions(int argc, const char* const* argv);

// The text of --help; `serverRoot` is the update server the program was built for.
std::string helpText(const std::string& serverRoot);

}  // namespace updater
