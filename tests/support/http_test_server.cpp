/*
 * Runs an HTTP server in a background thread on a loopback port for tests, answering each GET from
 * a route table or, failing that, from files under mounted folders. Each route kind produces one
 * misbehaviour: a stall before or after the headers, a cut or trickled body, or endless data.
 * Routes, folder mounts, recorded paths, the stall generation and the request count all live in
 * Impl behind one mutex. A condition variable wakes stalled and pausing handlers when
 * releaseStalls() bumps the generation or the destructor sets stopping. Each request copies its
 * route under the lock, so a setter affects only later requests.
 */
#include "support/http_test_server.h"

#include <httplib.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace testsupport {

namespace {

enum class RouteKind { File, Redirect, StallBeforeHeaders, StallAfterHeaders, CutBody, Trickle, Endless };

// One prepared answer. Which fields are used depends on kind: declaredLength for a stall after
// headers and a cut body, chunkBytes and interval for a trickle, location for a redirect.
struct Route {
    RouteKind kind = RouteKind::File;
    std::string body;  // the answer, the first part of a cut body, or the trickled body
    int status = 200;
    std::string contentType = "application/octet-stream";
    std::string location;
    std::size_t declaredLength = 0;
    std::size_t chunkBytes = 1;
    std::chrono::milliseconds interval{0};
};

// Reads a whole file, or reports that it is not a readable regular file.
bool readWholeFile(const std::filesystem::path& path, std::string& out)
{
    std::error_code ec;
    // The error_code overload turns a missing path or a permission error into false instead of an
    // exception; folders are refused too.
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end of the file sets eof and fail, which are expected, so only bad() marks a
    // read error.
    return !in.bad();
}

// A relative path that stays inside its folder: no "..", no absolute part.
bool staysInside(const std::string& relative)
{
    // An empty remainder means the request named the mount prefix itself, which then gets 404;
    // "a/../../x" is refused because one of its parts is "..".
    if (relative.empty() || relative.front() == '/')
        return false;
    for (const auto& part : std::filesystem::path(relative))
        if (part == "..")
            return false;
    return true;
}

}  // namespace

// Apart from server, listener and port, every field is guarded by mutex; port is set once in the
// constructor before any request.
struct HttpTestServer::Impl {
    httplib::Server server;
    std::thread listener;
    int port = -1;

    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    unsigned long stallGeneration = 0;  // bumped by releaseStalls()
    std::map<std::string, Route> routes;
    std::map<std::string, std::string> folders;  // URL prefix -> folder
    std::vector<std::string> seen;
    int requestLimit = 0;    // 0: none
    int activeRequests = 0;  // being answered

    // Balances the increment made in the pre-routing handler; for a request it runs either from
    // handle's Done guard or from the trickle's last chunk, never both.
    void endRequest()
    {
        std::lock_guard<std::mutex> lock(mutex);
        --activeRequests;
    }

    // Blocks until releaseStalls() or shutdown; `generation` is the value seen at the start.
    void waitForRelease(unsigned long generation)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate compares against the generation captured when the request began, so a
        // release between then and this wait still ends it, while a stall that begins after a
        // release waits for the next one.
        wake.wait(lock, [&] { return stopping || stallGeneration != generation; });
    }

    // Sleeps for `duration` unless the server shuts down first; false when it does.
    bool pause(std::chrono::milliseconds duration)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // wait_for with a predicate returns true when stopping became true, so the negation gives
        // false on shutdown and true after a full pause.
        return !wake.wait_for(lock, duration, [&] { return stopping; });
    }

    void setRoute(const std::string& path, Route route)
    {
        std::lock_guard<std::mutex> lock(mutex);
        routes[path] = std::move(route);
    }

    bool isStopping() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return stopping;
    }

    void handle(const httplib::Request& req, httplib::Response& res);
    bool serveFromFolder(const std::string& path, httplib::Response& res) const;
};

bool HttpTestServer::Impl::serveFromFolder(const std::string& path, httplib::Response& res) const
{
    // The prefix and folder are copied under the lock and the file is read after it is released,
    // so a slow read does not block other requests.
    std::string prefix;
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& [candidate, dir] : folders) {
            // The longest matching prefix wins, so nested mounts behave.
            if (path.compare(0, candidate.size(), candidate) == 0 && candidate.size() > prefix.size()) {
                prefix = candidate;
                folder = dir;
            }
        }
    }
    if (folder.empty())
        return false;
    const std::string relative = path.substr(prefix.size());
    std::string bytes;
    if (!staysInside(relative) || !readWholeFile(std::filesystem::path(folder) / relative, bytes))
        return false;
    res.status = 200;
    res.set_content(bytes, "application/octet-stream");
    return true;
}

void HttpTestServer::Impl::handle(const httplib::Request& req, httplib::Response& res)
{
    // The route is copied, not referenced, so a setter or removeRoute called during the request
    // cannot change or free it.
    Route route;
    bool isRoute = false;
    unsigned long generation = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = routes.find(req.path);
        if (found != routes.end()) {
            route = found->second;
            isRoute = true;
        }
        generation = stallGeneration;
    }
    // A request stops counting against the limit just before its last bytes
    // go out, so the client never starts its next request before that: a
    // trickle when it sends its last chunk, any other answer here.
    const bool countedUntilLastChunk = isRoute && route.kind == RouteKind::Trickle && !route.body.empty();
    // Ends the count on every way out of handle, including the early return for folder files and
    // 404.
    struct Done {
        Impl& impl;
        bool counted;
        ~Done() {
            if (counted) impl.endRequest();
        }
    } done{*this, !countedUntilLastChunk};

    if (!isRoute) {
        if (!serveFromFolder(req.path, res)) {
            res.status = 404;
            res.set_content("not found", "text/plain");
        }
        return;
    }

    switch (route.kind) {
    case RouteKind::File:
        res.status = route.status;
        res.set_content(route.body, route.contentType);
        break;
    case RouteKind::Redirect:
        res.status = route.status;
        res.set_header("Location", route.location);
        break;
    case RouteKind::StallBeforeHeaders:
        // This blocks the worker thread before any status or header has been sent.
        waitForRelease(generation);
        // Once woken, drop the connection instead of answering.
        res.status = 200;
        res.set_content_provider(1, route.contentType,
                                 [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
        break;
    case RouteKind::StallAfterHeaders:
        res.status = 200;
        // The headers go out with declaredLength as the content length, then the provider blocks;
        // returning false after the release ends the connection with no body.
        res.set_content_provider(route.declaredLength, route.contentType,
                                 [this, generation](std::size_t, std::size_t, httplib::DataSink&) {
                                     waitForRelease(generation);
                                     return false;
                                 });
        break;
    case RouteKind::CutBody:
        res.status = 200;
        // Sending only the first part and then returning false leaves the client short of the
        // declared length, so "abc" of 100 gives curl CURLE_PARTIAL_FILE.
        res.set_content_provider(route.declaredLength, route.contentType,
                                 [part = route.body](std::size_t, std::size_t, httplib::DataSink& sink) {
                                     if (!part.empty())
                                         sink.write(part.data(), part.size());
                                     return false;
                                 });
        break;
    case RouteKind::Trickle:
        res.status = 200;
        res.set_content_provider(
            route.body.size(), route.contentType,
            [this, route](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                // A pause comes before every chunk but the first, so 20 bytes in 4-byte chunks
                // pause four times; a shutdown during a pause ends the transfer.
                if (offset > 0 && !pause(route.interval))
                    return false;
                // The chunk is the smallest of the chunk size, what httplib asks for, and what
                // remains of the body.
                const std::size_t n = std::min({route.chunkBytes, length, route.body.size() - offset});
                // The slot is released before the last bytes are written, so a client that starts
                // its next request after reading them finds the slot already free.
                if (offset + n == route.body.size())
                    endRequest();
                return sink.write(route.body.data() + offset, n);
            });
        break;
    case RouteKind::Endless:
        res.status = 200;
        res.set_chunked_content_provider(route.contentType, [this](std::size_t, httplib::DataSink& sink) {
            // A shared 4 KiB block that is written again and again; the stream ends only on
            // shutdown or when a write to the client fails.
            static const std::string block(4096, 'z');
            if (isStopping())
                return false;
            return sink.write(block.data(), block.size());
        });
        break;
    }
}

HttpTestServer::HttpTestServer() : impl_(std::make_unique<Impl>())
{
    Impl& impl = *impl_;
    // Stalled handlers each hold a worker; leave plenty for the requests that follow.
    impl.server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // One request per connection, so an idle client connection never delays shutdown.
    impl.server.set_keep_alive_max_count(1);
    // Combined with a single request per connection, an idle connection can hold up stop() for at
    // most about one second.
    impl.server.set_keep_alive_timeout(1);
    // Every path is recorded, including requests turned away. When the limit is reached, the
    // request gets 503 and never reaches handle, so it is not counted.
    impl.server.set_pre_routing_handler([&impl](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(impl.mutex);
        impl.seen.push_back(req.path);
        if (impl.requestLimit > 0 && impl.activeRequests >= impl.requestLimit) {
            res.status = 503;
            res.set_content("busy", "text/plain");
            return httplib::Server::HandlerResponse::Handled;
        }
        // Counted until its last bytes are handed over (see handle()).
        ++impl.activeRequests;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // ".*" sends every GET path to handle, which picks between route, folder and 404.
    impl.server.Get(".*", [&impl](const httplib::Request& req, httplib::Response& res) { impl.handle(req, res); });

    impl.port = impl.server.bind_to_any_port("127.0.0.1");
    // A port of zero or below means binding failed.
    if (impl.port <= 0)
        throw std::runtime_error("HttpTestServer: cannot bind a port on 127.0.0.1");
    impl.listener = std::thread([&impl] { impl.server.listen_after_bind(); });
    // stop() before the server runs would leave the listener blocked, so wait for it here.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!impl.server.is_running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            // Detached before throwing, because destroying a joinable std::thread calls
            // std::terminate.
            impl.listener.detach();
            throw std::runtime_error("HttpTestServer: the listener did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// stopping is set and waiters are woken before stop(), so handlers blocked in a stall, a pause or
// an endless stream return; the listener can then be joined.
HttpTestServer::~HttpTestServer()
{
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stopping = true;
        ++impl_->stallGeneration;
    }
    impl_->wake.notify_all();
    impl_->server.stop();
    if (impl_->listener.joinable())
        impl_->listener.join();
}

int HttpTestServer::port() const
{
    return impl_->port;
}

std::string HttpTestServer::url(const std::string& path) const
{
    // path should begin with "/", since it is appended straight after the port.
    return "http://127.0.0.1:" + std::to_string(impl_->port) + path;
}

void HttpTestServer::serveFolder(const std::string& urlPrefix, const std::string& folder)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Mounting the same prefix again replaces its folder.
    impl_->folders[urlPrefix] = folder;
}

void HttpTestServer::setFile(const std::string& path, const std::string& body, int status,
                             const std::string& contentType)
{
    Route r;
    r.kind = RouteKind::File;
    r.body = body;
    r.status = status;
    r.contentType = contentType;
    impl_->setRoute(path, std::move(r));
}

void HttpTestServer::setRequestLimit(int limit)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Zero or a negative limit turns the check off, because the pre-routing handler tests limit >
    // 0.
    impl_->requestLimit = limit;
}

void HttpTestServer::setRedirect(const std::string& path, const std::string& location, int status)
{
    Route r;
    r.kind = RouteKind::Redirect;
    r.location = location;
    r.status = status;
    impl_->setRoute(path, std::move(r));
}

void HttpTestServer::setStallBeforeHeaders(const std::string& path)
{
    Route r;
    r.kind = RouteKind::StallBeforeHeaders;
    impl_->setRoute(path, std::move(r));
}

void HttpTestServer::setStallAfterHeaders(const std::string& path, std::size_t declaredLength)
{
    Route r;
    r.kind = RouteKind::StallAfterHeaders;
    r.declaredLength = declaredLength;
    impl_->setRoute(path, std::move(r));
}

void HttpTestServer::setCutBody(const std::string& path, const std::string& firstPart, std::size_t declaredLength)
{
    Route r;
    r.kind = RouteKind::CutBody;
    r.body = firstPart;
    r.declaredLength = declaredLength;
    impl_->setRoute(path, std::move(r));
}

void HttpTestServer::setTrickle(const std::string& path, const std::string& body, std::size_t chunkBytes,
                                std::chrono::milliseconds interval)
{
    Route r;
    r.kind = RouteKind::Trickle;
    r.body = body;
    // A chunk size of zero would never make progress, so it is raised to 1.
    r.chunkBytes = chunkBytes == 0 ? 1 : chunkBytes;
    r.interval = interval;
    impl_->setRoute(path, std::move(r));
}

void HttpTestServer::setEndless(const std::string& path)
{
    Route r;
    r.kind = RouteKind::Endless;
    impl_->setRoute(path, std::move(r));
}

void HttpTestServer::removeRoute(const std::string& path)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Once the route is removed, a mounted folder can answer the path again.
    impl_->routes.erase(path);
}

void HttpTestServer::releaseStalls()
{
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        // Every handler waiting now holds the old generation and wakes; stalls that start later
        // wait again.
        ++impl_->stallGeneration;
    }
    impl_->wake.notify_all();
}

std::vector<std::string> HttpTestServer::requests() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // A copy is returned, so the caller can read it while requests keep arriving.
    return impl_->seen;
}

int HttpTestServer::requestCount(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    int n = 0;
    for (const auto& p : impl_->seen)
        if (p == path)
            ++n;
    return n;
}

void HttpTestServer::clearRequests()
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Only the recorded paths are cleared; requests still in progress keep counting against the
    // limit.
    impl_->seen.clear();
}

}  // namespace testsupport
