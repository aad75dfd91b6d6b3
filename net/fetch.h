#pragma once

#include <atomic>
#include <ostream>

#include "core/log.h"
#include "core/text_string.h"

// Downloads baseUrl + "serverconfig.cfg" and baseUrl + "status.html" into
// localFolder + "\serverconfig.cfg" and localFolder + "\status.html" (text
// mode). Both files are created or emptied before any network activity. True
// when both transfers succeeded. Log lines go to `log`. When `stop` becomes
// true the transfer in progress is aborted (code 42) and the next is not made.
bool fetchConfigAndStatus(TextString baseUrl, TextString localFolder,
                          std::ostream& log = logStream(),
                          const std::atomic<bool>* stop = nullptr);

// Downloads baseUrl + "mods.cfg" into localFolder + "\zephyr.cfg" (text mode).
bool fetchModListing(TextString baseUrl, TextString localFolder,
                     std::ostream& log = logStream(),
                     const std::atomic<bool>* stop = nullptr);
