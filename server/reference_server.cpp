/*
 * Runs the game's back end over HTTP: accounts, uploaded races, recordings, the HD pack and the
 * more-games pages. start() makes the folders, opens the database, registers the routes and binds
 * the port, and only then starts a thread that listens; stop() undoes this in reverse. Handlers
 * run on several pool threads at once and share one State. A POST passes through one wrapper that
 * reads the whole body and parses it before the route's handler checks each field, calls the
 * database and answers in plain text.
 */
#include "server/reference_server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "engine/net/base64.h"
#include "server/form.h"
#include "server/game_database.h"
#include "server/guarded_http_server.h"
#include "server/hd_pack.h"

namespace server {

namespace fs = std::filesystem;
using httplib::ContentReader;
using httplib::Request;
using httplib::Response;

namespace {

constexpr std::int64_t kMaxUploadFrames = 9000;  // the game uploads nothing longer
// Bounds the row arithmetic of paging: a billion pages of 5 races is 5,000,000,000, far inside 64
// bits.
constexpr std::int64_t kMaxPage = 1'000'000'000;
constexpr std::int64_t kMaxId = std::numeric_limits<std::int64_t>::max();
// The answer when a list has no rows, so that its body is not empty.
constexpr std::string_view kNoRace = "NAN";

// The maker's other games, as the more-games screen lists them; the icons are drawn here.
struct OtherGame {
    std::string_view title;
    std::string_view androidId;  // the store package is "com.zunder." and this
    std::string_view iosId;
    unsigned char red, green, blue;
};
constexpr OtherGame kOtherGames[] = {
    {"Drovik Rally", "drovikrally", "100000001", 200, 40, 40},
    {"Drovik Boats", "drovikboats", "100000002", 40, 90, 200},
    {"Drovik Trucks", "droviktrucks", "100000003", 230, 170, 30},
};
// Equal to the androidId of the first row above; the banner route also uses that row's colour,
// 200, 40, 40.
constexpr std::string_view kHouseAdvertGame = "drovikrally";
constexpr int kIconSize = 120;

void answer(Response& res, int status, std::string text) {
    res.status = status;
    res.set_content(std::move(text), "text/plain; charset=utf-8");
}

// Adds the line end, so callers leave it out. It returns void as the handlers do, which lets a
// failed check refuse and leave in one statement.
void refuse(Response& res, std::string why) {
    answer(res, 400, std::move(why) + "\n");
}

// "host[:port]" as the client reached us, when it looks like one; the links in the lists point
// there, so a phone on the network gets links it can follow.
bool isSafeHostHeader(std::string_view host) {
    // Checks characters, not syntax: "my-pc:8080" passes, while "my-pc/x" does not. As "<", ">"
    // and "/" are barred, a host cannot break the "<SPLIT>" fields of the lists or add a path to a
    // link.
    if (host.empty() || host.size() > 300) return false;
    for (char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

// What the handlers share during one run. It is made anew by each start() and must outlive the
// HTTP server, whose handlers hold references to it. The database and the pack do their own
// locking, and the sequence is atomic because uploads run in parallel.
struct ReferenceServer::State {
    State(const Options& options, fs::path databaseFile) : db(databaseFile), hd(options.hdDir) {}

    GameDatabase db;
    HdPack hd;
    std::mutex logMutex;
    std::atomic<long> recordingSequence{0};
    // Written once, after the bind and before the listening thread starts, so handlers read it
    // without a lock.
    int port = 0;
};

ReferenceServer::ReferenceServer(Options options) : options_(std::move(options)) {
    if (!options_.log) {
        options_.log = [](std::string_view line) {
            // A string_view need not end in a zero byte, hence the explicit length.
            std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
        };
    }
}

ReferenceServer::~ReferenceServer() {
    stop();
}

fs::path ReferenceServer::databaseFile() const {
    return options_.dbDir / "drovik-server.sqlite";
}

fs::path ReferenceServer::recordingsDir() const {
    return options_.dbDir / "recordings";
}

// False means this call started nothing. A failed start leaves neither server nor state behind, so
// it can be tried again; a call while already serving leaves the running server as it is.
bool ReferenceServer::start(const std::string& host, int port) {
    if (http_) {
        options_.log("drovik-server: already serving");
        return false;
    }
    std::error_code ec;
    // Also makes dbDir, the parent folder, so it has to come before the database file is opened
    // there. Folders that exist already are no error.
    fs::create_directories(recordingsDir(), ec);
    if (ec) {
        options_.log("drovik-server: cannot make " + recordingsDir().string() + ": " +
                     ec.message());
        return false;
    }
    try {
        // The database's constructor throws when it cannot open the file; state_ then stays null.
        state_ = std::make_unique<State>(options_, databaseFile());
    } catch (const std::exception& e) {
        options_.log(std::string("drovik-server: ") + e.what());
        return false;
    }

    // Lines from several threads go out one at a time. The lock lives in state_, so this may be
    // called only while state_ exists; the messages above go straight to options_.log for that
    // reason.
    auto log = [this](std::string line) {
        std::lock_guard lock(state_->logMutex);
        options_.log(line);
    };
    State& state = *state_;
    const Options& options = options_;

    ConnectionLimits limits;
    limits.requestDeadline = std::chrono::milliseconds(std::max(1, options.requestDeadlineMs));
    limits.servedPerAddress = std::max(1, options.maxConnectionsPerAddress);
    // Zero is allowed here: connections beyond the served ones are then closed at once instead of
    // queued.
    limits.waitingPerAddress = std::max(0, options.maxWaitingPerAddress);
    http_ = std::make_unique<GuardedHttpServer>(limits, log);
    httplib::Server& http = *http_;
    int threads = std::max(1, options.threads);
    // The library calls this when it begins to listen and owns the pool it gets, so the count is
    // captured by value.
    http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http.set_keep_alive_timeout(std::max(1, options.idleTimeoutSeconds));
    int readMs = std::max(1, options.readTimeoutMs);
    int writeMs = std::max(1, options.writeTimeoutMs);
    // The library takes seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
    http.set_read_timeout(readMs / 1000, (readMs % 1000) * 1000);
    http.set_write_timeout(writeMs / 1000, (writeMs % 1000) * 1000);
    http.set_payload_max_length(options.maxBodyBytes);
    // The library's default also sets SO_REUSEPORT, which lets a second server share the port
    // unnoticed; a busy port must be an error.
    http.set_socket_options([](socket_t sock) {
        // SO_REUSEADDR lets a restarted server take its port again while old connections are still
        // in TIME_WAIT.
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const void*>(&yes), sizeof yes);
    });
    http.set_logger([log](const Request& req, const Response& res) {
        log(req.method + " " + req.path + " " + std::to_string(res.status));
    });
    // Catches what a handler throws, such as a database failure. The reason goes to the log only,
    // and the client gets a plain 500.
    http.set_exception_handler([log](const Request& req, Response& res, std::exception_ptr ep) {
        std::string why = "unknown error";
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            why = e.what();
        } catch (...) {
        }
        log("drovik-server: " + req.path + " failed: " + why);
        answer(res, 500, "Server error\n");
    });

    // Every POST body is read here, whole, so that a large upload is neither cut nor refused
    // by the library's smaller limit for form bodies.
    auto postForm = [&http, maxBytes = options.maxBodyBytes](
                        const std::string& path,
                        std::function<void(const Form&, Response&)> handle) {
        http.Post(path, [maxBytes, handle = std::move(handle)](const Request&, Response& res,
                                                               const ContentReader& read) {
            std::string body;
            bool tooLarge = false;
            bool whole = read([&](const char* data, size_t length) {
                // Compares with the room left. The body does not grow past maxBytes, so the
                // subtraction cannot go below zero: with a limit of 100 and 90 bytes held, a piece
                // of 11 is turned down and one of 10 fits.
                if (length > maxBytes - body.size()) {
                    tooLarge = true;
                    return false;
                }
                body.append(data, length);
                return true;
            });
            // Tested before `whole`, because turning a piece down also makes read() report
            // failure. The library sets 413 itself when the announced length is over its limit.
            if (tooLarge || res.status == 413) {
                answer(res, 413, "The request body is larger than the server takes\n");
                return;
            }
            // The client broke off or ran out of time. Leaving here keeps a cut-off body from
            // being parsed as if it were complete.
            if (!whole) {
                refuse(res, "The request body did not arrive whole");
                return;
            }
            handle(Form::parse(body), res);
        });
    };

    // A missing, malformed or unknown userid all give nothing, so callers have one case to refuse.
    // An id of 0 is below the minimum and is not looked up.
    auto knownUser = [&state](const Form& form) -> std::optional<Account> {
        auto text = form.text("userid");
        auto id = text ? wholeNumber(*text, 1, kMaxId) : std::nullopt;
        return id ? state.db.account(*id) : std::nullopt;
    };
    // Nine fields joined by "," per race, and races joined by "/", which is why user names may
    // hold neither. The total over all pages is repeated in each row: with 12 matches, each row of
    // the first page ends in ",12".
    auto raceList = [](const RacePage& page) {
        if (page.races.empty()) return std::string(kNoRace);
        std::string text;
        for (const ListedRace& race : page.races) {
            if (!text.empty()) text += '/';
            text += std::to_string(race.id) + ',' + std::to_string(race.track) + ',' +
                    std::to_string(race.raceFrames) + ',' + std::to_string(race.laps) + ',' +
                    std::to_string(race.kart) + ',' + std::to_string(race.uploadedAtSeconds) + ',' +
                    std::to_string(race.side) + ',' + race.userName + ',' +
                    std::to_string(page.total);
        }
        return text;
    };
    // Missing, badly escaped, not a number and out of range all come back as nothing; the caller
    // words the refusal.
    auto number = [](const Form& form, std::string_view name, std::int64_t minValue,
                     std::int64_t maxValue) -> std::optional<std::int64_t> {
        auto text = form.text(name);
        return text ? wholeNumber(*text, minValue, maxValue) : std::nullopt;
    };
    // The Base64 text of an upload, decoded, when it is a race record.
    auto uploadedRecord = [](const Form& form) -> std::optional<std::string> {
        // Read with base64Text because "+" is a Base64 digit, and ordinary form decoding would
        // turn it into a blank.
        auto text = form.base64Text("image_file");
        if (!text) return std::nullopt;
        auto bytes = engine::base64Decode(*text);
        if (!bytes || !isRecordedPath(*bytes)) return std::nullopt;
        return bytes;
    };

    postForm("/drovik/signup.php", [&state, knownUser, number](const Form& form, Response& res) {
        // A missing field is an empty optional, which is unequal to any text, so it is refused
        // here too.
        if (form.text("game") != "User") return refuse(res, "game must be User");
        auto id = number(form, "userid", 0, kMaxId);
        if (!id) return refuse(res, "userid must be a whole number");
        // A device that has an account already gets it back rather than a second one.
        std::optional<Account> account = *id == 0 ? state.db.createAccount() : knownUser(form);
        if (!account) return refuse(res, "No account has that userid");
        answer(res, 200, std::to_string(account->id) + "," + account->name);
    });

    postForm("/drovik/updatename.php", [&state, knownUser](const Form& form, Response& res) {
        if (form.text("game") != "User") return refuse(res, "game must be User");
        auto account = knownUser(form);
        if (!account) return refuse(res, "No account has that userid");
        auto name = form.text("username");
        if (!name) return refuse(res, "username is missing or badly escaped");
        // An empty name skips this check on purpose: rename() takes it as a request for the
        // default name.
        if (!name->empty() && !isListableUserName(*name))
            return refuse(res, "A user name holds 1 to " + std::to_string(kMaxUserNameBytes) +
                                   " bytes, no control character and none of ' , / \"");
        // A taken name is a normal outcome, told by "1" with status 200. The lookup above and the
        // rename are separate transactions, so a missing account is handled here as well.
        switch (state.db.rename(account->id, *name)) {
            case GameDatabase::Rename::accepted:
                return answer(res, 200, "0");
            case GameDatabase::Rename::taken:
                return answer(res, 200, "1");
            case GameDatabase::Rename::noSuchAccount:
                return refuse(res, "No account has that userid");
        }
    });

    postForm("/drovik/getraces.php", [&state, number, raceList](const Form& form, Response& res) {
        auto track = number(form, "CurrentTrack", 1, 10);
        auto laps = number(form, "NumLaps", 5, 10);
        auto page = number(form, "Page", 1, kMaxPage);
        if (!track) return refuse(res, "CurrentTrack must be a track from 1 to 10");
        // The range check alone would let 6 to 9 through.
        if (!laps || (*laps != 5 && *laps != 10)) return refuse(res, "NumLaps must be 5 or 10");
        if (!page) return refuse(res, "Page must be a whole number from 1");
        auto races =
            state.db.racesByTrack(static_cast<int>(*track), static_cast<int>(*laps), *page);
        answer(res, 200, raceList(races));
    });

    postForm("/drovik/searchraces.php",
             [&state, number, raceList](const Form& form, Response& res) {
                 auto name = form.text("UserName");
                 auto page = number(form, "Page", 1, kMaxPage);
                 if (!name) return refuse(res, "UserName is missing or badly escaped");
                 if (!page) return refuse(res, "Page must be a whole number from 1");
                 // A name no account can have simply has no races.
                 if (!isListableUserName(*name)) return answer(res, 200, std::string(kNoRace));
                 answer(res, 200, raceList(state.db.racesByUser(*name, *page)));
             });

    http.Get("/drovik/download.php", [&state](const Request& req, Response& res) {
        // A malformed id is answered with 400 and a well-formed but unknown one with 404.
        auto id = wholeNumber(req.get_param_value("RaceID"), 1, kMaxId);
        if (!id) return refuse(res, "RaceID must be a race id");
        auto record = state.db.raceRecord(*id);
        if (!record) return answer(res, 404, "No race has that RaceID\n");
        answer(res, 200, std::move(*record));
    });

    postForm("/drovik/create.php",
             [&state, knownUser, number, uploadedRecord](const Form& form, Response& res) {
                 // Each field is checked before addRace(), so a refused upload leaves nothing in
                 // the database.
                 if (form.text("game") != "Race") return refuse(res, "game must be Race");
                 auto account = knownUser(form);
                 if (!account) return refuse(res, "No account has that userid");
                 auto track = number(form, "track", 1, 10);
                 auto laps = number(form, "numlaps", 5, 10);
                 auto kart = number(form, "kart", 1, 13);
                 auto frames = number(form, "timer", 1, kMaxUploadFrames);
                 auto side = number(form, "startside", 1, 2);
                 if (!track) return refuse(res, "track must be a track from 1 to 10");
                 if (!laps || (*laps != 5 && *laps != 10))
                     return refuse(res, "numlaps must be 5 or 10");
                 if (!kart) return refuse(res, "kart must be a kart from 1 to 13");
                 if (!frames)
                     return refuse(res, "timer must be a whole number of frames from 1 to " +
                                            std::to_string(kMaxUploadFrames));
                 if (!side) return refuse(res, "startside must be 1 or 2");
                 // Only the presence of this field counts; its value is not used.
                 if (!form.has("image_filename")) return refuse(res, "image_filename is missing");
                 // Decoded last, so the work is spent only on uploads whose other fields have
                 // passed.
                 auto record = uploadedRecord(form);
                 if (!record)
                     return refuse(res, "image_file must be the Base64 text of a race record");
                 // Filled by position, so the order must match the fields of NewRace. Track, laps,
                 // kart and side are all int, and swapping two of them would still compile.
                 NewRace race{account->id,
                              static_cast<int>(*track),
                              static_cast<int>(*laps),
                              static_cast<int>(*kart),
                              static_cast<int>(*side),
                              *frames,
                              std::move(*record)};
                 // The body of the answer is the new race's id alone.
                 answer(res, 200, std::to_string(state.db.addRace(race)));
             });

    postForm("/drovik/blah.php",
             [this, &state, uploadedRecord, log](const Form& form, Response& res) {
                 // Needs no userid: the recording goes into a file of its own, and the database is
                 // not touched.
                 if (!form.has("image_filename")) return refuse(res, "image_filename is missing");
                 auto record = uploadedRecord(form);
                 if (!record)
                     return refuse(res, "image_file must be the Base64 text of a race record");
                 auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
                 // The sequence separates recordings made within one second. It begins again at 1
                 // with each start(), and the seconds then tell the runs apart.
                 std::string name = "recording-" + std::to_string(seconds) + "-" +
                                    std::to_string(++state.recordingSequence) + ".txt";
                 fs::path target = recordingsDir() / name;
                 fs::path part = target;
                 part += ".part";
                 // Written aside and renamed, so the folder never shows half a recording.
                 {
                     std::ofstream out(part, std::ios::binary | std::ios::trunc);
                     out.write(record->data(), static_cast<std::streamsize>(record->size()));
                     // Closed before the test below, so that an error in flushing the last bytes
                     // shows in the stream's state.
                     out.close();
                     std::error_code ec;
                     // The rename runs only after a good write, and the comma passes its error
                     // code on as the condition. Both names lie in one folder, so the rename does
                     // not cross file systems.
                     if (!out || (fs::rename(part, target, ec), ec)) {
                         fs::remove(part, ec);
                         log("drovik-server: cannot write " + target.string());
                         return answer(res, 500, "The recording could not be kept\n");
                     }
                 }
                 log("drovik-server: recording kept as " + target.string());
                 answer(res, 200, "OK");
             });

    http.Get("/quenly/halvaneracing.zip", [&state](const Request&, Response& res) {
        auto zip = state.hd.zip();
        if (!zip) return answer(res, 404, "No HD pack here\n");
        // The archive is shared and const, so the response gets its own copy of the bytes.
        res.set_content(*zip, "application/zip");
    });
    http.Get(R"(/quenly/(trax\d+_\d+\.jpg))", [&state](const Request& req, Response& res) {
        // The route's pattern allows only digits around its fixed letters, so the name looked up
        // cannot contain a slash.
        auto tile = state.hd.tile(req.matches[1].str());
        if (!tile) return answer(res, 404, "No such tile\n");
        res.set_content(std::move(*tile), "image/jpeg");
    });
    http.Get(R"(/track(\d+)\.tar)", [&state](const Request& req, Response& res) {
        // The pattern takes any number of digits; this narrows them to 1..20, so "/track21.tar"
        // gets a 404, as does a number too long for an integer.
        auto archive = wholeNumber(req.matches[1].str(), 1, kHdTarArchives);
        auto tar = archive ? state.hd.tar(static_cast<int>(*archive)) : nullptr;
        if (!tar) return answer(res, 404, "No such archive\n");
        res.set_content(*tar, "application/x-tar");
    });

    // The port is read at request time, because with port 0 it is not known until after the bind,
    // when these routes are already registered.
    auto baseUrl = [&state](const Request& req) {
        std::string host = req.get_header_value("Host");
        if (!isSafeHostHeader(host)) host = "127.0.0.1:" + std::to_string(state.port);
        return "http://" + host;
    };
    http.Get("/apps/android.asp", [baseUrl](const Request& req, Response& res) {
        std::string list;
        for (const OtherGame& game : kOtherGames) {
            // One game is icon link, title, Android id and iOS id, divided by "<SPLIT>". "<SPLAT>"
            // closes each game, the last one included.
            list += baseUrl(req) + "/apps/icons/" + std::string(game.androidId) + ".png<SPLIT>" +
                    std::string(game.title) + "<SPLIT>" + std::string(game.androidId) + "<SPLIT>" +
                    std::string(game.iosId) + "<SPLAT>";
        }
        answer(res, 200, std::move(list));
    });
    http.Get(R"(/apps/icons/([a-z0-9]+)\.png)", [](const Request& req, Response& res) {
        for (const OtherGame& game : kOtherGames) {
            // Either id finds the icon, though the list above links only to the Android one.
            if (req.matches[1].str() == game.androidId || req.matches[1].str() == game.iosId) {
                res.set_content(solidPng(kIconSize, kIconSize, game.red, game.green, game.blue),
                                "image/png");
                return;
            }
        }
        answer(res, 404, "No such icon\n");
    });
    http.Get("/apps/localad.asp", [baseUrl](const Request& req, Response& res) {
        answer(res, 200, baseUrl(req) + "/apps/banner.png<SPLIT>" + std::string(kHouseAdvertGame));
    });
    http.Get("/apps/banner.png", [](const Request&, Response& res) {
        res.set_content(solidPng(320, 40, 200, 40, 40), "image/png");
    });
    http.Get("/consent/is_eu.json", [](const Request& req, Response& res) {
        // The query decides the answer: "eea=1" gives true, and any other value or none gives
        // false.
        bool inside = req.get_param_value("eea") == "1";
        res.set_content(
            std::string("{\"is_request_in_eea_or_unknown\":") + (inside ? "true" : "false") + "}",
            "application/json");
    });

    // Port 0 lets the system choose a free port. The two library calls report failure differently,
    // and both are brought to -1 here.
    int bound =
        port == 0 ? http.bind_to_any_port(host) : (http.bind_to_port(host, port) ? port : -1);
    if (bound <= 0) {
        // Logged first, since the log needs state_; then the server goes before the state its
        // handlers refer to.
        log("drovik-server: cannot listen on " + host + ":" + std::to_string(port));
        http_.reset();
        state_.reset();
        return false;
    }
    port_ = bound;
    state.port = bound;
    // Binding was done on the caller's thread, so a busy port could be reported by the return
    // value. The server object captured here lives until stop() has joined this thread.
    thread_ = std::thread([&http] { http.listen_after_bind(); });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Returns to the caller only once the server is running. After 5 seconds it gives up, and logs
    // before stop() because that drops state_.
    while (!http.is_running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            log("drovik-server: did not start serving");
            stop();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The order matters: stopping the server lets the listening call return, the join waits for that,
// and only then do the server and the state it uses go. Without a running server it does nothing,
// so the destructor may call it again.
void ReferenceServer::stop() {
    if (http_) http_->stop();
    if (thread_.joinable()) thread_.join();
    http_.reset();
    state_.reset();
    port_ = 0;
}

}  // namespace server
