#pragma once

#include "core/text_string.h"

// The two process-wide folders, empty at start and ending in a backslash once
// written. gWorkDir is written by the update worker and read on the GUI
// thread: go through setWorkDir()/workDir(), which take a lock.
extern TextString gWorkDir;
extern TextString gHalfLifeDir;

void setWorkDir(const TextString& folder);
TextString workDir();
