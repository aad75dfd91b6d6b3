/*
 * One lazily built mutex guards gWorkDir. setWorkDir writes it and workDir copies it under that
 * lock, so the two threads never overlap.
 */
#include "core/folders.h"

#include <mutex>

TextString gWorkDir;
TextString gHalfLifeDir;

namespace {
std::mutex& workDirMutex() {
    static std::mutex m;
    return m;
}
}  // namespace

void setWorkDir(const TextString& folder) {
    std::lock_guard<std::mutex> lock(workDirMutex());
    gWorkDir = folder;
}

TextString workDir() {
    std::lock_guard<std::mutex> lock(workDirMutex());
    return gWorkDir;
}
