/*
 * Parses the zephyr-update command line into an Options value and writes the --help text.
 * parseOptions reads the arguments left to right. Help or version returns at once, so later
 * arguments are never looked at. Any other problem stops the walk with an Options whose action is
 * Usage and whose problem text comes from usage().
 */
#include "updater/options.h"

#include <cstring>

namespace updater {

namespace {

// Builds the result for a wrong command line; the folder stays empty.
Options usage(const std::string& problem) {
    Options options;
    options.action = Options::Action::Usage;
    options.problem = problem;
    return options;
}

}  // namespace

Options parseOptions(int argc, const char* const* argv) {
    Options options;
    bool folderGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Wins only when no earlier argument failed: "--dir x -h" gives Help, but "--bogus -h"
        // gives Usage.
        if (arg == "--help" || arg == "-h") {
            options.action = Options::Action::Help;
            return options;
        }
        if (arg == "--version" || arg == "-V") {
            options.action = Options::Action::Version;
            return options;
        }
        std::string folder;
        if (arg == "--dir") {
            // "--dir" as the last argument has no folder to take.
            if (i + 1 >= argc) return usage("option '--dir' needs a folder");
            folder = argv[++i];
        } else if (arg.compare(0, 6, "--dir=") == 0) {
            folder = arg.substr(6);
        } else if (!arg.empty() && arg[0] == '-') {
            return usage("unknown option '" + arg + "'");
        } else {
            return usage("unexpected argument '" + arg + "'");
        }
        if (folder.empty()) return usage("option '--dir' needs a folder");
        // A second --dir is refused even when it names the same folder.
        if (folderGiven) return usage("option '--dir' given twice");
        folderGiven = true;
        options.folder = folder;
    }
    // With no arguments the action stays Update and the folder stays empty.
    return options;
}

std::string helpText(const std::string& serverRoot) {
    return "Usage: zephyr-update [--dir FOLDER]\n"
           "\n"
           "Brings the Zephyr add-on in FOLDER (by default the current folder) up to\n"
           "date from " + serverRoot + ", as the Zephyr patcher's window does, with\n"
           "no window and no questions. The log goes to standard output, line for\n"
           "line as the window's; while files download, progress is shown on standard\n"
           "error when it is a terminal. Only one update runs in a folder at a time.\n"
           "\n"
           "Options:\n"
           "  --dir FOLDER   update the add-on in FOLDER\n"
           "  -h, --help     show this help and exit\n"
           "  -V, --version  show the version and exit\n"
           "\n"
           "Exit status:\n"
           "  0    the add-on is up to date, or was updated\n"
           "  1    the update failed: the server could not be reached, read or\n"
           "       trusted, a file could not be updated, the server declared this\n"
           "       client outdated, another update runs in the folder, the folder\n"
           "       cannot be written, or the run was stopped (SIGTERM)\n"
           "  2    wrong usage: an unknown option or argument, or no such folder\n"
           "  130  stopped by an interrupt (Ctrl-C, SIGINT)\n";
}

}  // namespace updater
