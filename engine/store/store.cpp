/*
 * Keeps named boxes of values in memory and writes their changes to one SQLite file. Opening a box
 * loads its table once; after that, reads and changes touch only its map, and the names of changed
 * keys collect in a set that a save turns into one transaction. Opening the file checks it and
 * ends in one of three states: writable, read-only, or no database at all, with a flag for whether
 * a later save should try again. Errors met while loading or saving pass through one handler,
 * which replaces the file only when the file itself is broken. That handler can close or swap the
 * connection, so callers look at the handle again afterwards.
 */
#include "engine/store/store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <system_error>
#include <vector>

#include "engine/core/console.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// checkSchema() treats any other number as a broken file. Raising this without adding a migration
// there makes existing databases get moved aside at the next start.
constexpr int kSchemaVersion = 1;

constexpr const char* kNumber = "number";
constexpr const char* kBoolean = "boolean";
constexpr const char* kText = "text";

// Codes that mean the file itself is bad, as opposed to busy, locked or out of space.
bool isBrokenFile(int code) {
    // Extended result codes keep the primary code in the low byte. SQLITE_CORRUPT_VTAB is 267, and
    // 267 & 0xff is 11, which is SQLITE_CORRUPT.
    int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Box names and keys come from game code and may hold anything; keep console lines one line.
std::string printable(std::string_view text) {
    return escape(text);
}

std::string lowerCase(std::string_view text) {
    std::string out(text);
    // tolower is undefined for negative values, which a plain char above 127 can be, hence the
    // cast through unsigned char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Safe only for names that passed isValidBoxName.
std::string quotedName(const std::string& boxName) {
    return "\"" + boxName + "\"";
}

// A prepared statement that finalizes itself.
class Statement {
  public:
    // A failed prepare leaves stmt_ null, which sqlite3_finalize accepts. Callers check ok() or
    // prepareCode() before they step.
    Statement(sqlite3* db, const std::string& sql) {
        rc_ = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return rc_ == SQLITE_OK; }
    int prepareCode() const { return rc_; }
    sqlite3_stmt* get() const { return stmt_; }

    void bindText(int index, std::string_view text) {
        // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's string may
        // go away before the step.
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    std::string columnText(int index) const {
        // The text is fetched before its byte count, so the count is that of the UTF-8 form.
        // Building the string from the count keeps embedded zero bytes, and a NULL column reads as
        // empty text.
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
        return text ? std::string(text, sqlite3_column_bytes(stmt_, index)) : std::string();
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

int execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

}  // namespace

// ---- Box ----

Value Box::retrieve(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? Value{} : it->second;
}

void Box::store(std::string_view key, Value value) {
    // SQLite stores a NaN as NULL, and load() would then find a "number" row without a number in
    // it. The refused call leaves the old value and the unsaved set as they were.
    if (auto number = value.number(); number && std::isnan(*number)) {
        console("store: box " + name_ + ": refused NaN for \"" + printable(key) + "\"");
        return;
    }
    if (value.isNothing()) {
        if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
    } else {
        values_.insert_or_assign(std::string(key), std::move(value));
    }
    // Noted for removals as well: a key that is here but not in values_ is what tells save() to
    // delete the row.
    unsaved_.emplace(key);
}

bool Box::save() {
    if (!store_) {
        console("store: box \"" + printable(name_) + "\" has a refused name and is not saved");
        return false;
    }
    return store_->save(*this);
}

// ---- Store ----

Store::Store(const fs::path& documentsDir, int busyTimeoutMs)
    : path_(documentsDir / kFileName), busyTimeoutMs_(busyTimeoutMs) {
    openDatabase();
}

Store::~Store() {
    for (auto& [key, box] : boxes_)
        if (!box->unsaved_.empty())
            console("store: box " + box->name_ + ": " + std::to_string(box->unsaved_.size()) +
                    " unsaved changes dropped");
    closeDatabase();
}

bool Store::isValidBoxName(std::string_view name) {
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '_') return false;
    // substr takes what there is, so names shorter than seven characters are fine. Lower-casing
    // first refuses "SQLite_x" too.
    return lowerCase(name.substr(0, 7)) != "sqlite_";  // SQLite keeps those names for itself
}

Box& Store::box(std::string_view name) {
    if (!isValidBoxName(name)) {
        std::string exact(name);
        // Refused names are looked up exactly as given, so here two spellings that differ in case
        // are two boxes, unlike in boxes_. Keeping the box also limits the console line to the
        // first request for that spelling.
        auto it = refused_.find(exact);
        if (it == refused_.end()) {
            console(
                "store: refused the box name \"" + printable(name) +
                "\" (letters, digits and _ only, not beginning with sqlite_); that box lives in "
                "memory only");
            it = refused_.emplace(exact, std::unique_ptr<Box>(new Box(nullptr, exact))).first;
        }
        return *it->second;
    }
    std::string lower = lowerCase(name);
    if (auto it = boxes_.find(lower); it != boxes_.end()) return *it->second;
    // The box enters the map before it is loaded. If the file proves corrupt halfway through,
    // onDatabaseError() walks boxes_ and marks the rows already read as unsaved, so they reach the
    // fresh file. The pointer keeps the box's address fixed while the map grows.
    Box& box = *boxes_.emplace(lower, std::unique_ptr<Box>(new Box(this, std::string(name))))
                    .first->second;
    const bool open = db_ != nullptr;
    // load() also returns true when there is no database, so its result alone does not mean the
    // file was read. The handle must have been there before the call and still be there after it.
    box.read_ = load(box) && open && db_;
    return box;
}

void Store::closeDatabase() {
    // The v2 close is needed because load() reaches this through onDatabaseError() while its
    // Statement is still alive. SQLite then puts off the real close until that statement is
    // finalized.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void Store::useMemoryOnly(const std::string& why) {
    closeDatabase();
    persistent_ = false;
    readOnly_ = false;
    if (retrying_) return;
    // The wording depends on mayRetry_, so a caller that knows the trouble may pass sets the flag
    // before calling.
    console("store: cannot use " + path_.string() + " (" + why + "); " +
            (mayRetry_ ? "this run plays from memory until the file can be used"
                       : "progress of this run will not be kept"));
}

void Store::openDatabase() {
    closeDatabase();
    persistent_ = false;
    readOnly_ = false;
    mayRetry_ = false;
    std::error_code ec;
    fs::create_directories(path_.parent_path(), ec);
    if (ec) return useMemoryOnly("cannot create its directory: " + ec.message());

    // Second round only after the broken file was moved aside.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 nullptr);
        std::string why;
        Check check = Check::broken;
        if (rc != SQLITE_OK) {
            // SQLite usually hands out a handle even when opening fails, and the message belongs
            // to it. It is copied here because closeDatabase() below releases the handle.
            why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            check = isBrokenFile(rc) ? Check::broken : Check::unavailable;
        } else {
            sqlite3_extended_result_codes(db_, 1);
            // A retry only looks whether the file is free; a save may wait.
            sqlite3_busy_timeout(db_, retrying_ ? 0 : busyTimeoutMs_);
            check = checkSchema(why);
            sqlite3_busy_timeout(db_, busyTimeoutMs_);
        }
        if (check == Check::ok) {
            // Installed after checkSchema(), so the commit that marks a new file is not counted.
            // Returning 0 lets a commit go through; any other value would turn it into a rollback.
            sqlite3_commit_hook(
                db_,
                [](void* self) {
                    ++static_cast<Store*>(self)->commitCount_;
                    return 0;
                },
                this);
            // SQLite falls back to read-only access when a file cannot be opened for writing, and
            // the open still succeeds. Such a store can load boxes, and mayRetry_ makes each save
            // try for write access again.
            readOnly_ = sqlite3_db_readonly(db_, "main") == 1;
            persistent_ = !readOnly_;
            mayRetry_ = readOnly_;
            if (readOnly_ && !retrying_)
                console("store: " + path_.string() +
                        " cannot be written; changes are kept in memory until it can be");
            return;
        }
        closeDatabase();
        if (check == Check::unavailable) {
            // Busy, locked or not writable: that may pass.
            mayRetry_ = true;
            return useMemoryOnly(why);
        }
        if (attempt == 1) return useMemoryOnly("a fresh database is unusable too: " + why);
        moveAside(why);
        // moveAside() returns nothing, so whether the file is still there tells how it went.
        // Another round would only meet the same file.
        if (fs::exists(path_, ec)) return useMemoryOnly("it could not be moved aside");
    }
}

Store::Check Store::checkSchema(std::string& why) {
    auto failure = [&](int code) {
        why = sqlite3_errmsg(db_);
        return isBrokenFile(code) ? Check::broken : Check::unavailable;
    };
    {
        // Opening does not read the file, so one that is no database is first noticed here. A
        // sound file gives the single row "ok". The block finalizes the statement, and with it
        // ends its read, before the next check.
        Statement check(db_, "PRAGMA quick_check");
        if (!check.ok()) return failure(check.prepareCode());
        int rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) return failure(rc);
        std::string verdict = check.columnText(0);
        if (verdict != "ok") {
            // The first finding says enough; the rest can run to pages.
            verdict = verdict.substr(0, std::min(verdict.find('\n'), std::size_t{120}));
            why = "damaged: " + printable(verdict);
            return Check::broken;
        }
    }

    // Only box tables (and the index SQLite makes for each primary key) belong here.
    std::vector<std::string> tables;
    {
        Statement objects(db_, "SELECT type, name FROM sqlite_master");
        if (!objects.ok()) return failure(objects.prepareCode());
        int rc;
        while ((rc = sqlite3_step(objects.get())) == SQLITE_ROW) {
            std::string type = objects.columnText(0), name = objects.columnText(1);
            if (type == "table" && isValidBoxName(name)) {
                tables.push_back(name);
            } else if (type != "index" || name.rfind("sqlite_autoindex_", 0) != 0) {
                why = "unexpected " + printable(type) + " \"" + printable(name) + "\"";
                return Check::broken;
            }
        }
        if (rc != SQLITE_DONE) return failure(rc);
    }
    for (const auto& table : tables) {
        Statement columns(db_, "SELECT name, pk FROM pragma_table_info(?1)");
        if (!columns.ok()) return failure(columns.prepareCode());
        columns.bindText(1, table);
        std::set<std::string> seen;
        bool keyIsPrimary = false;
        int rc;
        while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) {
            std::string column = columns.columnText(0);
            seen.insert(column);
            if (column == "key") keyIsPrimary = sqlite3_column_int(columns.get(), 1) == 1;
        }
        if (rc != SQLITE_DONE) return failure(rc);
        // Comparing sets ignores the order of the columns, but a missing, extra or differently
        // spelled one fails.
        if (seen != std::set<std::string>{"key", "kind", "value"} || !keyIsPrimary) {
            why = "table " + table + " is not a box";
            return Check::broken;
        }
    }

    int version = 0;
    {
        Statement pragma(db_, "PRAGMA user_version");
        if (!pragma.ok()) return failure(pragma.prepareCode());
        int rc = sqlite3_step(pragma.get());
        if (rc != SQLITE_ROW) return failure(rc);
        version = sqlite3_column_int(pragma.get(), 0);
    }
    // SQLite reports user_version 0 for a database that never set it, an empty file included.
    // Version 0 with tables in it is not new and fails the next test.
    if (version == 0 && tables.empty()) {
        // A new file: mark it as ours.
        std::string sql = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
        int rc = execute(db_, sql.c_str());
        if (rc != SQLITE_OK) return failure(rc);
        return Check::ok;
    }
    if (version != kSchemaVersion) {
        why = "schema version " + std::to_string(version) + ", expected " +
              std::to_string(kSchemaVersion);
        return Check::broken;
    }
    return Check::ok;
}

void Store::moveAside(const std::string& why) {
    std::error_code ec;
    std::string base = path_.string() + ".broken-" + std::to_string(std::time(nullptr));
    std::string target = base;
    // The time has a resolution of one second, so a second move within it gets "-2", then "-3".
    // The journal name is tested too, so that an older journal is not overwritten.
    for (int n = 2; fs::exists(target, ec) || fs::exists(target + "-journal", ec); ++n)
        target = base + "-" + std::to_string(n);
    fs::rename(path_, target, ec);
    if (ec) {
        console("store: " + path_.string() + " cannot be used (" + why +
                ") and cannot be moved aside: " + ec.message());
        return;
    }
    // A journal left beside a fresh file would be played back into it.
    for (const char* companion : {"-journal", "-wal", "-shm"}) {
        fs::path from = path_.string() + companion;
        if (fs::exists(from, ec)) fs::rename(from, target + companion, ec);
    }
    console("store: " + path_.filename().string() + " cannot be used (" + why +
            "); moved aside as " + fs::path(target).filename().string() + ", starting a fresh one");
}

void Store::onDatabaseError(int code) {
    // Busy, locked, full and similar errors change nothing here: the connection stays open and the
    // caller keeps its changes.
    if (!isBrokenFile(code)) return;
    closeDatabase();
    moveAside(sqlite3_errstr(code));
    std::error_code ec;
    if (fs::exists(path_, ec))
        useMemoryOnly("it could not be moved aside");
    else
        openDatabase();
    // Whatever the boxes hold goes into the fresh file with the next save.
    for (auto& [lower, box] : boxes_)
        for (const auto& [key, value] : box->values_) box->unsaved_.insert(key);
}

void Store::retryOpen() {
    if (!mayRetry_) return;
    // The flag is up only during this open. It drops the busy timeout to 0 for the check and
    // silences the memory-only and read-only lines.
    retrying_ = true;
    openDatabase();
    retrying_ = false;
    if (!db_) return;
    // A box opened while the store was in memory takes what the file holds; its own values
    // stay only where the file has none.
    for (auto& [lower, box] : boxes_) {
        if (box->read_) continue;
        // The box's own values are set aside so that load() fills an empty map. That shows which
        // keys the file has, and a failed load can be undone by putting them back.
        auto memory = std::move(box->values_);
        box->values_.clear();
        if (!load(*box) || !db_) {
            box->values_ = std::move(memory);
            return;
        }
        std::size_t yielded = 0;
        for (auto it = box->unsaved_.begin(); it != box->unsaved_.end();) {
            // Say the box has unsaved a and b and the file holds a: the file's a stays and the
            // change to it is dropped, while b is copied back and remains unsaved. A key removed
            // in memory that the file lacks also stays in the set, where its delete will match no
            // row.
            if (box->values_.count(*it)) {
                ++yielded;
                it = box->unsaved_.erase(it);
                continue;
            }
            if (auto kept = memory.find(*it); kept != memory.end()) box->values_.insert(*kept);
            ++it;
        }
        box->read_ = true;
        console("store: box " + box->name_ + " read from " + path_.filename().string() +
                " now that it can be used; " + std::to_string(yielded) +
                " changes made meanwhile give way to what it holds");
    }
    // The file may have opened read-only again. The boxes are then filled from it, but nothing can
    // be saved yet.
    if (!persistent_) return;
    memoryOnlyTold_ = false;
    console("store: " + path_.filename().string() + " can be saved again");
}

bool Store::saveAll() {
    bool saved = true;
    // One failed box does not stop the others. A save may reopen the file and change what boxes
    // hold, but it adds or removes none, so the loop's iterator stays valid.
    for (auto& [lower, box] : boxes_)
        if (!box->unsaved_.empty() && !save(*box)) saved = false;
    return saved;
}

bool Store::load(Box& box) {
    if (!db_) return true;
    {
        // Both names are lowered because the table keeps the spelling it was created with: a box
        // opened as "Player" must find a table named "player".
        Statement exists(
            db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?1)");
        if (!exists.ok()) {
            // The message is read before onDatabaseError(), which may close the connection it
            // comes from.
            console("store: cannot read box " + box.name_ + ": " + sqlite3_errmsg(db_));
            onDatabaseError(exists.prepareCode());
            return false;
        }
        exists.bindText(1, box.name_);
        int rc = sqlite3_step(exists.get());
        if (rc == SQLITE_DONE) return true;  // a box never saved
        if (rc != SQLITE_ROW) {
            console("store: cannot read box " + box.name_ + ": " + sqlite3_errmsg(db_));
            onDatabaseError(rc);
            return false;
        }
    }
    Statement rows(db_, "SELECT key, kind, value FROM " + quotedName(box.name_));
    if (!rows.ok()) {
        console("store: cannot read box " + box.name_ + ": " + sqlite3_errmsg(db_));
        onDatabaseError(rows.prepareCode());
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        std::string key = rows.columnText(0), kind = rows.columnText(1);
        int type = sqlite3_column_type(rows.get(), 2);
        Value value;
        if (kind == kNumber && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
            value = sqlite3_column_double(rows.get(), 2);
        } else if (kind == kBoolean && type == SQLITE_INTEGER) {
            value = sqlite3_column_int64(rows.get(), 2) != 0;
        } else if (kind == kText && type == SQLITE_TEXT) {
            value = rows.columnText(2);
        } else {
            // The kind column and SQLite's own type must agree. A row that fails is skipped
            // without being marked unsaved, so it stays in the file until its key is stored again.
            console("store: box " + box.name_ + ": \"" + printable(key) + "\" holds no readable " +
                    printable(kind) + "; it reads as nothing");
            continue;
        }
        box.values_.insert_or_assign(std::move(key), std::move(value));
    }
    if (rc != SQLITE_DONE) {
        console("store: cannot read box " + box.name_ + ": " + sqlite3_errmsg(db_));
        onDatabaseError(rc);
        return false;
    }
    return true;
}

bool Store::save(Box& box) {
    if (!db_ || readOnly_) retryOpen();
    if (!db_) {
        if (!memoryOnlyTold_)
            console(std::string("store: not saved: the store is kept in memory ") +
                    (mayRetry_ ? "until the file can be used" : "only this run"));
        memoryOnlyTold_ = true;
        return false;
    }
    // This comes after retryOpen(), which may have emptied the set by letting the file's values
    // win.
    if (box.unsaved_.empty()) {
        ++saveCount_;
        return true;
    }

    // IMMEDIATE takes the write lock at once, so waiting for another process happens here and not
    // in the middle of the writes.
    int rc = execute(db_, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) {
        std::string table = quotedName(box.name_);
        std::string create = "CREATE TABLE IF NOT EXISTS " + table +
                             " (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value)";
        // The table has to exist before the two statements below can be prepared against it. As
        // part of the transaction, a new table also disappears again on rollback.
        rc = execute(db_, create.c_str());
        if (rc == SQLITE_OK) {
            Statement upsert(db_, "INSERT INTO " + table +
                                      " (key, kind, value) VALUES (?1, ?2, ?3) ON CONFLICT (key) "
                                      "DO UPDATE SET kind = excluded.kind, value = excluded.value");
            Statement erase(db_, "DELETE FROM " + table + " WHERE key = ?1");
            rc = !upsert.ok() ? upsert.prepareCode() : erase.prepareCode();
            for (auto it = box.unsaved_.begin(); rc == SQLITE_OK && it != box.unsaved_.end();
                 ++it) {
                auto found = box.values_.find(*it);
                Statement& statement = found == box.values_.end() ? erase : upsert;
                sqlite3_stmt* stmt = statement.get();
                // A statement that has been stepped must be reset before it can be bound again,
                // and a reset keeps the old bindings, so they are cleared separately.
                sqlite3_reset(stmt);
                sqlite3_clear_bindings(stmt);
                statement.bindText(1, *it);
                if (found != box.values_.end()) {
                    const Value& value = found->second;
                    if (auto number = value.number()) {
                        statement.bindText(2, kNumber);
                        sqlite3_bind_double(stmt, 3, *number);
                    } else if (auto flag = value.boolean()) {
                        statement.bindText(2, kBoolean);
                        sqlite3_bind_int(stmt, 3, *flag ? 1 : 0);
                    } else {
                        statement.bindText(2, kText);
                        statement.bindText(3, std::get<std::string>(value.v));
                    }
                }
                rc = sqlite3_step(stmt);
                // SQLITE_DONE is success for a write. Turning it into SQLITE_OK lets the loop
                // condition and the COMMIT test look at one code.
                if (rc == SQLITE_DONE) rc = SQLITE_OK;
            }
        }
        if (rc == SQLITE_OK) rc = execute(db_, "COMMIT");
    }
    if (rc == SQLITE_OK) {
        // Cleared only once COMMIT has succeeded. If the second of three changes fails, all three
        // stay in the set and go with the next save.
        box.unsaved_.clear();
        ++saveCount_;
        return true;
    }

    console("store: saving box " + box.name_ + " failed (" + sqlite3_errmsg(db_) + "); " +
            std::to_string(box.unsaved_.size()) + " changes kept in memory");
    // Autocommit is on again when BEGIN itself failed or SQLite has already rolled back, as it may
    // on a full disk. There is then no transaction left to end.
    if (!sqlite3_get_autocommit(db_)) execute(db_, "ROLLBACK");
    onDatabaseError(rc);
    return false;
}

}  // namespace engine
