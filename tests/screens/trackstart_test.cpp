// The weekend hub: what each session offers and where its buttons lead, the records and session
// lines, the weather icon and the back key.
#include "screens/trackstart.h"

#include <gtest/gtest.h>

#include "startup/assets.h"
#include "tests/screens/screen_rig.h"

namespace screens {
namespace {

using test::ScreenRig;

// These tests open the weekend hub with a prepared store, check what it draws and tap its controls
// where they are drawn. The scenes its buttons lead to are placeholders, so a button counts as
// working when the build count of its target rises. A button that works takes the hub off the
// screen, so the hub is opened again before the next control is tried.
std::vector<std::string> standIns() {
    auto names = ScreenRig::defaultStandIns();
    for (const char* name : {"menu", "loadrace", "practiceresult"}) names.push_back(name);
    return names;
}

// The cast is unchecked, so the object must be an Image.
std::string pathOf(const engine::DisplayPtr& object) {
    return static_cast<engine::Image&>(*object).path;
}

engine::Color colourOf(ScreenRig& rig, const std::string& name) {
    return static_cast<engine::Text&>(*rig.find(name)).color;
}

// Taps the centre of a control as it is drawn.
void tapOn(ScreenRig& rig, const engine::DisplayPtr& object) {
    // Maps the control's own origin into content coordinates, so the tap follows the control if
    // the layout moves it.
    auto at = object->contentTransform().apply(0, 0);
    rig.tap(at[0], at[1]);
}

TEST(TrackStart, EachSessionOffersItsStartSkipAndTheResultsAlreadyMade) {
    struct Case {
        int session;
        std::string_view start, skip;
        bool practiceResult, qualifyingResult;
    };
    // The session number counts down through the weekend: 3 is practice, 2 qualifying, 1 race day.
    // A result becomes available once its session is over, so practice has none and race day has
    // both. Race day has no skip.
    const Case cases[] = {
        {3, "images/butstartpractice2.png", "images/butskippractice.png", false, false},
        {2, "images/butstartqualy.png", "images/butskipqualy.png", true, false},
        {1, "images/butstartrace.png", "", true, true},
    };
    const engine::Color green = engine::Color::rgb255(125, 255, 125), white{1, 1, 1, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.session);
        ScreenRig rig(standIns());
        rig.scores().store("Session", c.session);
        rig.open(kTrackStartScene);
        EXPECT_EQ(pathOf(rig.find("start")), c.start);
        if (c.skip.empty()) {
            // On race day the skip button does not exist at all, unlike a result button, which
            // stays and is dimmed.
            EXPECT_EQ(rig.find("skip"), nullptr);
        } else {
            EXPECT_EQ(pathOf(rig.find("skip")), c.skip);
        }
        for (int s = 1; s <= 3; ++s)
            EXPECT_EQ(colourOf(rig, "session" + std::to_string(s)), s == c.session ? green : white);

        // The result buttons in turn: an inert one is dimmed and leaves the hub on screen.
        const std::pair<const char*, bool> results[] = {{"practiceResult", c.practiceResult},
                                                        {"qualifyingResult", c.qualifyingResult}};
        for (const auto& [name, active] : results) {
            // Looked up anew in each round, because reopening the hub builds new objects.
            auto button = rig.find(name);
            EXPECT_EQ(button->alpha, active ? 1 : 0.5) << name;
            // Cleared so that a value left by the previous button cannot pass for this one's; an
            // inert button must leave it empty.
            rig.globals().ShowType.clear();
            // The count carries over between rounds. On race day the second button starts from 1
            // and must bring it to 2.
            const int before = rig.builds("practiceresult");
            tapOn(rig, button);
            EXPECT_EQ(rig.builds("practiceresult"), before + (active ? 1 : 0)) << name;
            EXPECT_EQ(rig.globals().ShowType, !active                                 ? ""
                                              : std::string(name) == "practiceResult" ? "Practice"
                                                                                      : "Qualify");
            // The tap has left the hub, and the next result button or the start button needs it on
            // screen.
            if (active) rig.open(kTrackStartScene);
        }
        tapOn(rig, rig.find("start"));
        EXPECT_EQ(rig.builds("loadrace"), 1);
        if (!c.skip.empty()) {
            rig.open(kTrackStartScene);
            tapOn(rig, rig.find("skip"));
            EXPECT_EQ(rig.builds("skipevent"), 1);
        }
    }
}

TEST(TrackStart, RecordsSessionLinesAndWeatherFollowTheStore) {
    struct Case {
        int laps;
        bool raining;
        const char* records;
        const char* raceDay;
    };
    // The lap count picks the best time, A for 5 laps and B for 10, and also appears in the race
    // day line. The fastest lap is the same in both cases, as it does not depend on the number of
    // laps.
    const Case cases[] = {
        {5, true, "Best Time: 1m 05.0s   Fastest Lap: 0m 12.3s", "Session: Race Day (5 Laps)"},
        {10, false, "Best Time: 2m 10.0s   Fastest Lap: 0m 12.3s", "Session: Race Day (10 Laps)"},
    };
    for (const Case& c : cases) {
        ScreenRig rig(standIns());
        rig.scores().store("CurrentTrack", 8);
        rig.scores().store("NumLaps", c.laps);
        rig.scores().store("IsRaining", c.raining);
        rig.scores().store("MyTimesAText8", "1m 05.0s");
        rig.scores().store("MyTimesBText8", "2m 10.0s");
        rig.scores().store("FastestLapText8", "0m 12.3s");
        rig.open(kTrackStartScene);
        EXPECT_EQ(static_cast<engine::Text&>(*rig.find("records")).text, c.records);
        EXPECT_EQ(static_cast<engine::Text&>(*rig.find("session1")).text, c.raceDay);
        EXPECT_EQ(pathOf(rig.find("weather")), assets::weatherIcon(c.raining));
    }
    ScreenRig fresh(standIns());  // no records yet
    fresh.open(kTrackStartScene);
    EXPECT_EQ(static_cast<engine::Text&>(*fresh.find("records")).text,
              "Best Time: --.-   Fastest Lap: --.-");
}

TEST(TrackStart, TheBackKeyEndsTheWeekendAtTheMenuAndTextsStayOnScreen) {
    ScreenRig rig(standIns());
    rig.scores().store("MyTimesBText1", "10m 59.9s");
    rig.scores().store("FastestLapText1", "10m 59.9s");
    rig.open(kTrackStartScene);
    for (const char* name : {"records", "session1", "session2", "session3"}) {
        auto& text = static_cast<engine::Text&>(*rig.find(name));
        // The right end of the text is its x plus the right edge of its own bounds, and it may
        // reach 480 but not pass it.
        EXPECT_LE(text.x + text.localBounds().xMax, 480) << text.text;
    }
    rig.backKey();
    // Start-up opened the real menu before the placeholder was registered, so this one build comes
    // from the back key.
    EXPECT_EQ(rig.builds("menu"), 1);
    EXPECT_EQ(rig.current(), "menu");
}

}  // namespace
}  // namespace screens
