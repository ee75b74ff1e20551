// The layout of every screen as a player reads it: no two visible texts overlap and every text
// stays inside the content area (the rig checks each settled screen; the states here are the
// crowded ones). The screenshots of the crowded states go to build/screens/ for review.
#include <gtest/gtest.h>

#include <string>

#include "engine/app/app.h"
#include "screens/register.h"
#include "tests/screens/screen_rig.h"

#ifndef DROVIK_SCREENS_DIR
#error "layout tests need DROVIK_SCREENS_DIR (where the screenshots go)"
#endif

namespace screens {
namespace {

using test::ScreenRig;

// The longest names a player can give the teams (14 characters of the widest letters).
void widestTeamNames(ScreenRig& rig) {
    for (int k = 1; k <= 13; ++k)
        rig.scores().store("Kart" + std::to_string(k) + "Name", std::string(14, 'W'));
}

TEST(ScreenLayout, EveryScreenIsCleanWithTheDefaultAndTheWidestNames) {
    // The race and loading scenes, the online screens and the more-games list (it waits on the
    // network) are looked at where their tests build them.
    const char* const scenes[] = {
        "menu",      "shop",        "selectcar",      "names",           "info",
        "butconfig", "selecttrack", "trackstart",     "trackstartx",     "startchamp",
        "champ",     "champfinal",  "practiceresult", "practiceresultx", "skipevent",
        "skipeventx"};
    for (bool widest : {false, true})
        for (const char* scene : scenes) {
            SCOPED_TRACE(testing::Message() << scene << (widest ? " with the widest names" : ""));
            ScreenRig rig({"signup", "multi", "downloadhd", "game", "loadrace", "loadracex", "ad"});
            if (widest) widestTeamNames(rig);
            rig.open(scene);
            EXPECT_EQ(rig.current(), scene);
            rig.expectCleanLayout();
            rig.settle();
        }
}

TEST(ScreenLayout, MenuPanelsAndTitle) {
    ScreenRig rig;
    rig.open("menu");
    rig.settle();
    rig.shoot("menu");
    rig.tap(120, 160);  // Single
    rig.settle();
    rig.open("menu");
    rig.settle();
    rig.tap(260, 280);  // Settings
    rig.settle();
}

// Race day won with a new best time and a new lap record: all four reward lines and both notes.
struct ResultCase {
    const char* scene;
    const char* session;
    const char* track;
    const char* laps;
};

TEST(ScreenLayout, RaceResultsWithBothBonuses) {
    const ResultCase cases[] = {{"raceover", "Session", "CurrentTrack", "NumLaps"},
                                {"raceoverx", "SessionChamp", "ChampTrack", "NumLapsChamp"}};
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.scene);
        ScreenRig rig({"menu", "trackstartx", "champfinal", "practiceresult", "practiceresultx"});
        widestTeamNames(rig);
        rig.scores().store(c.session, 1);
        rig.scores().store(c.track, 7);
        rig.scores().store(c.laps, 5);
        rig.scores().store("MyTimesA7", 10000000);
        rig.scores().store("FastestLap7", 10000000);
        startup::Globals& g = rig.globals();
        g.FinalTime = 2500;
        g.FinalTimeText = "1m 23.3s";
        g.FastestLap = 450;
        g.FastestLapText = "0m 15.0s";
        for (int car = 1; car <= 8; ++car) {
            g.FinalPositions[static_cast<std::size_t>(car)] = car;
            g.OpKart[static_cast<std::size_t>(car)] = car;
        }
        rig.open(c.scene);
        rig.runMs(6000);  // the cars, the fades and the count
        rig.expectCleanLayout();
        rig.shoot(c.scene);
    }
}

TEST(ScreenLayout, ChampionshipHubWithTheWidestNames) {
    ScreenRig rig({"menu", "loadracex", "skipeventx", "practiceresultx"});
    widestTeamNames(rig);
    for (int c = 1; c <= 8; ++c) rig.scores().store("ChampPoints" + std::to_string(c), 250 - c);
    rig.open("trackstartx");
    rig.settle();
    rig.shoot("trackstartx");
}

TEST(ScreenLayout, Garage) {
    ScreenRig rig;
    rig.open("selectcar");
    rig.settle();
    rig.shoot("selectcar");
}

}  // namespace
}  // namespace screens
