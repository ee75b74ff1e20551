// The HD pack: its tile lists and bar, the archive check against hostile archives, and the three
// download screens against the reference server (zip, single tiles with a resume after an
// interrupted run, tar archives) and against a server handing out a hostile zip.
#include "online/hd_pack.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "online/register.h"
#include "startup/settings_table.h"
#include "tests/screens/screen_rig.h"
#include "tests/support/loopback_server.h"
#ifdef DROVIK_HAVE_REFERENCE_SERVER
#include "server/reference_server.h"
#endif

namespace {

namespace fs = std::filesystem;

// The defaults let a case name only what is special about it: a bare name makes a regular file
// with a few bytes that are no picture.
struct Entry {
    Entry(std::string n, std::string b = "jpeg", unsigned t = AE_IFREG, std::string l = "")
        : name(std::move(n)), bytes(std::move(b)), type(t), link(std::move(l)) {}
    std::string name;
    std::string bytes;
    unsigned type;
    std::string link;  // for a symlink
};

// A zip or ustar archive of `entries`, written as given.
std::string makeArchive(bool zip, const std::vector<Entry>& entries) {
    std::string out;
    archive* writer = archive_write_new();
    zip ? archive_write_set_format_zip(writer) : archive_write_set_format_ustar(writer);
    // No padding to whole blocks: a cut-short archive must really lack its end.
    archive_write_set_bytes_in_last_block(writer, 1);
    // The archive grows in memory: libarchive hands each block to the callback with the address of
    // `out`. The callback must return the number of bytes it took, here always the whole block.
    archive_write_open(
        writer, &out, nullptr,
        [](archive*, void* data, const void* buffer, size_t length) -> la_ssize_t {
            static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), length);
            return static_cast<la_ssize_t>(length);
        },
        nullptr);
    for (const Entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, 0644);
        if (e.type == AE_IFLNK) archive_entry_set_symlink(entry, e.link.c_str());
        // The size belongs to the header and must be set before it is written; libarchive takes no
        // more data for the entry than announced. Links and directories carry no data, hence 0.
        archive_entry_set_size(entry,
                               e.type == AE_IFREG ? static_cast<la_int64_t>(e.bytes.size()) : 0);
        archive_write_header(writer, entry);
        if (e.type == AE_IFREG) archive_write_data(writer, e.bytes.data(), e.bytes.size());
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive, such as a zip's directory, through the callback, so
    // `out` is complete only after this.
    archive_write_close(writer);
    archive_write_free(writer);
    return out;
}

// A file that can't be opened gives an empty string, which the size check in ATileIsAJpegOfItsSize
// would catch for the real tile.
std::string resource(const fs::path& relative) {
    std::ifstream in(fs::path(DROVIK_RESOURCE_DIR) / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// A real tile of the build (a JPEG of 500 by 500) and a JPEG of another size.
const std::string& tileBytes() {
    static const std::string bytes = resource("hd/trax1_01.jpg");
    return bytes;
}
const std::string& otherPicture() {
    static const std::string bytes = resource("images/track1/images/grass.jpg");
    return bytes;
}

// Every entry gets the same real picture, whatever its name, so these archives differ from a good
// one only in what a test changes.
std::vector<Entry> tilesOf(const std::vector<std::string>& names) {
    std::vector<Entry> entries;
    for (const auto& name : names) entries.emplace_back(name, tileBytes());
    return entries;
}

// Lists subdirectories as well as files, relative to `dir`. A directory that can't be opened gives
// an empty set instead of an exception.
std::set<std::string> filesIn(const fs::path& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec))
        names.insert(fs::relative(e.path(), dir).string());
    return names;
}

TEST(HdPackTiles, ATileIsAJpegOfItsSize) {
    // Makes sure that the picture was found, and that cutting it to 200 bytes below really
    // shortens it.
    ASSERT_GT(tileBytes().size(), 1000u);
    // The check returns the reason for a refusal, and an empty string for a good tile.
    EXPECT_EQ(online::checkHdTile(tileBytes()), "");
    // An empty file, an error page, a whole picture of another size, a real tile cut short, and
    // more than 5000 bytes of filler: neither length nor being a picture is enough by itself.
    for (const std::string& bytes :
         {std::string(), std::string("<html><body>Not Found</body></html>"), otherPicture(),
          tileBytes().substr(0, 200), "\xff\xd8\xff\xe0" + std::string(5000, 'x')})
        EXPECT_NE(online::checkHdTile(bytes), "") << bytes.size() << " bytes";
}

TEST(HdPackTiles, ListsSplitAndBar) {
    EXPECT_EQ(online::hdTileName(1, 1), "trax1_01.jpg");
    EXPECT_EQ(online::hdTileName(10, 16), "trax10_16.jpg");
    std::vector<std::string> all;
    // Archive n holds tiles 8(n-1)+1 to 8n of the zip's list, in the same order. Archive 2 so
    // starts at tile 9, trax1_09, and archive 3 at tile 17, the first of track 2. A number past
    // the last archive gives an empty list.
    for (int n = 1; n <= online::kHdTarArchives; ++n) {
        auto part = online::hdTarTiles(n);
        EXPECT_EQ(part.size(), 8u) << n;
        all.insert(all.end(), part.begin(), part.end());
    }
    EXPECT_EQ(all, online::hdZipTiles());
    EXPECT_EQ(online::hdTarTiles(2).front(), "trax1_09.jpg");
    EXPECT_EQ(online::hdTarTiles(3).front(), "trax2_01.jpg");
    EXPECT_TRUE(online::hdTarTiles(21).empty());

    // The share of 160 segments, rounded to the nearest: 1 of 320 bytes is 0.5 and shows one, 1 of
    // 321 is just below and shows none. Bytes alone never fill the bar: 998 of 1000 would round to
    // 160 but stops at 159, as do a full and an overlong count. An unknown total of 0 shows
    // nothing.
    struct Case {
        std::int64_t bytes, total;
        int segments;
    } cases[] = {{0, 1000, 0},    {500, 0, 0},      {1, 320, 1},       {1, 321, 0},
                 {500, 1000, 80}, {998, 1000, 159}, {1000, 1000, 159}, {2000, 1000, 159}};
    for (const auto& c : cases)
        EXPECT_EQ(online::hdProgressSegments(c.bytes, c.total), c.segments)
            << c.bytes << "/" << c.total;
    EXPECT_EQ(online::hdServerRoot("http://127.0.0.1:8080/drovik/"), "http://127.0.0.1:8080/");
}

// Every archive that is not exactly the expected tiles writes nothing, also not outside.
TEST(HdPackArchive, OnlyTheExactTilesAreWrittenAndAHostileArchiveWritesNothing) {
    startup::test::TempDir dir;
    // The target lies one level down, so that an entry with "../" would land in "docs", where the
    // test looks too.
    const fs::path docs = dir.path() / "docs" / "inner", scratch = dir.path() / "scratch";
    fs::create_directories(docs);
    fs::create_directories(scratch);
    const auto expected = online::hdTarTiles(1);
    // Keeps the first `keep` of the eight good tiles and appends `extra`. With 7, the extra entry
    // stands in for trax1_08.jpg, so the count is still right and only the entry's own fault can
    // cause the refusal; with 8 it comes on top of a complete set.
    auto with = [&](std::vector<Entry> extra, std::size_t keep = 8) {
        auto entries = tilesOf(expected);
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(keep), entries.end());
        entries.insert(entries.end(), extra.begin(), extra.end());
        return entries;
    };
    // Some cases are close to valid on purpose: "./trax1_08.jpg" leads to the right file but is
    // not the exact name, "twice" holds all eight tiles and then repeats one, and "too large" is a
    // single byte over the limit.
    struct Case {
        const char* what;
        std::vector<Entry> entries;
    } cases[] = {
        {"dot-dot entry", with({{"../trax1_01.jpg", "evil"}}, 7)},
        {"dot-dot beside", with({{"../evil.jpg", "evil"}})},
        {"unexpected name", with({{"trax1_09.jpg"}})},
        {"script", with({{"evil.sh", "#!"}})},
        {"prefixed name", with({{"./trax1_08.jpg"}}, 7)},
        {"twice", with({{"trax1_01.jpg", "again"}})},
        {"one short", with({}, 7)},
        {"symlink", with({{"trax1_08.jpg", "", AE_IFLNK, "/etc/passwd"}}, 7)},
        {"directory", with({{"trax1_08.jpg", "", AE_IFDIR}}, 7)},
        {"too large", with({{"trax1_08.jpg", std::string(online::kHdTileMaxBytes + 1, 'x')}}, 7)},
        {"not a picture", with({{"trax1_08.jpg", "<html><body>Not Found</body></html>"}}, 7)},
        {"a picture of another size", with({{"trax1_08.jpg", otherPicture()}}, 7)},
    };
    for (bool zip : {true, false}) {
        for (const auto& c : cases) {
            const fs::path archivePath = scratch / (zip ? "a.zip" : "a.tar");
            std::ofstream(archivePath, std::ios::binary) << makeArchive(zip, c.entries);
            const auto result = online::installHdArchive(archivePath, expected, docs, scratch);
            EXPECT_FALSE(result.ok) << c.what << (zip ? " zip" : " tar");
            EXPECT_FALSE(result.error.empty()) << c.what;
            // Listed from the parent, so "inner" alone means that nothing was written into the
            // target or beside it.
            EXPECT_EQ(filesIn(dir.path() / "docs"), std::set<std::string>{"inner"}) << c.what;
            // Only the archive is left: whatever was unpacked on the way is gone, and the archive
            // itself is left for the caller to remove.
            EXPECT_EQ(filesIn(scratch), std::set<std::string>{archivePath.filename().string()})
                << c.what;
            fs::remove(archivePath);
        }
        // Cut short and not an archive at all.
        const std::string whole = makeArchive(zip, tilesOf(expected));
        // Half a zip lacks the directory at its end, and half a tar lacks its later tiles.
        for (const std::string& bytes : {whole.substr(0, whole.size() / 2), std::string("junk")}) {
            const fs::path archivePath = scratch / "cut";
            std::ofstream(archivePath, std::ios::binary) << bytes;
            EXPECT_FALSE(online::installHdArchive(archivePath, expected, docs, scratch).ok)
                << (zip ? "zip " : "tar ") << bytes.size() << " bytes";
            EXPECT_TRUE(filesIn(docs).empty());
            fs::remove(archivePath);
        }
        // The counterpart to the refusals: the same call with the same arguments accepts a
        // complete archive, so they came from the faults.
        const fs::path good = scratch / "good";
        std::ofstream(good, std::ios::binary) << whole;
        const auto result = online::installHdArchive(good, expected, docs, scratch);
        EXPECT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.tiles, 8);
        EXPECT_EQ(filesIn(docs), std::set<std::string>(expected.begin(), expected.end()));
        std::ifstream in(docs / "trax1_03.jpg");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), tileBytes());
        EXPECT_EQ(filesIn(scratch), std::set<std::string>{"good"});
        // The tar round starts by expecting an empty target, so the zip round's tiles must go.
        fs::remove_all(docs);
        fs::create_directories(docs);
        fs::remove(good);
    }
}

// The download screens headless, pointed at a server on `port`.
class HdScreens : public ::testing::Test {
  protected:
    // The online screens are registered through the callback, so that the tests can open them by
    // name in the rig's app.
    HdScreens()
        : rig({"menu"}, "", [](startup::GameState& game) { online::registerOnlineScreens(game); }) {
        rig.scores().store("SoundOn", false);
    }
    // Replaces the app's settings as a whole, so call it before opening a screen that should use
    // the new port.
    void pointAt(int port) {
        const auto ini = rig.startup().documents() / startup::kSettingsFileName;
        std::ofstream(ini) << "[game_server]\nhost = 127.0.0.1\nport = " << port << "\n";
        rig.app().settings() = engine::Settings::load(ini, startup::settingsDefaults());
    }
    // Empty when no alert is up, also if a text of that name is still found in the overlay.
    std::string alertTitle() {
        auto* t = dynamic_cast<engine::Text*>(
            engine::findByName(rig.app().ui().overlay(), "alertTitle").get());
        return rig.app().ui().topAlert() != 0 && t ? t->text : "";
    }
    // Runs the app until `done` holds, for at most 60 seconds; the downloads need real time, so a
    // test can't count on a fixed number of frames.
    bool waitFor(const std::function<bool()>& done) {
        return rig.startup().runUntil(done, std::chrono::seconds(60));
    }
    // The assertion leaves only this helper, not the calling test, which then fails at its next
    // wait.
    void tapOk() {
        auto button = engine::findByName(rig.app().ui().overlay(), "alertButton1");
        ASSERT_TRUE(button);
        const auto at = button->contentTransform().apply(0, 0);
        rig.tap(at[0], at[1]);
    }
    // Tries every number up to the tile count and skips segments that don't exist, so it also
    // works for the tar screen's bar of 20.
    int shownSegments() {
        int shown = 0;
        for (int k = 1; k <= online::kHdTiles; ++k)
            if (auto s = rig.find("segment" + std::to_string(k)); s && s->isVisible) ++shown;
        return shown;
    }
    // A key that was never stored reads as -1, which no resume point uses.
    long long stored(const char* key) { return screens::storedWhole(rig.scores(), key, -1); }
    fs::path temporary() { return rig.app().files().dir(engine::Dir::Temporary); }
    // Checks names only, not contents, and looks just for tiles of the pack.
    std::set<std::string> tilesOnDisk() {
        std::set<std::string> names;
        for (const auto& name : online::hdZipTiles())
            if (fs::exists(rig.startup().documents() / name)) names.insert(name);
        return names;
    }

    screens::test::ScreenRig rig;
};

TEST_F(HdScreens, AHostileZipWritesNothingAndReturnsToMenu) {
    drovik::test::LoopbackServer server;
    auto entries = tilesOf(online::hdZipTiles());
    // Only the last of the 160 entries is bad: the 159 good ones before it must not be written
    // either.
    entries.back().name = "../../trax10_16.jpg";
    const std::string hostile = makeArchive(true, entries);
    server.http().Get("/quenly/halvaneracing.zip",
                      [&](const httplib::Request&, httplib::Response& res) {
                          res.set_content(hostile, "application/zip");
                      });
    server.start();
    pointAt(server.port());
    rig.open(online::kHdOfferScene);
    ASSERT_TRUE(rig.find("downloadNow"));
    const auto at = rig.find("downloadNow")->contentTransform().apply(0, 0);
    rig.tap(at[0], at[1]);
    // A refused archive leads back to the menu without an alert, unlike a network error, which the
    // other tests see as "OOPS! Network Error".
    ASSERT_TRUE(waitFor([&] { return rig.current() == "menu"; }));
    EXPECT_TRUE(tilesOnDisk().empty());
    EXPECT_FALSE(fs::exists(rig.startup().documents().parent_path() / "trax10_16.jpg"));
    // The fallback is true, so this passes only if false was really stored.
    EXPECT_FALSE(screens::storedFlag(rig.scores(), "HD", true));
    EXPECT_EQ(alertTitle(), "");
    EXPECT_TRUE(filesIn(temporary()).empty()) << "the refused archive is removed";
    server.stop();
}

TEST_F(HdScreens, APageServedAsATileIsNoTileAndItIsFetchedAgain) {
    // Both bodies come with a status of 200, so only the check of the content can refuse them.
    for (const std::string& body :
         {std::string("<html><body>Moved</body></html>"), otherPicture()}) {
        drovik::test::LoopbackServer server;
        server.http().Get(R"(/quenly/trax\d+_\d+\.jpg)",
                          [&](const httplib::Request&, httplib::Response& res) {
                              res.set_content(body, "text/html");
                          });
        server.start();
        pointAt(server.port());
        rig.scores().store("HDTrackID", 1);
        rig.open(online::kHdTileScene);
        ASSERT_TRUE(waitFor([&] { return alertTitle() == "OOPS! Network Error"; }));
        EXPECT_TRUE(tilesOnDisk().empty());
        // The resume point stays on the tile that failed, so the next visit fetches it again.
        EXPECT_EQ(stored("HDTrackID"), 1);
        EXPECT_FALSE(screens::storedFlag(rig.scores(), "HD", false));
        EXPECT_FALSE(screens::storedFlag(rig.scores(), "HDDownloaded", false));
        EXPECT_TRUE(filesIn(temporary()).empty());
        // Closing the alert leads to the offer screen, which also leaves the tile screen before
        // the next round opens it anew.
        tapOk();
        ASSERT_TRUE(waitFor([&] { return rig.current() == online::kHdOfferScene; }));
    }
}

TEST_F(HdScreens, TheZipComesFromHdPathAndOneLargerThanAPackCanBeLeavesNothing) {
    const std::string pack = makeArchive(true, tilesOf(online::hdZipTiles()));
    // Atomic because the test thread sets it while the server's threads read it.
    std::atomic<bool> endless{false};
    drovik::test::LoopbackServer server;
    server.http().Get("/elsewhere/halvaneracing.zip",
                      [&](const httplib::Request&, httplib::Response& res) {
                          if (!endless) return res.set_content(pack, "application/zip");
                          // No size announced, and more than the limit; bounded all the same.
                          res.set_chunked_content_provider(
                              "application/zip", [](size_t offset, httplib::DataSink& sink) {
                                  // The provider is called again with a growing offset. Ending at
                                  // twice the limit lets the test finish even if the client fails
                                  // to stop the download itself.
                                  if (offset > 2 * online::kHdZipMaxBytes) {
                                      sink.done();
                                      return true;
                                  }
                                  const std::string piece(std::size_t{1} << 20, 'z');
                                  // The write fails once the client has closed the connection, and
                                  // returning that false ends the transfer.
                                  return sink.write(piece.data(), piece.size());
                              });
                      });
    server.start();
    // Written here rather than by pointAt(), which has no line for hd_path.
    const auto ini = rig.startup().documents() / startup::kSettingsFileName;
    std::ofstream(ini) << "[game_server]\nhost = 127.0.0.1\nport = " << server.port()
                       << "\nhd_path = /elsewhere/\n";
    rig.app().settings() = engine::Settings::load(ini, startup::settingsDefaults());

    rig.open(online::kHdZipScene);
    ASSERT_TRUE(waitFor([&] { return alertTitle() == "HD Tracks downloaded!"; }));
    EXPECT_EQ(tilesOnDisk().size(), 160u);

    // Removes all traces of the good run, so that the empty folders and flags checked below can
    // only be the second run's doing.
    for (const auto& name : online::hdZipTiles()) fs::remove(rig.startup().documents() / name);
    fs::remove_all(temporary());
    fs::create_directories(temporary());
    rig.scores().store("HD", false);
    rig.scores().store("HDDownloaded", false);
    endless = true;
    rig.open(online::kHdZipScene);
    ASSERT_TRUE(waitFor([&] { return alertTitle() == "OOPS! Network Error"; }));
    EXPECT_TRUE(tilesOnDisk().empty());
    EXPECT_FALSE(screens::storedFlag(rig.scores(), "HD", false));
    EXPECT_TRUE(filesIn(temporary()).empty()) << "no partial download is left";
    server.stop();
}

#ifdef DROVIK_HAVE_REFERENCE_SERVER
class HdFromReferenceServer : public HdScreens {
  protected:
    // A server whose hd folder holds the build's tiles, except `missing`.
    void serve(const std::set<std::string>& missing = {}) {
        // A test may call this more than once. The old server stops, and the new one gets its own
        // numbered folders, so nothing of the earlier run is served again.
        if (server_) server_->stop();
        const fs::path hd = data.path() / ("hd" + std::to_string(++runs_));
        fs::create_directories(hd);
        for (const auto& name : online::hdZipTiles())
            if (!missing.count(name))
                fs::create_symlink(fs::path(DROVIK_RESOURCE_DIR) / "hd" / name, hd / name);
        server::Options options;
        options.dbDir = data.path() / ("db" + std::to_string(runs_));
        options.hdDir = hd;
        options.log = [](std::string_view) {};
        server_ = std::make_unique<server::ReferenceServer>(options);
        // Port 0 lets the system pick a free one, so the settings can be written only after the
        // start.
        ASSERT_TRUE(server_->start("127.0.0.1", 0));
        pointAt(server_->port());
    }
    void TearDown() override {
        if (server_) server_->stop();
    }
    // A file that is missing reads as an empty string, so a tile that was never downloaded differs
    // from the served one.
    bool sameAsServed(const std::string& name) {
        auto read = [](const fs::path& p) {
            std::ifstream in(p, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        return read(rig.startup().documents() / name) ==
               read(fs::path(DROVIK_RESOURCE_DIR) / "hd" / name);
    }

    // Declared before the server, so the folders it serves from are removed after it is gone.
    startup::test::TempDir data;
    std::unique_ptr<server::ReferenceServer> server_;
    int runs_ = 0;
};

TEST_F(HdFromReferenceServer, ZipDownloadsAllTilesTurnsHdOnAndLeavesTheResumePoint) {
    serve();
    // The zip screen neither starts from this number nor changes it: all 160 tiles arrive, and 7
    // is still stored at the end.
    rig.scores().store("HDTrackID", 7);
    rig.open(online::kHdZipScene);
    // The idle timer is off during the download, so that the device doesn't go to sleep, and on
    // again once it is done.
    EXPECT_FALSE(rig.app().device().idleTimer());
    ASSERT_TRUE(waitFor([&] { return alertTitle() == "HD Tracks downloaded!"; }));
    EXPECT_EQ(shownSegments(), 160);
    EXPECT_EQ(tilesOnDisk().size(), 160u);
    EXPECT_TRUE(sameAsServed("trax7_11.jpg"));
    EXPECT_TRUE(screens::storedFlag(rig.scores(), "HD", false));
    EXPECT_TRUE(screens::storedFlag(rig.scores(), "HDDownloaded", false));
    EXPECT_EQ(stored("HDTrackID"), 7);
    EXPECT_TRUE(rig.app().device().idleTimer());
    tapOk();
    EXPECT_TRUE(waitFor([&] { return rig.current() == "menu"; }));
}

TEST_F(HdFromReferenceServer, TilesResumeFromHdTrackIdAfterAnInterruptedRun) {
    // The first run starts at tile 14 (track 1, piece 14) and breaks at tile 19 (trax2_03).
    serve({"trax2_03.jpg"});
    // The three values describe one tile, as number = (track - 1) * 16 + piece: 14 is track 1,
    // piece 14, and the failing 19 is 16 + 3, so track 2, piece 3.
    rig.scores().store("HDTrackID", 14);
    rig.scores().store("HDTrackNo", 1);
    rig.scores().store("HDTrackPiece", 14);
    rig.open(online::kHdTileScene);
    // The bar starts at the resume point (a loopback answer may already have moved it on).
    EXPECT_GE(shownSegments(), 13);
    ASSERT_TRUE(waitFor([&] { return alertTitle() == "OOPS! Network Error"; }));
    EXPECT_EQ(stored("HDTrackID"), 19);
    EXPECT_EQ(stored("HDTrackNo"), 2);
    EXPECT_EQ(stored("HDTrackPiece"), 3);
    // Tiles 1 to 18 count as done, although this run fetched only 14 to 18.
    EXPECT_EQ(shownSegments(), 18);
    EXPECT_EQ(tilesOnDisk(), (std::set<std::string>{"trax1_14.jpg", "trax1_15.jpg", "trax1_16.jpg",
                                                    "trax2_01.jpg", "trax2_02.jpg"}));
    EXPECT_FALSE(screens::storedFlag(rig.scores(), "HD", true));
    tapOk();
    ASSERT_TRUE(waitFor([&] { return rig.current() == online::kHdOfferScene; }));

    // The next visit fetches the failed tile and goes on to the end.
    serve();
    rig.open(online::kHdTileScene);
    // The bar starts at the resume point (a loopback answer may already have moved it on).
    EXPECT_GE(shownSegments(), 18);
    ASSERT_TRUE(waitFor([&] { return alertTitle() == "HD Tracks downloaded!"; }));
    // One past the last tile, which marks the pack as finished.
    EXPECT_EQ(stored("HDTrackID"), 161);
    // Tiles 1 to 13 were never fetched, since the stored number said they were done: 5 tiles from
    // the first run and 142 from the second make 147.
    EXPECT_EQ(tilesOnDisk().size(), 160u - 13u);
    EXPECT_TRUE(sameAsServed("trax2_03.jpg"));
    EXPECT_TRUE(sameAsServed("trax10_16.jpg"));
    EXPECT_TRUE(screens::storedFlag(rig.scores(), "HD", false));
}

TEST_F(HdFromReferenceServer, TarArchivesResumeAndKeepDrawingWhileTheyUnpack) {
    serve();
    // On this screen the number counts archives of eight tiles, not tiles: 18 leaves three of the
    // 20 to fetch, and 17 segments are lit from the start.
    rig.scores().store("HDTrackID", 18);
    rig.open(online::kHdTarScene);
    // The bar starts at the resume point (a loopback answer may already have moved it on).
    EXPECT_GE(shownSegments(), 17);
    const auto start = rig.app().clock().frame();
    ASSERT_TRUE(waitFor([&] { return alertTitle() == "HD Tracks downloaded!"; }));
    // Frames must go on while the archives are fetched and unpacked; a single frame stuck in that
    // work would leave the count where it was.
    EXPECT_GT(rig.app().clock().frame(), start);
    EXPECT_EQ(shownSegments(), 20);
    EXPECT_EQ(stored("HDTrackID"), 21);
    std::set<std::string> expected;
    for (int n = 18; n <= 20; ++n)
        for (const auto& name : online::hdTarTiles(n)) expected.insert(name);
    EXPECT_EQ(tilesOnDisk(), expected);
    // The first tile of archive 18: 17 * 8 + 1 = 137, which is track 9, piece 9.
    EXPECT_TRUE(sameAsServed("trax9_09.jpg"));
    EXPECT_FALSE(fs::exists(rig.app().files().dir(engine::Dir::Temporary) / "track20.tar"));
    EXPECT_TRUE(screens::storedFlag(rig.scores(), "HD", false));

    // The server gone: the resumable alert, and the resume point stays.
    rig.scores().store("HDTrackID", 5);
    server_->stop();
    rig.open(online::kHdTarScene);
    ASSERT_TRUE(waitFor([&] { return alertTitle() == "OOPS! Network Error"; }));
    EXPECT_EQ(stored("HDTrackID"), 5);
}
#endif

}  // namespace
