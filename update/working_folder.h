#pragma once

#include "core/text_string.h"

// The process's current folder as an update run takes it, in its native form:
// empty when it cannot be read or when its name cannot be used (a backslash in
// a POSIX folder name would be taken for a separator and send files into
// another folder). Given an empty folder, the start-up fetch and the update run
// fetch and write nothing.
TextString currentWorkingFolder();
