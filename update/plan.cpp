#include "update/plan.h"

#include <cstdint>
#include <vector>

const char* const kSkipMarker = "Skip";

namespace {

// Paths are equal as texts are: byte for byte up to the first NUL. The hash
// covers the same bytes, so equal paths always meet in the table.
std::uint64_t hashOf(const TextString& text) {  // FNV-1a
    std::uint64_t h = 14695981039346656037ull;
    for (const char* p = text.c_str(); *p != '\0'; ++p) {
        h ^= static_cast<unsigned char>(*p);
        h *= 1099511628211ull;
    }
    return h;
}

bool samePath(const TextString& a, const TextString& b) { return a == b; }

}  // namespace

void planDownloads(CheckedVector<FileEntry>& files, const TextString& folder) {
    const int n = files.size();
    for (int i = 0; i < n; ++i) files[i].localPath = folder + files[i].localPath;

    // An open-addressing table of the paths seen so far, by hash and position:
    // one pass, no allocation per entry, full comparisons only on equal hashes.
    struct Slot {
        std::uint32_t hash;
        std::int32_t index;  // -1: empty
    };
    std::size_t capacity = 16;
    while (capacity < 2 * static_cast<std::size_t>(n)) capacity *= 2;
    std::vector<Slot> table(capacity, Slot{0, -1});
    const std::size_t mask = capacity - 1;

    for (int i = 0; i < n; ++i) {
        const std::uint64_t full = hashOf(files[i].localPath);
        const std::uint32_t h = static_cast<std::uint32_t>(full >> 32);
        for (std::size_t s = full & mask;; s = (s + 1) & mask) {
            Slot& slot = table[s];
            if (slot.index < 0) {
                slot = Slot{h, i};
                break;
            }
            if (slot.hash == h && samePath(files[slot.index].localPath, files[i].localPath)) {
                files[i].localPath = kSkipMarker;  // an earlier entry has this path
                break;
            }
        }
    }
}
