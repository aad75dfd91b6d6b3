#pragma once

#include <atomic>
#include <ostream>

#include "core/text_string.h"
#include "update/update_lock.h"

// The first step of a program that updates a folder, before its update run:
// takes the folder's update lock into `lock` and, holding it, fetches the
// server files into the folder, printing "Config file downloaded!" or the
// failed-fetch line. An unknown (empty) or unusable folder is not touched and
// gets the failed-fetch line. When another run holds the lock nothing is
// fetched or printed: the update run, given the same lock, says so. The
// caller keeps `lock` until its update run has ended. True when the fetch
// succeeded. When `stop` becomes true the transfer in progress is aborted.
bool startupFetch(const TextString& baseUrl, const TextString& folder, UpdateLock& lock, std::ostream& log,
                  const std::atomic<bool>* stop = nullptr);
