// POSIX implementation of the operating-system layer.

#include "platform/platform.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <streambuf>
#include <string>

#include "platform/text_mode.h"

extern char** environ;

namespace platform {

TextString nativePath(const TextString& path) {
    TextString result(path);
    for (int i = 0; i < result.length(); ++i) {
        if (result[i] == '\\') result[i] = '/';
    }
    return result;
}

bool changeDirectory(const TextString& path) { return ::chdir(nativePath(path).c_str()) == 0; }

bool makeDirectory(const TextString& path) { return ::mkdir(nativePath(path).c_str(), 0777) == 0; }

TextString currentDirectory() {
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(&buffer[0], buffer.size()) != nullptr) return TextString(buffer.c_str());
        if (errno != ERANGE) return TextString();
        buffer.resize(buffer.size() * 2);
    }
}

static bool statIs(const TextString& path, mode_t kind) {
    struct stat st;
    return ::stat(nativePath(path).c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

bool fileInCurrentDirectory(const char* name) { return statIs(TextString(name), S_IFREG); }
bool isDirectory(const TextString& path) { return statIs(path, S_IFDIR); }
bool isRegularFile(const TextString& path) { return statIs(path, S_IFREG); }

static bool isTextMode(const char* mode) { return std::strchr(mode, 'b') == nullptr; }

std::FILE* openFile(const TextString& path, const char* mode) {
    std::FILE* raw = std::fopen(nativePath(path).c_str(), "wb");
    if (raw == nullptr) return nullptr;
    return isTextMode(mode) ? wrapTextModeWriter(raw) : raw;
}

std::FILE* createTempFile(const TextString& folder, bool textMode, TextString& tempPath) {
    TextString pattern = nativePath(folder);
    if (pattern.length() > 0 && pattern[pattern.length() - 1] != '/') pattern += '/';
    pattern += ".zephyr-download-XXXXXX";
    std::string name(pattern.c_str());
    int fd = ::mkstemp(&name[0]);
    if (fd < 0) return nullptr;
    std::FILE* raw = ::fdopen(fd, "wb");
    if (raw == nullptr) {
        ::close(fd);
        ::unlink(name.c_str());
        return nullptr;
    }
    tempPath = name.c_str();
    return textMode ? wrapTextModeWriter(raw) : raw;
}

std::unique_ptr<std::istream> openTextInput(const TextString& path) {
    std::FILE* f = std::fopen(nativePath(path).c_str(), "rb");
    if (f == nullptr) return nullptr;
    return makeTextModeReader(f);
}

bool renameFile(const TextString& from, const TextString& to) {
    return std::rename(nativePath(from).c_str(), nativePath(to).c_str()) == 0;
}

bool removeFile(const TextString& path) { return ::unlink(nativePath(path).c_str()) == 0; }

bool startDetached(const char* program) {
    // Double fork through posix_spawn of a shell would look the program up in
    // PATH; run it from the current directory instead, and reap it from a
    // short-lived intermediate child so that no zombie is left behind.
    std::string path = std::string("./") + program;
    if (::access(path.c_str(), X_OK) != 0) return false;
    pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild == 0) {
            char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
            ::execve(path.c_str(), argv, environ);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform
