#include "net/transfer.h"

#include <curl/curl.h>

#include <mutex>
#include <vector>

#include "net/transfer_result.h"

namespace net {

// The named codes are libcurl's own numbers.
static_assert(kTransferOk == CURLE_OK && kTransferUnsupportedProtocol == CURLE_UNSUPPORTED_PROTOCOL &&
              kTransferFailedInit == CURLE_FAILED_INIT && kTransferCouldNotConnect == CURLE_COULDNT_CONNECT &&
              kTransferPartialFile == CURLE_PARTIAL_FILE && kTransferHttpError == CURLE_HTTP_RETURNED_ERROR &&
              kTransferWriteError == CURLE_WRITE_ERROR && kTransferTimedOut == CURLE_OPERATION_TIMEDOUT &&
              kTransferTooManyRedirects == CURLE_TOO_MANY_REDIRECTS &&
              kTransferAborted == CURLE_ABORTED_BY_CALLBACK && kTransferFileTooLarge == CURLE_FILESIZE_EXCEEDED,
              "transfer result codes must match libcurl's");

TransferLimits& transferLimits() {
    static TransferLimits limits;
    return limits;
}

namespace {

// libcurl's global set-up is done once, explicitly, so that it never races
// with a transfer started on another thread.
void initLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

constexpr long kReceiveBufferBytes = 512L * 1024;
// libcurl hands the body over in pieces of at most 16 KiB, whatever its receive
// buffer. Written one by one through a FILE's small buffer, each piece costs
// two system calls; gathered here, a large body reaches the sink in blocks of
// 256 KiB, small enough to be copied to the disk cache while still in the
// processor's cache (1 MiB blocks measured slower).
constexpr std::size_t kWriteBlockBytes = 256 * 1024;

// What the callbacks of one transfer share.
struct TransferState {
    std::FILE* sink;
    long long maxBytes;
    const std::atomic<bool>* stop;
    const std::function<void(const char*, std::size_t)>& onBody;
    std::vector<char>& pending;  // received, not yet handed to the sink
    long long written = 0;
    bool capExceeded = false;
    bool stopped = false;
};

// Hands the gathered bytes to the sink; false on a write error.
bool flushPending(TransferState& state) {
    if (state.pending.empty()) return true;
    const std::size_t size = state.pending.size();
    const bool ok = std::fwrite(state.pending.data(), 1, size, state.sink) == size;
    state.pending.clear();
    return ok;
}

// The gathering buffer of this thread, kept between transfers so that many
// small files do not allocate one each.
std::vector<char>& pendingBuffer() {
    thread_local std::vector<char> buffer;
    buffer.clear();
    return buffer;
}

bool stopRequested(const TransferState& state) {
    return state.stop != nullptr && state.stop->load();
}

// Writes the body into the sink, counting bytes so that a body without a
// Content-Length still stops at the cap. Returning less than `n` makes libcurl
// abort with a write error, which performTransfer maps to the real reason.
size_t writeBody(char* data, size_t size, size_t count, void* userdata) {
    TransferState& state = *static_cast<TransferState*>(userdata);
    const size_t n = size * count;
    if (stopRequested(state)) {
        state.stopped = true;
        return 0;
    }
    if (state.maxBytes > 0 && state.written + static_cast<long long>(n) > state.maxBytes) {
        state.capExceeded = true;
        return 0;
    }
    if (state.pending.size() + n > kWriteBlockBytes && !flushPending(state)) return 0;
    if (n >= kWriteBlockBytes) {
        if (std::fwrite(data, 1, n, state.sink) != n) return 0;
    } else {
        if (state.pending.capacity() < kWriteBlockBytes) state.pending.reserve(kWriteBlockBytes);
        state.pending.insert(state.pending.end(), data, data + n);
    }
    state.written += static_cast<long long>(n);
    if (state.onBody && n > 0) state.onBody(data, n);
    return n;
}

// Called at least about once a second, also while nothing arrives, so a stop
// request ends even a stalled transfer promptly.
int checkStop(void* userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    TransferState& state = *static_cast<TransferState*>(userdata);
    if (stopRequested(state)) {
        state.stopped = true;
        return 1;
    }
    return 0;
}

}  // namespace

EasyHandle::EasyHandle() : curl_(nullptr) {
    initLibraryOnce();
    curl_ = curl_easy_init();
}

EasyHandle::~EasyHandle() {
    if (curl_ != nullptr) curl_easy_cleanup(curl_);
}

EasyHandle::EasyHandle(EasyHandle&& other) noexcept : curl_(other.curl_) { other.curl_ = nullptr; }

EasyHandle& EasyHandle::operator=(EasyHandle&& other) noexcept {
    if (this != &other) {
        if (curl_ != nullptr) curl_easy_cleanup(curl_);
        curl_ = other.curl_;
        other.curl_ = nullptr;
    }
    return *this;
}

int performTransfer(EasyHandle& handle, const TextString& url, std::FILE* sink,
                    const TransferOptions& options) {
    if (!handle.valid()) return CURLE_FAILED_INIT;
    if (sink == nullptr) return CURLE_WRITE_ERROR;
    if (options.stop != nullptr && options.stop->load()) return CURLE_ABORTED_BY_CALLBACK;

    CURL* curl = handle.get();
    // Every option is set afresh for each transfer; reset keeps the handle's
    // open connections, so a second transfer to the same server may reuse one.
    curl_easy_reset(curl);

    TransferState state{sink, options.maxBytes, options.stop, options.onBody, pendingBuffer()};
    const TransferLimits limits = transferLimits();

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, options.failOnHttpError ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedLimitBytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedTimeSeconds);
    // A large receive buffer reads a fast connection in few system calls;
    // 512 KiB is the most libcurl takes.
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    // Signals cannot be used for time-outs in a threaded program.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // libcurl prints nothing of its own: no verbose output, and the progress
    // meter is replaced by the stop check (or stays off).
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
    if (options.stop != nullptr) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkStop);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    } else {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    }
    if (options.maxBytes > 0 && options.refuseDeclaredOversize) {
        // Refuses a declared length above the cap before any byte is stored.
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(options.maxBytes));
    }

    CURLcode code = curl_easy_perform(curl);
    // What arrived goes to the sink also after a failure, as it would unbuffered.
    if (!flushPending(state) && code == CURLE_OK) code = CURLE_WRITE_ERROR;

    // The callbacks' state dies with this call: leave no pointer to it behind.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);

    if (code != CURLE_OK) {
        if (state.stopped) return CURLE_ABORTED_BY_CALLBACK;
        if (state.capExceeded) return CURLE_FILESIZE_EXCEEDED;
    }
    return code;
}

}  // namespace net
