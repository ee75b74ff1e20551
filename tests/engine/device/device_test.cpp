/*
 * Checks how links, vibration, the idle timer and exit requests pass through Device. Links are
 * screened before a program is started; the table test swaps the launch for a callback that
 * records its arguments, while the next test starts real processes and relies on update() to clear
 * them away. The idle timer test shares SDL's global video state, so its order of calls matters.
 */
#include "engine/device/device.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/console.h"

namespace engine {
namespace {

TEST(Device, OpensOnlyWebAndMailLinks) {
    struct Case {
        // A std::string, so that the last row can carry an embedded NUL: 20 characters of address,
        // the NUL and "tail" make the 25 passed as its length.
        std::string url;
        bool opens;
        const char* line;  // expected in the console when refused
    } cases[] = {
        {"http://127.0.0.1/drovik/", true, nullptr},
        {"https://example.org/privacy?x=1&y=$(reboot)", true, nullptr},
        {"HTTPS://Example.org", true, nullptr},
        {"mailto:someone@example.org?subject=Race%20me", true, nullptr},
        {"market://details?id=com.zunder.racing", false, "no app store"},
        {"file:///etc/passwd", false, "only http, https and mailto"},
        {"javascript:alert(1)", false, "only http"},
        {"ftp://example.org/file", false, "only http"},
        {"http:", false, "only http"},
        {"http:///etc/passwd", false, "only http"},
        {"mailto:", false, "only http"},
        {"--help", false, "only http"},
        {"www.example.org", false, "only http"},
        {"", false, "empty link"},
        {"https://example.org/\nInjected: header", false, "control character"},
        {"https://example.org/\x7f", false, "control character"},
        {std::string("https://example.org/\0tail", 25), false, "control character"},
    };
    Device device;
    std::vector<std::vector<std::string>> started;
    device.setOpener([&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return true;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Emptied for each row, so a launch recorded for an earlier link cannot satisfy or spoil
        // this one.
        started.clear();
        ConsoleCapture capture;
        EXPECT_EQ(device.openUrl(c.url), c.opens);
        if (c.opens) {
            // The link must arrive unchanged as a single argument: $(reboot) stays plain text, and
            // HTTPS keeps its capitals.
            EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"xdg-open", c.url}}));
        } else {
            EXPECT_TRUE(started.empty());
            EXPECT_TRUE(capture.contains(c.line));
        }
    }
}

TEST(Device, TheRealOpenerIsStartedAndReapedWithoutWaitingInTheFrame) {
    Device device("true");  // stands in for xdg-open: starts, ends at once
    ASSERT_TRUE(device.openUrl("https://example.org/"));
    // The child is still expected in the count here, although it may already have exited.
    EXPECT_EQ(device.runningOpeners(), 1u);
    // Polls as a frame loop would; the limit of 5000 rounds of 2 ms ends the wait after roughly
    // ten seconds if the child is never reaped.
    for (int frame = 0; frame < 5000 && device.runningOpeners() > 0; ++frame) {
        device.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(device.runningOpeners(), 0u);

    Device missing("drovik-no-such-opener");
    ConsoleCapture capture;
    // A program that cannot be started must be reported by this very call, and must leave no entry
    // behind in the count.
    EXPECT_FALSE(missing.openUrl("https://example.org/"));
    EXPECT_TRUE(capture.contains("cannot start drovik-no-such-opener"));
    EXPECT_EQ(missing.runningOpeners(), 0u);
}

TEST(Device, VibrationIsCountedAndLogged) {
    Device device;
    ConsoleCapture capture;
    device.vibrate();
    device.vibrate();
    EXPECT_EQ(device.vibrationCount(), 2);
    // Comparing the whole list shows that repeated calls are not merged and that nothing else is
    // logged.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"vibrate", "vibrate"}));
}

TEST(Device, TheIdleTimerReachesTheScreenSaverOnceVideoIsUp) {
    // SDL picks its video driver during initialisation, so the hint has to come first; the dummy
    // driver needs no display.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    Device device;
    device.setIdleTimer(false);  // before video: remembered
    EXPECT_FALSE(device.idleTimer());
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // Sets the opposite state first, so that the disabled saver seen below can only come from
    // update() applying the remembered setting.
    SDL_EnableScreenSaver();
    device.update();
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    // With video up the setting takes effect at once, with no update() in between.
    device.setIdleTimer(true);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(Device, ExitRunsTheAppsHandlerOnce) {
    Device device;
    int calls = 0;
    device.setExitHandler([&] { ++calls; });
    EXPECT_FALSE(device.exitRequested());
    device.requestExit();
    device.requestExit();
    EXPECT_TRUE(device.exitRequested());
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace engine
