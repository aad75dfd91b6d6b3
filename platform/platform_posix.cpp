// POSIX implementation of the operating-system layer.

#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/windows_names.h"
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

// A Windows device name is never a regular file, so that a folder holding a
// file "nul" or "CON.cfg" behaves as it would on Windows.
bool fileInCurrentDirectory(const char* name) {
    return name != nullptr && !namesWindowsDevice(name) && statIs(TextString(name), S_IFREG);
}
bool isDirectory(const TextString& path) { return statIs(path, S_IFDIR); }
bool isRegularFile(const TextString& path) { return !namesWindowsDevice(path.c_str()) && statIs(path, S_IFREG); }

static bool isTextMode(const char* mode) { return std::strchr(mode, 'b') == nullptr; }

// Every file is opened close-on-exec, so a program started by startDetached()
// does not inherit a download in progress.
std::FILE* openFile(const TextString& path, const char* mode) {
    if (mode == nullptr || mode[0] != 'w') return nullptr;
    std::FILE* raw = std::fopen(nativePath(path).c_str(), "wbe");
    if (raw == nullptr) return nullptr;
    return isTextMode(mode) ? wrapTextModeWriter(raw) : raw;
}

// A name that is unlikely to be taken; O_EXCL settles any collision.
static std::string tempName(unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    std::uint64_t x = static_cast<std::uint64_t>(::getpid()) << 32;
    x ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    x ^= (static_cast<std::uint64_t>(counter++) << 20) ^ attempt;
    x *= 0x9E3779B97F4A7C15ull;  // spread the bits
    char name[40];
    std::snprintf(name, sizeof name, ".zephyr-download-%012llx",
                  static_cast<unsigned long long>(x >> 16));
    return name;
}

std::FILE* createTempFile(const TextString& folder, bool textMode, TextString& tempPath) {
    std::string dir = nativePath(folder).c_str();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string name = dir + tempName(attempt);
        // 0666 like fopen, so the umask decides: the file is later renamed over
        // a game file and must not end up more private than a fresh download.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        std::FILE* raw = ::fdopen(fd, "wb");
        if (raw == nullptr) {
            ::close(fd);
            ::unlink(name.c_str());
            return nullptr;
        }
        tempPath = name.c_str();
        return textMode ? wrapTextModeWriter(raw) : raw;
    }
    return nullptr;
}

std::unique_ptr<std::istream> openTextInput(const TextString& path) {
    std::FILE* f = std::fopen(nativePath(path).c_str(), "rbe");
    if (f == nullptr) return nullptr;
    return makeTextModeReader(f);
}

bool renameFile(const TextString& from, const TextString& to) {
    return std::rename(nativePath(from).c_str(), nativePath(to).c_str()) == 0;
}

bool removeFile(const TextString& path) { return ::unlink(nativePath(path).c_str()) == 0; }

// Only a regular file in the current directory is started, by its full path:
// never a program found on the search path, never a folder.
// Forks twice so the program is not our child and leaves no zombie; the
// intermediate child is reaped at once. A close-on-exec pipe tells whether
// execve succeeded: it reaches end of file on success and carries errno on
// failure. Between fork and exec only async-signal-safe calls are made.
bool startDetached(const char* program) {
    if (program == nullptr || *program == '\0') return false;
    const TextString folder = currentDirectory();
    if (folder.length() == 0) return false;
    std::string path = folder.c_str();
    if (path.back() != '/') path += '/';
    path += nativePath(program).c_str();
    if (!isRegularFile(TextString(path.c_str()))) return false;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return false;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
            ::execve(path.c_str(), argv, environ);
        }
        if (grandchild <= 0) {
            const int error = errno;
            const ssize_t ignored = ::write(pipeFds[1], &error, sizeof error);
            (void)ignored;
        }
        ::_exit(grandchild == 0 ? 127 : 0);
    }
    ::close(pipeFds[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    do {
        n = ::read(pipeFds[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    ::close(pipeFds[0]);
    return n == 0;
}

bool isUsableFolderName(const TextString& nativeFolder) {
    for (int i = 0; i < nativeFolder.length(); ++i) {
        if (nativeFolder[i] == '\\') return false;
    }
    return true;
}

std::FILE* createNewFile(const TextString& path, bool textMode) {
    // "x" is O_EXCL: whatever stands at the name, a symbolic link included,
    // makes the creation fail and is never opened or followed. "e" is
    // O_CLOEXEC. One fopen instead of open and fdopen spares fdopen's fcntl.
    // 0666 as ever for fopen, so the umask decides.
    std::FILE* raw = std::fopen(nativePath(path).c_str(), "wbxe");
    if (raw == nullptr) return nullptr;
    if (textMode) return wrapTextModeWriter(raw);
    // A binary file's writer (a download) hands over large blocks: unbuffered,
    // each is one write, and no fstat is spent sizing a buffer per file.
    std::setvbuf(raw, nullptr, _IONBF, 0);
    return raw;
}

bool listFolder(const TextString& folder, std::vector<TextString>& names) {
    DIR* dir = ::opendir(nativePath(folder).c_str());
    if (dir == nullptr) return false;
    while (const struct dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.push_back(TextString(entry->d_name));
    }
    ::closedir(dir);
    return true;
}

// flock() locks belong to the open file description, so two opens of the same
// file exclude each other within one process too (fcntl locks would not).
LockResult lockFile(const TextString& path, LockHandle& handle) {
    const int fd = ::open(nativePath(path).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return LockResult::kFailed;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? LockResult::kBusy : LockResult::kFailed;
    }
    handle = fd;
    return LockResult::kAcquired;
}

void unlockFile(LockHandle handle) {
    if (handle >= 0) ::close(static_cast<int>(handle));  // closing releases the lock
}

}  // namespace platform
