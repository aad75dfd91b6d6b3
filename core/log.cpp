/*
 * Holds the log destination atomically, so it can be swapped while other threads read it.
 */
#include "core/log.h"

#include <atomic>
#include <iostream>

namespace {
std::atomic<std::ostream*> gLog{nullptr};
}

std::ostream& logStream() {
    std::ostream* s = gLog.load();
    return s ? *s : std::cout;
}

void setLogStream(std::ostream* stream) { gLog.store(stream); }
