#pragma once

#include "core/checked_vector.h"
#include "net/update_files.h"

// The marker that replaces the local path of a later entry for a path that an
// earlier entry already claims.
extern const char* const kSkipMarker;

// Turns every entry's relative path into folder + path, then marks every later
// entry for an already seen full path (exact comparison) as kSkipMarker; the
// first entry for a path wins. Linear in the number of entries.
void planDownloads(CheckedVector<FileEntry>& files, const TextString& folder);
