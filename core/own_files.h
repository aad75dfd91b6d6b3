#pragma once

// The patcher's own files inside a game folder: the update lock and the part
// files that downloads and the version record are written into before they are
// renamed into place. Their names start with a prefix that no server entry may
// use (see isReservedName), so they never collide with a game file and a
// leftover of ours can be told from anything else.

#include "core/text_string.h"

// The lock file that lets one update run at a time in `folder` (which ends in
// a separator or not).
TextString updateLockPath(const TextString& folder);

// The part file that stands in for `target` (a full path) while it is written:
// in the target's own folder, named after the target's name by a hash, so the
// name is short whatever the target's length and the same in every run.
TextString partFilePath(const TextString& target);

// True for a file name (no folder) that partFilePath gives.
bool isPartFileName(const TextString& name);

// True for a path component that an own file of the patcher may carry: the
// prefix in any letter case, since Windows file names ignore it.
bool isReservedName(const TextString& component);
