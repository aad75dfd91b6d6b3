#pragma once

#include <iosfwd>

// The running log. Lines go to standard output unless a test redirects them.
std::ostream& logStream();
// Null restores standard output.
void setLogStream(std::ostream* stream);
