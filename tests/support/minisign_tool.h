#pragma once

// Keys made and files signed by the real minisign program, for tests of the
// updater's verification.

#include <string>

#include "support/temp_dir.h"

namespace testsupport {

class MinisignKey {
public:
    // Makes a password-less key pair in a folder of its own (minisign -G -W).
    MinisignKey();

    // The base64 line of the public key file, as a build is given it.
    std::string publicLine() const;
    // The whole .pub file.
    std::string publicFile() const;
    const std::string& secretKeyPath() const { return secretPath_; }

    // The .minisig text for `message` (minisign -S), prehashed unless `legacy`.
    std::string sign(const std::string& message, const std::string& trustedComment = "zephyr test",
                     bool legacy = false) const;

private:
    TempDir dir_;
    std::string publicPath_;
    std::string secretPath_;
};

// Runs a shell command line; its exit status (-1 when it could not run).
int runCommand(const std::string& commandLine);

// Quotes a word for the shell.
std::string shellQuote(const std::string& word);

}  // namespace testsupport
