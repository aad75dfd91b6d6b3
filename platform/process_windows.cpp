#include "platform/process.h"

#include <process.h>

namespace platform {

namespace {

// _spawnvp joins the arguments with blanks; the started program splits them
// again by the runtime's rules: within quotes, backslashes are literal unless
// they stand before a quote, where each pair becomes one backslash and an odd
// one escapes the quote. So a quote gets an escaping backslash, and the
// backslashes before it or before the closing quote are doubled.
std::string quoteArgument(const std::string& text) {
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

}  // namespace

int runProgram(const std::vector<std::string>& argv) {
    if (argv.empty()) return -1;
    std::vector<std::string> quoted;
    for (const std::string& a : argv) quoted.push_back(quoteArgument(a));
    std::vector<const char*> args;
    for (const std::string& q : quoted) args.push_back(q.c_str());
    args.push_back(nullptr);
    const intptr_t status = _spawnvp(_P_WAIT, argv[0].c_str(), args.data());
    return status < 0 ? -1 : static_cast<int>(status);
}

}  // namespace platform
