// The game-server client: every request of the online screens, the reading of their answers and
// the two upload helpers (`ConnectionTest`, `uploadBinary`).
//
// The server is somebody else's machine, so everything it answers is outside input: an answer is
// handed to a screen only when it has exactly the form its request expects. A failed transfer, a
// time-out (the [network] settings; the connection test 5 s), a status of 400 or more and an
// answer of the wrong form all take the one failure path: the handler gets "failed" and the
// screen shows its alert. Nothing is stored, shown or replayed from a bad answer.
//
// Requests are sent with engine::Http under the caller's owner (normally the scene's), so an
// answer for a scene that is gone never runs; the account screens pass an owner that outlives
// the scene when their answer must still be stored. Every handler runs on the event thread and
// never before the sending call returns.
//
// The client writes the diagnostic console lines itself ("RESPONSE: ...", "Error",
// "None Available", "RESPONSE 2 : ...", "Test Connection", "Connection True/False"); screens
// do not repeat them. The account number never appears in a console line.
//
// Addresses come from settings.ini: [game_server] host, port and path (the folder, "/drovik/").
// When the settings refuse the address, nothing is sent and the handler gets "failed".
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/event_queue.h"
#include "engine/core/owner.h"
#include "engine/net/http.h"
#include "engine/store/files.h"
#include "engine/store/settings.h"
#include "online/race_list.h"

namespace online {

// Request names inside the game server's folder.
inline constexpr std::string_view kSignupPage = "signup.php";
inline constexpr std::string_view kUpdateNamePage = "updatename.php";
inline constexpr std::string_view kRacesByTrackPage = "getraces.php";
inline constexpr std::string_view kRacesByUserPage = "searchraces.php";
inline constexpr std::string_view kDownloadPage = "download.php";
inline constexpr std::string_view kCreatePage = "create.php";  // the online upload
inline constexpr std::string_view kRecorderPage = "blah.php";  // the path recorder's upload
inline constexpr std::string_view kRaceFileName = "data.txt";  // the recorded drive

// The connection test gives up after this long. It runs off the event thread, so frames go on.
inline constexpr int kConnectionTestTimeoutMs = 5000;

// --- Form bodies (pure; the requests below send exactly these) ---

// A form value as application/x-www-form-urlencoded writes it: A-Z a-z 0-9 * - . _ kept, a
// blank as "+", every other byte as %XX. For typed names, so that "&", "=", "+" or "%" never
// start a further field.
std::string formEncode(std::string_view text);

// "userid=<id>&game=User"
std::string signupBody(std::int64_t userId);
// "userid=<id>&game=User&username=<formEncode(name)>"; `cleanName` is the output of CleanName.
std::string nameChangeBody(std::int64_t userId, std::string_view cleanName);
// "CurrentTrack=<track>&NumLaps=<laps>&Page=<page>"
std::string racesByTrackBody(int track, int laps, int page);
// "UserName=<formEncode(name)>&Page=<page>"
std::string racesByUserBody(std::string_view cleanName, int page);
// `folderUrl` (ending in "/") + "download.php?RaceID=" + the race id percent-encoded.
std::string downloadUrl(std::string_view folderUrl, std::string_view raceId);

// The fields of the online upload after the file; the recorder's upload has none of them.
struct RaceUploadFields {
    std::int64_t userId = 0;  // the stored "UserID"
    int track = 1;            // the stored "CurrentTrack", 1..10
    int laps = 10;            // the stored "NumLapsMulti", 5 or 10
    int kart = 1;             // the stored "MultiKart", 1..13
    long timerFrames = 0;     // FinalTime, the race time in frames
    int startSide = 1;        // see uploadStartSide
};

// The start side of the player's own drive: 2 when `session` is 3 (a race against a download)
// and the downloaded car began on side 1, otherwise 1.
int uploadStartSide(int session, int downloadedSide);

// "image_file=<base64>&image_filename=<fileName>" and, with `race`, "&game=Race&userid=..
// &track=..&numlaps=..&kart=..&timer=..&startside=..". The Base64 text goes in unchanged (its
// "+", "/" and "=" unescaped), as the server expects.
std::string uploadBody(std::string_view base64, std::string_view fileName,
                       const std::optional<RaceUploadFields>& race);

// --- Answers (pure) ---

// The sign-up answer "<account number>,<user name>".
struct Account {
    std::int64_t userId = 0;  // > 0
    std::string userName;     // may be empty; as cleanServerName leaves it
};
// Nothing unless the answer is a whole account number above 0 (at most 15 digits, so that the
// box's number keeps it exactly), ",", and a name of at most kMaxServerNameBytes without a
// further ",".
std::optional<Account> parseSignupAnswer(std::string_view answer);

// The name-change answer: exactly "0" means accepted.
enum class NameChange { Accepted, Taken, Failed };
NameChange readNameChangeAnswer(std::string_view answer);

// --- Requests ---

class GameServer {
  public:
    // Handlers. `std::nullopt` is the failure path (no answer, time-out, status >= 400, or an
    // answer of the wrong form).
    using AccountHandler = std::function<void(std::optional<Account>)>;
    using NameChangeHandler = std::function<void(NameChange)>;
    // An empty `records` means "no race" ("NAN", or an empty answer to the search by name).
    using RaceListHandler = std::function<void(std::optional<RaceList>)>;
    // The pieces of the race record for OpGame, in order (a closing "/" piece kept).
    using RaceRecordHandler = std::function<void(std::optional<std::vector<std::string>>)>;
    // The answer text (success, whatever it says) or nothing (failure).
    using UploadHandler = std::function<void(std::optional<std::string>)>;

    // All references must outlive this client (the App's modules do).
    GameServer(engine::Http& http, engine::EventQueue& events, const engine::Settings& settings,
               const engine::Files& files);
    // Waits for connection tests still running (at most kConnectionTestTimeoutMs).
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // POST signup.php. `userId` is the stored "UserID" (normally 0).
    engine::RequestId signUp(engine::OwnerId owner, std::int64_t userId, AccountHandler handler);
    // POST updatename.php with the name after CleanName.
    engine::RequestId changeName(engine::OwnerId owner, std::int64_t userId,
                                 std::string_view cleanName, NameChangeHandler handler);
    // POST getraces.php: page `page` (from 1) of the races on `track` with `laps` laps.
    engine::RequestId racesByTrack(engine::OwnerId owner, int track, int laps, int page,
                                   RaceListHandler handler);
    // POST searchraces.php: page `page` of the races of the user `cleanName`.
    engine::RequestId racesByUser(engine::OwnerId owner, std::string_view cleanName, int page,
                                  RaceListHandler handler);
    // GET download.php?RaceID=<raceId>. The record is checked by parseRaceRecord.
    engine::RequestId download(engine::OwnerId owner, std::string_view raceId,
                               RaceRecordHandler handler);

    // Reads `fileName` whole from the documents directory, Base64-encodes it and POSTs
    // uploadBody to `page` (kCreatePage with `race`, kRecorderPage without). When the file
    // cannot be read, nothing is sent and the handler gets a failure on the next drain of the
    // event queue (returns kNoRequest). Prints "RESPONSE 2 : " + the answer.
    engine::RequestId uploadBinary(engine::OwnerId owner, std::string_view fileName,
                                   std::string_view page,
                                   const std::optional<RaceUploadFields>& race,
                                   UploadHandler handler);

    // Prints "Test Connection", then opens a TCP connection to the game server's host and port
    // and closes it at once, on a thread of its own (up to kConnectionTestTimeoutMs). The
    // outcome comes back through the event queue under `owner`: "Connection True" or
    // "Connection False" is printed and `done` gets it. Never calls back before it returns.
    using ConnectionHandler = std::function<void(bool connected)>;
    void ConnectionTest(engine::OwnerId owner, ConnectionHandler done);

    // Stops a request; its handler never runs. Of two list requests in flight a screen cancels
    // the older one, so only the latest answer is shown.
    void cancel(engine::RequestId id);

    // "http://host:port/drovik/" from the settings, or nothing (with a console line).
    std::optional<std::string> folderUrl() const;
    // The HD pack's folder on the same host, "http://host:port/quenly/" from [game_server]
    // hd_path, or nothing (with a console line).
    std::optional<std::string> hdFolderUrl() const;

  private:
    engine::RequestId post(engine::OwnerId owner, std::string_view page, std::string body,
                           std::function<void(const engine::HttpResponse&)> done);
    engine::RequestId failSoon(engine::OwnerId owner, std::function<void()> fail);

    engine::Http& http_;
    engine::EventQueue& events_;
    const engine::Settings& settings_;
    const engine::Files& files_;

    // Connection tests under way or done; a done one is joined at the next test.
    struct Probe {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::vector<Probe> probes_;
};

}  // namespace online
