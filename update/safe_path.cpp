#include "update/safe_path.h"

#include <cctype>
#include <string>

#include "core/own_files.h"

namespace {

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool isDeviceName(const std::string& component) {
    // Windows treats "con.txt" and "con .txt" as the device too: compare the
    // part before the first dot, without blanks at its end.
    std::string base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    base = upper(base);
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
    if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0))
        return base[3] >= '1' && base[3] <= '9';
    return false;
}

bool isSafeComponent(const std::string& component) {
    if (component.empty() || component == "..") return false;
    const char last = component.back();
    if (last == '.' || last == ' ') return false;
    if (isReservedName(TextString(component.c_str()))) return false;
    return !isDeviceName(component);
}

}  // namespace

bool isSafeRelativePath(const TextString& path) {
    const std::string text(path.c_str(), static_cast<std::size_t>(path.length()));
    if (text.empty() || text[0] == '\\' || text[0] == '/') return false;
    if (text.find(':') != std::string::npos) return false;
    // The system sees a name only up to a NUL byte: the part file's name would
    // then be the target's own, and what the check below passes is not what
    // would be opened.
    if (text.find('\0') != std::string::npos) return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find_first_of("\\/", start);
        if (!isSafeComponent(text.substr(start, end == std::string::npos ? std::string::npos : end - start)))
            return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

bool namesVersionFile(const TextString& path) {
    return upper(std::string(path.c_str(), static_cast<std::size_t>(path.length()))) == "CURRENT.CFG";
}
