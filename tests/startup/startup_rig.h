// A launch of the game for tests: a headless App on a fresh documents and temporary directory,
// start-up run for real, with scripted advert services unless a test asks for the local ones.
//
// Two stand-in scenes are registered before start-up opens `menu`: `menu` (a full-screen
// rectangle that counts the taps reaching it) and `target` (empty), so tests can see where the
// game went and whether a tap fell through the advert strip.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/app/app.h"
#include "startup/game_state.h"
#include "startup/settings_table.h"
#include "startup/startup.h"
#include "tests/startup/scripted_ad_network.h"

namespace startup::test {

// A directory of its own, removed afterwards.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "drovik-startup-XXXXXX");
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

class StandInScene : public engine::Scene {
  public:
    explicit StandInScene(int* taps) : taps_(taps) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override {
        auto group = std::make_shared<engine::Group>();
        if (taps_) {
            auto area = context.stage.newRect(*group, 240, 160, 480, 320);
            area->addTapListener([this](const engine::TapEvent&) {
                ++*taps_;
                return true;
            });
        }
        return group;
    }

  private:
    int* taps_;
};

class StartupRig {
  public:
    StartupRig() {
        std::filesystem::create_directories(documents());
        std::filesystem::create_directories(temporaryParent());
        std::filesystem::create_directories(resources());
        // Files puts its temporary directory under $TMPDIR: one of this test's own.
        if (const char* old = ::getenv("TMPDIR")) oldTmpDir_ = old;
        ::setenv("TMPDIR", temporaryParent().c_str(), 1);
    }
    ~StartupRig() {
        quit();
        if (oldTmpDir_)
            ::setenv("TMPDIR", oldTmpDir_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    std::filesystem::path documents() const { return dir_.path() / "documents"; }
    std::filesystem::path temporaryParent() const { return dir_.path() / "tmp"; }
    // Empty by default: every image and sound is missing, which the game must survive.
    std::filesystem::path resources() const { return dir_.path() / "resources"; }

    // settings.ini as the user would edit it; only the given lines override the defaults.
    void writeSettings(const std::string& ini) {
        std::ofstream(documents() / startup::kSettingsFileName) << ini;
    }

    // Options of the next launch.
    bool scriptedAds = true;
    bool registerMenu = true;
    int windowWidth = 960, windowHeight = 640;
    std::uint64_t seed = 1;

    void launch() {
        engine::AppOptions options;
        options.dataDir = documents();
        options.resourceDir = resources();
        options.headless = true;
        options.seed = seed;
        options.windowWidth = windowWidth;
        options.windowHeight = windowHeight;
        app_ = std::make_unique<engine::App>(options, startup::settingsDefaults());
        app_->scenes().registerScene("target",
                                     [] { return std::make_unique<StandInScene>(nullptr); });
        if (registerMenu)
            app_->scenes().registerScene(
                "menu", [this] { return std::make_unique<StandInScene>(&menuTaps); });
        StartupOptions startupOptions;
        if (scriptedAds) {
            auto network = std::make_unique<ScriptedAdNetwork>();
            auto video = std::make_unique<ScriptedVideoAds>();
            network_ = network.get();
            video_ = video.get();
            startupOptions.ads = {std::move(network), std::move(video)};
        }
        game_ = runStartup(*app_, std::move(startupOptions));
    }

    // Ends the launch as the app does: the game state first, then the App.
    void quit() {
        game_.reset();
        app_.reset();
        network_ = nullptr;
        video_ = nullptr;
    }

    engine::App& app() { return *app_; }
    GameState& game() { return *game_; }
    ScriptedAdNetwork& network() { return *network_; }
    ScriptedVideoAds& video() { return *video_; }
    int menuTaps = 0;

    // A tap of the mouse finger at a content point.
    void tap(double x, double y) {
        app_->input().touch(engine::TouchPhase::Began, 0, x, y);
        app_->input().touch(engine::TouchPhase::Ended, 0, x, y);
    }

    // Steps frames until `done` holds, for answers from a loopback server. False after `limit`.
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            app_->runFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // The "scores" table of store.db as it is on disk.
    std::map<std::string, engine::Value> scoresOnDisk() const {
        std::map<std::string, engine::Value> rows;
        sqlite3* db = nullptr;
        auto path = documents() / "store.db";
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            ADD_FAILURE() << "cannot open " << path;
            return rows;
        }
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, kind, value FROM scores", -1, &statement,
                               nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                auto text = [&](int column) {
                    auto* t = sqlite3_column_text(statement, column);
                    return std::string(t ? reinterpret_cast<const char*>(t) : "");
                };
                std::string kind = text(1);
                engine::Value value;
                if (kind == "number") value = sqlite3_column_double(statement, 2);
                if (kind == "boolean") value = sqlite3_column_int(statement, 2) != 0;
                if (kind == "text") value = text(2);
                rows[text(0)] = value;
            }
        } else {
            ADD_FAILURE() << "no scores table: " << sqlite3_errmsg(db);
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return rows;
    }

  private:
    TempDir dir_;
    std::optional<std::string> oldTmpDir_;
    std::unique_ptr<engine::App> app_;
    std::unique_ptr<GameState> game_;
    ScriptedAdNetwork* network_ = nullptr;
    ScriptedVideoAds* video_ = nullptr;
};

}  // namespace startup::test
