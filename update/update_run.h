#pragma once

#include <atomic>

#include "core/text_string.h"
#include "update/update_lock.h"
#include "update/update_view.h"

// One update run: fetches the server files into `folder`, shows the status
// page, compares the installed version with the listed ones, plans and, when a
// newer version is listed, downloads it and records it. Reports through `view`.
// When `stop` becomes true the run ends as soon as it can, without recording a
// version. Returns 1 when the server files could not be fetched or read, a
// planned file could not be updated, or another run holds the folder; else 0.
//
// Only one run updates a folder at a time. A caller that has taken the
// folder's update lock (for its start-up fetch) hands it over as `lock`; one
// found busy there is not tried again. Otherwise the run takes the lock itself
// and holds it to its end. Without the lock the run touches no file of the
// folder.
int runUpdate(TextString baseUrl, TextString folder, UpdateView& view,
              const std::atomic<bool>* stop = nullptr, UpdateLock* lock = nullptr);

// The text of the notice shown to a client that the server declares outdated.
TextString outdatedNoticeText();
