#include "update/plan.h"

#include <string>
#include <unordered_set>

const char* const kSkipMarker = "Skip";

void planDownloads(CheckedVector<FileEntry>& files, const TextString& folder) {
    for (int i = 0; i < files.size(); ++i) files[i].localPath = folder + files[i].localPath;

    std::unordered_set<std::string> seen;
    seen.reserve(static_cast<std::size_t>(files.size()));
    for (int i = 0; i < files.size(); ++i) {
        const TextString& path = files[i].localPath;
        if (!seen.insert(std::string(path.c_str(), static_cast<std::size_t>(path.length()))).second)
            files[i].localPath = kSkipMarker;
    }
}
