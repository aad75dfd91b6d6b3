#pragma once

// A server configuration read the way the updater reads it, with the line
// number of each file entry, for the publisher's messages.

#include <string>
#include <vector>

#include "core/text_string.h"

namespace publisher {

struct ScannedEntry {
    double version = 0;
    std::string url;
    std::string path;  // relative path as written
    int line = 0;      // of the entry's version number
};

struct ConfigScan {
    bool readable = false;
    bool outdated = false;         // status line begins with "X": nothing else is read
    bool complete = false;         // both lists reached their -5 marker
    int damagedLine = 0;           // where reading stopped, when not complete
    std::vector<ScannedEntry> files;  // every file entry, whatever its version, in order
};

ConfigScan scanConfig(const TextString& path);

}  // namespace publisher
