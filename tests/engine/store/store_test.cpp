/*
 * Drives Store and its boxes against real SQLite files in a temporary directory. A box keeps
 * changes in memory until save() writes them in one transaction; saveAll() also writes what an
 * earlier save could not. To show what reached the disk, the tests open the file again, with a new
 * Store or a plain sqlite3 connection. A second connection holding an exclusive lock plays the
 * part of another process. When the file cannot be used, a box must still answer from memory and
 * report its save as failed.
 */
#include "engine/store/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/console.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A busy timeout for tests that hold the lock past it.
constexpr int kShortWaitMs = 50;

// The members are public because the case functions in AnUnusableDatabaseIsMovedAsideWhole reach
// them through a StoreTest&, which protected access would not allow from a derived test class.
class StoreTest : public ::testing::Test {
  public:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "store-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path db() const { return dir / Store::kFileName; }

    static void writeBytes(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string readBytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Makes a database by hand, as an older build or another program might have left it.
    void makeDatabase(const std::string& sql) const {
        sqlite3* raw = nullptr;
        // A failed ASSERT leaves only this helper; the test that called it runs on, with the
        // failure recorded.
        ASSERT_EQ(sqlite3_open(db().c_str(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(raw);
    }
    // Reads through a connection of its own, so it sees what is committed to the file and nothing
    // a box holds in memory. Opened read-only, the connection does not create the file: if the
    // file is absent, the EXPECT fails.
    std::vector<std::string> tables() const {
        sqlite3* raw = nullptr;
        std::vector<std::string> names;
        EXPECT_EQ(sqlite3_open_v2(db().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &stmt,
                           nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        sqlite3_close(raw);
        return names;
    }
    // regex_match() needs the whole name to fit, so a file with anything after the digits is not
    // counted as a copy.
    std::vector<fs::path> brokenCopies() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir))
            if (std::regex_match(entry.path().filename().string(),
                                 std::regex(R"(store\.db\.broken-\d+)")))
                found.push_back(entry.path());
        return found;
    }

    fs::path dir;
};

TEST_F(StoreTest, EveryTypeSurvivesReopenAndAMissingKeyReadsAsNothing) {
    // The strings with a NUL inside are given their length, 12 and 5 bytes, because a plain
    // literal would end at the NUL. The quotes and the semicolon in Kart1Name must be stored as
    // data and not run as SQL, and an empty key is a key like the others.
    const std::vector<std::pair<std::string, Value>> entries = {
        {"Coins", 1000},
        {"FastestLap1", 10000000},
        {"Speed", -3.25},
        {"Tiny", 1e-300},
        {"ShowAds", true},
        {"DontShow", false},
        {"UserName", ""},
        {"Kart1Name", "O'Brien \"Bob\"; DROP TABLE scores; --"},
        {std::string("Line\nand\0nul", 12), std::string("a\0b\xc3\xa9", 5)},
        {"", "empty key"},
    };
    {
        // The block destroys this Store before the next one opens the file, so the values read
        // below cannot come from its memory. The box named other has a Coins key as well, to show
        // that boxes do not share keys.
        Store store(dir);
        Box& scores = store.box("scores");
        for (const auto& [key, value] : entries) scores.store(key, value);
        store.box("other").store("Coins", "not the same box");
        EXPECT_TRUE(scores.save());
        EXPECT_TRUE(store.box("other").save());
    }
    Store store(dir);
    Box& scores = store.box("scores");
    for (const auto& [key, value] : entries) EXPECT_EQ(scores.retrieve(key), value) << key;
    EXPECT_TRUE(scores.retrieve("NeverStored").isNothing());
    EXPECT_EQ(store.box("other").retrieve("Coins"), Value("not the same box"));
    // Compares addresses: both spellings must give the same Box object. Two objects over one table
    // would each hold their own unsaved changes.
    EXPECT_EQ(&store.box("Scores"), &scores) << "table names ignore case, so boxes do too";
}

TEST_F(StoreTest, OverwritingChangesTheTypeAndStoringNothingRemoves) {
    const Value steps[] = {5, "five", false, 2.5};
    // The file is kept from pass to pass, so Key goes from 5 to "five" to false to 2.5, and each
    // pass after the first overwrites a saved row of another type.
    for (const Value& value : steps) {
        {
            Store store(dir);
            store.box("scores").store("Key", value);
            store.box("scores").store("Gone", "soon");
            // Saved here so that Gone is a row in the file; the second save then has to delete it,
            // not just forget a change still in memory.
            store.box("scores").save();
            store.box("scores").store("Gone", Value{});
            store.box("scores").save();
        }
        Store store(dir);
        EXPECT_EQ(store.box("scores").retrieve("Key"), value);
        EXPECT_TRUE(store.box("scores").retrieve("Gone").isNothing());
    }
}

TEST_F(StoreTest, ChangesStayInMemoryUntilSaveWhichIsOneTransaction) {
    Store store(dir);
    Box& scores = store.box("scores");
    // Read after the Store is open, so that any commit made while opening is left out of the
    // count.
    const int commitsBefore = store.commitCount();
    for (int i = 0; i < 50; ++i) scores.store("Key" + std::to_string(i), i);
    EXPECT_EQ(scores.retrieve("Key7"), Value(7));
    EXPECT_EQ(store.commitCount(), commitsBefore) << "store() must not write";
    // Neither box() nor store() makes the table; it is not in the file until the first save.
    EXPECT_TRUE(tables().empty());

    EXPECT_TRUE(scores.save());
    EXPECT_EQ(store.commitCount(), commitsBefore + 1);
    // Saves and transactions are counted apart: the 50 stored keys make one save and one commit,
    // while the empty save below raises only the save count, to 2.
    EXPECT_EQ(store.saveCount(), 1);
    EXPECT_EQ(scores.unsavedCount(), 0u);

    EXPECT_TRUE(scores.save());  // nothing to write: a save, but no transaction
    EXPECT_EQ(store.commitCount(), commitsBefore + 1);
    EXPECT_EQ(store.saveCount(), 2);
}

TEST_F(StoreTest, AFailedSaveIsReportedAndKeepsTheChangesForTheNextSave) {
    Store store(dir, kShortWaitMs);
    Box& scores = store.box("scores");
    scores.store("Coins", 1000);
    ASSERT_TRUE(scores.save());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db().c_str(), &other), SQLITE_OK);
    // An exclusive transaction keeps other connections from writing, so the save below gives up
    // once the store's 50 ms wait is over.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    scores.store("Coins", 1500);
    scores.store("Kart3", true);
    {
        ConsoleCapture capture;
        EXPECT_FALSE(scores.save());
        EXPECT_TRUE(capture.contains("saving box scores failed"));
    }
    // Only saves that succeed are counted. Both changes, Coins and Kart3, stay pending, and
    // retrieve() already answers with the new 1500 although the file still has 1000.
    EXPECT_EQ(store.saveCount(), 1);
    EXPECT_EQ(scores.retrieve("Coins"), Value(1500));
    EXPECT_EQ(scores.unsavedCount(), 2u);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_TRUE(scores.save());
    Store reopened(dir);
    EXPECT_EQ(reopened.box("scores").retrieve("Coins"), Value(1500));
    EXPECT_EQ(reopened.box("scores").retrieve("Kart3"), Value(true));
}

TEST_F(StoreTest, AnUnusableDatabaseIsMovedAsideWhole) {
    struct Case {
        const char* name;
        std::function<void(StoreTest&)> make;
    };
    const std::vector<Case> cases = {
        {"garbage bytes with a journal",
         [](StoreTest& t) {
             // A file without the SQLite header. The journal lies beside it under the name SQLite
             // would look for when it opens store.db.
             writeBytes(t.db(), std::string(3000, '\x5a') + "not a database");
             writeBytes(t.dir / "store.db-journal", "stale journal");
         }},
        {"damaged pages",
         [](StoreTest& t) {
             // Table shape and version are the ones a Store accepts, so the damage done below is
             // the only thing wrong with this file.
             std::string rows =
                 "CREATE TABLE scores (key TEXT PRIMARY KEY NOT NULL, kind TEXT "
                 "NOT NULL, value); PRAGMA user_version = 1;";
             for (int i = 0; i < 400; ++i)
                 rows += "INSERT INTO scores VALUES ('Key" + std::to_string(i) + "', 'text', '" +
                         std::string(100, 'x') + "');";
             t.makeDatabase(rows);
             std::string bytes = readBytes(t.db());
             // 400 rows of over 100 bytes each come to more than 40000 bytes, well above the 12288
             // needed here.
             ASSERT_GT(bytes.size(), 3 * 4096u);
             // Overwrites bytes 4096 to 12287 and leaves the first 4096, with the file header,
             // intact. The file still looks like a database at its start, and the damage shows
             // only when later pages are read.
             std::fill(bytes.begin() + 4096, bytes.begin() + 3 * 4096, '\xff');
             writeBytes(t.db(), bytes);
         }},
        {"a box table of another shape",
         [](StoreTest& t) {
             // The version is 1 here, so it is the columns that must give the file away.
             t.makeDatabase("CREATE TABLE scores (a, b); PRAGMA user_version = 1;");
         }},
        {"a table that is no box",
         [](StoreTest& t) {
             t.makeDatabase(
                 "CREATE TABLE \"my table\" (key TEXT PRIMARY KEY, kind, value); "
                 "PRAGMA user_version = 1;");
         }},
        {"another schema version",
         [](StoreTest& t) {
             // The reverse of the case above: the columns are right and only the version, 7
             // instead of 1, differs.
             t.makeDatabase(
                 "CREATE TABLE scores (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value);"
                 "PRAGMA user_version = 7;");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts in an empty directory; a copy left by the case before would break the
        // count of one below.
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.make(*this);
        // Taken before any Store sees the file, to check later that the copy moved aside has the
        // same bytes.
        const std::string original = readBytes(db());

        ConsoleCapture capture;
        {
            Store store(dir);
            EXPECT_TRUE(store.persistent());
            EXPECT_TRUE(capture.contains("moved aside as store.db.broken-"));
            store.box("scores").store("Coins", 7);
            EXPECT_TRUE(store.box("scores").save());
        }
        auto copies = brokenCopies();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(readBytes(copies[0]), original);
        EXPECT_FALSE(fs::exists(dir / "store.db-journal"))
            << "a stale journal must not be played into the fresh file";
        // Opening the replacement must find nothing wrong with it: Coins is there and the number
        // of copies stays at one.
        Store reopened(dir);
        EXPECT_EQ(reopened.box("scores").retrieve("Coins"), Value(7));
        EXPECT_EQ(brokenCopies().size(), 1u);
    }
}

// Another process's write lock, held from a second connection.
class OtherWriter {
  public:
    explicit OtherWriter(const fs::path& db) {
        // EXPECT and not ASSERT, because ASSERT returns from the function and does not compile in
        // a constructor.
        EXPECT_EQ(sqlite3_open(db.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~OtherWriter() {
        release();
        sqlite3_close(db_);
    }
    // May run twice, once from a test and once from the destructor. The second ROLLBACK finds no
    // transaction and fails, which is why the result is ignored.
    void release() { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }

  private:
    sqlite3* db_ = nullptr;
};

TEST_F(StoreTest, ASaveWaitsForADatabaseAnotherProcessHoldsForAMoment) {
    Store store(dir);
    Box& scores = store.box("scores");
    scores.store("Coins", 1000);
    ASSERT_TRUE(scores.save());

    OtherWriter other(db());
    // Released well inside the store's wait, however slow the machine.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(Store::kBusyTimeoutMs / 8));
        other.release();
    });
    scores.store("Coins", 2650);
    // Blocks until the other thread lets go of the lock. An ASSERT here could return before
    // join(), and destroying a thread that is still joinable ends the whole program.
    EXPECT_TRUE(scores.save());
    releaser.join();
    EXPECT_EQ(Store(dir).box("scores").retrieve("Coins"), Value(2650));
}

TEST_F(StoreTest, ChangesABusyDatabaseRefusedGoWithSaveAll) {
    Store store(dir, kShortWaitMs);
    Box& scores = store.box("scores");
    scores.store("Coins", 1000);
    ASSERT_TRUE(scores.save());
    {
        OtherWriter other(db());
        scores.store("Coins", 2650);
        EXPECT_FALSE(scores.save());
        // saveAll() meets the same lock and must report the failure too, without dropping the
        // pending change.
        EXPECT_FALSE(store.saveAll());
    }
    EXPECT_TRUE(store.saveAll());
    EXPECT_EQ(scores.unsavedCount(), 0u);
    EXPECT_TRUE(store.saveAll());  // nothing left to write
    EXPECT_EQ(Store(dir).box("scores").retrieve("Coins"), Value(2650));
}

// Locked at start-up: memory only, with a clear line; once the lock is gone the next save opens
// the file again, the box takes what the file holds and keeps only what the file lacks.
TEST_F(StoreTest, AStoreBusyAtStartUpIsOpenedAgainOnceTheLockIsGone) {
    {
        Store first(dir);
        first.box("scores").store("Coins", 50000);
        ASSERT_TRUE(first.box("scores").save());
    }
    // Held by pointer so that reset() can end the lock in the middle of the test, while the Store
    // stays open.
    auto other = std::make_unique<OtherWriter>(db());
    ConsoleCapture capture;
    Store store(dir, kShortWaitMs);
    EXPECT_FALSE(store.persistent());
    EXPECT_TRUE(capture.contains("plays from memory until the file can be used"));
    Box& scores = store.box("scores");
    // read() stays false as long as the box has not seen the file's contents, so an empty box can
    // be told from one that could not be read.
    EXPECT_FALSE(scores.read());
    scores.store("Coins", 1000);  // the defaults of a box that reads as empty
    scores.store("Tester", 1);
    EXPECT_FALSE(scores.save());
    EXPECT_FALSE(store.saveAll());

    other.reset();
    scores.store("Kart3", true);
    // This save opens the file again and merges before it writes. Coins is 1000 in memory but
    // 50000 in the file, so 50000 wins; Tester and Kart3 are not in the file, so the values from
    // memory are added.
    EXPECT_TRUE(scores.save());
    EXPECT_TRUE(store.persistent());
    EXPECT_TRUE(scores.read());
    EXPECT_EQ(scores.retrieve("Coins"), Value(50000));
    EXPECT_TRUE(capture.contains("can be saved again"));
    Store reopened(dir);
    EXPECT_EQ(reopened.box("scores").retrieve("Coins"), Value(50000));
    EXPECT_EQ(reopened.box("scores").retrieve("Tester"), Value(1));
    EXPECT_EQ(reopened.box("scores").retrieve("Kart3"), Value(true));
}

TEST_F(StoreTest, WithoutAUsableDirectoryBoxesLiveInMemoryAndSaysSo) {
    // A plain file stands where the directory should be, so no database can be made under that
    // path. The last check shows that the Store left the file alone.
    writeBytes(dir / "not-a-dir", "x");
    ConsoleCapture capture;
    Store store(dir / "not-a-dir");
    EXPECT_FALSE(store.persistent());
    Box& scores = store.box("scores");
    scores.store("Coins", 5);
    EXPECT_EQ(scores.retrieve("Coins"), Value(5));
    EXPECT_FALSE(scores.save());
    EXPECT_TRUE(capture.contains("will not be kept"));
    EXPECT_EQ(readBytes(dir / "not-a-dir"), "x");
}

TEST_F(StoreTest, BoxNamesThatAreNotPlainWordsNeverReachTheDatabase) {
    {
        Store store(dir);
        store.box("scores").store("Coins", 1000);
        ASSERT_TRUE(store.box("scores").save());
    }
    // Quotes that would end a quoted name, an empty name, a blank, path characters, the sqlite_
    // prefix that SQLite reserves, in both cases, and a letter outside ASCII.
    const char* names[] = {"scores\"; DROP TABLE scores; --",
                           "x\" (key) ; --",
                           "",
                           "a b",
                           "../scores",
                           "sqlite_master",
                           "SQLITE_temp",
                           "caf\xc3\xa9"};
    Store store(dir);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ConsoleCapture capture;
        // A refused name still gives a box that works from memory, so the caller needs no special
        // path; only its save() fails.
        Box& box = store.box(name);
        EXPECT_TRUE(capture.contains("refused the box name"));
        box.store("Coins", 1);
        EXPECT_EQ(box.retrieve("Coins"), Value(1));
        EXPECT_FALSE(box.save());
    }
    // The exact list shows both that no table was added and that scores was not dropped.
    EXPECT_EQ(tables(), std::vector<std::string>{"scores"});
    EXPECT_EQ(store.box("scores").retrieve("Coins"), Value(1000));
}

}  // namespace
}  // namespace engine
