// The persisted key-value store: named boxes in one SQLite database, `store.db` in the documents
// directory, one table per box.
//
// A box reads its whole table when it is first opened and answers every retrieve from memory.
// A store only changes memory; save() writes every change since the last save in one
// transaction, so a box on disk is always the state of some save, never half of one. A failed
// save leaves the changes in memory to go with the next one.
//
// A database another process holds is waited for (SQLite's busy timeout); a save that still
// cannot get through keeps its changes for the next save, and saveAll() (the app calls it at
// every scene change and before the exit) tries them again. A store that could only be kept in
// memory or read at start-up, because the file was busy or not writable, is opened again at the
// next save once it can be: a box that was never read then takes what the file holds, keeping
// only the keys the file lacks.
//
// The database file is never silently replaced: one that is not a database, is corrupt or has a
// table that is not a box of ours is renamed `store.db.broken-<unix time>` (with its journal)
// and a fresh one is made. When no database can be used at all, boxes live in memory only for
// this run, with a console line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/value.h"

struct sqlite3;

namespace engine {

class Store;

class Box {
  public:
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

    const std::string& name() const { return name_; }

    // The stored value, or nothing when the key was never stored.
    Value retrieve(std::string_view key) const;
    // Storing nothing removes the key. A number that is not a number (NaN) is refused.
    void store(std::string_view key, Value value);
    // Writes every change since the last save in one transaction. True when they are on disk
    // (also when there was nothing to write); false, with a console line, when they stay in
    // memory only. A box with a refused name never reaches the disk.
    bool save();

    // Number of changes not yet saved.
    std::size_t unsavedCount() const { return unsaved_.size(); }
    // Whether the box holds what the database file held when it was opened (false for a box
    // opened while the store was kept in memory).
    bool read() const { return read_; }

  private:
    friend class Store;
    Box(Store* store, std::string name) : store_(store), name_(std::move(name)) {}

    Store* store_;  // null for a box whose name was refused: memory only
    std::string name_;
    std::map<std::string, Value, std::less<>> values_;
    // Keys changed since the last save; their current value is in values_ (absent = removed).
    std::set<std::string, std::less<>> unsaved_;
    bool read_ = false;
};

class Store {
  public:
    static constexpr const char* kFileName = "store.db";

    // How long a save waits for a database another process holds.
    static constexpr int kBusyTimeoutMs = 4000;

    // Opens (or creates) `<documentsDir>/store.db`, creating the directory when missing.
    explicit Store(const std::filesystem::path& documentsDir, int busyTimeoutMs = kBusyTimeoutMs);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // The box of that name, read from disk the first time. A name must match [A-Za-z0-9_]+ and
    // not begin with "sqlite_"; any other name gets a console line and a box that lives in memory
    // only. Names differing only in case are the same box (SQLite table names ignore case).
    // The reference stays valid for the store's life.
    Box& box(std::string_view name);

    // Saves that succeeded, including saves with nothing to write.
    int saveCount() const { return saveCount_; }
    // Transactions committed to the database file since it was opened (counted by SQLite).
    int commitCount() const { return commitCount_; }
    // False when this run keeps its boxes in memory only (for now).
    bool persistent() const { return persistent_; }
    // True while the database file can be read but not written.
    bool readOnly() const { return readOnly_; }

    // Saves every box that holds unsaved changes; true when none is left.
    bool saveAll();
    const std::filesystem::path& path() const { return path_; }

    static bool isValidBoxName(std::string_view name);

  private:
    friend class Box;
    enum class Check { ok, broken, unavailable };

    void openDatabase();
    // A store kept in memory or read-only for a reason that may pass: tries the file again,
    // without waiting and without a console line when it still fails.
    void retryOpen();
    Check checkSchema(std::string& why);
    void moveAside(const std::string& why);
    void useMemoryOnly(const std::string& why);
    void closeDatabase();
    // Handles an error of a read or write: a broken file is moved aside and every box's values
    // are marked unsaved, so the next save writes them all into the fresh database.
    void onDatabaseError(int code);
    bool load(Box& box);
    bool save(Box& box);

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    int busyTimeoutMs_;
    bool persistent_ = false;
    bool readOnly_ = false;
    bool mayRetry_ = false;  // the file was busy or not writable: worth trying again
    bool retrying_ = false;  // the open is a retry: quiet, and no waiting
    int saveCount_ = 0;
    int commitCount_ = 0;
    bool memoryOnlyTold_ = false;  // the "not saved" line is written once a run
    std::map<std::string, std::unique_ptr<Box>> boxes_;  // by lower-case name
    std::map<std::string, std::unique_ptr<Box>> refused_;
};

}  // namespace engine
