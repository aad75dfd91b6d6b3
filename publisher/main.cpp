// zephyr-publish: builds, signs and checks the signed release of an update server.

#include <chrono>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "publisher/publish.h"

namespace {

const char* const kUsage =
    "Usage:\n"
    "  zephyr-publish manifest [--expires WHEN] [--sign SECRET_KEY] [--comment TEXT]\n"
    "                          RELEASE_DIR BASE_URL SERVER_DIR\n"
    "  zephyr-publish check [--public-key PUBLIC_KEY] RELEASE_DIR BASE_URL SERVER_DIR\n"
    "  zephyr-publish --help\n"
    "\n"
    "RELEASE_DIR holds serverconfig.cfg; release.manifest and its signature go there.\n"
    "A file address BASE_URL/<path> is served from SERVER_DIR/<path>.\n"
    "\n"
    "manifest  writes release.manifest: the SHA-256 and size of serverconfig.cfg and of\n"
    "          every file it lists. --expires takes unix seconds or +<days>d; after it\n"
    "          the updater refuses the release. --sign runs minisign with the secret key\n"
    "          (trusted comment: --comment); without it, the command to sign is printed.\n"
    "check     checks the folder as a player's updater sees it: the configuration reads\n"
    "          completely, every address names a file, every path is one the updater\n"
    "          accepts, the manifest matches and, with --public-key (a .pub file), the\n"
    "          signature verifies. One line per problem, with the configuration's line.\n"
    "          Also warns where a path is listed first under an older version.\n"
    "\n"
    "Exit status: 0 done (check: no problem), 1 failed (check: problems found), 2 usage.\n";

// The returned 2 is the usage exit status, which main returns unchanged.
int usageError(const std::string& problem) {
    std::cerr << "zephyr-publish: " << problem << "\ntry 'zephyr-publish --help'" << std::endl;
    return 2;
}

// Whole seconds since the system clock's epoch, the unit that --expires and the manifest's expiry
// use.
long long unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Unix seconds, or "+<days>d" from now.
bool parseWhen(const std::string& text, long long& out) {
    std::string digits = text;
    const bool relative = !digits.empty() && digits[0] == '+';
    if (relative) {
        // A relative value needs at least one character between '+' and the trailing 'd': "+30d"
        // leaves "30", while "+d" is refused.
        if (digits.size() < 3 || digits.back() != 'd') return false;
        digits = digits.substr(1, digits.size() - 2);
    }
    // At most 12 digits keeps the value below 10^12, so neither the accumulation nor value * 86400
    // (under 8.7e16) can overflow a long long.
    if (digits.empty() || digits.size() > 12) return false;
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    // For "+30d", out is now plus 30 * 86400 = 2,592,000 seconds; plain digits are taken as an
    // absolute time.
    out = relative ? unixNow() + value * 86400 : value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usageError("no command given");
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << kUsage;
        return 0;
    }
    const std::string command = args[0];
    if (command != "manifest" && command != "check") return usageError("unknown command '" + command + "'");

    publisher::ManifestRequest manifest;
    publisher::CheckRequest check;
    std::vector<std::string> positional;
    // Options and positional arguments may come in any order; --help stops at once with the usage
    // text, unless an earlier argument already failed.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        // Each option is accepted only with its own command: --public-key under manifest, or
        // --sign under check, falls through to the unknown-option error.
        const bool takesValue = (command == "manifest" && (a == "--expires" || a == "--sign" || a == "--comment")) ||
                                (command == "check" && a == "--public-key");
        if (takesValue) {
            if (i + 1 >= args.size()) return usageError(a + " needs a value");
            // The value is consumed even when it begins with '-', so "--comment -x" gives the
            // comment "-x".
            const std::string value = args[++i];
            if (a == "--expires") {
                if (!parseWhen(value, manifest.expires))
                    return usageError("--expires takes unix seconds or +<days>d, not '" + value + "'");
                manifest.hasExpiry = true;
            } else if (a == "--sign") {
                manifest.signingKey = value;
            } else if (a == "--comment") {
                manifest.trustedComment = value;
            } else if (!publisher::readWhole(value, check.publicKey)) {
                std::cerr << "zephyr-publish: cannot read the public key " << value << std::endl;
                return 1;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            return usageError("unknown option '" + a + "'");
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 3) return usageError("expected RELEASE_DIR BASE_URL SERVER_DIR");
    // The three positionals fill ServerLayout in field order: releaseDir, baseUrl, serverDir.
    const publisher::ServerLayout layout{positional[0], positional[1], positional[2]};

    if (command == "manifest") {
        manifest.layout = layout;
        return publisher::makeManifest(manifest, std::cout, std::cerr);
    }
    check.layout = layout;
    // The clock is read once here and passed in as check.now, the moment the manifest's expiry is
    // compared with.
    check.now = unixNow();
    return publisher::checkServer(check, std::cout);
}
