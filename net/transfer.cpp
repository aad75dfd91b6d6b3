#include "net/transfer.h"

#include <curl/curl.h>

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "net/transfer_result.h"

namespace net {

// The named codes are libcurl's own numbers.
static_assert(kTransferOk == CURLE_OK && kTransferUnsupportedProtocol == CURLE_UNSUPPORTED_PROTOCOL &&
              kTransferFailedInit == CURLE_FAILED_INIT && kTransferCouldNotConnect == CURLE_COULDNT_CONNECT &&
              kTransferPartialFile == CURLE_PARTIAL_FILE && kTransferHttpError == CURLE_HTTP_RETURNED_ERROR &&
              kTransferWriteError == CURLE_WRITE_ERROR && kTransferTimedOut == CURLE_OPERATION_TIMEDOUT &&
              kTransferTooManyRedirects == CURLE_TOO_MANY_REDIRECTS && kTransferEmptyReply == CURLE_GOT_NOTHING &&
              kTransferSendError == CURLE_SEND_ERROR && kTransferReceiveError == CURLE_RECV_ERROR &&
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
// 64 KiB. Larger blocks measured slower and far less steady: the kernel takes
// the disk cache's memory in pieces as large as each write, and large pieces
// more often come from memory a virtual machine's host has taken back and must
// supply again (1 GiB in 256 KiB blocks: 0.6 to 4.4 s; in 64 KiB: 0.6 s).
constexpr std::size_t kWriteBlockBytes = 64 * 1024;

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

namespace {

// Sets every option of one transfer afresh on `curl`; reset keeps the
// handle's open connections, so a later transfer to the same server may
// reuse one.
void configure(CURL* curl, const TextString& url, TransferState& state, const TransferOptions& options) {
    curl_easy_reset(curl);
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
}

// Ends a transfer that libcurl finished with `code`: the gathered rest goes
// to the sink, and the result names the real reason of an abort.
int finish(CURL* curl, TransferState& state, CURLcode code) {
    // What arrived goes to the sink also after a failure, as it would unbuffered.
    if (!flushPending(state) && code == CURLE_OK) code = CURLE_WRITE_ERROR;

    // The callbacks' state dies with the transfer: leave no pointer to it behind.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);

    if (code != CURLE_OK) {
        if (state.stopped) return CURLE_ABORTED_BY_CALLBACK;
        if (state.capExceeded) return CURLE_FILESIZE_EXCEEDED;
    }
    return code;
}

// What is refused before a transfer starts; 0 when it may start.
int refusalBeforeStart(bool valid, std::FILE* sink, const TransferOptions& options) {
    if (!valid) return CURLE_FAILED_INIT;
    if (sink == nullptr) return CURLE_WRITE_ERROR;
    if (options.stop != nullptr && options.stop->load()) return CURLE_ABORTED_BY_CALLBACK;
    return CURLE_OK;
}

}  // namespace

int performTransfer(EasyHandle& handle, const TextString& url, std::FILE* sink,
                    const TransferOptions& options) {
    if (const int refused = refusalBeforeStart(handle.valid(), sink, options)) return refused;
    CURL* curl = handle.get();
    TransferState state{sink, options.maxBytes, options.stop, options.onBody, pendingBuffer()};
    configure(curl, url, state, options);
    return finish(curl, state, curl_easy_perform(curl));
}

namespace {

// One handle of the set, reused transfer after transfer, with the state of
// the transfer it runs.
struct TransferSlot {
    CURL* curl = nullptr;
    std::vector<char> pending;
    std::unique_ptr<TransferState> state;  // set while a transfer runs
    int tag = 0;
};

}  // namespace

struct TransferSet::Impl {
    CURLM* multi = nullptr;
    std::vector<TransferSlot> slots;
    std::deque<Finished> finished;  // ended, not yet returned
    int running = 0;
};

TransferSet::TransferSet(int width) : impl_(new Impl) {
    initLibraryOnce();
    impl_->multi = curl_multi_init();
    impl_->slots.resize(static_cast<std::size_t>(width > 0 ? width : 1));
    for (TransferSlot& slot : impl_->slots) slot.curl = curl_easy_init();
}

TransferSet::~TransferSet() {
    for (TransferSlot& slot : impl_->slots) {
        if (slot.state && impl_->multi != nullptr) curl_multi_remove_handle(impl_->multi, slot.curl);
        if (slot.curl != nullptr) curl_easy_cleanup(slot.curl);
    }
    if (impl_->multi != nullptr) curl_multi_cleanup(impl_->multi);
}

bool TransferSet::valid() const {
    if (impl_->multi == nullptr) return false;
    for (const TransferSlot& slot : impl_->slots) {
        if (slot.curl == nullptr) return false;
    }
    return true;
}

int TransferSet::width() const { return static_cast<int>(impl_->slots.size()); }

int TransferSet::running() const { return impl_->running; }

void TransferSet::start(int tag, const TextString& url, std::FILE* sink, const TransferOptions& options) {
    ++impl_->running;
    TransferSlot* idle = nullptr;
    for (TransferSlot& slot : impl_->slots) {
        if (!slot.state) {
            idle = &slot;
            break;
        }
    }
    int refused = refusalBeforeStart(valid(), sink, options);
    if (refused == CURLE_OK && idle == nullptr) refused = CURLE_FAILED_INIT;  // more than width()
    if (refused != CURLE_OK) {
        impl_->finished.push_back(Finished{tag, refused});
        return;
    }
    idle->pending.clear();
    idle->state.reset(new TransferState{sink, options.maxBytes, options.stop, options.onBody, idle->pending});
    idle->tag = tag;
    configure(idle->curl, url, *idle->state, options);
    if (curl_multi_add_handle(impl_->multi, idle->curl) != CURLM_OK) {
        finish(idle->curl, *idle->state, CURLE_FAILED_INIT);
        idle->state.reset();
        impl_->finished.push_back(Finished{tag, CURLE_FAILED_INIT});
    }
}

TransferSet::Finished TransferSet::waitForOne() {
    for (;;) {
        if (!impl_->finished.empty()) {
            const Finished done = impl_->finished.front();
            impl_->finished.pop_front();
            --impl_->running;
            return done;
        }
        int active = 0;
        curl_multi_perform(impl_->multi, &active);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(impl_->multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            for (TransferSlot& slot : impl_->slots) {
                if (slot.curl != message->easy_handle || !slot.state) continue;
                const CURLcode result = message->data.result;
                curl_multi_remove_handle(impl_->multi, slot.curl);
                impl_->finished.push_back(Finished{slot.tag, finish(slot.curl, *slot.state, result)});
                slot.state.reset();
                break;
            }
        }
        // Each turn runs every transfer's stop check, so a stop request ends
        // even stalled transfers within about the wait.
        if (impl_->finished.empty()) curl_multi_poll(impl_->multi, nullptr, 0, 200, nullptr);
    }
}

}  // namespace net
