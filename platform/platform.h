#pragma once

// The operating-system layer. Paths are built by the program with backslashes
// as separators; on POSIX every backslash becomes "/" at the moment a path is
// handed to the system, and a doubled separator is accepted. Failures are
// reported as results, never by ending the process or throwing.

#include <cstdio>
#include <istream>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/text_string.h"

namespace platform {

// The path as the operating system wants it (backslashes turned to "/" on POSIX).
TextString nativePath(const TextString& path);

bool changeDirectory(const TextString& path);
// Creates one directory; false when it exists already or cannot be made.
bool makeDirectory(const TextString& path);
// The process's current directory in its native form, any length; empty on failure.
TextString currentDirectory();

// True when a regular file of that name is in the current directory. A
// Windows device name (NUL, CON, COM1.txt, ...) is never a regular file, on
// either platform.
bool fileInCurrentDirectory(const char* name);
bool isDirectory(const TextString& path);
bool isRegularFile(const TextString& path);

// Opens a file for writing, truncating it. The mode starts with "w": "wa" (or
// any mode without "b") is text mode with Windows semantics: every line feed
// written is stored as carriage return + line feed. "wb" writes bytes as
// received. Returns null on failure and for any other mode. Close
// with std::fclose and check its result: a write error may surface only there.
std::FILE* openFile(const TextString& path, const char* mode);

// Creates a new, empty file with a unique name inside `folder` (which ends in a
// separator or not) and opens it for writing in text or binary mode as above.
// Stores its full path in `tempPath`. The file gets the permissions of any new
// file, since it is meant to be renamed over a target. Returns null (and leaves
// `tempPath` alone) on failure.
std::FILE* createTempFile(const TextString& folder, bool textMode, TextString& tempPath);

// A text-mode input stream: a carriage return directly before a line feed is
// dropped, a Ctrl-Z byte (0x1A) ends the text, any other byte is delivered as
// stored. Null when the file cannot be opened.
std::unique_ptr<std::istream> openTextInput(const TextString& path);

// Renames `from` to `to`, replacing `to` when it exists.
bool renameFile(const TextString& from, const TextString& to);
bool removeFile(const TextString& path);

// Starts the named program from the current directory as a detached process,
// without arguments and without waiting for it: only a regular file of that
// name in the current directory, by its full path, never one found on the
// search path. False when it could not be started; callers may ignore that.
bool startDetached(const char* program);

// A bitmap resource compiled into the executable, by resource name
// ("zephyrlogo", "wiztest", "wiztest2"): the bytes of the whole BMP file. They
// stay valid until the process ends.
struct ResourceBytes {
    const unsigned char* data;
    std::size_t size;
};
// Names match in any letter case. False when no resource of that name exists.
bool findBitmapResource(const char* name, ResourceBytes& out);

// Whether a folder named by the operating system (in its native form) can be
// used as a working folder. On POSIX a backslash is an ordinary character of a
// name, but the program turns every backslash into a separator, so such a
// folder would send files elsewhere: it is unusable. On Windows every folder is.
bool isUsableFolderName(const TextString& nativeFolder);

// Creates a new file and opens it for writing in text or binary mode as
// openFile. Fails (null) when anything exists at that name, a symbolic link
// included: nothing is ever written through an existing file or link. A
// binary file is unbuffered: write it in large blocks.
std::FILE* createNewFile(const TextString& path, bool textMode);

// The names of the entries of a folder, "." and ".." left out. False when the
// folder cannot be read.
bool listFolder(const TextString& folder, std::vector<TextString>& names);

// An exclusive advisory lock on a lock file, taken without waiting. The file is
// created when missing and never removed. The lock belongs to the handle, not
// to the process, so a second lock of the same file fails even in the same
// process; the system releases it when the process ends, however it ends.
enum class LockResult { kAcquired, kBusy, kFailed };
using LockHandle = std::intptr_t;
constexpr LockHandle kNoLock = -1;
// kAcquired stores the handle in `handle`; kBusy when another holder has the
// lock; kFailed when the lock file cannot be opened or locked.
LockResult lockFile(const TextString& path, LockHandle& handle);
void unlockFile(LockHandle handle);

}  // namespace platform
