// The server's accounts, uploaded races and their lists, in one SQLite file. Every call is one
// transaction under one lock, so the server's many connection threads share it safely.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace server {

struct Account {
    std::int64_t id = 0;
    std::string name;
};

// A race as it is uploaded, already checked.
struct NewRace {
    std::int64_t userId = 0;
    int track = 1;  // 1..10
    int laps = 5;   // 5 or 10
    int kart = 1;   // 1..13
    int side = 1;   // start side, 1 or 2
    std::int64_t raceFrames = 0;
    std::string record;  // the race record text (decoded)
};

// One row of a race list.
struct ListedRace {
    std::int64_t id = 0;
    int track = 1;
    std::int64_t raceFrames = 0;
    int laps = 5;
    int kart = 1;
    std::int64_t uploadedAtSeconds = 0;  // Unix time; the lists' sixth field
    int side = 1;
    std::string userName;  // the uploader's name now, so a renamed player's races follow him
};

struct RacePage {
    std::vector<ListedRace> races;  // at most kRacesPerPage
    std::int64_t total = 0;         // races matching the query over all pages
};

inline constexpr int kRacesPerPage = 5;

class GameDatabase {
  public:
    // Opens (or makes) the file; throws std::runtime_error with the reason when it cannot.
    explicit GameDatabase(const std::filesystem::path& file);
    ~GameDatabase();
    GameDatabase(const GameDatabase&) = delete;
    GameDatabase& operator=(const GameDatabase&) = delete;

    // A new account named "Player" followed by 100 + its number, the name the game shows for an
    // account whose player has not chosen one.
    Account createAccount();
    std::optional<Account> account(std::int64_t id);

    enum class Rename { accepted, taken, noSuchAccount };
    // Names are unique without regard to ASCII case, so that a search finds one player. An
    // empty name gives the account its default name back. Another account's default name is
    // taken even before that account exists.
    Rename rename(std::int64_t id, std::string_view name);

    // The new race's id.
    std::int64_t addRace(const NewRace& race);
    // Fastest first, then the earlier upload.
    RacePage racesByTrack(int track, int laps, std::int64_t page);
    // The races of the user of that name (ASCII case ignored), newest first.
    RacePage racesByUser(std::string_view userName, std::int64_t page);
    std::optional<std::string> raceRecord(std::int64_t raceId);
    std::int64_t raceCount();

    static std::string defaultName(std::int64_t accountId);

  private:
    void execute(const char* sql);

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

}  // namespace server
