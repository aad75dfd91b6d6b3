#pragma once

// A temporary folder created for one test and removed with everything in it
// when the object goes away.

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder's absolute path with "/" separators, without a trailing separator.
    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string file(const std::string& relative) const;

    // Writes bytes exactly (binary), creating parent folders.
    void write(const std::string& relative, const std::string& bytes) const;
    // Reads bytes exactly; empty when missing.
    std::string read(const std::string& relative) const;
    bool exists(const std::string& relative) const;
    void makeDir(const std::string& relative) const;
    // Files and folders below the folder (recursive, relative with "/", sorted), for
    // "nothing else was written" checks: {"a", "a/b.txt"}.
    std::vector<std::string> listAll() const;

private:
    std::string path_;
};

// Reads a whole file in binary; empty when missing.
std::string readFileBytes(const std::filesystem::path& path);
// Writes bytes exactly (binary), replacing the file; the folder must exist.
void writeFileBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace testsupport
