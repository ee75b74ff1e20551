/*
 * Keeps accounts and uploaded races in one SQLite file over a single connection. Each public
 * operation on the data takes the mutex before it touches that connection, and those that write or
 * run several statements also open a Transaction. Statement and Transaction release their SQLite
 * state in their destructors, so an exception or an early return leaves nothing half done.
 * Database errors surface as std::runtime_error, while expected outcomes such as a taken name or
 * an unknown id come back as values.
 */
#include "server/game_database.h"

#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <stdexcept>

namespace server {

namespace {

// One prepared statement, finalised on every way out.
class Statement {
  public:
    // When preparing fails SQLite leaves stmt_ null, so throwing here, where the destructor will
    // not run, leaks nothing.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::int64_t value) {
        check(sqlite3_bind_int64(stmt_, index, value));
        return *this;
    }
    Statement& bind(int index, std::string_view text) {
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's string may go away
        // before step().
        check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    // True while a row is there.
    bool step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
    }
    // Runs a statement that may break a constraint; false when it did.
    bool stepUnlessConstraint() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
        // The low byte is the primary code, whichever extended code arrives: a broken UNIQUE is
        // 2067, and 2067 & 0xff = 19, SQLITE_CONSTRAINT.
        if ((rc & 0xff) == SQLITE_CONSTRAINT) return false;
        throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string text(int column) const {
        // The text is fetched before its byte count, the order SQLite asks for, since fetching may
        // convert the value. A NULL column reads as an empty string.
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return data ? std::string(data, sqlite3_column_bytes(stmt_, column)) : std::string();
    }

  private:
    void check(int rc) {
        if (rc != SQLITE_OK)
            throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE .. COMMIT, rolled back when left by an exception.
class Transaction {
  public:
    // IMMEDIATE takes the write lock at the start, so a transaction cannot fail halfway while
    // turning a read lock into a write lock. If BEGIN itself fails, the destructor does not run
    // and no ROLLBACK is sent.
    explicit Transaction(sqlite3* db) : db_(db) { run("BEGIN IMMEDIATE"); }
    ~Transaction() {
        // Also covers a plain return before commit(), which rename() uses for its refusals.
        if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        run("COMMIT");
        // Set only after COMMIT has succeeded; a failed one throws first and is still rolled back.
        done_ = true;
    }

  private:
    void run(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    bool done_ = false;
};

// Runs at every opening, hence IF NOT EXISTS. name may be NULL because createAccount() inserts the
// row before it knows the name, and NOCASE makes "Anna" and "ANNA" the same name for UNIQUE and
// for lookups. The races_by_track index follows the filter and order of racesByTrack().
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT UNIQUE COLLATE NOCASE
);
CREATE TABLE IF NOT EXISTS races (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL REFERENCES accounts(id),
    track INTEGER NOT NULL,
    laps INTEGER NOT NULL,
    kart INTEGER NOT NULL,
    side INTEGER NOT NULL,
    race_frames INTEGER NOT NULL,
    uploaded_at INTEGER NOT NULL,
    record TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS races_by_track ON races(track, laps, race_frames, id);
CREATE INDEX IF NOT EXISTS races_by_user ON races(user_id, id);
)sql";

// listedRace() reads these columns by position, so both must change together. The blank at the end
// lets callers append their WHERE directly.
constexpr const char* kListColumns =
    "SELECT r.id, r.track, r.race_frames, r.laps, r.kart, r.uploaded_at, r.side, a.name "
    "FROM races r JOIN accounts a ON a.id = r.user_id ";

ListedRace listedRace(const Statement& row) {
    ListedRace race;
    race.id = row.integer(0);
    race.track = static_cast<int>(row.integer(1));
    race.raceFrames = row.integer(2);
    race.laps = static_cast<int>(row.integer(3));
    race.kart = static_cast<int>(row.integer(4));
    race.uploadedAtSeconds = row.integer(5);
    race.side = static_cast<int>(row.integer(6));
    race.userName = row.text(7);
    return race;
}

std::int64_t pageOffset(std::int64_t page) {
    // Pages count from 1: page 3 skips 2 * kRacesPerPage rows, and 0 or a negative page reads as
    // the first.
    return (page < 1 ? 0 : page - 1) * kRacesPerPage;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// "Player" and digits, in any case: the form of the names the server hands out itself.
bool isDefaultNameForm(std::string_view name) {
    constexpr std::string_view kPrefix = "player";
    // "Player" alone is an ordinary name; at least one digit must follow for the form to be
    // reserved.
    if (name.size() <= kPrefix.size() ||
        !equalIgnoringAsciiCase(name.substr(0, kPrefix.size()), kPrefix))
        return false;
    for (char c : name.substr(kPrefix.size()))
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

GameDatabase::GameDatabase(const std::filesystem::path& file) {
    int rc = sqlite3_open_v2(file.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        // The message belongs to the handle, so it is copied before the close. SQLite usually
        // returns a handle even when opening fails, and that one has to be closed too.
        std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("cannot open the database " + file.string() + ": " + why);
    }
    // The destructor does not run for an object whose constructor throws, so the handle is closed
    // here by hand.
    try {
        // Waits up to 5 seconds for a lock held by another connection before a statement fails as
        // busy.
        sqlite3_busy_timeout(db_, 5000);
        // SQLite leaves foreign keys unchecked unless each connection turns them on; without this,
        // a race could name an account that does not exist.
        execute("PRAGMA foreign_keys = ON");
        execute(kSchema);
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

GameDatabase::~GameDatabase() {
    sqlite3_close(db_);
}

void GameDatabase::execute(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // SQLite allocated the message, so it is copied first and then freed.
        std::string why = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("database: " + why);
    }
}

std::string GameDatabase::defaultName(std::int64_t accountId) {
    // Account 1 becomes "Player101". Ids are unique, so these names are too.
    return "Player" + std::to_string(100 + accountId);
}

// Takes two steps because the name depends on the id that the INSERT hands out. The transaction
// keeps other connections from seeing the account while it has no name.
Account GameDatabase::createAccount() {
    std::lock_guard lock(mutex_);
    Transaction transaction(db_);
    Statement(db_, "INSERT INTO accounts(name) VALUES (NULL)").step();
    // The last row id belongs to the connection, so it is this insert's id only while the mutex is
    // held.
    Account account{sqlite3_last_insert_rowid(db_), ""};
    account.name = defaultName(account.id);
    Statement(db_, "UPDATE accounts SET name = ?1 WHERE id = ?2")
        .bind(1, account.name)
        .bind(2, account.id)
        .step();
    transaction.commit();
    return account;
}

std::optional<Account> GameDatabase::account(std::int64_t id) {
    std::lock_guard lock(mutex_);
    Statement query(db_, "SELECT id, name FROM accounts WHERE id = ?1");
    query.bind(1, id);
    if (!query.step()) return std::nullopt;
    return Account{query.integer(0), query.text(1)};
}

GameDatabase::Rename GameDatabase::rename(std::int64_t id, std::string_view name) {
    // An empty name gives the account its default name back.
    std::string newName = name.empty() ? defaultName(id) : std::string(name);
    // Account 5 may be "Player105" in any case but not "Player106", even if account 6 does not
    // exist yet: createAccount() would then break the UNIQUE rule and throw.
    if (isDefaultNameForm(newName) && !equalIgnoringAsciiCase(newName, defaultName(id)))
        return Rename::taken;
    std::lock_guard lock(mutex_);
    Transaction transaction(db_);
    Statement update(db_, "UPDATE accounts SET name = ?1 WHERE id = ?2");
    update.bind(1, newName).bind(2, id);
    if (!update.stepUnlessConstraint()) return Rename::taken;
    // SQLite counts matched rows even when the value stays the same, so 0 means the id is unknown,
    // and renaming to the current name is accepted.
    if (sqlite3_changes(db_) == 0) return Rename::noSuchAccount;
    transaction.commit();
    return Rename::accepted;
}

// Returns the id of the new race. An unknown userId breaks the foreign key, so step() throws and
// the insert is rolled back.
std::int64_t GameDatabase::addRace(const NewRace& race) {
    auto now = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    std::lock_guard lock(mutex_);
    Transaction transaction(db_);
    Statement(db_,
              "INSERT INTO races(user_id, track, laps, kart, side, race_frames, uploaded_at, "
              "record) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
        .bind(1, race.userId)
        .bind(2, race.track)
        .bind(3, race.laps)
        .bind(4, race.kart)
        .bind(5, race.side)
        .bind(6, race.raceFrames)
        .bind(7, static_cast<std::int64_t>(now))
        .bind(8, race.record)
        .step();
    std::int64_t id = sqlite3_last_insert_rowid(db_);
    transaction.commit();
    return id;
}

// Fastest races first; equal times go by id, the earlier upload ahead, which keeps the order fixed
// from page to page. A page past the end has no races but still the full total.
RacePage GameDatabase::racesByTrack(int track, int laps, std::int64_t page) {
    std::lock_guard lock(mutex_);
    Transaction transaction(db_);  // the page and its total from the same state
    RacePage result;
    Statement count(db_, "SELECT COUNT(*) FROM races WHERE track = ?1 AND laps = ?2");
    count.bind(1, track).bind(2, laps);
    if (count.step()) result.total = count.integer(0);
    Statement rows(db_,
                   (std::string(kListColumns) + "WHERE r.track = ?1 AND r.laps = ?2 "
                                                "ORDER BY r.race_frames, r.id LIMIT ?3 OFFSET ?4")
                       .c_str());
    rows.bind(1, track).bind(2, laps).bind(3, kRacesPerPage).bind(4, pageOffset(page));
    while (rows.step()) result.races.push_back(listedRace(rows));
    transaction.commit();
    return result;
}

// Newest uploads first. The name matches in any ASCII case through the column's NOCASE, and an
// unknown user gives a total of 0 and no races, not an error.
RacePage GameDatabase::racesByUser(std::string_view userName, std::int64_t page) {
    std::lock_guard lock(mutex_);
    Transaction transaction(db_);
    RacePage result;
    Statement count(db_,
                    "SELECT COUNT(*) FROM races r JOIN accounts a ON a.id = r.user_id "
                    "WHERE a.name = ?1");
    count.bind(1, userName);
    if (count.step()) result.total = count.integer(0);
    Statement rows(
        db_, (std::string(kListColumns) + "WHERE a.name = ?1 ORDER BY r.id DESC LIMIT ?2 OFFSET ?3")
                 .c_str());
    rows.bind(1, userName).bind(2, kRacesPerPage).bind(3, pageOffset(page));
    while (rows.step()) result.races.push_back(listedRace(rows));
    transaction.commit();
    return result;
}

std::optional<std::string> GameDatabase::raceRecord(std::int64_t raceId) {
    std::lock_guard lock(mutex_);
    Statement query(db_, "SELECT record FROM races WHERE id = ?1");
    query.bind(1, raceId);
    // Nothing means there is no such race, as distinct from a race whose record is empty.
    if (!query.step()) return std::nullopt;
    return query.text(0);
}

std::int64_t GameDatabase::raceCount() {
    std::lock_guard lock(mutex_);
    Statement query(db_, "SELECT COUNT(*) FROM races");
    return query.step() ? query.integer(0) : 0;
}

}  // namespace server
