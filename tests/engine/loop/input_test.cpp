/*
 * Drives the input layer from its three sources, direct calls, SDL events and scripts, and
 * compares what listeners record with the expected order. Direct touches and keys reach listeners
 * at once, while translated SDL events and scripted ones wait for `step` with a frame number.
 * Touches go down the stack of objects under the finger and keys go from the newest listener to
 * the oldest, until one returns true. Each test collects short strings in `seen`, so order, finger
 * and phase are checked together.
 */
#include "engine/loop/input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/display/stage.h"

namespace engine {
namespace {

// Two 100x100 squares, `upper` drawn over `lower`, both centred at (100, 100).
struct StackedSquares : ::testing::Test {
    Stage stage{DROVIK_SOURCE_DIR};
    // Input works on the stage it is given, so the stage must be declared first and is destroyed
    // last.
    Input input{stage};
    std::shared_ptr<Rect> lower = stage.newRect(stage.root(), 100, 100, 100, 100);
    std::shared_ptr<Rect> upper = stage.newRect(stage.root(), 100, 100, 100, 100);
    std::vector<std::string> seen;

    void listen(const std::shared_ptr<Rect>& rect, const std::string& name, bool consume) {
        rect->addTouchListener([this, name, consume](const TouchEvent& e) {
            // Indexed by the value of the phase, so the names must stay in the order of the
            // `TouchPhase` enumerators.
            static const char* phases[] = {"began", "moved", "ended", "cancelled"};
            seen.push_back(name + " " + phases[int(e.phase)] + " " + std::to_string(e.finger));
            return consume;
        });
    }
    void listenTaps(const std::shared_ptr<Rect>& rect, const std::string& name, bool consume) {
        rect->addTapListener([this, name, consume](const TapEvent&) {
            seen.push_back(name + " tap");
            return consume;
        });
    }
};

TEST_F(StackedSquares, TouchGoesUppermostFirstUntilConsumed) {
    listen(lower, "lower", false);
    listen(upper, "upper", false);
    input.touch(TouchPhase::Began, 0, 100, 100);
    EXPECT_EQ(seen, (std::vector<std::string>{"upper began 0", "lower began 0"}));

    seen.clear();
    // A second listener would be added beside the first, so the one that does not consume has to
    // go before the consuming one is set.
    upper->clearListeners();
    listen(upper, "upper", true);
    input.touch(TouchPhase::Moved, 0, 110, 100);
    EXPECT_EQ(seen, (std::vector<std::string>{"upper moved 0"}));

    seen.clear();
    input.touch(TouchPhase::Ended, 0, 300, 300);  // over nothing
    EXPECT_TRUE(seen.empty());
}

TEST_F(StackedSquares, AlphaZeroTakesNoTouchButAnyAlphaAboveDoes) {
    listen(lower, "lower", false);
    listen(upper, "upper", true);
    struct Case {
        double alpha;
        std::vector<std::string> seen;
    } cases[] = {{0, {"lower began 0"}}, {0.01, {"upper began 0"}}, {1, {"upper began 0"}}};
    for (const auto& c : cases) {
        seen.clear();
        upper->alpha = c.alpha;
        input.touch(TouchPhase::Began, 0, 100, 100);
        input.touch(TouchPhase::Cancelled, 0, 100, 100);
        // The cancel ends the gesture so that the next case starts afresh, but it is recorded too.
        // In each case a single listener hears it, so dropping one entry leaves just the `began`.
        seen.pop_back();
        EXPECT_EQ(seen, c.seen) << c.alpha;
    }
}

TEST_F(StackedSquares, AFocusedFingerReachesOnlyItsObjectUntilItLifts) {
    lower->addTouchListener([&](const TouchEvent& e) {
        seen.push_back("lower " + std::to_string(e.finger));
        // Focus is set per finger, from inside the handler for `began`. `upper` does not consume,
        // or this listener would not be reached.
        if (e.phase == TouchPhase::Began && e.finger == 1) stage.setFocus(1, lower.get());
        return false;
    });
    listen(upper, "upper", false);
    input.touch(TouchPhase::Began, 1, 100, 100);
    input.touch(TouchPhase::Began, 2, 100, 100);  // other fingers are not held by the focus
    seen.clear();
    input.touch(TouchPhase::Moved, 1, 400, 300);  // far outside: still the focused object
    input.touch(TouchPhase::Moved, 2, 100, 100);
    input.touch(TouchPhase::Ended, 1, 400, 300);
    // Finger 1 skips `upper` and goes straight to `lower`, both for the move outside the squares
    // and for the lift. Finger 2 still passes through both, which gives the two entries in the
    // middle.
    EXPECT_EQ(seen, (std::vector<std::string>{"lower 1", "upper moved 2", "lower 2", "lower 1"}));
    EXPECT_EQ(stage.focus(1), nullptr);
    seen.clear();
    input.touch(TouchPhase::Began, 1, 400, 300);  // the focus ended with the lift
    EXPECT_TRUE(seen.empty());
}

TEST_F(StackedSquares, TapsNeedTheSameObjectAndLittleMovement) {
    listenTaps(lower, "lower", false);
    listenTaps(upper, "upper", true);
    struct Case {
        const char* what;
        double beganX, movedX, endedX;
        std::vector<std::string> seen;
    } cases[] = {
        {"still", 100, 100, 100, {"upper tap"}},
        {"small move", 100, 105, 108, {"upper tap"}},
        {"dragged and back", 100, 140, 100, {}},
        {"ended elsewhere", 100, 100, 400, {}},
    };
    // The squares span x 50..150. The drag to 140 therefore never leaves them and ends where it
    // began: only the 40 points moved on the way can rule out the tap. A move of 8 still counts as
    // one. In the last case the lift at 400 is over another place.
    for (const auto& c : cases) {
        seen.clear();
        input.touch(TouchPhase::Began, 0, c.beganX, 100);
        input.touch(TouchPhase::Moved, 0, c.movedX, 100);
        input.touch(TouchPhase::Ended, 0, c.endedX, 100);
        EXPECT_EQ(seen, c.seen) << c.what;
    }
    upper->clearListeners();
    listenTaps(upper, "upper", false);
    seen.clear();
    input.touch(TouchPhase::Began, 0, 100, 100);
    input.touch(TouchPhase::Ended, 0, 100, 100);
    // A tap that is not consumed goes on to the object below, just as touches do.
    EXPECT_EQ(seen, (std::vector<std::string>{"upper tap", "lower tap"}));
}

TEST_F(StackedSquares, AHandlerThatRemovesTheObjectBelowStopsItsDelivery) {
    listen(lower, "lower", false);
    upper->addTouchListener([&](const TouchEvent&) {
        lower->removeSelf();
        // `lower` was under the finger when delivery began, so input must notice that it has gone
        // before its turn. `upper` returns false, so nothing but the removal keeps `lower` from
        // being called.
        lower.reset();  // the last handle: the object is gone
        return false;
    });
    input.touch(TouchPhase::Began, 0, 100, 100);
    EXPECT_TRUE(seen.empty());
}

TEST(Keys, ListenersNewestFirstUntilConsumed) {
    Stage stage{DROVIK_SOURCE_DIR};
    Input input{stage};
    std::vector<std::string> seen;
    input.addKeyListener(kAppOwner, [&](const KeyEvent& k) {
        seen.push_back("app " + k.name + " " + keyPhaseName(k.phase));
        return k.name == "back" || k.name == "menu";
    });
    InputListenerId scene = input.addKeyListener(9, [&](const KeyEvent& k) {
        seen.push_back("scene " + k.name);
        return k.name == "menu";
    });
    EXPECT_TRUE(input.key("back", KeyPhase::Down));
    EXPECT_TRUE(input.key("menu", KeyPhase::Up));
    EXPECT_FALSE(input.key("volumeUp", KeyPhase::Down));  // the platform keeps the volume keys
    // The scene's listener is newer and hears each key first. It passes on `back`, which the app
    // takes; it keeps `menu`, so the app hears nothing of it; neither takes `volumeUp`, so `key`
    // returns false.
    EXPECT_EQ(seen, (std::vector<std::string>{"scene back", "app back down", "scene menu",
                                              "scene volumeUp", "app volumeUp down"}));
    EXPECT_EQ(input.listenerCount(9), 1);
    input.removeOwner(9);
    EXPECT_EQ(input.listenerCount(9), 0);
    // Removing the owner has already taken this listener, so its id is no longer known.
    EXPECT_FALSE(input.removeListener(scene));
}

TEST(Keys, GameKeyNamesFromSdl) {
    struct Case {
        SDL_Keycode key;
        const char* name;  // null: not a game key
    } cases[] = {{SDLK_ESCAPE, "back"},
                 {SDLK_AC_BACK, "back"},
                 {SDLK_F10, "menu"},
                 {SDLK_MENU, "menu"},
                 {SDLK_APPLICATION, "menu"},
                 {SDLK_VOLUMEUP, "volumeUp"},
                 {SDLK_VOLUMEDOWN, "volumeDown"},
                 {SDLK_a, nullptr},
                 {SDLK_RETURN, nullptr},
                 {SDLK_F9, nullptr}};
    for (const auto& c : cases) {
        auto name = gameKeyName(c.key);
        if (c.name)
            EXPECT_EQ(name, c.name) << c.key;
        else
            EXPECT_FALSE(name) << c.key;
    }
}

// Window events as SDL delivers them, through the translation and the next input step.
struct WindowEvents : ::testing::Test {
    Stage stage{DROVIK_SOURCE_DIR};
    Input input{stage};
    std::vector<std::string> seen;
    // The letterbox of a 960x640 window: content points are half the window's.
    Input::WindowToContent halve = [](double x, double y) {
        return std::array<double, 2>{x / 2, y / 2};
    };

    void SetUp() override {
        // Covers the whole 480x320 content, so any touch inside the window is recorded wherever it
        // lands.
        auto all = stage.newRect(stage.root(), 240, 160, 480, 320);
        all->addTouchListener([this](const TouchEvent& e) {
            static const char* phases[] = {"began", "moved", "ended", "cancelled"};
            seen.push_back(std::string(phases[int(e.phase)]) + " " + std::to_string(e.finger) +
                           " " + std::to_string(int(e.x)) + "," + std::to_string(int(e.y)));
            return true;
        });
        input.addKeyListener(kAppOwner, [this](const KeyEvent& k) {
            seen.push_back(k.name + " " + keyPhaseName(k.phase));
            return true;
        });
    }
    void key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
        // Zeroing the event matters because only some fields are set: what is left out then reads
        // as no repeat and an ordinary mouse.
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat;
        input.handleSdlEvent(e, halve);
    }
    void mouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = which;
        e.button.x = x;
        e.button.y = y;
        input.handleSdlEvent(e, halve);
    }
    void mouseMotion(int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
        input.handleSdlEvent(e, halve);
    }
};

TEST_F(WindowEvents, KeysAreTranslatedAndAutoRepeatIsIgnored) {
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    key(SDL_KEYDOWN, SDLK_ESCAPE, true);
    key(SDL_KEYDOWN, SDLK_ESCAPE, true);
    key(SDL_KEYUP, SDLK_ESCAPE);
    key(SDL_KEYDOWN, SDLK_F10);
    key(SDL_KEYDOWN, SDLK_a);
    EXPECT_TRUE(seen.empty());  // nothing before the frame's input step
    input.step(1);
    // Of the three downs the two marked as repeats are dropped, and the letter has no game name.
    // What is left is queued and delivered in the order it arrived.
    EXPECT_EQ(seen, (std::vector<std::string>{"back down", "back up", "menu down"}));
}

TEST_F(WindowEvents, TheMouseIsFingerZeroAndTouchCopiesAreIgnored) {
    mouseMotion(100, 100);  // no button held: not a touch
    mouseButton(SDL_MOUSEBUTTONDOWN, 200, 100);
    mouseMotion(220, 100);
    mouseMotion(240, 100, SDL_TOUCH_MOUSEID);  // a touch's mouse copy
    // If this copy were taken, the touch would end here at 120,50 and the real lift after it would
    // be lost.
    mouseButton(SDL_MOUSEBUTTONUP, 240, 100, SDL_TOUCH_MOUSEID);
    mouseButton(SDL_MOUSEBUTTONUP, 260, 120);
    input.step(1);
    // Window positions are halved on the way: 200,100 becomes 100,50 and 260,120 becomes 130,60.
    // The first motion leaves no trace because no button was down.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"began 0 100,50", "moved 0 110,50", "ended 0 130,60"}));
}

TEST_F(WindowEvents, ClosingTheWindowAsksToQuit) {
    EXPECT_FALSE(input.quitRequested());
    SDL_Event e{};
    e.type = SDL_QUIT;
    input.handleSdlEvent(e, halve);
    // The request is visible straight away, without waiting for an input step.
    EXPECT_TRUE(input.quitRequested());
}

TEST_F(WindowEvents, RawListenersSeeEventsFirstAndMayTakeThem) {
    input.addRawListener(kAppOwner, [](const SDL_Event& e) {
        // Returning true takes the event before it is translated, so F10 never becomes `menu`.
        // Escape gets false and goes on as usual.
        return e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F10;
    });
    key(SDL_KEYDOWN, SDLK_F10);
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    input.step(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"back down"}));
}

TEST(InputScript, ParsesGoodLinesAndNamesBadOnes) {
    ConsoleCapture capture;
    auto events = parseInputScript(
        "# a comment\n"
        "\n"
        "12 touch began 100 200\n"
        "5 key back down\n"
        "12 touch moved 101.5 200.25 2\n"
        "7 touch wiggle 1 2\n"     // line 6
        "x touch began 1 2\n"      // line 7
        "8 key home down\n"        // line 8
        "9 touch began 1\n"        // line 9
        "10 key menu sideways\n"   // line 10
        "11 touch ended 1 2 -1\n"  // line 11
        "  13 key menu up   \r\n"
        "14 jump\n",  // line 13
        "run.txt");
    // Four of the lines are good. They come out sorted by frame, so the key at frame 5 precedes
    // the touches at frame 12 although it was written after the first of them.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].frame, 5);
    EXPECT_EQ(events[0].kind, ScriptedEvent::Kind::Key);
    EXPECT_EQ(events[0].keyName, "back");
    EXPECT_EQ(events[0].keyPhase, KeyPhase::Down);
    EXPECT_EQ(events[1].frame, 12);
    EXPECT_EQ(events[1].touchPhase, TouchPhase::Began);
    // The finger is optional and is 0 when left out; the next touch names finger 2.
    EXPECT_EQ(events[1].finger, 0);
    EXPECT_EQ(events[1].x, 100);
    EXPECT_EQ(events[1].y, 200);
    EXPECT_EQ(events[2].frame, 12);  // same frame: file order kept
    EXPECT_EQ(events[2].touchPhase, TouchPhase::Moved);
    EXPECT_EQ(events[2].finger, 2);
    EXPECT_EQ(events[2].x, 101.5);
    // Leading blanks and a trailing carriage return are tolerated, so scripts with Windows line
    // ends can be read.
    EXPECT_EQ(events[3].keyName, "menu");
    EXPECT_EQ(events[3].keyPhase, KeyPhase::Up);
    // Blank lines and comments count towards the line number, so the first bad line is 6. One
    // message for each of the seven, and no more, means the good lines are accepted silently.
    for (int line : {6, 7, 8, 9, 10, 11, 13})
        EXPECT_TRUE(capture.contains("run.txt:" + std::to_string(line) + ":")) << line;
    EXPECT_EQ(capture.lines().size(), 7u);

    ConsoleCapture missing;
    // A script that cannot be read gives no events and a message naming it.
    EXPECT_TRUE(loadInputScript("/nonexistent/input.txt").empty());
    EXPECT_TRUE(missing.contains("/nonexistent/input.txt"));
}

TEST(InputScript, EventsArriveAtTheStartOfTheirFrame) {
    Stage stage{DROVIK_SOURCE_DIR};
    Input input{stage};
    FrameNumber now = 0;
    std::vector<std::string> seen;
    auto button = stage.newRect(stage.root(), 50, 50, 20, 20);
    button->addTapListener([&](const TapEvent&) {
        seen.push_back("tap@" + std::to_string(now));
        return true;
    });
    input.addKeyListener(kAppOwner, [&](const KeyEvent& k) {
        seen.push_back(k.name + "@" + std::to_string(now));
        return true;
    });
    input.setScript(
        parseInputScript("0 key menu down\n3 touch began 50 50\n4 touch ended 52 50\n"
                         "4 key back down\n",
                         "script"));
    // The loop counts in `now` itself, which the listeners hold by reference, so each entry
    // carries the frame whose step delivered it.
    for (now = 1; now <= 6; ++now) input.step(now);
    // The key for frame 0 is late when the first step is 1, yet it is delivered then and not lost.
    // The touch goes down in frame 3 and lifts in frame 4 two points away, still on the button, so
    // the tap comes at 4. `back` follows it, as in the script.
    EXPECT_EQ(seen, (std::vector<std::string>{"menu@1", "tap@4", "back@4"}));
}

}  // namespace
}  // namespace engine
