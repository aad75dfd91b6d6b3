// A small program for the tests of starting the client: it waits until a file
// "go" appears in its current folder (so the test sees that the start did not
// wait for it), then writes that folder's path into "started" and ends. It
// gives up after about ten seconds.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

int main() {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (int i = 0; i < 200 && !fs::exists("go", ec); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!fs::exists("go", ec)) return 1;
    const fs::path here = fs::current_path(ec);
    {
        std::ofstream out("started.part", std::ios::binary);
        out << here.string();
    }
    fs::rename("started.part", "started", ec);  // appears whole
    return 0;
}
