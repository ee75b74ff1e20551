// The championship screens: the start (continue, new with its overwrite question, the two
// settings), the hub in championship mode (per session, the standings, the final round over),
// the final (standings, pictures, the prize paid once, the count and its beep, confetti that
// stops with the scene) and the older four-kart screen.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/console.h"
#include "screens/champ.h"
#include "screens/champfinal.h"
#include "screens/register.h"
#include "screens/standings.h"
#include "screens/startchamp.h"
#include "screens/trackstart.h"
#include "startup/assets.h"
#include "tests/screens/screen_rig.h"

namespace screens {
namespace {

using test::ScreenRig;

bool ownScene(const std::string& name) {
    return name == kStartChampScene || name == kChampionshipHubScene || name == kChampFinalScene ||
           name == kChampScene;
}

// Filters out the championship scenes before the list goes to ScreenRig, keeping the order of the
// rest. With "trackstartx" and "champfinal" asked for, what is left is just the default list.
std::vector<std::string> othersOf(const std::vector<std::string>& standIns) {
    std::vector<std::string> names;
    for (const std::string& name : standIns)
        if (!ownScene(name)) names.push_back(name);
    return names;
}

// The real championship screens, with stand-ins for the scenes they open (own ones included
// when a test asks for them).
class ChampRig : public ScreenRig {
  public:
    // The two helpers in the initialiser run before the members of this class exist, which works
    // because neither touches the object. The body runs after own_ is built, so the factories may
    // use it.
    explicit ChampRig(std::vector<std::string> standIns = {})
        : ScreenRig(othersOf(withDefaults(standIns))) {
        registerChampionshipScreens(game());
        // Walks the test's own list without the defaults; that loses nothing, as no default name
        // is a championship scene.
        for (const std::string& name : standIns)
            if (ownScene(name))
                app().scenes().registerScene(
                    name, [this, name] { return std::make_unique<test::Placeholder>(own_[name]); });
    }
    int builds(const std::string& name) {
        return ownScene(name) ? own_[name] : ScreenRig::builds(name);
    }

    // The name must belong to an engine::Text, since the cast is unchecked. The reference is into
    // the current scene's object, so fetch it again after opening another scene.
    engine::Text& text(const std::string& name) {
        auto object = find(name);
        EXPECT_NE(object, nullptr) << name;
        return static_cast<engine::Text&>(*object);
    }
    // Unlike text(), an absent object is no failure here, so a test can also use this for a button
    // that a scene leaves out.
    std::string imagePath(const std::string& name) {
        auto object = find(name);
        return object ? static_cast<engine::Image&>(*object).path : "";
    }
    // Looks for an image by its file path anywhere in the current scene, for pictures the tests do
    // not find by name. Without a current group the answer is false.
    bool shows(std::string_view path) {
        const auto& group = app().scenes().currentGroup();
        return group && hasImage(*group, path);
    }
    // Taps the middle of the object's content bounds, so the touch goes through the normal input
    // path and lands on whatever takes it there. A dimmed or inert control can be tapped the same
    // way. The assertion ends this helper, not the calling test.
    void tapOn(const engine::DisplayPtr& object) {
        ASSERT_NE(object, nullptr);
        engine::Bounds b = engine::contentBounds(*object);
        tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    void tapOn(const std::string& name) { tapOn(find(name)); }
    // Alert buttons are looked up in the UI overlay, as they are not part of the scene's own
    // group. The index starts at 1.
    void tapAlertButton(int index) {
        tapOn(engine::findByName(app().ui().overlay(), "alertButton" + std::to_string(index)));
        runFrames(1);  // the answer goes through the event queue
    }
    std::string alertText(const std::string& name) {
        auto object = engine::findByName(app().ui().overlay(), name);
        return object ? static_cast<engine::Text&>(*object).text : "";
    }
    // Reads the saved file rather than the scores in memory, so a value that was stored but not
    // yet saved does not show up. A key without a row gives a default Value.
    engine::Value onDisk(const std::string& key) {
        auto rows = startup().scoresOnDisk();
        return rows.count(key) ? rows[key] : engine::Value{};
    }
    // Entry 0 goes to ChampKart1 and ChampPoints1, which is the player's place in the field. The
    // points list must be at least as long as the teams list; keys beyond the given teams keep
    // what they had.
    void storeField(const std::vector<int>& teams, const std::vector<long long>& points) {
        for (std::size_t i = 0; i < teams.size(); ++i) {
            scores().store("ChampKart" + std::to_string(i + 1), teams[i]);
            scores().store("ChampPoints" + std::to_string(i + 1), points[i]);
        }
    }
    bool beeping() { return app().audio().isPlaying(CoinCountUp::kBeepChannel); }

  private:
    // Adds the scenes that the real screens can lead to, so that following a button does not end
    // at an unregistered name. "loadracechamp" is left out on purpose of one test, which checks
    // the screen without its loader.
    static std::vector<std::string> withDefaults(std::vector<std::string> names) {
        for (const char* name : {"menu", "selectcar", "loadracex", "skipeventx", "practiceresultx",
                                 "signup", "multi", "skipevent", "game"})
            names.push_back(name);
        return names;
    }
    // Depth-first search that stops at the first match. Nested groups are entered, so a picture is
    // found at whatever depth the scene put it.
    static bool hasImage(const engine::Group& group, std::string_view path) {
        for (const auto& child : group.children()) {
            if (auto* image = dynamic_cast<const engine::Image*>(child.get()))
                if (image->path == path) return true;
            if (auto* sub = dynamic_cast<const engine::Group*>(child.get()))
                if (hasImage(*sub, path)) return true;
        }
        return false;
    }
    std::map<std::string, int> own_;
};

const engine::Color kWhite{1, 1, 1, 1};

// --- startchamp ---

TEST(StartChamp, ContinueFollowsTheStoredChampionship) {
    struct Case {
        bool stored;
        int round;
        const char* opens;  // null: dimmed and inert
    };
    // A stored round of 4 leads to the hub, while 11 means that all ten rounds are over and leads
    // to the final. Without a stored championship the round is ignored.
    const Case cases[] = {{false, 1, nullptr}, {true, 4, "trackstartx"}, {true, 11, "champfinal"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.round);
        ChampRig rig({"trackstartx", "champfinal"});
        rig.scores().store("ChampMode", c.stored);
        rig.scores().store("ChampTrack", c.round);
        rig.open(kStartChampScene);
        EXPECT_EQ(rig.find("continue")->alpha, c.opens ? 1 : 0.3);
        rig.tapOn("continue");
        EXPECT_EQ(rig.builds("trackstartx"), c.opens && c.round == 4 ? 1 : 0);
        EXPECT_EQ(rig.builds("champfinal"), c.opens && c.round == 11 ? 1 : 0);
        if (!c.opens) {
            EXPECT_EQ(rig.current(), kStartChampScene);
        }
    }
}

TEST(StartChamp, NewChampionshipAsksBeforeOverwritingAStoredOne) {
    {  // a fresh install: straight to the garage
        ChampRig rig;
        rig.open(kStartChampScene);
        rig.tapOn("new");
        EXPECT_EQ(rig.app().ui().alertCount(), 0);
        EXPECT_EQ(rig.builds("selectcar"), 1);
        EXPECT_TRUE(rig.globals().ChampMode);
    }
    ChampRig rig;
    rig.scores().store("ChampMode", true);
    rig.scores().store("ChampTrack", 6);
    // Saving here brings the unsaved count to zero before the screen opens, so a key written
    // before the question is answered would be seen in the check after Cancel.
    rig.scores().save();
    rig.open(kStartChampScene);
    rig.tapOn("new");
    ASSERT_EQ(rig.app().ui().alertCount(), 1);
    EXPECT_EQ(rig.alertText("alertTitle"), "Overwrite previous game?");
    EXPECT_EQ(rig.alertText("alertMessage"),
              "You currently have a championship running. Would you like to overwrite and start "
              "a new championship?");
    EXPECT_EQ(rig.alertText("alertButtonLabel1"), "Yes");
    EXPECT_EQ(rig.alertText("alertButtonLabel2"), "Cancel");

    rig.tapAlertButton(2);  // Cancel: everything as it was, the global stays set
    EXPECT_EQ(rig.app().ui().alertCount(), 0);
    EXPECT_EQ(rig.current(), kStartChampScene);
    EXPECT_EQ(rig.builds("selectcar"), 0);
    EXPECT_EQ(rig.scores().unsavedCount(), 0u);
    EXPECT_EQ(rig.find("continue")->alpha, 1);
    EXPECT_TRUE(rig.globals().ChampMode);

    // The stored ChampMode was left alone by Cancel, so the second tap raises the question again.
    rig.tapOn("new");
    rig.tapAlertButton(1);  // Yes
    EXPECT_EQ(rig.builds("selectcar"), 1);
    EXPECT_EQ(rig.current(), "selectcar");
}

TEST(StartChamp, TheSettingsFlipStoreAtOnceAndTheBackKeyLeavesForTheMenu) {
    ChampRig rig;
    rig.scores().store("NumLapsChamp", 7);  // a value the toggle does not offer becomes 10
    rig.open(kStartChampScene);
    // Starting from 7, the taps give 10, then 5, then 10 again. The saved file is read after each
    // one, so the toggle must save and not just store.
    const std::pair<const char*, engine::Value> taps[] = {
        {"laps10", engine::Value(10)}, {"laps10", engine::Value(5)}, {"laps10", engine::Value(10)}};
    for (const auto& [control, laps] : taps) {
        rig.tapOn(control);  // the images lie stacked at one place
        EXPECT_EQ(rig.onDisk("NumLapsChamp"), laps);
        EXPECT_EQ(rig.find("laps5")->alpha, laps == engine::Value(5) ? 1 : Toggle::kHiddenAlpha);
    }
    // The first tap has to turn the ghost on, so this also relies on the setting being off in a
    // fresh install.
    for (bool ghost : {true, false}) {
        rig.tapOn("ghost");
        EXPECT_EQ(rig.onDisk("GhostModeChamp"), engine::Value(ghost));
        EXPECT_EQ(rig.find("ghost")->alpha, ghost ? 1 : Toggle::kHiddenAlpha);
    }
    rig.backKey();
    EXPECT_EQ(rig.builds("menu"), 1);
}

// --- trackstartx ---

TEST(ChampionshipHub, EachSessionOffersItsActionsOnTheChampionshipKeys) {
    // Sessions count down through a round: 3 is practice, 2 qualifying and 1 the race.
    struct Case {
        int session;
        std::string_view start, skip;
    };
    const Case cases[] = {
        {3, "images/butstartpractice2.png", "images/butskippractice.png"},
        {2, "images/butstartqualy.png", "images/butskipqualy.png"},
        {1, "images/butstartrace.png", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.session);
        ChampRig rig;
        rig.scores().store("SessionChamp", c.session);
        // The other key is given a value that differs from SessionChamp in all three cases: 1
        // against 3, 1 against 2 and 3 against 1. A hub reading the wrong key would show the wrong
        // buttons.
        rig.scores().store("Session", c.session == 1 ? 3 : 1);  // the weekend's, not read here
        rig.open(kChampionshipHubScene);
        EXPECT_TRUE(rig.shows(assets::champ::kTitleChampionship));
        EXPECT_FALSE(rig.shows(assets::weekend::kTitleWeekend));
        EXPECT_EQ(rig.imagePath("start"), c.start);
        EXPECT_EQ(rig.imagePath("skip"), c.skip);
        EXPECT_EQ(rig.text("session" + std::to_string(c.session)).color,
                  engine::Color::rgb255(125, 255, 125));

        const std::pair<const char*, const char*> results[] = {{"practiceResult", "Practice"},
                                                               {"qualifyingResult", "Qualify"}};
        int opened = 0;
        for (const auto& [name, showType] : results) {
            // A result opens once its session is behind the player. In session 2 practice is
            // active (2 < 3) and qualifying is not (2 < 2 fails); in session 1 both are, in
            // session 3 neither.
            const bool active =
                std::string(name) == "practiceResult" ? c.session < 3 : c.session < 2;
            // Cleared before each tap so that a value left by the previous one cannot pass for the
            // result of this one.
            rig.globals().ShowType.clear();
            rig.tapOn(name);
            // Both results open the same scene, so the expected build count runs on: 1 then 2 in
            // session 1, 1 then 1 in session 2, and 0 throughout in session 3.
            opened += active ? 1 : 0;
            EXPECT_EQ(rig.builds("practiceresultx"), opened) << name;
            EXPECT_EQ(rig.globals().ShowType, active ? showType : "") << name;
            // An active result has left the hub, so it is opened anew for the next tap, and after
            // the loop for the start button.
            rig.open(kChampionshipHubScene);
        }
        rig.tapOn("start");
        EXPECT_EQ(rig.builds("loadracex"), 1);
        if (!c.skip.empty()) {
            rig.open(kChampionshipHubScene);
            rig.tapOn("skip");
            EXPECT_EQ(rig.builds("skipeventx"), 1);
        }
        // The scenes without the trailing x must stay unopened in all three sessions.
        EXPECT_EQ(rig.builds("loadrace") + rig.builds("skipevent"), 0);
    }
}

TEST(ChampionshipHub, RecordsWeatherAndLapsComeFromTheChampionshipRound) {
    ChampRig rig;
    // The championship and weekend keys are given different values in pairs: track 7 against 2, 5
    // laps against 10, rain against dry. A mix-up in one of them changes a text or picture checked
    // below.
    rig.scores().store("ChampTrack", 7);
    rig.scores().store("CurrentTrack", 2);
    rig.scores().store("NumLapsChamp", 5);
    rig.scores().store("NumLaps", 10);
    rig.scores().store("IsRainingChamp", true);
    rig.scores().store("IsRaining", false);
    // With 5 laps the A text is the one expected; the B text differs so that picking it would
    // fail.
    rig.scores().store("MyTimesAText7", "1m 05.0s");
    rig.scores().store("MyTimesBText7", "2m 10.0s");
    rig.scores().store("FastestLapText7", "0m 12.3s");
    rig.open(kChampionshipHubScene);
    EXPECT_EQ(rig.text("records").text, "Best Time: 1m 05.0s   Fastest Lap: 0m 12.3s");
    EXPECT_EQ(rig.text("session1").text, "Session: Race Day (5 Laps)");
    EXPECT_EQ(rig.imagePath("weather"), assets::weatherIcon(true));
    EXPECT_TRUE(rig.shows(assets::trackTitle(7)));
    // Every text stays on the screen and clear of the standings panel on the right.
    for (const char* name : {"records", "session1", "session2", "session3"}) {
        engine::Bounds b = engine::contentBounds(*rig.find(name));
        EXPECT_LE(b.xMax, engine::contentBounds(*rig.find("standings")).xMin) << name;
    }
}

TEST(ChampionshipHub, TheStandingsStandByPointsWithThePlayerInYellow) {
    ChampRig rig;
    rig.storeField({3, 1, 2, 4, 5, 6, 7, 8}, {10, 25, 25, 18, 0, 0, 0, 0});
    rig.scores().store("Kart3Name", "Player Team");
    rig.open(kChampionshipHubScene);
    const int lines[] = {4, 1, 2, 3, 5, 6, 7, 8};
    // Entry 2 leads, so its position is the top line, and the test needs no fixed coordinate for
    // the panel.
    const double top = rig.text("standingName2").y;
    for (int c = 1; c <= 8; ++c) {
        SCOPED_TRACE(c);
        const std::string n = std::to_string(c);
        engine::Text& name = rig.text("standingName" + n);
        engine::Text& points = rig.text("standingPoints" + n);
        EXPECT_DOUBLE_EQ(name.y, top + 15 * (lines[c - 1] - 1));
        EXPECT_DOUBLE_EQ(points.y, name.y);
        EXPECT_EQ(name.color, c == 1 ? kPlayerStandingColour : kWhite);
        EXPECT_EQ(points.color, name.color);
        // The picture follows the stored team number, not the entry or its line: entry 1 shows the
        // car of team 3.
        EXPECT_EQ(rig.imagePath("standingCar" + n),
                  assets::carPicture(
                      static_cast<int>(rig.scores().retrieve("ChampKart" + n).numberOr(0))));
    }
    // Names go by team as well, so the player's comes from Kart3Name.
    EXPECT_EQ(rig.text("standingName1").text, "Player Team");
    EXPECT_EQ(rig.text("standingPoints1").text, " - 10 pts");
    EXPECT_EQ(rig.text("standingName2").text, rig.scores().retrieve("Kart1Name").textOr("?"));
}

TEST(ChampionshipHub, PlaysTheMenuMusicWhereTheWeekendHubPlaysNone) {
    for (bool soundOn : {true, false}) {
        ChampRig rig;
        rig.scores().store("SoundOn", soundOn);
        // The weekend hub is opened first and must be silent on this channel, so music heard
        // afterwards was started by the championship hub.
        rig.open(kTrackStartScene);
        EXPECT_FALSE(rig.app().audio().isPlaying(3));
        rig.open(kChampionshipHubScene);
        EXPECT_EQ(rig.app().audio().isPlaying(3), soundOn);
        rig.backKey();
        EXPECT_EQ(rig.builds("menu"), 1);
    }
}

TEST(ChampionshipHub, OnceRoundTenIsOverTheFinalStandsInForTheHub) {
    ChampRig rig({"champfinal"});
    rig.scores().store("ChampTrack", 11);
    // The session is set to one that would offer practice, which shows that the round alone sends
    // the player to the final.
    rig.scores().store("SessionChamp", 3);
    rig.open(kChampionshipHubScene);
    EXPECT_EQ(rig.current(), "champfinal");
    EXPECT_EQ(rig.builds("champfinal"), 1);
    EXPECT_EQ(rig.builds("loadracex"), 0);
}

// --- champfinal ---

TEST(ChampFinal, TheStandingPicturesAndThePrizeFollowThePoints) {
    struct Case {
        const char* what;
        std::vector<long long> points;
        int standing;
        long long prize;
        const char* prizeLine;
    };
    // The first points value is the player's. Level on 90 with entry 3, the player still ranks
    // first because the lower index wins; 50 points behind 70 and 60 make third place.
    const Case cases[] = {
        {"champion", {90, 80, 10, 0, 0, 0, 0, 5}, 1, 10000, "1st Prize Coins: 10,000"},
        {"level at the top", {90, 0, 90, 0, 0, 0, 0, 0}, 1, 10000, "1st Prize Coins: 10,000"},
        {"third", {50, 60, 10, 70, 0, 0, 0, 5}, 3, 3000, "3rd Prize Coins: 3,000"},
        {"last", {0, 1, 2, 3, 4, 5, 6, 7}, 8, 500, "8th Prize Coins: 500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChampRig rig;
        rig.storeField({4, 1, 2, 3, 5, 6, 7, 8}, c.points);
        rig.scores().store("Payout", true);  // a second visit: nothing counts
        rig.open(kChampFinalScene);
        EXPECT_EQ(rig.imagePath("standingPicture"), assets::championPicture(c.standing));
        EXPECT_EQ(rig.find("championFrame") != nullptr, c.standing != 1);
        // Team 4 is the player's, as it is the first team passed to storeField.
        const Rgb team = TeamColours(4);
        EXPECT_EQ(static_cast<engine::Rect&>(*rig.find("teamColour")).fill,
                  engine::Color::rgb255(team.r, team.g, team.b));
        EXPECT_DOUBLE_EQ(rig.text("standingName1").y, 124 + 15 * (c.standing - 1));
        EXPECT_EQ(ChampPrizeTable(c.standing).coins, c.prize);
        // Time enough for a count or a beep to show itself if the stored Payout were ignored.
        rig.runFrames(30);
        EXPECT_EQ(rig.text("prize").text, c.prizeLine);
        const auto confetti = std::static_pointer_cast<engine::Group>(rig.find("confetti"));
        EXPECT_EQ(confetti->numChildren() > 0, c.standing == 1);
        EXPECT_EQ(rig.scores().retrieve("Coins").numberOr(0), 1000);
        EXPECT_FALSE(rig.beeping());
    }
}

TEST(ChampFinal, PaysThePrizeOnceAndCountsItWithALoopingBeep) {
    ChampRig rig;
    rig.storeField({2, 1, 3, 4, 5, 6, 7, 8}, {100, 80, 10, 0, 0, 0, 0, 5});
    rig.scores().store("Payout", false);
    // The count moves 25 coins a frame from the prize to the balance. After the first frame the
    // prize shows 10000 - 25 = 9975 and the balance 1000 + 25 = 1,025.
    rig.open(kChampFinalScene);  // builds and runs the first counting frame
    EXPECT_EQ(rig.onDisk("Coins"), engine::Value(11000)) << "stored and saved before counting";
    EXPECT_EQ(rig.onDisk("Payout"), engine::Value(true));
    EXPECT_EQ(rig.text("prize").text, "1st Prize Coins: 9975");
    EXPECT_EQ(rig.text("balance").text, "1,025");
    // With the frame already run, this makes 400 steps of 25, the whole 10000. The prize stands at
    // 0, but the beep ends one frame later.
    rig.runFrames(399);
    EXPECT_EQ(rig.text("prize").text, "1st Prize Coins: 0");
    EXPECT_TRUE(rig.beeping()) << "the beep loops until the count ends";
    rig.runFrames(1);
    // The end of the count writes the prize back without a thousands separator. A visit with
    // nothing to count shows it as 10,000, so the two expected texts differ.
    EXPECT_EQ(rig.text("prize").text, "1st Prize Coins: 10000");
    EXPECT_EQ(rig.text("balance").text, "11,000");
    EXPECT_FALSE(rig.beeping());

    rig.open(kChampFinalScene);  // again, from the championship start
    rig.runFrames(30);
    EXPECT_EQ(rig.text("prize").text, "1st Prize Coins: 10,000");
    EXPECT_EQ(rig.text("balance").text, "11,000");
    EXPECT_EQ(rig.onDisk("Coins"), engine::Value(11000));
    EXPECT_FALSE(rig.beeping());
}

TEST(ChampFinal, LeavingDuringTheCountStopsTheBeepAndTheConfettiButKeepsThePrize) {
    ChampRig rig;
    rig.storeField({2, 1, 3, 4, 5, 6, 7, 8}, {100, 80, 10, 0, 0, 0, 0, 5});
    rig.open(kChampFinalScene);
    rig.runFrames(10);
    EXPECT_TRUE(rig.beeping());
    // These shared pointers keep the objects alive after their scene is gone, so they can still be
    // inspected for changes.
    const auto confetti = std::static_pointer_cast<engine::Group>(rig.find("confetti"));
    const auto prize = std::static_pointer_cast<engine::Text>(rig.find("prize"));
    const int squares = confetti->numChildren();
    EXPECT_GT(squares, 0);
    rig.backKey();
    EXPECT_EQ(rig.builds("menu"), 1);
    EXPECT_FALSE(rig.beeping());
    const std::string shown = prize->text;
    // A leftover frame listener would change the prize text or the number of squares in this time.
    rig.settle();  // nothing of the scene that is gone acts any more
    EXPECT_EQ(confetti->numChildren(), squares);
    EXPECT_EQ(prize->text, shown);
    // The balance on screen had counted only a few steps, yet the whole prize is there because it
    // was booked before the count began.
    EXPECT_EQ(rig.scores().retrieve("Coins").numberOr(0), 11000);

    rig.open(kChampFinalScene);
    EXPECT_EQ(rig.scores().retrieve("Coins").numberOr(0), 11000) << "paid once";
}

TEST(ChampFinal, CountsSilentlyWithTheSoundOff) {
    ChampRig rig;
    rig.scores().store("SoundOn", false);
    rig.storeField({2, 1, 3, 4, 5, 6, 7, 8}, {0, 80, 10, 0, 0, 0, 0, 5});
    rig.open(kChampFinalScene);  // standing 4: 2500 coins
    // 2500 coins at 25 a frame take 100 steps, the first of them in open(). Another 99 frames
    // bring the prize to 0 and one more ends the count, so 101 leaves a frame to spare.
    for (int frame = 0; frame < 101; ++frame) {
        EXPECT_FALSE(rig.beeping());
        rig.runFrames(1);
    }
    EXPECT_EQ(rig.text("prize").text, "4th Prize Coins: 2500");
    EXPECT_EQ(rig.text("balance").text, "3,500");
}

TEST(ChampFinal, ConfettiFallsAndFadesAway) {
    ChampRig rig;
    rig.storeField({2, 1, 3, 4, 5, 6, 7, 8}, {100, 80, 10, 0, 0, 0, 0, 5});
    rig.scores().store("Payout", true);
    rig.open(kChampFinalScene);
    const auto confetti = std::static_pointer_cast<engine::Group>(rig.find("confetti"));
    // Opening the scene runs one frame, which has released exactly one square; keeping hold of it
    // lets the test follow it after its removal.
    ASSERT_EQ(confetti->numChildren(), 1);
    const auto first = confetti->children().front();
    EXPECT_GE(first->x, 20);
    EXPECT_LE(first->x, 220);
    rig.runFrames(15);
    EXPECT_GT(first->y, 90 + 15);  // falling faster and faster
    EXPECT_LT(first->alpha, 1);
    // That makes 75 frames since the square was picked up, well past its life of about a second.
    rig.runFrames(60);
    EXPECT_EQ(first->parent(), nullptr) << "removed once faded";
    EXPECT_LE(confetti->numChildren(), 32) << "one a frame, each for about a second";
}

// --- champ ---

TEST(Champ, TheRoundShowsItsPrizesBestTimeAndStandings) {
    struct Case {
        int round;
        const char* prizes[4];
    };
    const Case cases[] = {{1, {" 750", " 400", " 200", "  50"}},
                          {6, {"1000", " 650", " 450", " 300"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.round);
        ChampRig rig;
        rig.scores().store("ChampTrack", c.round);
        // Only four entries are given here, one for each kart on this older screen.
        rig.storeField({1, 2, 3, 4}, {30, 50, 30, 10});
        rig.open(kChampScene);
        for (int p = 1; p <= 4; ++p)
            EXPECT_EQ(rig.text("prize" + std::to_string(p)).text, c.prizes[p - 1]);
        // Lines: kart 2 first, then karts 1 and 3 level (the lower index higher), then kart 4.
        const double first = rig.text("place1").y;
        const int lines[] = {2, 1, 3, 4};
        for (int k = 1; k <= 4; ++k) {
            EXPECT_DOUBLE_EQ(rig.text("points" + std::to_string(k)).y,
                             first + 30 * (lines[k - 1] - 1));
            EXPECT_DOUBLE_EQ(rig.find("kart" + std::to_string(k))->y,
                             rig.text("points" + std::to_string(k)).y);
        }
        EXPECT_EQ(rig.text("points1").color, engine::Color::rgb255(255, 255, 145));
        EXPECT_EQ(rig.text("points2").color, kWhite);
    }
}

TEST(Champ, TheLapsCycleFromTheWeekendsTenAndRewriteTheBestTime) {
    ChampRig rig;
    rig.scores().store("ChampTrack", 2);
    rig.scores().store("NumLaps", 10);
    rig.scores().store("MyTimesB2", 650.5);
    rig.scores().store("MyTimesA2", 800);  // above 799: no time
    rig.open(kChampScene);
    // Ten laps is not among the choices 3, 5 and 7, so none of the three images shows until the
    // first tap, which starts the cycle at 3.
    for (int laps : {3, 5, 7}) EXPECT_EQ(rig.find("laps" + std::to_string(laps))->alpha, 0.01);
    // The fourth tap wraps from 7 back to 3. Of these choices only 5 laps has a time to show, the
    // 650.5 stored under MyTimesB2.
    const std::pair<int, const char*> taps[] = {{3, "Best Time: --.-"},
                                                {5, "Best Time: 650.5"},
                                                {7, "Best Time: --.-"},
                                                {3, "Best Time: --.-"}};
    for (const auto& [laps, best] : taps) {
        // The tap always aims at laps3, whichever number is showing, as the images share one
        // place.
        rig.tapOn("laps3");
        EXPECT_EQ(rig.onDisk("NumLaps"), engine::Value(laps));
        EXPECT_EQ(rig.find("laps" + std::to_string(laps))->alpha, 1);
        EXPECT_EQ(rig.text("bestTime").text, best);
    }
    rig.tapOn("ghost");
    EXPECT_EQ(rig.onDisk("GhostMode"), engine::Value(true));
    EXPECT_EQ(rig.find("ghost")->alpha, 1);
}

TEST(Champ, StartNeedsItsLoaderAndTheFinalLeadsBackToTheChampionshipStart) {
    {
        ChampRig rig;
        rig.scores().store("ChampTrack", 4);
        rig.scores().store("CurrentTrack", 9);
        rig.open(kChampScene);
        // The capture has to exist before the tap, or the message about the unregistered loader
        // would be missed.
        engine::ConsoleCapture console;
        rig.tapOn("start");
        EXPECT_TRUE(console.contains("loadracechamp"));
        EXPECT_EQ(rig.current(), kChampScene);
        // CurrentTrack keeps its 9: the championship track is not copied over when the loader
        // cannot be opened.
        EXPECT_EQ(rig.scores().retrieve("CurrentTrack").numberOr(0), 9);
        rig.tapOn("back");
        EXPECT_EQ(rig.builds("menu"), 1);
    }
    {
        // With the loader registered the same tap goes through, and the round's track 4 is saved
        // as CurrentTrack.
        ChampRig rig({"loadracechamp"});
        rig.scores().store("ChampTrack", 4);
        rig.open(kChampScene);
        rig.tapOn("start");
        EXPECT_EQ(rig.builds("loadracechamp"), 1);
        EXPECT_EQ(rig.onDisk("CurrentTrack"), engine::Value(4));
    }
    // Round 6 still has prizes, so 7 is the first round without them, and 11 is the state after
    // the tenth. In both the standings remain, and the back button leads to the championship start
    // instead of the menu.
    for (int round : {7, 11}) {
        ChampRig rig({"startchamp"});
        rig.scores().store("ChampTrack", round);
        rig.open(kChampScene);
        EXPECT_EQ(rig.find("prize1"), nullptr);
        EXPECT_NE(rig.find("points1"), nullptr);
        rig.tapOn("back");
        EXPECT_EQ(rig.builds("startchamp"), 1);
    }
}

}  // namespace
}  // namespace screens
