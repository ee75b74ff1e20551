// `uploadwrite` against the reference server: the path recorder's drive goes whole to
// "/drovik/blah.php" and the screen returns to `menu`; no connection, a refused upload and a
// recording that was not written whole each open `info` 500 ms later, and nothing is kept.
#include "online/uploadwrite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/app/app.h"
#include "engine/core/console.h"
#include "online/register.h"
#include "tests/screens/screen_rig.h"

#ifdef DROVIK_HAVE_REFERENCE_SERVER
#include "server/reference_server.h"

namespace {

namespace fs = std::filesystem;

// A short recorded drive as the recorder leaves it: samples, each number followed by ",", and
// one closing "/".
const std::string kDrive =
    "-0.21,0,270,0,-0.41,0,270,0,-0.6,0,270,0,-0.8,0,270,0,-1,0,270,1,"
    "-3.75,0.01,270,3,-4.28,-0.01,271.67,4,/";

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

class UploadWriteScreen : public ::testing::Test {
  protected:
    explicit UploadWriteScreen(bool serverUp = true) {
        server::Options options;
        options.dbDir = data.path() / "server";
        options.log = [](std::string_view) {};
        server_ = std::make_unique<server::ReferenceServer>(options);
        EXPECT_TRUE(server_->start("127.0.0.1", 0));
        const int port = server_->port();
        if (!serverUp) server_->stop();  // the port stays, nobody listens
        rig = std::make_unique<screens::test::ScreenRig>(
            std::vector<std::string>{"menu", "info"},
            "[game_server]\nhost = 127.0.0.1\nport = " + std::to_string(port) + "\n",
            [](startup::GameState& game) { online::registerOnlineScreens(game); });
        rig->game().globals.WriteFile = true;
        std::ofstream(documents() / "data.txt", std::ios::binary) << kDrive;
    }

    fs::path documents() { return rig->startup().documents(); }
    // The connection test answers through the event queue, some frames after the build.
    bool connectionTested(const engine::ConsoleCapture& console) {
        return rig->startup().runUntil([&] {
            return console.contains("Connection True") || console.contains("Connection False");
        });
    }
    int recordingsKept() {
        int count = 0;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(server_->recordingsDir(), ec)) {
            (void)entry;
            ++count;
        }
        return count;
    }
    // From the build: nothing before 500 ms, then `info` with the cross-fade.
    void expectInfoAfterHalfASecond() {
        rig->runMs(400);
        EXPECT_EQ(rig->builds("info"), 0) << "not before 500 ms";
        rig->settle();
        EXPECT_EQ(rig->builds("info"), 1);
        EXPECT_EQ(rig->builds("menu"), 0);
        EXPECT_FALSE(rig->app().ui().activityIndicatorShown());
        EXPECT_TRUE(rig->app().device().idleTimer());
        EXPECT_EQ(recordingsKept(), 0) << "nothing kept";
        EXPECT_EQ(fileText(documents() / "data.txt"), kDrive) << "the recording stays";
    }

    startup::test::TempDir data;
    std::unique_ptr<server::ReferenceServer> server_;
    std::unique_ptr<screens::test::ScreenRig> rig;
};

TEST_F(UploadWriteScreen, TheDriveReachesTheRecorderPathWholeAndTheMenuFollows) {
    engine::ConsoleCapture console;
    rig->open(online::kUploadWriteScene);
    EXPECT_TRUE(console.contains("Test Connection"));
    ASSERT_TRUE(connectionTested(console));
    EXPECT_TRUE(console.contains("Connection True"));
    // While the answer is out (a loopback answer may already have been handled in the frame of
    // the build): the indicator, the screen kept on, the uploading picture.
    if (rig->app().http().outstanding() > 0) {
        EXPECT_TRUE(rig->app().ui().activityIndicatorShown());
        EXPECT_FALSE(rig->app().device().idleTimer()) << "the screen stays on while it waits";
        EXPECT_TRUE(rig->find("uploading"));
    }

    ASSERT_TRUE(rig->startup().runUntil([&] { return rig->app().http().outstanding() == 0; }));
    rig->settle();
    EXPECT_EQ(rig->builds("menu"), 1);
    EXPECT_EQ(rig->builds("info"), 0);
    EXPECT_TRUE(console.contains("RESPONSE 2 : "));
    EXPECT_FALSE(rig->app().ui().activityIndicatorShown());
    EXPECT_TRUE(rig->app().device().idleTimer());

    ASSERT_EQ(recordingsKept(), 1);
    const auto kept = fs::directory_iterator(server_->recordingsDir())->path();
    EXPECT_EQ(fileText(kept), kDrive) << "every byte, the closing \"/\" too";
    EXPECT_EQ(fileText(documents() / "data.txt"), kDrive);
}

TEST_F(UploadWriteScreen, ARefusedUploadOpensInfo) {
    // Not a recorded drive: the server refuses it with a status of 400.
    std::ofstream(documents() / "data.txt", std::ios::binary) << "-0.21,x,270,0,/";
    const std::string refused = fileText(documents() / "data.txt");
    engine::ConsoleCapture console;
    rig->open(online::kUploadWriteScene);
    ASSERT_TRUE(connectionTested(console));
    ASSERT_TRUE(rig->startup().runUntil([&] { return rig->app().http().outstanding() == 0; }));
    rig->runMs(200);
    EXPECT_EQ(rig->builds("info"), 0) << "not before 500 ms";
    rig->settle();
    EXPECT_EQ(rig->builds("info"), 1);
    EXPECT_EQ(rig->builds("menu"), 0);
    EXPECT_FALSE(rig->app().ui().activityIndicatorShown());
    EXPECT_TRUE(rig->app().device().idleTimer());
    EXPECT_EQ(recordingsKept(), 0);
    EXPECT_EQ(fileText(documents() / "data.txt"), refused);
}

TEST_F(UploadWriteScreen, ARecordingNotWrittenWholeIsNotSent) {
    engine::ConsoleCapture console;
    rig->game().globals.WriteFile = false;
    rig->open(online::kUploadWriteScene);
    EXPECT_FALSE(console.contains("Test Connection"));
    EXPECT_EQ(rig->app().http().outstanding(), 0u);
    expectInfoAfterHalfASecond();
}

TEST_F(UploadWriteScreen, TheBackKeyDoesNothingWhileItWaits) {
    engine::ConsoleCapture console;
    rig->open(online::kUploadWriteScene);
    rig->backKey();
    ASSERT_TRUE(connectionTested(console));
    ASSERT_TRUE(rig->startup().runUntil([&] { return rig->app().http().outstanding() == 0; }));
    rig->settle();
    EXPECT_EQ(rig->builds("menu"), 1);
    EXPECT_EQ(rig->current(), "menu");
}

class UploadWriteWithoutServer : public UploadWriteScreen {
  protected:
    UploadWriteWithoutServer() : UploadWriteScreen(false) {}
};

TEST_F(UploadWriteWithoutServer, NoConnectionSendsNothingAndOpensInfo) {
    engine::ConsoleCapture console;
    rig->open(online::kUploadWriteScene);
    EXPECT_TRUE(console.contains("Test Connection"));
    ASSERT_TRUE(connectionTested(console));
    EXPECT_TRUE(console.contains("Connection False"));
    EXPECT_EQ(rig->app().http().outstanding(), 0u) << "nothing is sent";
    expectInfoAfterHalfASecond();
}

}  // namespace

#endif  // DROVIK_HAVE_REFERENCE_SERVER
