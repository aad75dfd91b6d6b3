#pragma once

#include <atomic>

#include "core/text_string.h"
#include "update/update_view.h"

// One update run: fetches the server files into `folder`, shows the status
// page, compares the installed version with the listed ones, plans and, when a
// newer version is listed, downloads it and records it. Reports through `view`.
// When `stop` becomes true the run ends as soon as it can, without recording a
// version. Returns 1 when the server files could not be fetched or read, or a
// planned file could not be updated; else 0.
int runUpdate(TextString baseUrl, TextString folder, UpdateView& view,
              const std::atomic<bool>* stop = nullptr);

// The text of the notice shown to a client that the server declares outdated.
TextString outdatedNoticeText();
