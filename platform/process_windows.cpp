#include "platform/process.h"

#include <process.h>

namespace platform {

int runProgram(const std::vector<std::string>& argv) {
    if (argv.empty()) return -1;
    // _spawnvp joins the arguments with blanks; quote each so blanks survive.
    std::vector<std::string> quoted;
    for (const std::string& a : argv) {
        std::string q = "\"";
        for (char c : a) {
            if (c == '"') q += '\\';
            q += c;
        }
        quoted.push_back(q + "\"");
    }
    std::vector<const char*> args;
    for (const std::string& q : quoted) args.push_back(q.c_str());
    args.push_back(nullptr);
    const intptr_t status = _spawnvp(_P_WAIT, argv[0].c_str(), args.data());
    return status < 0 ? -1 : static_cast<int>(status);
}

}  // namespace platform
