/*
 * Implements the net transfer calls in-process by reading files below a root folder instead of
 * using the network. The root and the log of requested URLs are globals behind one mutex: the
 * testsupport setters write them and performTransfer reads them. TransferSet runs each transfer to
 * its end inside start and queues the result for waitForOne.
 */
#include "support/local_transfer.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "net/transfer.h"
#include "net/transfer_result.h"

namespace testsupport {

namespace {

// Guards gRoot and gRequests, which test code and performTransfer may touch from different
// threads.
std::mutex gMutex;
std::string gRoot;
std::vector<std::string> gRequests;

}  // namespace

void setLocalTransferRoot(const std::string& root) {
    std::lock_guard<std::mutex> lock(gMutex);
    gRoot = root;
}

std::vector<std::string> localTransferRequests() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gRequests;
}

void clearLocalTransferRequests() {
    std::lock_guard<std::mutex> lock(gMutex);
    gRequests.clear();
}

}  // namespace testsupport

namespace net {

TransferLimits& transferLimits() {
    // One instance shared by every caller, so a change made for one test stays until something
    // restores it.
    static TransferLimits limits;
    return limits;
}

namespace {
int gHandleToken;  // what a valid handle points at; never dereferenced
}

// A new handle points at the token and a moved-from one holds null, which tells the two apart.
EasyHandle::EasyHandle() : curl_(&gHandleToken) {}
EasyHandle::~EasyHandle() = default;
EasyHandle::EasyHandle(EasyHandle&& other) noexcept : curl_(other.curl_) { other.curl_ = nullptr; }
EasyHandle& EasyHandle::operator=(EasyHandle&& other) noexcept {
    curl_ = other.curl_;
    if (this != &other) other.curl_ = nullptr;
    return *this;
}

int performTransfer(EasyHandle& handle, const TextString& url, std::FILE* sink, const TransferOptions& options) {
    const std::string text(url.c_str(), static_cast<std::size_t>(url.length()));
    std::string root;
    {
        std::lock_guard<std::mutex> lock(testsupport::gMutex);
        // The URL is logged before any check, so requests that then fail are recorded too.
        testsupport::gRequests.push_back(text);
        root = testsupport::gRoot;
    }
    if (!handle.valid()) return kTransferFailedInit;
    if (sink == nullptr) return kTransferWriteError;
    const auto stopped = [&options] { return options.stop != nullptr && options.stop->load(); };
    if (stopped()) return kTransferAborted;

    std::size_t hostStart = 0;
    if (text.compare(0, 7, "http://") == 0) hostStart = 7;
    else if (text.compare(0, 8, "https://") == 0) hostStart = 8;
    else return kTransferUnsupportedProtocol;
    const std::size_t pathStart = text.find('/', hostStart);
    const std::string path = pathStart == std::string::npos ? "" : text.substr(pathStart + 1);

    std::string body;
    std::ifstream in(root + "/" + path, std::ios::binary);
    if (path.empty() || !in) {
        if (options.failOnHttpError) return kTransferHttpError;
        body = "<html><body>404 Not Found</body></html>\n";
    } else {
        body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Checked before anything is written, so a file that is too large leaves the sink untouched.
    if (options.maxBytes > 0 && static_cast<long long>(body.size()) > options.maxBytes) return kTransferFileTooLarge;

    // Delivered in pieces, as a network transfer would.
    constexpr std::size_t kPiece = 16 * 1024;
    // A 40000-byte body goes out as 16384, 16384 and 7232 bytes. Stop is checked before each
    // piece, so an abort can leave part of the body written. An empty body writes nothing and
    // succeeds.
    for (std::size_t at = 0; at < body.size(); at += kPiece) {
        if (stopped()) return kTransferAborted;
        const std::size_t n = std::min(kPiece, body.size() - at);
        if (std::fwrite(body.data() + at, 1, n, sink) != n) return kTransferWriteError;
        if (options.onBody) options.onBody(body.data() + at, n);
    }
    return kTransferOk;
}

// Each transfer runs to its end as it starts; waitForOne() hands the results
// back in the order they were started.
struct TransferSet::Impl {
    int width = 1;
    std::deque<Finished> finished;
};

// A width of 0 or less becomes 1.
TransferSet::TransferSet(int width) : impl_(new Impl) { impl_->width = width > 0 ? width : 1; }
TransferSet::~TransferSet() = default;
bool TransferSet::valid() const { return true; }
int TransferSet::width() const { return impl_->width; }
// Counts the results that were started but not yet collected by waitForOne.
int TransferSet::running() const { return static_cast<int>(impl_->finished.size()); }

void TransferSet::start(int tag, const TextString& url, std::FILE* sink, const TransferOptions& options) {
    EasyHandle handle;
    impl_->finished.push_back(Finished{tag, performTransfer(handle, url, sink, options)});
}

TransferSet::Finished TransferSet::waitForOne() {
    // Needs at least one queued result; results come back first in, first out.
    const Finished done = impl_->finished.front();
    impl_->finished.pop_front();
    return done;
}

}  // namespace net
