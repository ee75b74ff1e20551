// The HTTP client.
//
// One worker thread drives a curl multi handle; the event thread only queues work for it and
// never waits. Every answer, and every event of a download, is posted to the EventQueue under
// the requester's owner, so callbacks run on the event thread between frames, and an answer for a
// released owner is dropped there. `cancel` and `cancelOwner` guarantee that no callback of the
// request runs afterwards, even when its answer is already queued.
//
// Only http and https are spoken, also on redirects. A status of 400 or more is a failure
// (ok false), but its status and body are still handed over. Downloads are written to a
// temporary name beside the destination and renamed into place only when they succeed, so a
// failed or cancelled download never leaves a partial file under the destination's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/event_queue.h"
#include "engine/core/owner.h"

namespace engine {

// Names one request of an Http client; ids are never reused by that client.
using RequestId = std::uint64_t;
inline constexpr RequestId kNoRequest = 0;

struct HttpConfig {
    // Time allowed to open the connection, in milliseconds. Default 10000.
    long connectTimeoutMs = 10000;
    // Time allowed for a whole GET or POST, connecting included, in milliseconds. Default 30000.
    long transferTimeoutMs = 30000;
    // A download fails when no byte has arrived for this long, in milliseconds (rounded up to
    // whole seconds); a download has no overall limit, since the HD pack is large. 0 = never.
    // Default 30000.
    long downloadStallMs = 30000;
    // Largest answer body that get and post keep in memory, in bytes; a larger answer fails.
    // Default 16 MiB.
    std::size_t maxBodyBytes = std::size_t{16} << 20;
    // Sent as the User-Agent header. Default "DrovikRacing/1.0".
    std::string userAgent = "DrovikRacing/1.0";
};

struct HttpResponse {
    // True for a complete answer with a status below 400.
    bool ok = false;
    // The HTTP status of the answer; 0 when no answer arrived.
    long status = 0;
    // The answer body; also given for a status of 400 or more. Empty after a failed transfer.
    std::string body;
    // Why the request failed; empty when ok.
    std::string error;
};

struct DownloadEvent {
    // began: the answer's body starts (sent at most once, before any progress);
    // progress: more of the body has arrived; ended: the download is over, see ok.
    // A transfer that fails before any answer arrives sends only ended.
    enum class Phase { began, progress, ended };
    Phase phase = Phase::began;
    // Bytes of the body received so far.
    std::int64_t bytes = 0;
    // The body size the server announced, in bytes; 0 when it announced none.
    std::int64_t estimatedTotal = 0;
    // ended: the HTTP status; 0 when no answer arrived.
    long status = 0;
    // ended: true when the whole body arrived with a status below 400 and the file is in place.
    bool ok = false;
    // ended and not ok: why.
    std::string error;
    // The destination's file name ("halvaneracing.zip") and its directory.
    std::string fileName;
    std::string directory;
};

class Http {
  public:
    using ResponseCallback = std::function<void(const HttpResponse&)>;
    using DownloadCallback = std::function<void(const DownloadEvent&)>;

    // `queue` must outlive this client. Starts the worker thread.
    Http(EventQueue& queue, HttpConfig config = {});
    // Shuts down: see shutdown().
    ~Http();
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // All calls below are for the event thread. None of them calls back before it returns;
    // after shutdown they return kNoRequest and never call back.

    // GET `url`; `callback` gets the answer once.
    RequestId get(OwnerId owner, const std::string& url, ResponseCallback callback);
    // POST `formBody` as application/x-www-form-urlencoded, unchanged; `callback` gets the
    // answer once. The body is sent as it stands: encode the fields with urlEncode.
    RequestId post(OwnerId owner, const std::string& url, std::string formBody,
                   ResponseCallback callback);
    // GET `url` into the file `destination`, whose directory must exist. `callback` gets
    // began, progress events and one ended. A body of more than `maxBytes` (0: no limit) fails
    // as soon as it announces or reaches that size, and its partial file is removed.
    RequestId download(OwnerId owner, const std::string& url,
                       const std::filesystem::path& destination, DownloadCallback callback,
                       std::uint64_t maxBytes = 0);

    // Abandons the request: its transfer stops and no callback of it runs after this call.
    // Unknown or finished ids are ignored.
    void cancel(RequestId id);
    // cancel() for every outstanding request of `owner`. Releasing an owner already drops its
    // callbacks; this also stops the transfers, which a scene should do when it is left.
    void cancelOwner(OwnerId owner);

    // Requests whose last callback has not run and which were not cancelled. A request of a
    // released owner counts until its dropped answer has passed through the queue.
    std::size_t outstanding() const;

    // Cancels everything and joins the worker thread. Returns promptly: transfers are dropped
    // where they stand. Idempotent.
    void shutdown();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Percent-encodes `text` for a URL query or a form field: every byte except A-Z a-z 0-9 - . _ ~
// becomes %XX (a blank too, as %20).
std::string urlEncode(std::string_view text);

}  // namespace engine
