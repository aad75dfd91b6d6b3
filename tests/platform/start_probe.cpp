// A small program for the tests of starting other programs.
//   start_probe                     waits until a file "go" appears in its
//       current folder (so the test sees that the start did not wait for it),
//       then writes that folder's path into "started" and ends; it gives up
//       after about ten seconds.
//   start_probe --args <file> ...   writes each further argument into <file>,
//       one per line, and ends with exit status 7.

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc >= 3 && std::strcmp(argv[1], "--args") == 0) {
        std::ofstream out(argv[2], std::ios::binary);
        for (int i = 3; i < argc; ++i) out << argv[i] << '\n';
        return 7;
    }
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
