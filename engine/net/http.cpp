// The worker side of the HTTP client and the hand-over to the event thread.
//
// Two halves share nothing but a command list under a mutex:
// - the event thread keeps the book of outstanding requests (owner and callbacks). The book is
//   held by a shared pointer that every queued event carries, so an event drained after the
//   client is gone finds an empty book and does nothing;
// - the worker owns the curl handles and the transfers. It posts results to the queue and never
//   touches the book.
// A queued event runs its callback only while its id is still in the book, which is what makes
// cancel() final: it removes the id at once, whatever the worker has already posted.
#include "engine/net/http.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/console.h"

namespace engine {

namespace {

// Least time between two progress events of one download; the frame loop drains the queue
// once a frame, so more often would only pile up events.
constexpr auto kProgressInterval = std::chrono::milliseconds(50);
// Redirects followed before a request fails.
constexpr long kMaxRedirects = 5;
// The only protocols spoken, on the first request and on every redirect.
constexpr const char* kProtocols = "http,https";

std::string errnoText(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

}  // namespace

struct Http::Impl {
    // ---- event-thread side ----
    struct Pending {
        OwnerId owner = kAppOwner;
        ResponseCallback onResponse;
        DownloadCallback onDownload;
    };
    // Holds one entry for each request that may still call back. Removing an entry is all it takes
    // to silence a request, since queued events look their id up here before doing anything.
    struct Book {
        std::unordered_map<RequestId, Pending> pending;
    };

    // ---- worker side ----
    enum class Kind { get, post, download };
    struct Transfer {
        Impl* impl = nullptr;
        RequestId id = kNoRequest;
        OwnerId owner = kAppOwner;
        Kind kind = Kind::get;
        std::string url;
        std::string requestBody;     // post only; curl reads it in place
        std::string received;        // get and post: the answer body
        std::uint64_t maxBytes = 0;  // largest body taken; 0: no limit (downloads only)
        bool tooLarge = false;
        // Downloads.
        std::filesystem::path destination;
        std::filesystem::path temporary;
        std::string fileName;
        std::string directory;
        int fd = -1;
        int writeErrno = 0;
        bool began = false;
        bool progressSent = false;
        std::int64_t bytes = 0;
        std::int64_t estimatedTotal = 0;
        std::int64_t bytesAtLastProgress = 0;
        std::chrono::steady_clock::time_point lastProgressAt{};
        // Curl.
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        char errorText[CURL_ERROR_SIZE] = {};
    };
    // Starts and cancels share one queue so that they keep their order: a cancel always reaches
    // the worker after the start it refers to.
    struct Command {
        std::unique_ptr<Transfer> start;  // set: start this transfer
        RequestId cancelId = kNoRequest;  // otherwise: abandon this one
    };

    Impl(EventQueue& queue, HttpConfig config) : queue(queue), config(std::move(config)) {}

    EventQueue& queue;
    const HttpConfig config;
    std::shared_ptr<Book> book = std::make_shared<Book>();
    // Begins at 1 because 0 is kNoRequest, and only counts up, so a late event or cancel cannot
    // hit a newer request.
    RequestId nextId = 1;
    bool globalInitDone = false;
    bool shutDown = false;
    CURLM* multi = nullptr;
    std::thread worker;

    std::mutex mutex;              // guards the two below
    std::deque<Command> commands;  //
    bool stopping = false;         //

    std::unordered_map<RequestId, std::unique_ptr<Transfer>> transfers;  // worker only

    // Event thread.
    RequestId enqueue(std::unique_ptr<Transfer> transfer, Pending pending);
    void sendCancel(RequestId id);

    // Worker thread.
    void run();
    void startTransfer(std::unique_ptr<Transfer> transfer);
    bool configure(Transfer& t);
    void finish(CURL* easy, CURLcode result);
    void abandon(RequestId id);
    void release(Transfer& t, bool keepFile);
    void postResponse(const Transfer& t, HttpResponse response);
    void postDownload(const Transfer& t, DownloadEvent event);
    DownloadEvent downloadEvent(const Transfer& t, DownloadEvent::Phase phase) const;
    std::string failureText(const Transfer& t, CURLcode result) const;

    // Static because curl calls them through plain function pointers; `user` is the Transfer set
    // as CURLOPT_WRITEDATA. Returning anything but the number of bytes offered makes curl fail the
    // transfer.
    static size_t writeBody(char* data, size_t size, size_t count, void* user);
    static size_t writeFile(char* data, size_t size, size_t count, void* user);
};

// ---------------------------------------------------------------- event thread

Http::Http(EventQueue& queue, HttpConfig config)
    : impl_(std::make_unique<Impl>(queue, std::move(config))) {
    // The library and the multi handle are set up before the thread exists, so run() can use
    // `multi` without a lock. If either step fails no thread is started, and enqueue() answers
    // requests with an error itself.
    if (curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {
        impl_->globalInitDone = true;
        impl_->multi = curl_multi_init();
    }
    if (!impl_->multi) {
        console("HTTP: could not start the network library; every request will fail");
        return;
    }
    impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
}

Http::~Http() {
    shutdown();
}

void Http::shutdown() {
    Impl& impl = *impl_;
    if (impl.shutDown) return;
    impl.shutDown = true;
    // Emptied first, so that events already queued, or posted by the worker until it stops, find
    // no entry and run no callback.
    impl.book->pending.clear();
    {
        std::lock_guard lock(impl.mutex);
        impl.stopping = true;
    }
    // Cuts short the worker's wait in curl_multi_poll, which could otherwise hold up the join for
    // as long as a second.
    if (impl.multi) curl_multi_wakeup(impl.multi);
    // The join must come before the clean-up below: on its way out the worker still takes its easy
    // handles off `multi`. The thread is not joinable when the constructor could not start it.
    if (impl.worker.joinable()) impl.worker.join();
    if (impl.multi) curl_multi_cleanup(impl.multi);
    impl.multi = nullptr;
    if (impl.globalInitDone) curl_global_cleanup();
    impl.globalInitDone = false;
}

RequestId Http::Impl::enqueue(std::unique_ptr<Transfer> transfer, Pending pending) {
    // Tested before `multi`, which is also null after shutdown; in the other order a late request
    // would be given an id and a queued failure.
    if (shutDown) return kNoRequest;
    RequestId id = nextId++;
    transfer->impl = this;
    transfer->id = id;
    transfer->owner = pending.owner;
    // The entry goes in before the worker can see the command, so even an instant answer finds its
    // callback. `owner` was copied above because `pending` is moved from here.
    book->pending.emplace(id, std::move(pending));
    if (!multi) {
        // No worker: fail the request through the queue, like any other failure.
        Transfer& t = *transfer;
        if (t.kind == Kind::download) {
            DownloadEvent event = downloadEvent(t, DownloadEvent::Phase::ended);
            event.error = "network library unavailable";
            postDownload(t, std::move(event));
        } else {
            postResponse(t, HttpResponse{false, 0, {}, "network library unavailable"});
        }
        return id;
    }
    {
        std::lock_guard lock(mutex);
        commands.push_back(Command{std::move(transfer), kNoRequest});
    }
    // A wake-up sent while the worker is not polling makes its next poll return at once, so a
    // command queued just after the worker took its batch does not sit out the timeout.
    curl_multi_wakeup(multi);
    return id;
}

void Http::Impl::sendCancel(RequestId id) {
    if (!multi) return;
    {
        std::lock_guard lock(mutex);
        commands.push_back(Command{nullptr, id});
    }
    curl_multi_wakeup(multi);
}

RequestId Http::get(OwnerId owner, const std::string& url, ResponseCallback callback) {
    auto t = std::make_unique<Impl::Transfer>();
    t->kind = Impl::Kind::get;
    t->url = url;
    t->maxBytes = impl_->config.maxBodyBytes;
    return impl_->enqueue(std::move(t), Impl::Pending{owner, std::move(callback), {}});
}

RequestId Http::post(OwnerId owner, const std::string& url, std::string formBody,
                     ResponseCallback callback) {
    auto t = std::make_unique<Impl::Transfer>();
    t->kind = Impl::Kind::post;
    t->url = url;
    t->maxBytes = impl_->config.maxBodyBytes;
    t->requestBody = std::move(formBody);
    return impl_->enqueue(std::move(t), Impl::Pending{owner, std::move(callback), {}});
}

RequestId Http::download(OwnerId owner, const std::string& url,
                         const std::filesystem::path& destination, DownloadCallback callback,
                         std::uint64_t maxBytes) {
    auto t = std::make_unique<Impl::Transfer>();
    t->kind = Impl::Kind::download;
    t->url = url;
    t->maxBytes = maxBytes;
    t->destination = destination;
    t->fileName = destination.filename().string();
    t->directory = destination.parent_path().string();
    return impl_->enqueue(std::move(t), Impl::Pending{owner, {}, std::move(callback)});
}

void Http::cancel(RequestId id) {
    // Erasing from the book silences the callbacks at once; the command only stops the network
    // work, some time later. An id no longer in the book sends no command.
    if (impl_->book->pending.erase(id)) impl_->sendCancel(id);
}

void Http::cancelOwner(OwnerId owner) {
    auto& pending = impl_->book->pending;
    // The ids are collected first because cancel() erases from the very map this loop walks.
    std::vector<RequestId> ids;
    for (const auto& [id, p] : pending)
        if (p.owner == owner) ids.push_back(id);
    for (RequestId id : ids) cancel(id);
}

std::size_t Http::outstanding() const {
    return impl_->book->pending.size();
}

// ---------------------------------------------------------------- hand-over

void Http::Impl::postResponse(const Transfer& t, HttpResponse response) {
    RequestId id = t.id;
    queue.post(t.owner, [book = book, id, response = std::move(response)] {
        auto it = book->pending.find(id);
        if (it == book->pending.end()) return;
        // Moved out and erased before the call, so the callback may start or cancel requests
        // without touching a live entry, and outstanding() no longer counts this one.
        ResponseCallback callback = std::move(it->second.onResponse);
        book->pending.erase(it);
        if (callback) callback(response);
    });
    // Forgets the request when its owner was released and the answer above was dropped.
    queue.post(kAppOwner, [book = book, id] { book->pending.erase(id); });
}

void Http::Impl::postDownload(const Transfer& t, DownloadEvent event) {
    RequestId id = t.id;
    bool last = event.phase == DownloadEvent::Phase::ended;
    // Several events of one download can be queued together, so the entry has to survive until the
    // one marked `last`. If the callback cancels on a progress event, the later ones find no entry
    // and return.
    queue.post(t.owner, [book = book, id, last, event = std::move(event)] {
        auto it = book->pending.find(id);
        if (it == book->pending.end()) return;
        // A copy, so that the callback may cancel its own request.
        DownloadCallback callback = it->second.onDownload;
        if (last) book->pending.erase(it);
        if (callback) callback(event);
    });
    if (last) queue.post(kAppOwner, [book = book, id] { book->pending.erase(id); });
}

DownloadEvent Http::Impl::downloadEvent(const Transfer& t, DownloadEvent::Phase phase) const {
    DownloadEvent event;
    event.phase = phase;
    event.bytes = t.bytes;
    event.estimatedTotal = t.estimatedTotal;
    event.fileName = t.fileName;
    event.directory = t.directory;
    return event;
}

// ---------------------------------------------------------------- worker thread

void Http::Impl::run() {
    for (;;) {
        std::deque<Command> batch;
        {
            std::lock_guard lock(mutex);
            if (stopping) break;
            // Swapping empties the shared list in one short step, so the event thread is not held
            // up by the lock while files are opened and handles configured.
            batch.swap(commands);
        }
        for (auto& command : batch) {
            if (command.start)
                startTransfer(std::move(command.start));
            else
                abandon(command.cancelId);
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        // finish() gets the handle and result as copies, because the message itself stops being
        // valid once finish() removes the handle from `multi`.
        while (CURLMsg* message = curl_multi_info_read(multi, &left))
            if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Shutting down: drop every transfer where it stands.
    while (!transfers.empty()) abandon(transfers.begin()->first);
}

// Ends in one of two ways: the transfer is in `transfers` and finish() or abandon() will end it,
// or a failure has been posted and the Transfer dies on return. The early returns before
// curl_easy_init() skip release(), since they hold neither an open file nor a handle.
void Http::Impl::startTransfer(std::unique_ptr<Transfer> transfer) {
    Transfer& t = *transfer;
    if (t.kind == Kind::download) {
        if (t.fileName.empty()) {
            DownloadEvent event = downloadEvent(t, DownloadEvent::Phase::ended);
            event.error = "download destination has no file name";
            postDownload(t, std::move(event));
            return;
        }
        // For "packs/hd.zip" and id 7 this gives "packs/.hd.zip.7.part". The same directory lets
        // finish() use a plain rename, which does not work across file systems, and the id keeps
        // two downloads to one destination apart.
        t.temporary =
            t.destination.parent_path() / ("." + t.fileName + "." + std::to_string(t.id) + ".part");
        t.fd = ::open(t.temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                      0644);
        if (t.fd < 0) {
            DownloadEvent event = downloadEvent(t, DownloadEvent::Phase::ended);
            event.error = errnoText("cannot write " + t.temporary.string(), errno);
            postDownload(t, std::move(event));
            return;
        }
    }
    t.easy = curl_easy_init();
    if (!t.easy || !configure(t) || curl_multi_add_handle(multi, t.easy) != CURLM_OK) {
        std::string why = "cannot set up the request";
        if (t.kind == Kind::download) {
            DownloadEvent event = downloadEvent(t, DownloadEvent::Phase::ended);
            event.error = why;
            postDownload(t, std::move(event));
        } else {
            postResponse(t, HttpResponse{false, 0, {}, why});
        }
        // Also deletes the temporary file just created. Must come after the event is posted only
        // in the sense that `t` has to be alive for both; it is destroyed at the return.
        release(t, false);
        return;
    }
    // The map takes over the pointer while the Transfer stays where it is, so the address that
    // configure() gave curl remains valid.
    transfers.emplace(t.id, std::move(transfer));
}

bool Http::Impl::configure(Transfer& t) {
    CURL* e = t.easy;
    bool fine = true;
    // Once one option fails `fine` stays false, though the later options are still set.
    // CURLOPT_QUICK_EXIT is set outside this check, so being refused does not fail the request.
    auto set = [&](CURLcode code) { fine = fine && code == CURLE_OK; };
    set(curl_easy_setopt(e, CURLOPT_URL, t.url.c_str()));
    set(curl_easy_setopt(e, CURLOPT_PRIVATE, &t));
    set(curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText));
    set(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
    set(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, kProtocols));
    set(curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols));
    set(curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L));
    set(curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects));
    set(curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, config.connectTimeoutMs));
    set(curl_easy_setopt(e, CURLOPT_USERAGENT, config.userAgent.c_str()));
    // Cancelling or shutting down must not wait for a name look-up that hangs.
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
    if (t.kind == Kind::download) {
        set(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::writeFile));
        set(curl_easy_setopt(e, CURLOPT_WRITEDATA, &t));
        // Curl gives up when the speed stays below 1 byte per second for this many seconds. Adding
        // 999 rounds up: 30000 ms gives 30, 1500 ms gives 2, and 1 ms gives 1 rather than 0, which
        // would switch the limit off.
        if (config.downloadStallMs > 0) {
            set(curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L));
            set(curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, (config.downloadStallMs + 999) / 1000));
        }
    } else {
        set(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::writeBody));
        set(curl_easy_setopt(e, CURLOPT_WRITEDATA, &t));
        set(curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, config.transferTimeoutMs));
    }
    // The size is given explicitly, so the body may hold zero bytes. Curl does not copy it:
    // `requestBody` must not change until the handle is gone.
    if (t.kind == Kind::post) {
        set(curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(t.requestBody.size())));
        set(curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.requestBody.data()));
        // Curl would otherwise add "Expect: 100-continue" to larger bodies and wait for the
        // server's go-ahead; the game's server is not asked to give one.
        t.headers = curl_slist_append(nullptr, "Expect:");
        // The caller sees this as a failed set-up and calls release(), so nothing is freed here.
        if (!t.headers) return false;
        set(curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers));
    }
    return fine;
}

size_t Http::Impl::writeBody(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    size_t n = size * count;
    if (t.received.size() + n > t.maxBytes) {
        t.tooLarge = true;
        return 0;  // aborts the transfer
    }
    t.received.append(data, n);
    return n;
}

size_t Http::Impl::writeFile(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    Impl& impl = *t.impl;
    size_t n = size * count;
    if (!t.began) {
        t.began = true;
        curl_off_t length = -1;
        if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
            length > 0)
            t.estimatedTotal = length;
        impl.postDownload(t, impl.downloadEvent(t, DownloadEvent::Phase::began));
    }
    // Also a body that announces no size, or a smaller one than it sends, stops at the limit.
    const auto after = static_cast<std::uint64_t>(t.bytes) + n;
    if (t.maxBytes > 0 &&
        (after > t.maxBytes || static_cast<std::uint64_t>(t.estimatedTotal) > t.maxBytes)) {
        t.tooLarge = true;
        return 0;  // aborts the transfer
    }
    for (size_t done = 0; done < n;) {
        ssize_t wrote = ::write(t.fd, data + done, n - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            t.writeErrno = errno;
            return 0;  // aborts the transfer
        }
        done += static_cast<size_t>(wrote);
    }
    t.bytes += static_cast<std::int64_t>(n);
    auto now = std::chrono::steady_clock::now();
    if (!t.progressSent || now - t.lastProgressAt >= kProgressInterval) {
        t.progressSent = true;
        t.bytesAtLastProgress = t.bytes;
        t.lastProgressAt = now;
        impl.postDownload(t, impl.downloadEvent(t, DownloadEvent::Phase::progress));
    }
    return n;
}

std::string Http::Impl::failureText(const Transfer& t, CURLcode result) const {
    if (t.tooLarge) return "answer larger than " + std::to_string(t.maxBytes) + " bytes";
    if (t.writeErrno) return errnoText("cannot write " + t.temporary.string(), t.writeErrno);
    if (t.errorText[0]) return t.errorText;
    return curl_easy_strerror(result);
}

void Http::Impl::finish(CURL* easy, CURLcode result) {
    Transfer* found = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &found);
    if (!found) return;
    Transfer& t = *found;
    // Copied because erasing the map entry destroys `t`.
    const RequestId id = t.id;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    bool transferred = result == CURLE_OK;

    if (t.kind != Kind::download) {
        HttpResponse response;
        response.status = status;
        if (!transferred) {
            response.error = failureText(t, result);
        } else {
            response.body = std::move(t.received);
            // Curl counts a 404 as a completed transfer, so the status is judged separately here:
            // the body is kept, but `ok` is false and `error` names the status.
            response.ok = status < 400;
            if (!response.ok) response.error = "HTTP status " + std::to_string(status);
        }
        postResponse(t, std::move(response));
        release(t, false);
        transfers.erase(id);
        return;
    }

    // Built now but posted last, so that a missing `began` or final progress event can go in front
    // of it, and the file is already in place when the callback hears of success.
    DownloadEvent ended = downloadEvent(t, DownloadEvent::Phase::ended);
    ended.status = status;
    bool keep = false;
    if (!transferred) {
        ended.error = failureText(t, result);
    } else if (status >= 400) {
        ended.error = "HTTP status " + std::to_string(status);
    } else {
        // The answer is complete: make it durable, then put it in place in one step.
        int fd = t.fd;
        // Ownership passes to the local `fd`, which is closed below in both cases; release() must
        // not close that number again, as it may by then belong to another file.
        t.fd = -1;
        // Close whatever fsync says, keeping the first error.
        int writeError = ::fsync(fd) != 0 ? errno : 0;
        if (::close(fd) != 0 && writeError == 0) writeError = errno;
        if (writeError != 0) {
            ended.error = errnoText("cannot write " + t.temporary.string(), writeError);
        } else if (std::rename(t.temporary.c_str(), t.destination.c_str()) != 0) {
            ended.error = errnoText("cannot rename into " + t.destination.string(), errno);
        } else {
            // Set only after the rename, when the temporary name no longer exists. On the other
            // paths it stays false and release() deletes the temporary file, including an error
            // page stored for a status of 400 or more.
            keep = true;
            ended.ok = true;
        }
    }
    if (transferred) {
        // Covers an answer without a body, for which writeFile() did not send `began`.
        if (!t.began) postDownload(t, downloadEvent(t, DownloadEvent::Phase::began));
        // Reports what arrived inside the last 50 ms: if the last event said 100000 bytes and
        // 120000 came in all, one more event brings the count up to date.
        if (keep && t.bytes != t.bytesAtLastProgress)
            postDownload(t, downloadEvent(t, DownloadEvent::Phase::progress));
    }
    postDownload(t, std::move(ended));
    release(t, keep);
    transfers.erase(id);
}

// Posts nothing, because the book entry was removed before the command was sent. The id may well
// be unknown: the transfer can finish, or fail to start, before the cancel gets here.
void Http::Impl::abandon(RequestId id) {
    auto it = transfers.find(id);
    if (it == transfers.end()) return;
    release(*it->second, false);
    transfers.erase(it);
}

// The handle leaves `multi` before it is cleaned up, as curl requires, and the header list is
// freed only after the handle that used it. Also works on a Transfer that was only partly set up,
// since each resource is tested first.
void Http::Impl::release(Transfer& t, bool keepFile) {
    if (t.easy) {
        curl_multi_remove_handle(multi, t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
    }
    if (t.headers) curl_slist_free_all(t.headers);
    t.headers = nullptr;
    if (t.fd >= 0) ::close(t.fd);
    t.fd = -1;
    if (!keepFile && !t.temporary.empty()) ::unlink(t.temporary.c_str());
}

// ---------------------------------------------------------------- helpers

std::string urlEncode(std::string_view text) {
    std::string out;
    // curl_easy_escape takes an int length; long texts go through in pieces.
    constexpr std::size_t kPiece = 1 << 20;
    for (std::size_t at = 0; at < text.size(); at += kPiece) {
        // The loop body never sees an empty piece, which matters because curl_easy_escape takes
        // length 0 to mean a zero-terminated string. Cutting inside a multi-byte character does no
        // harm, as each byte is encoded by itself.
        std::string_view piece = text.substr(at, kPiece);
        char* escaped = curl_easy_escape(nullptr, piece.data(), static_cast<int>(piece.size()));
        // A failure discards the pieces done so far, so the caller gets an empty text and not a
        // shortened one.
        if (!escaped) return {};
        out += escaped;
        curl_free(escaped);
    }
    return out;
}

}  // namespace engine
