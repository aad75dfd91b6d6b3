// Windows implementation of the operating-system layer. The runtime accepts
// backslashes and doubled separators as they are, and its text mode does the
// line-end translation, so paths and modes are handed over unchanged.

#include "platform/platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <locale>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/windows_names.h"

namespace platform {

TextString nativePath(const TextString& path) { return path; }

bool changeDirectory(const TextString& path) { return _chdir(path.c_str()) == 0; }

bool makeDirectory(const TextString& path) { return _mkdir(path.c_str()) == 0; }

TextString currentDirectory() {
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        if (_getcwd(buffer.data(), static_cast<int>(buffer.size())) != nullptr) return TextString(buffer.data());
        if (errno != ERANGE) return TextString();
        buffer.resize(buffer.size() * 2);
    }
}

static DWORD attributesOf(const char* path) { return GetFileAttributesA(path); }

static bool isFile(DWORD a) {
    return a != INVALID_FILE_ATTRIBUTES && (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// What _searchenv finds first: a file of that name in the current directory.
// A device name (NUL, CON, ...) is never a regular file, whatever the system
// reports for it.
bool fileInCurrentDirectory(const char* name) {
    return name != nullptr && !namesWindowsDevice(name) && isFile(attributesOf((std::string(".\\") + name).c_str()));
}

bool isDirectory(const TextString& path) {
    const DWORD a = attributesOf(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isRegularFile(const TextString& path) {
    return !namesWindowsDevice(path.c_str()) && isFile(attributesOf(path.c_str()));
}

// "N": the handle is not inherited by programs started later.
std::FILE* openFile(const TextString& path, const char* mode) {
    if (mode == nullptr || mode[0] != 'w') return nullptr;
    return std::fopen(path.c_str(), std::strchr(mode, 'b') != nullptr ? "wbN" : "wtN");
}

std::FILE* createTempFile(const TextString& folder, bool textMode, TextString& tempPath) {
    char name[MAX_PATH];
    if (GetTempFileNameA(folder.c_str(), "zep", 0, name) == 0) return nullptr;  // creates it, empty
    std::FILE* f = std::fopen(name, textMode ? "wtN" : "wbN");
    if (f == nullptr) {
        DeleteFileA(name);
        return nullptr;
    }
    tempPath = name;
    return f;
}

std::unique_ptr<std::istream> openTextInput(const TextString& path) {
    std::unique_ptr<std::ifstream> in(new std::ifstream(path.c_str()));  // text mode: CR LF arrives as LF
    if (!in->is_open()) return nullptr;
    in->imbue(std::locale::classic());  // numbers always use a decimal point
    return in;
}

bool renameFile(const TextString& from, const TextString& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool removeFile(const TextString& path) { return DeleteFileA(path.c_str()) != 0; }

// Only a regular file in the current directory is started, by its full path:
// given a bare name, ShellExecuteA would search the path, and it "opens" a
// folder in the file manager.
bool startDetached(const char* program) {
    if (program == nullptr || *program == '\0') return false;
    const TextString folder = currentDirectory();
    if (folder.length() == 0) return false;
    TextString path = folder;
    if (path[path.length() - 1] != '\\' && path[path.length() - 1] != '/') path += "\\";
    path += program;
    if (!isRegularFile(path)) return false;
    const HINSTANCE result = ShellExecuteA(nullptr, "open", path.c_str(), nullptr, folder.c_str(), SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

// A BITMAP resource is a BMP file without its 14-byte file header. The header
// is put back, once per name, so callers get the same bytes as on POSIX.
bool findBitmapResource(const char* name, ResourceBytes& out) {
    static std::mutex mutex;
    static std::map<std::string, std::vector<unsigned char>> files;
    std::lock_guard<std::mutex> lock(mutex);
    if (name == nullptr) return false;

    // Resource names match in any letter case; one copy per resource.
    std::string key(name);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    auto it = files.find(key);
    if (it == files.end()) {
        HRSRC found = FindResourceA(nullptr, name, MAKEINTRESOURCEA(2));  // RT_BITMAP
        if (found == nullptr) return false;
        const DWORD size = SizeofResource(nullptr, found);
        HGLOBAL loaded = LoadResource(nullptr, found);
        const auto* dib = loaded ? static_cast<const unsigned char*>(LockResource(loaded)) : nullptr;
        if (dib == nullptr || size < sizeof(BITMAPINFOHEADER)) return false;

        BITMAPINFOHEADER info;
        std::memcpy(&info, dib, sizeof info);
        DWORD colours = info.biClrUsed;
        if (colours == 0 && info.biBitCount <= 8) colours = 1u << info.biBitCount;
        const DWORD masks = (info.biCompression == BI_BITFIELDS && info.biSize == sizeof info) ? 12 : 0;

        BITMAPFILEHEADER header = {};
        header.bfType = 0x4D42;  // "BM"
        header.bfSize = static_cast<DWORD>(sizeof header + size);
        header.bfOffBits = static_cast<DWORD>(sizeof header + info.biSize + masks + 4 * colours);

        std::vector<unsigned char> file(sizeof header + size);
        std::memcpy(file.data(), &header, sizeof header);
        std::memcpy(file.data() + sizeof header, dib, size);
        it = files.emplace(key, std::move(file)).first;
    }
    out.data = it->second.data();
    out.size = it->second.size();
    return true;
}

// A backslash is a separator here, so every folder name the system gives is usable.
bool isUsableFolderName(const TextString&) { return true; }

// _O_EXCL creates with CREATE_NEW, which fails on any existing name, a
// symbolic link or junction included.
std::FILE* createNewFile(const TextString& path, bool textMode) {
    const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_NOINHERIT | (textMode ? _O_TEXT : _O_BINARY),
                         _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* f = _fdopen(fd, textMode ? "wt" : "wb");
    if (f == nullptr) {
        _close(fd);
        DeleteFileA(path.c_str());
        return nullptr;
    }
    if (!textMode) std::setvbuf(f, nullptr, _IONBF, 0);  // written in large blocks
    return f;
}

bool listFolder(const TextString& folder, std::vector<TextString>& names) {
    std::string pattern = folder.c_str();
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0) continue;
        names.push_back(TextString(data.cFileName));
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return true;
}

// A byte-range lock on the lock file's first byte; the system drops it when
// the handle is closed or the process ends. The handle is not inherited.
LockResult lockFile(const TextString& path, LockHandle& handle) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LockResult::kFailed;
    OVERLAPPED at = {};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const bool busy = GetLastError() == ERROR_LOCK_VIOLATION;
        CloseHandle(file);
        return busy ? LockResult::kBusy : LockResult::kFailed;
    }
    handle = reinterpret_cast<LockHandle>(file);
    return LockResult::kAcquired;
}

void unlockFile(LockHandle handle) {
    if (handle != kNoLock) CloseHandle(reinterpret_cast<HANDLE>(handle));
}

}  // namespace platform
