#pragma once

// A loopback HTTP server for tests, started in-process on an ephemeral port of
// 127.0.0.1 (cpp-httplib). It serves files from a folder or from a table of
// routes, can misbehave on request, and records the requests it saw.
// Lookup: an exact route first, then the longest folder prefix, else 404.
// Every connection carries one request (the server closes it afterwards).

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class HttpTestServer {
public:
    HttpTestServer();   // listening when the constructor returns
    ~HttpTestServer();  // releases stalls, stops and joins
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int port() const;
    // "http://127.0.0.1:<port>" followed by `path` (which starts with "/").
    std::string url(const std::string& path = "/") const;

    // Serves every file below `folder` under `urlPrefix` (e.g. "/zephyr/1/").
    void serveFolder(const std::string& urlPrefix, const std::string& folder);
    // A fixed answer for one path: any status with any body.
    void setFile(const std::string& path, const std::string& body, int status = 200,
                 const std::string& contentType = "application/octet-stream");
    // A redirect to `location` (absolute URL or path). A loop: two paths redirecting to each other.
    void setRedirect(const std::string& path, const std::string& location, int status = 302);
    // Accepts the connection and sends nothing until the server is stopped or releaseStalls().
    // Each stalled request holds one of the server's 32 workers until then.
    void setStallBeforeHeaders(const std::string& path);
    // Sends status and headers (Content-Length of `declaredLength`), then stalls.
    void setStallAfterHeaders(const std::string& path, std::size_t declaredLength = 1000);
    // Declares `declaredLength` bytes, sends `firstPart`, then closes the connection.
    void setCutBody(const std::string& path, const std::string& firstPart, std::size_t declaredLength);
    // Sends `body` in chunks of `chunkBytes` with `interval` between them.
    void setTrickle(const std::string& path, const std::string& body, std::size_t chunkBytes,
                    std::chrono::milliseconds interval);
    // Sends bytes for ever (chunked, no Content-Length) until the client goes away.
    void setEndless(const std::string& path);
    // Answers 503 to a request that arrives while `limit` others are being
    // answered, as a host limiting the connections of one address does; 0: no limit.
    void setRequestLimit(int limit);
    // Removes a route set with one of the calls above.
    void removeRoute(const std::string& path);

    // Wakes every stalled handler (they then close their connection).
    void releaseStalls();

    // Paths of the requests seen, in order of arrival.
    std::vector<std::string> requests() const;
    int requestCount(const std::string& path) const;
    void clearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testsupport
