/*
 * Builds and recognises the patcher's own file names. Each one begins with kPrefix, and a part
 * file name is kPartPrefix followed by 16 lower-case hex digits hashed from the target's name.
 * isPartFileName accepts only that shape.
 */
#include "core/own_files.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

const char kPrefix[] = ".zephyr-";
const char kPartPrefix[] = ".zephyr-part-";
constexpr int kHashDigits = 16;

// A text shorter than the prefix fails at its terminator; ignoreCase compares both bytes through
// tolower.
bool startsWith(const char* text, const char* prefix, bool ignoreCase) {
    for (; *prefix != '\0'; ++text, ++prefix) {
        const unsigned char a = static_cast<unsigned char>(*text);
        const unsigned char b = static_cast<unsigned char>(*prefix);
        if (a == '\0') return false;
        if (ignoreCase ? std::tolower(a) != std::tolower(b) : a != b) return false;
    }
    return true;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

TextString updateLockPath(const TextString& folder) {
    TextString path = folder;
    // Adds a backslash only when one is missing, so "C:\\game" and "C:\\game\\" give the same lock
    // path. An empty folder gives a bare relative name.
    if (path.length() > 0 && !isSeparator(path[path.length() - 1])) path += '\\';
    return path + kPrefix + "lock";
}

TextString partFilePath(const TextString& target) {
    // nameStart is the index just after the last separator, or 0 when there is none; only the
    // name's bytes are hashed.
    int nameStart = target.length();
    while (nameStart > 0 && !isSeparator(target[nameStart - 1])) --nameStart;
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a over the name's bytes
    for (int i = nameStart; i < target.length(); ++i) {
        hash ^= static_cast<unsigned char>(target[i]);
        hash *= 1099511628211ull;
    }
    char digits[kHashDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return target.substr(0, nameStart) + kPartPrefix + digits;
}

bool isPartFileName(const TextString& name) {
    const int prefixLength = static_cast<int>(std::strlen(kPartPrefix));
    // Upper-case hex is refused because snprintf writes the digits in lower case.
    if (name.length() != prefixLength + kHashDigits || !startsWith(name.c_str(), kPartPrefix, false)) return false;
    for (int i = prefixLength; i < name.length(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::isupper(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

bool isReservedName(const TextString& component) { return startsWith(component.c_str(), kPrefix, true); }
