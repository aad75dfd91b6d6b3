/*
 * Drives the minisign command line through the shell. Each MinisignKey generates its keys into a
 * temporary folder it owns. sign writes the message into that folder and reads back the signature
 * file that minisign leaves next to it. Any failure of the program throws.
 */
#include "support/minisign_tool.h"

#include <sys/wait.h>

#include <cstdlib>
#include <stdexcept>

namespace testsupport {

int runCommand(const std::string& commandLine) {
    const int status = std::system(commandLine.c_str());
    // Returns -1 when the shell could not start or the command ended by a signal; otherwise it
    // returns the command's exit code.
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string shellQuote(const std::string& word) {
    std::string out = "'";
    // Each quote becomes '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'.
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

MinisignKey::MinisignKey() : publicPath_(dir_.file("key.pub")), secretPath_(dir_.file("key.key")) {
    const std::string cmd = "minisign -G -W -p " + shellQuote(publicPath_) + " -s " +
                            shellQuote(secretPath_) + " </dev/null >/dev/null 2>&1";
    if (runCommand(cmd) != 0) throw std::runtime_error("minisign -G failed");
}

std::string MinisignKey::publicFile() const { return readFileBytes(publicPath_); }

std::string MinisignKey::publicLine() const {
    const std::string file = publicFile();
    // Skips the first line of the .pub file, its comment line, and returns the line after it.
    const std::size_t start = file.find('\n') + 1;
    const std::size_t end = file.find('\n', start);
    return file.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string MinisignKey::sign(const std::string& message, const std::string& trustedComment,
                              bool legacy) const {
    // Each call replaces the message and its signature file.
    dir_.write("message", message);
    const std::string cmd = "minisign -S" + std::string(legacy ? " -l" : "") + " -s " +
                            shellQuote(secretPath_) + " -m " + shellQuote(dir_.file("message")) +
                            " -t " + shellQuote(trustedComment) + " </dev/null >/dev/null 2>&1";
    if (runCommand(cmd) != 0) throw std::runtime_error("minisign -S failed");
    return dir_.read("message.minisig");
}

}  // namespace testsupport
