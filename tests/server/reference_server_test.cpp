/*
 * Drives a running ReferenceServer over loopback sockets and compares its answers with exact texts
 * and status codes. The main fixture gives each test an empty directory and a server on a port
 * picked by the system; its helpers turn HTTP calls into a plain Reply and build the form bodies
 * the tests send. Tests usually sign up first, because an uploaded race needs an existing account,
 * and then list, search or download what they stored. Accounts are numbered from 1 in each fresh
 * database, so the order of sign-ups within a test decides the numbers and default names it
 * expects. A raw socket class plays clients that stall or trickle, and a derived fixture tightens
 * the limits for them.
 */
#include "server/reference_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/net/archive.h"
#include "engine/net/base64.h"
#include "server/hd_pack.h"

namespace server {
namespace {

namespace fs = std::filesystem;

// Keeps empty pieces, which the tests rely on: "a,b," gives "a", "b" and "", and an empty text
// gives one empty piece. A list body must therefore have no closing separator for its piece count
// to equal its record count. The separator must not be empty, or the search would never advance.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        // On the last piece `at` is npos, and npos - start is still a huge count, which substr
        // cuts to the end of the text.
        pieces.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return pieces;
        start = at + separator.size();
    }
}

// Binary mode keeps the bytes as they are, so a comparison with what was sent is exact. A file
// that cannot be opened reads as an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A race record of `samples` samples, closed as the race scene closes it.
std::string raceRecord(int samples) {
    std::string record;
    // Each sample is four numbers with a comma after each: sample 0 is "-0.25,0.5,210.75,0,", so
    // raceRecord(1) is that text plus "/". The differing moduli vary the samples, and records of
    // different length are different texts, which lets a download be matched to its upload.
    for (int i = 0; i < samples; ++i)
        record += "-" + std::to_string(i % 97) + ".25," + std::to_string(i % 13) + ".5,2" +
                  std::to_string(10 + i % 80) + ".75," + std::to_string(i % 15) + ",";
    return record + "/";
}

struct Reply {
    int status = 0;  // 0: no answer at all
    std::string body;
};

// Each test gets its own object of this fixture, so the directory, the server and the log are not
// shared between tests.
class ReferenceServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep test processes that run side by side out of each
        // other's files. The directory is still removed first, in case an earlier process with the
        // same id left one behind.
        dir_ = fs::temp_directory_path() /
               ("drovik-server-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "hd");
        // A failed assertion in startServer() leaves just that function, but it is a fatal failure
        // during SetUp, so googletest skips the test body.
        startServer();
    }
    void TearDown() override {
        // The server goes first: its log callback uses logMutex_ and log_, which are declared
        // after server_ and would otherwise be destroyed before it. This also ends its use of the
        // directory before that is deleted.
        server_.reset();
        fs::remove_all(dir_);
    }

    // Virtual so that a derived fixture can change limits. SetUp() calls it through startServer(),
    // after construction, so the override is the one that runs. The short time-outs let the
    // stalling tests finish in seconds.
    virtual Options options() {
        Options options;
        options.dbDir = dir_ / "db";
        options.hdDir = dir_ / "hd";
        options.idleTimeoutSeconds = 1;
        options.readTimeoutMs = 300;
        options.writeTimeoutMs = 1000;
        // The callback may be called from several threads, hence the lock. The line is copied into
        // log_, since a string_view does not keep its text alive.
        options.log = [this](std::string_view line) {
            std::lock_guard lock(logMutex_);
            log_.emplace_back(line);
        };
        return options;
    }
    void startServer() {
        server_ = std::make_unique<ReferenceServer>(options());
        // Port 0 lets the system choose a free port, so tests can run in parallel. Callers must
        // ask server_->port() for the real one, also after a restart.
        ASSERT_TRUE(server_->start("127.0.0.1", 0));
        ASSERT_GT(server_->port(), 0);
    }

    // Makes a new client for each call, so threads share no connection and a restarted server is
    // reached at its present port.
    httplib::Client client() {
        httplib::Client client("127.0.0.1", server_->port());
        client.set_connection_timeout(5);
        client.set_read_timeout(10);
        return client;
    }
    static Reply reply(const httplib::Result& result) {
        // A Result without a response must not be dereferenced. A refused, dropped or timed-out
        // connection becomes status 0 with an empty body, which then fails the comparison in the
        // test instead of crashing it.
        if (!result) return {};
        return {result->status, result->body};
    }
    Reply post(const std::string& path, const std::string& body) {
        return reply(client().Post(path, body, "application/x-www-form-urlencoded"));
    }
    Reply get(const std::string& path) { return reply(client().Get(path)); }

    // The new account's number.
    std::string signUp() {
        // User id 0 asks for a new account. The answer "1,Player101" is cut at the comma to "1".
        // EXPECT is used because ASSERT needs a function that returns void.
        Reply answer = post("/drovik/signup.php", "userid=0&game=User");
        EXPECT_EQ(answer.status, 200);
        return answer.body.substr(0, answer.body.find(','));
    }
    // The defaults for kart and side are values the server accepts, so a test can spoil one field
    // and know which one caused the refusal. The record travels as base64 in an ordinary form
    // field.
    static std::string createBody(const std::string& userId, int track, int laps, int frames,
                                  const std::string& record = raceRecord(60), int kart = 4,
                                  int side = 1) {
        return "image_file=" + engine::base64Encode(record) +
               "&image_filename=data.txt&game=Race&userid=" + userId +
               "&track=" + std::to_string(track) + "&numlaps=" + std::to_string(laps) +
               "&kart=" + std::to_string(kart) + "&timer=" + std::to_string(frames) +
               "&startside=" + std::to_string(side);
    }
    // Returns the body alone: a refusal or a lost connection shows up as a text that matches
    // neither a list nor "NAN", the answer for a page without races.
    std::string racesOf(int track, int laps, int page = 1) {
        return post("/drovik/getraces.php", "CurrentTrack=" + std::to_string(track) +
                                                "&NumLaps=" + std::to_string(laps) +
                                                "&Page=" + std::to_string(page))
            .body;
    }

    fs::path dir_;
    std::unique_ptr<ReferenceServer> server_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

TEST_F(ReferenceServerTest, SignUpGivesNumberedAccountsAndNamesAreUniqueWithoutCase) {
    EXPECT_EQ(post("/drovik/signup.php", "userid=0&game=User").body, "1,Player101");
    EXPECT_EQ(post("/drovik/signup.php", "userid=0&game=User").body, "2,Player102");
    // A device that has an account gets the same one back.
    EXPECT_EQ(post("/drovik/signup.php", "userid=1&game=User").body, "1,Player101");

    // The expected answer is "0" when the name is accepted and "1" when it is taken. The names are
    // already form-encoded: "+" is a space, %26 is "&", %3D is "=", %2B is "+" and %25 is "%".
    struct Case {
        const char* userId;
        const char* encodedName;
        const char* answer;
    };
    const Case cases[] = {
        {"1", "Ann+%26+Bo%3D%2B%25", "0"},  // "Ann & Bo=+%": one value, not further fields
        {"2", "ann+%26+bo%3D%2B%25", "1"},  // taken, whatever the case
        {"2", "Player101", "1"},            // another account's name
        {"2", "player105", "1"},            // held for account 5, which does not exist yet
        {"2", "PLAYER102", "0"},            // its own default name, in another case
        {"1", "Ann+%26+Bo%3D%2B%25", "0"},  // the own name again
    };
    // The rows run in order and build on each other: the second is refused because the first has
    // given account 1 that name.
    for (const Case& c : cases) {
        EXPECT_EQ(post("/drovik/updatename.php",
                       std::string("userid=") + c.userId + "&game=User&username=" + c.encodedName)
                      .body,
                  c.answer)
            << c.userId << " " << c.encodedName;
    }
    // The races of a renamed player are found under the new name, and an empty name gives the
    // default one back.
    ASSERT_EQ(post("/drovik/create.php", createBody("1", 2, 5, 1000)).status, 200);
    // Field 7 of a record is the player's name. The search uses capitals, yet the answer shows the
    // name as it was entered.
    EXPECT_EQ(
        split(post("/drovik/searchraces.php", "UserName=ANN+%26+BO%3D%2B%25&Page=1").body, ",")[7],
        "Ann & Bo=+%");
    EXPECT_EQ(post("/drovik/updatename.php", "userid=1&game=User&username=").body, "0");
    // The race was uploaded under the other name, so finding it here shows that races follow the
    // account and not the name used at upload.
    EXPECT_EQ(split(post("/drovik/searchraces.php", "UserName=Player101&Page=1").body, ",")[7],
              "Player101");
}

TEST_F(ReferenceServerTest, ListsArePagesOfFiveWithTheTotalAndRacesDownloadWhole) {
    std::string ann = signUp();
    std::string bo = signUp();
    ASSERT_EQ(post("/drovik/updatename.php", "userid=" + bo + "&game=User&username=Bo").body, "0");
    const int frames[] = {2400, 1800, 2000, 2200, 1900, 2100, 2300};
    std::vector<std::string> ids;
    // Odd rows belong to Bo: he gets 1800, 2200 and 2100, the other account 2400, 2000, 1900 and
    // 2300. Kart, side and record length depend on i too, so a mixed-up record is noticed. The
    // fastest, i = 1, has kart 2 and side 2.
    for (int i = 0; i < 7; ++i) {
        Reply created = post(
            "/drovik/create.php",
            createBody(i % 2 ? bo : ann, 3, 10, frames[i], raceRecord(50 + i), 1 + i, 1 + i % 2));
        ASSERT_EQ(created.status, 200) << created.body;
        ids.push_back(created.body);
    }
    // An eighth race with other laps. It must not raise the ten-lap total of 7, and as the newest
    // race it must lead the search by name.
    ASSERT_EQ(post("/drovik/create.php", createBody(ann, 3, 5, 1500)).status, 200);

    // Fastest first; each record: id, track, time, laps, kart, (upload time), side, name, total.
    std::vector<std::string> page1 = split(racesOf(3, 10, 1), "/");
    ASSERT_EQ(page1.size(), 5u);
    std::vector<std::string> first = split(page1[0], ",");
    ASSERT_EQ(first.size(), 9u);
    EXPECT_EQ(first[0], ids[1]);
    EXPECT_EQ(first[1], "3");
    EXPECT_EQ(first[2], "1800");
    EXPECT_EQ(first[3], "10");
    EXPECT_EQ(first[4], "2");
    EXPECT_EQ(first[6], "2");
    EXPECT_EQ(first[7], "Bo");
    EXPECT_EQ(first[8], "7");
    const char* expectedTimes[] = {"1800", "1900", "2000", "2100", "2200"};
    for (int row = 0; row < 5; ++row) EXPECT_EQ(split(page1[row], ",")[2], expectedTimes[row]);

    // Seven races leave two for page 2, 2300 and 2400, and the total in each record is still 7,
    // not the number on the page.
    std::vector<std::string> page2 = split(racesOf(3, 10, 2), "/");
    ASSERT_EQ(page2.size(), 2u);
    EXPECT_EQ(split(page2[1], ",")[2], "2400");
    EXPECT_EQ(split(page2[1], ",")[8], "7");
    EXPECT_EQ(racesOf(3, 10, 3), "NAN");
    EXPECT_EQ(racesOf(4, 10, 1), "NAN");
    EXPECT_EQ(split(racesOf(3, 5, 1), ",")[8], "1");

    // By user name, newest first, of any track and laps.
    std::vector<std::string> annRaces =
        split(post("/drovik/searchraces.php", "UserName=player101&Page=1").body, "/");
    // Four ten-lap races and one five-lap race make exactly one full page. The newest is the
    // five-lap race, followed by ids[6], the last upload of the loop.
    ASSERT_EQ(annRaces.size(), 5u);
    EXPECT_EQ(split(annRaces[0], ",")[3], "5");
    EXPECT_EQ(split(annRaces[0], ",")[8], "5");
    EXPECT_EQ(split(annRaces[1], ",")[0], ids[6]);
    EXPECT_EQ(post("/drovik/searchraces.php", "UserName=Bo&Page=2").body, "NAN");
    EXPECT_EQ(post("/drovik/searchraces.php", "UserName=Nobody&Page=1").body, "NAN");
    EXPECT_EQ(post("/drovik/searchraces.php", "UserName=&Page=1").body, "NAN");

    // ids[3] was uploaded with 50 + 3 samples, hence raceRecord(53) below. A well-formed number
    // without a race gives 404, a malformed or absent one 400.
    Reply download = get("/drovik/download.php?RaceID=" + ids[3]);
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.body, raceRecord(53));
    EXPECT_EQ(get("/drovik/download.php?RaceID=999").status, 404);
    EXPECT_EQ(get("/drovik/download.php?RaceID=abc").status, 400);
    EXPECT_EQ(get("/drovik/download.php").status, 400);
}

TEST_F(ReferenceServerTest, RefusesWhatItCannotStoreAndStoresNothingOfIt) {
    std::string user = signUp();
    const std::string record = raceRecord(20);
    struct Case {
        const char* path;
        std::string body;
    };
    // Values that are not finite numbers, one too large for a double (1e999), an empty record and
    // one that breaks off after two values. Both upload paths get them below.
    const std::string hostile[] = {"1,2,nan,4,/", "1,inf,3,", "1e999,2,", "", "1,2"};
    // Several rows lie just past a limit: track 0 and 11, page 0, or 9001 frames, where the
    // ten-lap test has 9000 accepted. Others hold text that is no number, a broken percent escape,
    // or a name with a character that would split a list record, such as "," or "/".
    std::vector<Case> cases = {
        {"/drovik/signup.php", "userid=77&game=User"},
        {"/drovik/signup.php", "userid=abc&game=User"},
        {"/drovik/signup.php", "userid=0&game=Race"},
        {"/drovik/signup.php", ""},
        {"/drovik/updatename.php", "userid=77&game=User&username=Ann"},
        {"/drovik/updatename.php", "userid=-1&game=User&username=Ann"},
        {"/drovik/updatename.php", "userid=" + user + "&game=User&username=a%2Cb"},
        {"/drovik/updatename.php", "userid=" + user + "&game=User&username=a%2Fb"},
        {"/drovik/updatename.php", "userid=" + user + "&game=User&username=a%0Ab"},
        {"/drovik/updatename.php", "userid=" + user + "&game=User&username=%zz"},
        {"/drovik/updatename.php", "userid=" + user + "&game=User"},
        {"/drovik/getraces.php", "CurrentTrack=11&NumLaps=5&Page=1"},
        {"/drovik/getraces.php", "CurrentTrack=1&NumLaps=7&Page=1"},
        {"/drovik/getraces.php", "CurrentTrack=1&NumLaps=5&Page=0"},
        {"/drovik/getraces.php", "CurrentTrack=1.5&NumLaps=5&Page=1"},
        {"/drovik/searchraces.php", "UserName=Ann&Page=x"},
        {"/drovik/create.php", createBody("77", 1, 5, 2000)},
        {"/drovik/create.php", createBody("abc", 1, 5, 2000)},
        {"/drovik/create.php", createBody(user, 0, 5, 2000)},
        {"/drovik/create.php", createBody(user, 1, 6, 2000)},
        {"/drovik/create.php", createBody(user, 1, 5, 9001)},
        {"/drovik/create.php", createBody(user, 1, 5, 0)},
        {"/drovik/create.php", createBody(user, 1, 5, 2000, record, 14)},
        {"/drovik/create.php", createBody(user, 1, 5, 2000, record, 4, 3)},
        {"/drovik/create.php", "image_file=@@@@&image_filename=data.txt&game=Race&userid=" + user +
                                   "&track=1&numlaps=5&kart=1&timer=20&startside=1"},
    };
    for (const std::string& text : hostile)
        cases.push_back({"/drovik/create.php", createBody(user, 1, 5, 2000, text)});
    for (const std::string& text : hostile)
        cases.push_back({"/drovik/blah.php",
                         "image_file=" + engine::base64Encode(text) + "&image_filename=data.txt"});
    for (const Case& c : cases) {
        Reply answer = post(c.path, c.body);
        EXPECT_EQ(answer.status, 400) << c.path << " " << c.body.substr(0, 120);
        EXPECT_FALSE(answer.body.empty()) << c.path;  // a reason for whoever reads the log
    }
    // The refused uploads with a valid track and lap count were for track 1 and 5 laps, so a race
    // stored in spite of its 400 would be listed here.
    EXPECT_EQ(racesOf(1, 5), "NAN");
    EXPECT_TRUE(fs::is_empty(server_->recordingsDir()));
    // The account kept its name through the refused changes.
    EXPECT_EQ(post("/drovik/signup.php", "userid=" + user + "&game=User").body,
              user + ",Player10" + user);
}

TEST_F(ReferenceServerTest, ATenLapRaceIsTakenWholeAndABodyOverTheCapGets413) {
    std::string user = signUp();
    std::string tenLaps = raceRecord(1);
    // Adds 100 samples a round until the encoded text reaches 71,680 characters. Base64 turns 3
    // bytes into 4 characters, so the record itself is then at least about 53,760 bytes.
    for (int samples = 1; engine::base64Encode(tenLaps).size() < 70 * 1024; samples += 100)
        tenLaps = raceRecord(samples);
    Reply created = post("/drovik/create.php", createBody(user, 7, 10, 9000, tenLaps));
    ASSERT_EQ(created.status, 200) << created.body;
    EXPECT_EQ(get("/drovik/download.php?RaceID=" + created.body).body, tenLaps);

    Reply recorded = post("/drovik/blah.php", "image_file=" + engine::base64Encode(tenLaps) +
                                                  "&image_filename=data.txt");
    ASSERT_EQ(recorded.status, 200);
    std::vector<fs::path> recordings;
    for (const auto& entry : fs::directory_iterator(server_->recordingsDir()))
        recordings.push_back(entry.path());
    ASSERT_EQ(recordings.size(), 1u);
    EXPECT_EQ(readFile(recordings[0]), tenLaps);

    // A race too long for the cap, sent with its length and sent in chunks: both refused.
    std::string huge = raceRecord(1);
    // A sample takes 19 to 22 characters, so size / 10 samples roughly doubles the record each
    // round: 20 characters give 2 samples, those 39 characters give 3, and so on until the whole
    // form body exceeds the cap.
    while (createBody(user, 7, 5, 2000, huge).size() <= kDefaultMaxBodyBytes)
        huge = raceRecord(static_cast<int>(huge.size() / 10));
    const std::string body = createBody(user, 7, 5, 2000, huge);
    EXPECT_EQ(post("/drovik/create.php", body).status, 413);
    // A content provider without a length makes httplib send the body in chunks, with no
    // Content-Length header. The server can notice the excess only by counting what arrives. The
    // call is synchronous, so capturing body by reference is enough.
    auto chunked = client().Post(
        "/drovik/create.php",
        [&body](size_t offset, httplib::DataSink& sink) {
            std::size_t length = std::min<std::size_t>(64 * 1024, body.size() - offset);
            sink.write(body.data() + offset, length);
            // done() ends the chunked body; without it httplib would go on asking for more.
            if (offset + length == body.size()) sink.done();
            return true;
        },
        "application/x-www-form-urlencoded");
    EXPECT_EQ(reply(chunked).status, 413);
    EXPECT_EQ(post("/drovik/blah.php",
                   "image_file=" + engine::base64Encode(huge) + "&image_filename=data.txt")
                  .status,
              413);
    // The accepted race above had 10 laps, so this list of 5-lap races would show just the refused
    // ones.
    EXPECT_EQ(racesOf(7, 5), "NAN");
    EXPECT_EQ(
        std::distance(fs::directory_iterator(server_->recordingsDir()), fs::directory_iterator()),
        1);
}

TEST_F(ReferenceServerTest, ServesTheHdPackTilesZipAndTars) {
    // A few tiles stand for the pack: 1, 2 and 9 (trax1_01, trax1_02, trax1_09).
    std::map<std::string, std::string> tiles;
    // The server is already running, so it has to find tiles that are added after its start. Each
    // file has 3026 bytes, not a multiple of tar's 512-byte blocks: the last block holds 466 bytes
    // and 46 of padding, which must not end up in the extracted tile.
    for (int tile : {1, 2, 9}) {
        std::string name = hdTileName(tile);
        tiles[name] = "jpeg bytes of " + name + std::string(3000, static_cast<char>(tile));
        std::ofstream(dir_ / "hd" / name, std::ios::binary) << tiles[name];
    }
    Reply tile = get("/quenly/trax1_09.jpg");
    EXPECT_EQ(tile.status, 200);
    EXPECT_EQ(tile.body, tiles["trax1_09.jpg"]);
    // The tile numbers are well formed but absent, or written without the leading zero, or name
    // another set. Track 3 has no tile in this small pack, so its tar is refused rather than sent
    // empty.
    for (const char* missing :
         {"/quenly/trax1_03.jpg", "/quenly/trax1_9.jpg", "/quenly/trax11_01.jpg", "/track3.tar",
          "/track21.tar", "/track0.tar"})
        EXPECT_EQ(get(missing).status, 404) << missing;

    // The archives are read back with the game's own extractor.
    auto extracted = [&](const std::string& path) {
        Reply archive = get(path);
        EXPECT_EQ(archive.status, 200) << path;
        // The zip and the tars are saved under the same neutral name, so the extractor has to tell
        // the formats apart by their content.
        fs::path file = dir_ / "download.bin";
        std::ofstream(file, std::ios::binary) << archive.body;
        // The request path contains slashes, so its hash names the output directory. Each archive
        // gets its own, and files of an earlier one cannot be mistaken for its content.
        fs::path out = dir_ / ("out" + std::to_string(std::hash<std::string>{}(path)));
        engine::ArchiveResult result = engine::extractArchive(file, out, nullptr);
        EXPECT_TRUE(result.ok) << result.error;
        std::map<std::string, std::string> files;
        for (const std::string& name : result.extracted) files[name] = readFile(out / name);
        return files;
    };
    // Comparing whole maps checks names and bytes together, and a surplus or missing file fails
    // too.
    EXPECT_EQ(extracted("/quenly/halvaneracing.zip"), tiles);
    EXPECT_EQ(extracted("/track1.tar"),
              (std::map<std::string, std::string>{{"trax1_01.jpg", tiles["trax1_01.jpg"]},
                                                  {"trax1_02.jpg", tiles["trax1_02.jpg"]}}));
    EXPECT_EQ(extracted("/track2.tar"),
              (std::map<std::string, std::string>{{"trax1_09.jpg", tiles["trax1_09.jpg"]}}));
}

TEST_F(ReferenceServerTest, ListServerAnswersMoreGamesHouseAdvertAndConsent) {
    std::string base = "http://127.0.0.1:" + std::to_string(server_->port());
    for (const char* query : {"SHOWTYPE=2", "OS=IOS&SHOWTYPE=2"}) {
        std::vector<std::string> pieces =
            split(get(std::string("/apps/android.asp?") + query).body, "<SPLAT>");
        // At least two pieces means at least one record, since the last piece is the empty text
        // after the closing separator. The loop below leaves that piece out.
        ASSERT_GE(pieces.size(), 2u);
        EXPECT_EQ(pieces.back(), "");  // every record is followed by the separator
        for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
            std::vector<std::string> fields = split(pieces[i], "<SPLIT>");
            ASSERT_EQ(fields.size(), 4u) << pieces[i];
            // rfind with position 0 can match only at the start, so this is a prefix test. The
            // address must point back to this server; the substr below then turns it into a path
            // for get().
            ASSERT_EQ(fields[0].rfind(base + "/", 0), 0u) << fields[0];
            EXPECT_EQ(get(fields[0].substr(base.size())).body.substr(0, 4), "\x89PNG");
            EXPECT_FALSE(fields[2].empty());
            EXPECT_EQ(fields[3].find_first_not_of("0123456789"), std::string::npos);
        }
    }

    std::vector<std::string> advert =
        split(get("/apps/localad.asp?game=vavidorizere").body, "<SPLIT>");
    // Unlike the list above, the advert is a single record without a closing separator, so it
    // splits into exactly two pieces.
    ASSERT_EQ(advert.size(), 2u);
    ASSERT_EQ(advert[0].rfind(base + "/", 0), 0u);
    Reply banner = get(advert[0].substr(base.size()));
    EXPECT_EQ(banner.status, 200);
    EXPECT_EQ(banner.body.substr(0, 4), "\x89PNG");
    EXPECT_FALSE(advert[1].empty());

    auto consent = [&](const std::string& path) {
        // parse() throws on text that is not JSON and at() on an absent key; googletest reports
        // either as a failure of the test.
        return nlohmann::json::parse(get(path).body).at("is_request_in_eea_or_unknown");
    };
    EXPECT_EQ(consent("/consent/is_eu.json"), false);
    EXPECT_EQ(consent("/consent/is_eu.json?eea=1"), true);
}

TEST_F(ReferenceServerTest, ServesSeveralClientsAtOnce) {
    constexpr int kClients = 8;
    constexpr int kRacesEach = 3;
    // Sized before the threads start, so each writes its own element and no lock is needed. The
    // vector must not grow while they run.
    std::vector<std::string> accounts(kClients);
    std::atomic<int> failures{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        // i is captured by value because the loop changes it while the threads run.
        clients.emplace_back([&, i] {
            std::string user = signUp();
            accounts[i] = user;
            if (post("/drovik/updatename.php",
                     "userid=" + user + "&game=User&username=Racer" + std::to_string(i))
                    .body != "0")
                ++failures;
            for (int race = 0; race < kRacesEach; ++race) {
                if (post("/drovik/create.php", createBody(user, 5, 10, 1000 + 10 * i + race))
                        .status != 200)
                    ++failures;
                // A list without races would still read "NAN", so an empty body here means that no
                // answer came.
                if (racesOf(5, 10).empty()) ++failures;
            }
        });
    }
    for (auto& thread : clients) thread.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(std::set<std::string>(accounts.begin(), accounts.end()).size(), kClients + 0u);
    // 8 clients with 3 races each give a total of 24, which each record of the page carries. Index
    // 4 is the fifth record, so this also needs a full first page.
    EXPECT_EQ(split(split(racesOf(5, 10), "/")[4], ",")[8], std::to_string(kClients * kRacesEach));
    EXPECT_EQ(split(post("/drovik/searchraces.php", "UserName=Racer3&Page=1").body, "/").size(),
              kRacesEach + 0u);
}

// A raw connection to the server, for clients that stall.
class RawConnection {
  public:
    // From `from`, another loopback address when given, as a second machine would come.
    explicit RawConnection(int port, const char* from = nullptr) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (from) {
            sockaddr_in source{};
            source.sin_family = AF_INET;
            ::inet_pton(AF_INET, from, &source.sin_addr);
            // The source port stays 0, so the system picks one and many connections can share the
            // address. If the bind fails, connected() stays false and the test stops at its
            // assertion.
            if (::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) return;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { ::close(fd_); }
    bool connected() const { return connected_; }
    // MSG_NOSIGNAL turns a write to a connection the server has closed into an error, where
    // SIGPIPE would end the whole test process. The result is ignored because such failures are
    // expected here.
    void send(const std::string& text) { ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL); }
    // True when the server has closed the connection (whatever it answered first) within
    // `waitMs`.
    bool closedWithin(int waitMs) {
        // The deadline is fixed once, so data that keeps arriving cannot extend the wait.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        char buffer[512];
        while (true) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
            pollfd ready{fd_, POLLIN, 0};
            // The remaining time is held at 0 or more because poll() waits without limit on a
            // negative value. With waitMs 0 this just looks at what has already arrived.
            if (::poll(&ready, 1, static_cast<int>(std::max<long>(0, left))) <= 0) return false;
            // recv gives 0 for an orderly close and -1 for a reset, and both count as closed. A
            // positive count is part of an answer, which is thrown away before the loop looks
            // again.
            if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) return true;
        }
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

TEST_F(ReferenceServerTest, StalledClientsAreDroppedWithoutHoldingUpOthers) {
    RawConnection silent(server_->port());
    RawConnection halfHeader(server_->port());
    RawConnection halfBody(server_->port());
    ASSERT_TRUE(silent.connected() && halfHeader.connected() && halfBody.connected());
    // Breaks off in the middle of a header name, so the server is left waiting for the rest of the
    // head.
    halfHeader.send("POST /drovik/signup.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Len");
    // The head is complete and promises 19 bytes, but just the 8 of "userid=0" follow, so the
    // server waits for 11 more.
    halfBody.send(
        "POST /drovik/signup.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
        "application/x-www-form-urlencoded\r\nContent-Length: 19\r\n\r\nuserid=0");

    // Served while the three are still connected.
    EXPECT_EQ(post("/drovik/signup.php", "userid=0&game=User").body, "1,Player101");
    // The silent connection is still open at this point, so the sign-up above was answered before
    // its time-out freed anything.
    EXPECT_FALSE(silent.closedWithin(0));

    // Dropped after their time-outs (one second idle, 300 ms mid-request here).
    EXPECT_TRUE(silent.closedWithin(5000));
    EXPECT_TRUE(halfHeader.closedWithin(5000));
    EXPECT_TRUE(halfBody.closedWithin(5000));
    // The half-sent sign-up made no account.
    EXPECT_EQ(post("/drovik/signup.php", "userid=0&game=User").body, "2,Player102");
}

// Clients on another address that send a request one byte at a time, each byte well within the
// read time-out, for as long as their connection stays open.
class TricklingClientsTest : public ReferenceServerTest {
  protected:
    Options options() override {
        Options options = ReferenceServerTest::options();
        // A byte comes about every 100 ms, far within this read time-out, so that alone would
        // never end a trickled request. The request deadline of 1500 ms has to do it, after
        // roughly 15 bytes.
        options.readTimeoutMs = 1000;
        options.requestDeadlineMs = 1500;
        options.maxConnectionsPerAddress = 4;
        options.maxWaitingPerAddress = 4;
        return options;
    }
};

TEST_F(TricklingClientsTest, ARequestHasADeadlineAndOneAddressCannotTakeEveryThread) {
    // More than the 16 serving threads, all from one address.
    constexpr int kTricklers = 20;
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < kTricklers; ++i) {
        slow.push_back(std::make_unique<RawConnection>(server_->port(), "127.0.0.2"));
        ASSERT_TRUE(slow.back()->connected()) << i;
    }
    std::atomic<bool> done{false};
    // Atomics cannot be moved, so the vector gets its final size here. The main thread sets the
    // flags while the trickle thread reads them.
    std::vector<std::atomic<bool>> closed(kTricklers);
    // From here until the join the test uses EXPECT alone: an ASSERT would return with the thread
    // still joinable, and its destructor would then end the process.
    std::thread trickle([&] {
        const std::string request =
            "POST /drovik/signup.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " +
            std::string(100000, 'a');
        for (std::size_t at = 0; !done && at < request.size(); ++at) {
            for (int i = 0; i < kTricklers; ++i)
                if (!closed[i]) slow[i]->send(request.substr(at, 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });

    // Others are served while the tricklers are at it (each gets up to 10 s; the threads that
    // the tricklers would hold are never freed without the deadline).
    std::vector<std::thread> others;
    std::atomic<int> served{0};
    for (int i = 0; i < 5; ++i)
        others.emplace_back([&] {
            // A client that gets no thread in time ends with status 0 and is not counted.
            if (post("/drovik/signup.php", "userid=0&game=User").status == 200) ++served;
        });
    for (auto& thread : others) thread.join();
    EXPECT_EQ(served, 5);

    // Every trickler is dropped: past the cap at once, the others at their deadlines.
    for (int round = 0; round < 300; ++round) {
        bool all = true;
        for (int i = 0; i < kTricklers; ++i) {
            if (!closed[i] && slow[i]->closedWithin(0)) closed[i] = true;
            all = all && closed[i];
        }
        if (all) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Must come before the join: at ten bytes a second, the request of over 100,000 bytes would
    // keep the thread busy for hours.
    done = true;
    trickle.join();
    for (int i = 0; i < kTricklers; ++i) EXPECT_TRUE(closed[i]) << "trickler " << i;
    // None of the half-sent requests made an account.
    EXPECT_EQ(post("/drovik/signup.php", "userid=0&game=User").body, "6,Player106");
}

TEST_F(ReferenceServerTest, KeepsItsDataOverARestartAndRefusesABusyPort) {
    std::string user = signUp();
    ASSERT_EQ(post("/drovik/create.php", createBody(user, 9, 5, 1234)).status, 200);
    // Uses the same options, and so the same database directory, as the server that is running.
    // The failed start must leave that server's data intact, as the last check confirms.
    ReferenceServer second(options());
    EXPECT_FALSE(second.start("127.0.0.1", server_->port()));
    server_->stop();
    EXPECT_EQ(server_->port(), 0);
    // The same object is started again, possibly on another port. The helpers still reach it
    // because they ask for the port at each call.
    ASSERT_TRUE(server_->start("127.0.0.1", 0));
    EXPECT_EQ(split(racesOf(9, 5), ",")[2], "1234");
}

}  // namespace
}  // namespace server
