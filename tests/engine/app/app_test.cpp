#include "engine/app/app.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/store/store.h"

extern char** environ;

namespace engine {
namespace {

// Each test declares it before its App, so it is destroyed after the App and the directory
// outlasts everything that uses it.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "drovik-app-XXXXXX").string();
        // mkdtemp overwrites the six X's in place, so it needs the string's own writable buffer.
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

AppOptions headlessOptions(const std::filesystem::path& dataDir) {
    auto options =
        parseArguments({"--headless", "--data-dir", dataDir.string(), "--seed", "7"}, "");
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(options.ok()) << options.error;
    return options;
}

TEST(App, BuildsEveryModuleAndRunsFramesWithoutAWindow) {
    TempDir docs;
    constexpr SettingDefault table[] = {
        {"network", "connect_timeout_ms", "10000", "Time allowed to connect, in milliseconds."},
        {"network", "transfer_timeout_ms", "30000", "Time allowed for a request."},
    };
    App app(headlessOptions(docs.path), table);
    EXPECT_TRUE(std::filesystem::exists(docs.path / "settings.ini"));
    app.scenes().gotoScene(App::kBlankScene);
    int fired = 0;
    // At 30 frames a second 3000 ms is 90 frames, so the timer is due by the end of the run below.
    app.timers().performWithDelay(kAppOwner, 3000, [&](const TimerEvent&) { ++fired; });
    app.runFrames(90);
    EXPECT_EQ(app.clock().frame(), 90);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(app.scenes().currentName(), "blank");
    // Equal first draws show that the seed arrived and that nothing in the 90 frames had drawn
    // from this generator.
    EXPECT_EQ(app.random().draw(1, 1000000), Random(7).draw(1, 1000000));
}

// A scene that opens an alert and a text field, the things other modules hold for a scene.
struct FormScene : Scene {
    std::shared_ptr<TextField> field;
    std::shared_ptr<Group> create(SceneContext& c) override {
        auto group = std::make_shared<Group>();
        field = c.app->ui().newTextField(c.owner, *group, 240, 100, 200, 30);
        c.app->ui().showAlert(c.owner, "Network Error", "No answer", {"OK"}, [](int) {});
        return group;
    }
};

TEST(App, LeavingASceneReleasesWhatOtherModulesHoldForIt) {
    TempDir docs;
    App app(headlessOptions(docs.path));
    FormScene* form = nullptr;
    app.scenes().registerScene("form", [&] {
        auto scene = std::make_unique<FormScene>();
        form = scene.get();
        return scene;
    });
    std::vector<std::string> keys;
    app.input().addKeyListener(kAppOwner, [&](const KeyEvent& k) {
        keys.push_back(k.name);
        return true;
    });
    app.scenes().gotoScene("form");
    // A second owner keeps the field alive for the check after the scene is left; the raw form
    // pointer must not be used by then.
    auto field = form->field;
    EXPECT_EQ(app.ui().alertCount(), 1);
    app.input().key("back", KeyPhase::Down);  // an open alert takes the back key first
    EXPECT_EQ(app.ui().alertCount(), 0);
    EXPECT_TRUE(keys.empty());
    app.input().key("back", KeyPhase::Up);  // and the release of that press
    EXPECT_TRUE(keys.empty());
    app.input().key("back", KeyPhase::Down);
    EXPECT_EQ(keys, std::vector<std::string>{"back"});

    app.scenes().gotoScene(App::kBlankScene);
    EXPECT_TRUE(field->removed());
    // Nothing is checked afterwards: the frames only have to run with the scene gone.
    app.runFrames(20);
}

// Changes a save could not write (here: never saved at all) go to disk at the next scene change
// and before the app ends.
TEST(App, UnsavedChangesAreSavedAtASceneChangeAndBeforeTheExit) {
    TempDir docs;
    {
        App app(headlessOptions(docs.path));
        app.scenes().gotoScene(App::kBlankScene);
        app.store().box("scores").store("Coins", 2650);
        app.scenes().gotoScene(App::kBlankScene);
        app.runFrames(30);
        EXPECT_EQ(app.store().box("scores").unsavedCount(), 0u);
        app.store().box("scores").store("Kart3", true);
    }
    Store store(docs.path);
    EXPECT_EQ(store.box("scores").retrieve("Coins"), Value(2650));
    EXPECT_EQ(store.box("scores").retrieve("Kart3"), Value(true));
}

TEST(App, WindowCloseEndsARunCleanly) {
    TempDir docs;
    App app(headlessOptions(docs.path));
    app.scenes().gotoScene(App::kBlankScene);
    app.device().requestExit();  // as the window's close does, through the input
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.clock().frame(), 0);
}

// Runs the game binary with `args` (its path first) to its end; its exit status, or -1 when it
// did not exit by itself.
int runGame(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The game binary itself, as a checker runs it.
TEST(GameBinary, HeadlessRunSavesAContentAreaScreenshot) {
    TempDir docs;
    auto shot = docs.path / "shot.png";
    auto script = docs.path / "input.txt";
    std::ofstream(script) << "10 touch began 240 160\n12 touch ended 240 160\n20 key back down\n";
    std::vector<std::string> args = {
        DROVIK_GAME_BINARY, "--headless",   "--frames",   "90",
        "--screenshot",     shot.string(),  "--data-dir", (docs.path / "data").string(),
        "--input",          script.string()};
    EXPECT_EQ(runGame(args), 0);

    SDL_Surface* image = IMG_Load(shot.c_str());
    ASSERT_NE(image, nullptr) << IMG_GetError();
    EXPECT_EQ(image->w, 480);
    EXPECT_EQ(image->h, 320);
    SDL_FreeSurface(image);
}

// The race entry draws the weekend's field as the track choice does: a qualifying opened from
// the command line and ended from its pause menu is classified and moves the weekend on.
TEST(GameBinary, TheRaceEntryPlaysAQualifyingThroughToItsClassification) {
    TempDir docs;
    const auto data = docs.path / "data";
    {
        Store store(data);
        Box& scores = store.box("scores");
        scores.store("ShowAds", false);  // straight to the result, no advert to close
        scores.save();
    }
    auto script = docs.path / "input.txt";
    // The loading screen and the lights take 23 s; then pause with the back key and end.
    std::ofstream(script) << "760 key back down\n761 key back up\n"
                          << "780 touch began 240 280\n782 touch ended 240 280\n";
    std::vector<std::string> args = {
        DROVIK_GAME_BINARY, "--headless",   "--race", "2", "--session",  "2",
        "--frames",         "900",          "--seed", "5", "--data-dir", data.string(),
        "--input",          script.string()};
    EXPECT_EQ(runGame(args), 0);

    Store store(data);
    Box& scores = store.box("scores");
    EXPECT_EQ(scores.retrieve("Session"), Value(1)) << "qualifying done: race day next";
    std::vector<double> grid;
    for (int p = 1; p <= 8; ++p)
        grid.push_back(scores.retrieve("Car" + std::to_string(p) + "Qualify").number().value_or(0));
    std::sort(grid.begin(), grid.end());
    EXPECT_EQ(std::adjacent_find(grid.begin(), grid.end()), grid.end()) << "eight teams";
    EXPECT_GE(grid.front(), 1);
    EXPECT_LE(grid.back(), 13);
}

TEST(GameBinary, BadOptionsExitWithAReason) {
    std::vector<std::string> args = {DROVIK_GAME_BINARY, "--window", "wide"};
    EXPECT_EQ(runGame(args), 2);
}

}  // namespace
}  // namespace engine
