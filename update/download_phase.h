#pragma once

#include <atomic>

#include "core/checked_vector.h"
#include "net/update_files.h"
#include "release/manifest.h"
#include "update/update_view.h"

// Limits of the update file downloads; tests may lower them.
struct DownloadLimits {
    // A file growing beyond this fails (libcurl code 63): no add-on file comes
    // near it, and an endless answer must not fill the disk.
    long long maxFileBytes = 1LL << 30;
    // Files downloading at once; each is still placed in the order of the plan.
    int parallelDownloads = 4;
};
DownloadLimits& downloadLimits();

// Fetches every planned entry (those not marked kSkipMarker) into its place
// below `folder`, then records `latestVersion` in current.cfg when every one of
// them succeeded, and finishes the view. Each file is downloaded into a
// temporary file in its target folder and renamed over the target only after
// a good transfer. When `stop` becomes true the transfer in progress is
// aborted and no further file is fetched. Returns true when every planned file
// succeeded.
// With a verified `manifest`, each file must match its manifest entry: it is
// capped at the listed size and a SHA-256 mismatch fails it ("ERROR=checksum")
// without touching the old file; a file already in place with the listed
// content is not fetched again ("GOOD (unchanged)").
bool runDownloadPhase(const CheckedVector<FileEntry>& files, double latestVersion,
                      const TextString& folder, UpdateView& view,
                      const std::atomic<bool>* stop = nullptr,
                      const release::Manifest* manifest = nullptr);
