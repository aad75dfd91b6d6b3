/*
 * Temporary folders for tests. The constructor picks a random unused name under the system
 * temporary folder and creates it for the owner only. The destructor removes the whole tree, first
 * giving the owner its rights back if the plain removal fails. The member functions join relative
 * paths onto the folder and read, write or list files, reporting write problems as non-fatal test
 * failures; readFileBytes and writeFileBytes do the same for any path.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// A test may leave folders without write or search permission behind; give the
// owner full rights again so the removal can reach everything.
void restoreOwnerRights(const fs::path& root)
{
    std::error_code ec;
    // The root is fixed first, since the iterator skips folders it may not enter.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Links are skipped so that no target outside the tree has its permissions changed.
        if (it->is_symlink(ec))
            continue;
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        // A failure on one entry does not end the walk; only an iteration error does.
        ec.clear();
    }
}

}  // namespace

// Made like mkdtemp, on every platform: a random name, created exclusively
// (create_directory reports a folder that exists already), private to the owner.
TempDir::TempDir()
{
    // The generator is shared by every TempDir in the process, so drawing from it is serialised.
    static std::mutex mutex;
    static std::mt19937_64 random(std::random_device{}() ^
                                  static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t n;
        {
            std::lock_guard<std::mutex> lock(mutex);
            n = random();
        }
        char name[32];
        // Uses the top 48 bits of n, which print as exactly 12 hex digits.
        std::snprintf(name, sizeof name, "zephyr-test-%012llx", static_cast<unsigned long long>(n >> 16));
        const fs::path candidate = base / name;
        std::error_code ec;
        // False with no error means the name exists already, so another name is tried; any other
        // error throws.
        if (fs::create_directory(candidate, ec)) {
            // Replace, not add, so the folder ends with owner read, write and search only,
            // whatever the umask gave.
            fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, ec);
            // Forward slashes on every platform, so file() joins alike everywhere.
            path_ = candidate.generic_string();
            return;
        }
        if (ec)
            throw std::runtime_error("TempDir: cannot create " + candidate.string() + ": " + ec.message());
    }
    throw std::runtime_error("TempDir: no free name in " + base.string());
}

TempDir::~TempDir()
{
    std::error_code ec;
    fs::remove_all(path_, ec);
    // A second failure is ignored, so the destructor never throws.
    if (ec) {
        restoreOwnerRights(path_);
        ec.clear();
        fs::remove_all(path_, ec);
    }
}

std::string TempDir::file(const std::string& relative) const
{
    return path_ + "/" + relative;
}

void TempDir::write(const std::string& relative, const std::string& bytes) const
{
    const fs::path target = file(relative);
    std::error_code ec;
    // Errors here are not reported; a missing parent shows up as the stream failing below.
    fs::create_directories(target.parent_path(), ec);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Checked after close so that a failed flush counts too; ADD_FAILURE lets the test go on.
    if (!out)
        ADD_FAILURE() << "TempDir: cannot write " << target.string();
}

std::string TempDir::read(const std::string& relative) const
{
    return readFileBytes(file(relative));
}

bool TempDir::exists(const std::string& relative) const
{
    std::error_code ec;
    // An error while checking counts as not existing.
    return fs::exists(file(relative), ec);
}

void TempDir::makeDir(const std::string& relative) const
{
    std::error_code ec;
    fs::create_directories(file(relative), ec);
    if (ec)
        ADD_FAILURE() << "TempDir: cannot create " << file(relative) << ": " << ec.message();
}

std::vector<std::string> TempDir::listAll() const
{
    std::vector<std::string> names;
    std::error_code ec;
    // An error stops the walk quietly, and what was found so far is returned.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        names.push_back(fs::relative(it->path(), path_).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string readFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

}  // namespace testsupport
