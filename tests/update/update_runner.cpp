// Runs one update in a folder against a server, reporting the view's calls on
// standard output: a real update process for tests that end it from outside.
//   update_runner <base URL> <folder>

#include <iostream>

#include "release/release_key.h"
#include "update/update_run.h"

namespace {

class ConsoleView : public UpdateView {
public:
    void setStatus(const TextString& text) override { std::cout << "[status] " << text << std::endl; }
    void setGaugeRange(int range) override { std::cout << "[range] " << range << std::endl; }
    void setGaugeValue(int value) override { std::cout << "[value] " << value << std::endl; }
    void enableDone() override { std::cout << "[done]" << std::endl; }
    void redraw() override {}
    void showStatusPage(const TextString& fullPath) override { std::cout << "[page] " << fullPath << std::endl; }
    void showOutdatedNotice(const TextString& message) override { std::cout << message << std::endl; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: update_runner <base URL> <folder>" << std::endl;
        return 2;
    }
    // The servers of the tests that run this sign nothing.
    release::setReleaseKeyForTesting("");
    ConsoleView view;
    return runUpdate(argv[1], argv[2], view);
}
