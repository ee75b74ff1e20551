/*
 * Builds the form bodies, sends them through engine::Http and turns each answer into a typed
 * result or a failure for the caller's handler. The POST requests share one private helper that
 * puts the folder address before the page name, while the download is a GET and builds its own
 * address. A request that cannot be sent reports its failure through the event queue, so callers
 * see it arrive later, as an answer would. The connection test bypasses Http: it runs on its own
 * thread, which stays in a list until it is joined.
 */
#include "online/game_server.h"

#include <utility>

#include "engine/core/console.h"
#include "engine/net/base64.h"
#include "engine/net/tcp.h"
#include "startup/server_url.h"
#include "startup/settings_table.h"

namespace online {

namespace {

// Answers are outside input: a server error page must not flood the console.
constexpr std::size_t kLongestLoggedAnswer = 300;

std::string shortened(std::string_view text) {
    return engine::escape(text, kLongestLoggedAnswer);
}

// An error text, such as the one post sets when there is no address, wins over the status; without
// one the reason reads like "status 404".
std::string failureReason(const engine::HttpResponse& response) {
    if (!response.error.empty()) return response.error;
    return "status " + std::to_string(response.status);
}

void logFailure(std::string_view request, const engine::HttpResponse& response) {
    engine::console("game server: " + std::string(request) + " failed: " + failureReason(response));
}

}  // namespace

// --- Form bodies ---

std::string formEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // The unsigned type matters: a byte above 0x7F held in a signed char would be negative, and c
    // >> 4 would then index outside kHex.
    for (unsigned char c : text) {
        bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '*' || c == '-' || c == '.' || c == '_';
        if (kept) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            // The high four bits come first: "&" is 0x26 and becomes "%26", and the two bytes of
            // "é" become "%C3%A9".
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0f];
        }
    }
    return out;
}

std::string signupBody(std::int64_t userId) {
    return "userid=" + std::to_string(userId) + "&game=User";
}

std::string nameChangeBody(std::int64_t userId, std::string_view cleanName) {
    return "userid=" + std::to_string(userId) + "&game=User&username=" + formEncode(cleanName);
}

std::string racesByTrackBody(int track, int laps, int page) {
    return "CurrentTrack=" + std::to_string(track) + "&NumLaps=" + std::to_string(laps) +
           "&Page=" + std::to_string(page);
}

std::string racesByUserBody(std::string_view cleanName, int page) {
    return "UserName=" + formEncode(cleanName) + "&Page=" + std::to_string(page);
}

// The id stands in a URL query and not in a form body, hence urlEncode here and not formEncode.
// The folder must already end in "/", since nothing is put between it and the page name.
std::string downloadUrl(std::string_view folderUrl, std::string_view raceId) {
    return std::string(folderUrl) + std::string(kDownloadPage) +
           "?RaceID=" + engine::urlEncode(raceId);
}

int uploadStartSide(int session, int downloadedSide) {
    // The conditional binds more loosely than &&, so both tests must hold for 2: session 3 with
    // side 1 gives 2, session 3 with side 2 gives 1.
    return session == 3 && downloadedSide == 1 ? 2 : 1;
}

std::string uploadBody(std::string_view base64, std::string_view fileName,
                       const std::optional<RaceUploadFields>& race) {
    std::string body = "image_file=";
    body += base64;
    body += "&image_filename=";
    body += fileName;
    // Without `race` the body ends after the file name, which is the form the recorder's upload
    // uses.
    if (race) {
        body += "&game=Race&userid=" + std::to_string(race->userId) +
                "&track=" + std::to_string(race->track) + "&numlaps=" + std::to_string(race->laps) +
                "&kart=" + std::to_string(race->kart) +
                "&timer=" + std::to_string(race->timerFrames) +
                "&startside=" + std::to_string(race->startSide);
    }
    return body;
}

// --- Answers ---

std::optional<Account> parseSignupAnswer(std::string_view answer) {
    // "<number>,<name>": without the comma it is not this answer, whatever the number.
    const std::size_t comma = answer.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const std::string_view number = answer.substr(0, comma);
    const std::string_view name = answer.substr(comma + 1);
    // The split is at the first comma, so a further one can only be in the name: "12,Ann,x" is
    // refused, not cut to "Ann".
    if (name.find(',') != std::string_view::npos) return std::nullopt;
    // 15 digits: the box keeps numbers as doubles, exact up to 2^53.
    if (number.empty() || number.size() > 15) return std::nullopt;
    // With 15 digits at most the value stays at or below 999999999999999, so the multiplication
    // cannot overflow 64 bits. "407" builds up as 4, 40, 407.
    std::int64_t userId = 0;
    for (char c : number) {
        if (c < '0' || c > '9') return std::nullopt;
        userId = userId * 10 + (c - '0');
    }
    // The loop lets digits only through, so no negative number gets here; this refuses zero, also
    // when written "000".
    if (userId <= 0) return std::nullopt;
    auto userName = cleanServerName(name);
    if (!userName) return std::nullopt;
    return Account{userId, std::move(*userName)};
}

// The comparison is exact: an empty answer or "0" followed by a newline counts as Taken. Failed
// never comes from here; changeName reports it when the transfer itself failed.
NameChange readNameChangeAnswer(std::string_view answer) {
    return answer == "0" ? NameChange::Accepted : NameChange::Taken;
}

// --- Requests ---

GameServer::GameServer(engine::Http& http, engine::EventQueue& events,
                       const engine::Settings& settings, const engine::Files& files)
    : http_(http), events_(events), settings_(settings), files_(files) {}

namespace {

std::optional<std::string> gameServerFolder(const engine::Settings& settings,
                                            std::string_view pathKey) {
    auto url = startup::serverUrl(settings, startup::setting::kGameServer, pathKey);
    // Page names are appended directly, so without this a path of "/drovik" would lead to
    // "/droviksignup.php".
    if (url && url->back() != '/') *url += '/';
    return url;
}

}  // namespace

std::optional<std::string> GameServer::folderUrl() const {
    return gameServerFolder(settings_, startup::setting::kPath);
}

std::optional<std::string> GameServer::hdFolderUrl() const {
    return gameServerFolder(settings_, startup::setting::kHdPath);
}

engine::RequestId GameServer::failSoon(engine::OwnerId owner, std::function<void()> fail) {
    // Through the queue, so that no handler runs inside the call that sends.
    events_.post(owner, std::move(fail));
    // No transfer exists, so there is no id to cancel by; the queued failure depends on `owner`
    // alone.
    return engine::kNoRequest;
}

// Sends `body` to a page of the game server's folder. `done` gets a response in either case, so
// callers need no separate branch for a missing address.
engine::RequestId GameServer::post(engine::OwnerId owner, std::string_view page, std::string body,
                                   std::function<void(const engine::HttpResponse&)> done) {
    auto folder = folderUrl();
    if (!folder) {
        return failSoon(owner, [done = std::move(done)] {
            // The refusal takes the shape of a response, so it runs through the caller's own
            // !response.ok branch and its text reaches the console by logFailure. This relies on
            // `ok` being false in a fresh HttpResponse.
            engine::HttpResponse refused;
            refused.error = "no game server address";
            done(refused);
        });
    }
    return http_.post(owner, *folder + std::string(page), std::move(body), std::move(done));
}

// Each path through the callback calls the handler once. The callback holds only the handler and
// not the client, so it touches no member when the answer comes.
engine::RequestId GameServer::signUp(engine::OwnerId owner, std::int64_t userId,
                                     AccountHandler handler) {
    return post(
        owner, kSignupPage, signupBody(userId),
        [handler = std::move(handler)](const engine::HttpResponse& response) {
            if (!response.ok) {
                logFailure("sign-up", response);
                handler(std::nullopt);
                return;
            }
            auto account = parseSignupAnswer(response.body);
            if (!account) {
                // The answer may hold an account number: its size only.
                engine::console("RESPONSE: (not an account answer, " +
                                std::to_string(response.body.size()) + " bytes)");
                handler(std::nullopt);
                return;
            }
            // This line must stay before the next one, which moves the account and its name away.
            engine::console("RESPONSE: account for \"" + shortened(account->userName) + "\"");
            handler(std::move(account));
        });
}

engine::RequestId GameServer::changeName(engine::OwnerId owner, std::int64_t userId,
                                         std::string_view cleanName, NameChangeHandler handler) {
    return post(owner, kUpdateNamePage, nameChangeBody(userId, cleanName),
                [handler = std::move(handler)](const engine::HttpResponse& response) {
                    if (!response.ok) {
                        engine::console("Error");
                        logFailure("name change", response);
                        handler(NameChange::Failed);
                        return;
                    }
                    engine::console("RESPONSE: " + shortened(response.body));
                    handler(readNameChangeAnswer(response.body));
                });
}

namespace {

// Makes the callback that both list requests share. `kind` travels with it because the parser has
// to know which search was asked: an empty answer is a valid "no race" only for the search by
// name.
std::function<void(const engine::HttpResponse&)> readList(RaceListKind kind,
                                                          GameServer::RaceListHandler handler) {
    return [kind, handler = std::move(handler)](const engine::HttpResponse& response) {
        if (!response.ok) {
            engine::console("Error");
            logFailure("race list", response);
            handler(std::nullopt);
            return;
        }
        engine::console("RESPONSE: " + shortened(response.body));
        auto list = parseRaceList(response.body, kind);
        if (!list) {
            engine::console("Error");
            engine::console("game server: the race list answer is not a list of races");
            handler(std::nullopt);
            return;
        }
        // No records is still a success: the handler gets a list that is empty, while nullopt is
        // kept for failures, so a screen can tell the two apart.
        if (list->records.empty()) engine::console("None Available");
        handler(std::move(list));
    };
}

}  // namespace

engine::RequestId GameServer::racesByTrack(engine::OwnerId owner, int track, int laps, int page,
                                           RaceListHandler handler) {
    return post(owner, kRacesByTrackPage, racesByTrackBody(track, laps, page),
                readList(RaceListKind::ByTrack, std::move(handler)));
}

engine::RequestId GameServer::racesByUser(engine::OwnerId owner, std::string_view cleanName,
                                          int page, RaceListHandler handler) {
    return post(owner, kRacesByUserPage, racesByUserBody(cleanName, page),
                readList(RaceListKind::ByUserName, std::move(handler)));
}

engine::RequestId GameServer::download(engine::OwnerId owner, std::string_view raceId,
                                       RaceRecordHandler handler) {
    auto folder = folderUrl();
    // Both refusals end in the same queued failure. Only the empty id is logged here, because
    // folderUrl writes its own line when it has no address.
    if (!folder || raceId.empty()) {
        if (raceId.empty()) engine::console("game server: no race id to download");
        return failSoon(owner, [handler = std::move(handler)] { handler(std::nullopt); });
    }
    // As a GET this cannot go through post, which is why the folder is checked above.
    return http_.get(
        owner, downloadUrl(*folder, raceId),
        [handler = std::move(handler)](const engine::HttpResponse& response) {
            if (!response.ok) {
                logFailure("race download", response);
                handler(std::nullopt);
                return;
            }
            auto pieces = parseRaceRecord(response.body);
            if (!pieces) {
                engine::console("game server: the downloaded race is not a race record (" +
                                std::to_string(response.body.size()) + " bytes)");
                handler(std::nullopt);
                return;
            }
            handler(std::move(pieces));
        });
}

// Everything is prepared in memory before sending: the file is read whole, encoded and wrapped in
// one body. Base64 makes 4 characters of every 3 bytes, so a 3000-byte file adds 4000 characters.
engine::RequestId GameServer::uploadBinary(engine::OwnerId owner, std::string_view fileName,
                                           std::string_view page,
                                           const std::optional<RaceUploadFields>& race,
                                           UploadHandler handler) {
    // Files::read checks the name and writes its own console line when it cannot read.
    auto content = files_.read(fileName, engine::Dir::Documents);
    if (!content) {
        engine::console("game server: upload not sent: " + std::string(fileName) +
                        " cannot be read");
        return failSoon(owner, [handler = std::move(handler)] { handler(std::nullopt); });
    }
    std::string body = uploadBody(engine::base64Encode(*content), fileName, race);
    // The body holds its own encoded copy, so the raw bytes are released before the request is
    // sent.
    content.reset();
    return post(owner, page, std::move(body),
                [handler = std::move(handler)](const engine::HttpResponse& response) {
                    if (!response.ok) {
                        logFailure("upload", response);
                        handler(std::nullopt);
                        return;
                    }
                    engine::console("RESPONSE 2 : " + shortened(response.body));
                    // `response` is const, so the handler gets a copy of the text.
                    handler(response.body);
                });
}

void GameServer::ConnectionTest(engine::OwnerId owner, ConnectionHandler done) {
    engine::console("Test Connection");
    // Both outcomes below go through this one function, and both post it to the event queue, so
    // the console line and `done` run there and not on the test's thread.
    auto report = [done = std::move(done)](bool connected) {
        engine::console(connected ? "Connection True" : "Connection False");
        done(connected);
    };
    std::string host = settings_.text(startup::setting::kGameServer, startup::setting::kHost);
    int port = settings_.integer(startup::setting::kGameServer, startup::setting::kPort, 1, 65535);
    if (!startup::isSafeHost(host)) {
        engine::console("settings: [game_server] host is not a host name or address");
        failSoon(owner, [report = std::move(report)] { report(false); });
        return;
    }
    // The look-up takes an IPv6 address without its brackets.
    if (host.front() == '[') host = host.substr(1, host.size() - 2);

    // Threads that have finished are joined here, so the list does not grow with each test. Those
    // still running are kept, since joining them would hold up the event thread. The join must
    // come before the erase: destroying or overwriting a joinable std::thread ends the program.
    std::erase_if(probes_, [](Probe& probe) {
        if (!probe.finished->load()) return false;
        probe.thread.join();
        return true;
    });
    // The flag is shared, not a plain member of Probe, because the vector may move its entries
    // while the thread still writes to it.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // The thread gets copies of the host and port and a reference to the event queue, but not the
    // client. The reference stays good because the destructor waits for the thread. `mutable` lets
    // `report` be moved on into the posted event.
    std::thread thread(
        [&events = events_, owner, host, port, finished, report = std::move(report)]() mutable {
            const bool connected = engine::tcpConnectTest(host, port, kConnectionTestTimeoutMs);
            events.post(owner, [report = std::move(report), connected] { report(connected); });
            // Set last, after the post, so that a thread seen as finished has nearly nothing left
            // to do and joining it takes hardly any time.
            finished->store(true);
        });
    probes_.push_back({std::move(thread), std::move(finished)});
}

// Entries still in the list have not been joined, finished or not, and each must be before its
// std::thread is destroyed. The tests run side by side, so joining them in turn does not add up
// their time limits.
GameServer::~GameServer() {
    for (Probe& probe : probes_) probe.thread.join();
}

// Reaches only requests that Http holds. A failure queued by failSoon and a connection test have
// no id to pass here, so they still report to their handlers.
void GameServer::cancel(engine::RequestId id) {
    http_.cancel(id);
}

}  // namespace online
