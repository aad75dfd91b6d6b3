#pragma once

// The transfer settings that every download of the program shares, and an
// owner for libcurl's easy handle.

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>

#include "core/text_string.h"

typedef void CURL;

namespace net {

// Process-wide limits; tests may shorten them before starting transfers.
struct TransferLimits {
    long connectTimeoutSeconds = 15;
    long lowSpeedLimitBytesPerSecond = 1;  // below this for lowSpeedTimeSeconds: code 28
    long lowSpeedTimeSeconds = 30;
};
TransferLimits& transferLimits();

// What differs between transfers.
struct TransferOptions {
    bool failOnHttpError = true;        // HTTP status >= 400 fails with code 22
    long long maxBytes = 0;             // 0: no cap; above it the transfer fails with code 63
    // false: a body whose declared length is above maxBytes is still received
    // up to the cap (the sink keeps the bytes below it), where it fails as any
    // body growing past the cap does.
    bool refuseDeclaredOversize = true;
    const std::atomic<bool>* stop = nullptr;  // when it becomes true the transfer aborts (code 42)
    // Sees every piece of the body, in order, once the transfer has taken it for the sink.
    std::function<void(const char* data, std::size_t size)> onBody;
};

constexpr long long kConfigFileCap = 8LL * 1024 * 1024;
// A news page is small; a larger one could hold the window's view up for long.
constexpr long long kStatusPageCap = 1LL * 1024 * 1024;

// Owns one libcurl easy handle; frees it on every path. Move-only.
class EasyHandle {
public:
    EasyHandle();  // curl_easy_init; valid() is false when that failed
    ~EasyHandle();
    EasyHandle(EasyHandle&& other) noexcept;
    EasyHandle& operator=(EasyHandle&& other) noexcept;
    EasyHandle(const EasyHandle&) = delete;
    EasyHandle& operator=(const EasyHandle&) = delete;

    bool valid() const { return curl_ != nullptr; }
    CURL* get() const { return curl_; }

private:
    CURL* curl_;
};

// Runs one blocking transfer of `url` into the open file `sink` on `handle`,
// with the shared settings (at most 5 redirections, http and https only,
// time-outs, nothing printed by libcurl) and the given options. Returns
// libcurl's result code, named in net/transfer_result.h: 0 on success.
int performTransfer(EasyHandle& handle, const TextString& url, std::FILE* sink,
                    const TransferOptions& options);

// Runs up to `width` transfers at once, each as performTransfer runs one, over
// one shared pool of connections: while the server answers one request the
// program takes in another. For use by one thread.
class TransferSet {
public:
    struct Finished {
        int tag;   // as given to start()
        int code;  // as performTransfer would return it
    };

    explicit TransferSet(int width);
    ~TransferSet();  // aborts whatever still runs; the sinks are left as they are
    TransferSet(const TransferSet&) = delete;
    TransferSet& operator=(const TransferSet&) = delete;

    bool valid() const;  // false when libcurl could not be set up
    int width() const;
    // Started and not yet returned by waitForOne().
    int running() const;

    // Starts a transfer of `url` into `sink`; requires running() < width().
    // `sink` and `options` must stay alive until waitForOne() has returned it.
    void start(int tag, const TextString& url, std::FILE* sink, const TransferOptions& options);
    // Waits until one of the running transfers has ended and returns it, with
    // everything received written to its sink; requires running() > 0.
    Finished waitForOne();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace net
