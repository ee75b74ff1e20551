// The HUD of the race scene built for real, read from the display tree: the texts at the build in
// every session, the texts after a lap driven over the real sensors, the best-lap blink, the
// leaderboard and the places on race day, the finish, and a picture of the HUD mid-race.
#include "race/hud.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "startup/assets.h"
#include "tests/race/race_rig.h"
#include "tests/support/layout_check.h"
#include "tracks/outline.h"
#include "tracks/track_facts.h"

namespace race::test {
namespace {

// A HUD object by its name, looked up in the whole display tree.
template <typename T>
std::shared_ptr<T> named(RaceRig& rig, const std::string& name) {
    auto object = std::dynamic_pointer_cast<T>(engine::findByName(rig.app().stage().root(), name));
    EXPECT_TRUE(object) << "no " << name << " in the display tree";
    return object;
}

std::string textOf(RaceRig& rig, const std::string& name) {
    auto text = named<engine::Text>(rig, name);
    return text ? text->text : "";
}

// Drawn edges of an object in content points.
double leftEdge(const engine::DisplayObject& o) {
    return o.contentTransform().apply(o.localBounds().xMin, 0)[0];
}
double rightEdge(const engine::DisplayObject& o) {
    return o.contentTransform().apply(o.localBounds().xMax, 0)[0];
}

void storeRaceDay(RaceRig& rig, int myPosition) {
    rig.scores().store("Session", kRaceDay);
    rig.scores().store("CurrentKart", 1);
    rig.scores().store("MyPosition", myPosition);
    rig.scores().store("GhostMode", true);  // the opponents stand on the grid: drive through
    rig.scores().store("NumLaps", 5);
    // Team t of OpKart t qualified in slot t - 1 ... except the player's team 1 in `myPosition`.
    int team = 2;
    for (int slot = 1; slot <= kCarCount; ++slot)
        rig.scores().store("Car" + std::to_string(slot) + "Qualify",
                           slot == myPosition ? 1 : team++);
}

TEST(HudBuild, ShowsTheSessionsTextsWhereTheyBelong) {
    const struct {
        int session;
        const char* lap;
        const char* shownBelowLap;  // at (90, 28)
        const char* hiddenBelowLap;
        double opponentDotAlpha;
        ScreenPoint playerDot;
    } cases[] = {
        {kPractice, "Lap: 1/3", "sessionLabel", "positionText", 0, {40, 90}},
        {kQualifying, "Lap: 1/3", "sessionLabel", "positionText", 0, {40, 90}},
        {kFreePractice, "Lap: 1/5", "sessionLabel", "positionText", 0, {40, 90}},
        {kRaceDay, "Lap: 1/5", "positionText", "sessionLabel", 1, {43, 92}},  // slot 4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("session " + std::to_string(c.session));
        RaceRig rig;
        rig.scores().store("Session", c.session);
        rig.scores().store("NumLaps", 5);
        if (c.session == kRaceDay) storeRaceDay(rig, 4);
        RaceScene& scene = rig.openRace();

        EXPECT_EQ(textOf(rig, "lapText"), c.lap);
        auto shown = named<engine::Text>(rig, c.shownBelowLap);
        auto hidden = named<engine::Text>(rig, c.hiddenBelowLap);
        ASSERT_TRUE(shown && hidden);
        EXPECT_EQ(shown->alpha, 1);
        EXPECT_EQ(hidden->alpha, 0);
        // Centred on (90, 28), or moved left as far as it takes to stay clear of the best lap.
        EXPECT_EQ(RaceRig::onScreen(*shown).y, 28);
        if (c.session == kRaceDay)
            EXPECT_LE(RaceRig::onScreen(*shown).x, 90);
        else
            EXPECT_EQ(RaceRig::onScreen(*shown).x, 90);
        const char* belowLap = c.session == kRaceDay      ? "Position: 4th"
                               : c.session == kQualifying ? "Qualifying"
                                                          : "Practice";
        EXPECT_EQ(shown->text, belowLap);

        auto lastLap = named<engine::Text>(rig, "lastLapText");
        auto bestLap = named<engine::Text>(rig, "bestLapText");
        ASSERT_TRUE(lastLap && bestLap);
        EXPECT_EQ(lastLap->text, "Last Lap: -m --.-s");
        EXPECT_EQ(bestLap->text, "Best Lap: -m --.-s");
        EXPECT_NEAR(rightEdge(*lastLap), 200, 1e-9);
        EXPECT_NEAR(rightEdge(*bestLap), 200, 1e-9);
        EXPECT_LE(rightEdge(*shown) + hud::kColumnGap, leftEdge(*bestLap) + 1e-9);
        EXPECT_EQ(textOf(rig, "timeText"), "Time: 0m 0.0s");
        for (const char* text : {"lapText", "lastLapText", "bestLapText", "timeText"}) {
            auto t = named<engine::Text>(rig, text);
            EXPECT_EQ(t->fontSize, hud::kFontSize);
            EXPECT_EQ(t->color, hud::kWhite);
        }

        auto bar = named<engine::Rect>(rig, "hudTopBar");
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->contentTransform().apply(0, bar->localBounds().yMin)[1], 0);
        EXPECT_EQ(leftEdge(*bar), 240 - 400);
        EXPECT_EQ(named<engine::Group>(rig, "leaderboard")->alpha, 0);

        auto map = named<engine::Image>(rig, "minimap");
        EXPECT_EQ(map->path, assets::minimap(1));
        EXPECT_EQ(RaceRig::onScreen(*map).x, 30);
        EXPECT_EQ(RaceRig::onScreen(*map).y, 80);
        const Hud& hud = scene.hud();
        EXPECT_EQ(hud.dot(1)->x, c.playerDot.x);
        EXPECT_EQ(hud.dot(1)->y, c.playerDot.y);
        for (int car = 2; car <= kCarCount; ++car)
            EXPECT_EQ(hud.dot(car)->alpha, c.opponentDotAlpha);
        // The HUD lies above the camera group: it neither zooms nor shakes.
        EXPECT_EQ(map->parent(), scene.world().sceneGroup.get());
    }
}

Point onWorld(Point outline) {
    return {outline.x + tracks::kOutlineCentre.x, outline.y + tracks::kOutlineCentre.y};
}

Point checkpointCentre(int track, int id) {
    const auto pieces = tracks::checkpointModule(track).physicsDataCheckpoint(id, 1).get(
        tracks::kCheckpointOutline);
    EXPECT_FALSE(pieces.empty());
    Point sum;
    const auto& shape = pieces.front().shape;
    for (std::size_t i = 0; i + 1 < shape.size(); i += 2) {
        sum.x += shape[i];
        sum.y += shape[i + 1];
    }
    const double n = static_cast<double>(shape.size() / 2);
    return onWorld({sum.x / n, sum.y / n});
}

// Puts the car, standing, with its front strip (16 ahead of its centre, towards -x) on `at`.
void frontStripOn(RaceRig& rig, Point at) {
    rig.scene().car().carSpeed = 0;
    rig.placeCar(at.x + 16, at.y, 270);
    rig.runFrames(1);
}

TEST(HudLaps, ALapOverTheRealSensorsShowsItsTimesAndBlinksTheLastLap) {
    RaceRig rig;
    RaceScene& scene = rig.openRace();
    rig.runToGo();
    const LapBook& book = scene.lapBook();
    const double startX = scene.car().x;
    const Hud& hud = scene.hud();
    const double dotX = hud.dot(1)->x;

    // From the grid the car drives itself over the line.
    for (int frame = 0; frame < 90 && book.crossings() == 0; ++frame) rig.runFrames(1);
    ASSERT_EQ(book.crossings(), 1);
    EXPECT_EQ(textOf(rig, "lapText"), "Lap: 1/3");
    EXPECT_EQ(textOf(rig, "lastLapText"), "Last Lap: -m --.-s");
    EXPECT_EQ(textOf(rig, "timeText"), "Time: " + ClockText(scene.updateRuns()));
    EXPECT_NEAR(hud.dot(1)->x - dotX, (scene.car().x - startX) / 40, 1e-9)
        << "the dot follows the car at a fortieth";

    // The touch of the line just passed, or a checkpoint out of order, counts nothing.
    frontStripOn(rig, checkpointCentre(1, 2));
    const Point line{tracks::kStartFinishCentre.x, tracks::kStartFinishCentre.y};
    frontStripOn(rig, line);
    EXPECT_EQ(book.checkpointIndex(), 0);
    EXPECT_EQ(book.crossings(), 1);

    for (int id = 1; id <= kCheckpoints; ++id) frontStripOn(rig, checkpointCentre(1, id));
    ASSERT_EQ(book.checkpointIndex(), 9);
    rig.runFrames(30);
    frontStripOn(rig, line);
    ASSERT_EQ(book.crossings(), 2);

    const std::string lapTime = ClockText(book.lastLapFrames());
    EXPECT_GT(book.lastLapFrames(), 30);
    EXPECT_EQ(textOf(rig, "lapText"), "Lap: 2/3");
    EXPECT_EQ(textOf(rig, "lastLapText"), "Last Lap: " + lapTime);
    EXPECT_EQ(textOf(rig, "bestLapText"), "Best Lap: " + lapTime);
    EXPECT_EQ(textOf(rig, "sessionLabel"), "Practice");

    // Twelve toggles 200 ms apart, green first, ending white.
    auto lastLap = named<engine::Text>(rig, "lastLapText");
    for (int tick = 1; tick <= hud::kBlinkTicks; ++tick) {
        rig.runFrames(6);
        EXPECT_EQ(lastLap->color, tick % 2 == 1 ? hud::kBlinkGreen : hud::kWhite)
            << "tick " << tick;
    }
    rig.runFrames(30);
    EXPECT_EQ(lastLap->color, hud::kWhite);
    EXPECT_EQ(rig.app().audio().isPlaying(kVoiceChannel), false)
        << "no well-done voice for the first lap";
}

// Counts a lap through the contact handler's branches, as the sensors would.
void lapThroughTheHooks(RaceScene& scene, RaceRig& rig, int frames) {
    rig.runFrames(frames);
    ContactHooks& hooks = scene.contacts().hooks();
    for (int id = 1; id <= kCheckpoints; ++id) hooks.playerCheckpoint(id);
    hooks.playerCrossedLine();
}

TEST(HudRaceDay, TheLeaderboardFadesInAtTheFirstCrossingAndFollowsThePlaces) {
    RaceRig rig;
    storeRaceDay(rig, 3);
    RaceScene& scene = rig.openRace();
    const Hud& hud = scene.hud();
    EXPECT_EQ(textOf(rig, "positionText"), "Position: 3rd");
    for (int car = 1; car <= kCarCount; ++car)
        EXPECT_EQ(hud.leaderboardIcon(car)->y, leaderboardRowY(car)) << "car c in row c";
    rig.runToGo();

    for (int frame = 0; frame < 90 && scene.lapBook().crossings() == 0; ++frame) rig.runFrames(1);
    ASSERT_EQ(scene.lapBook().crossings(), 1);
    EXPECT_EQ(textOf(rig, "positionText"), "Position: 1st") << "the place starts from car 1";
    rig.runFrames(30);
    EXPECT_EQ(hud.leaderboard()->alpha, 1);

    // Car 5 passes a checkpoint and the line: it leads, the player is second.
    scene.contacts().hooks().opponentCheckpoint(5, 1);
    scene.contacts().hooks().opponentCrossedLine(5);
    EXPECT_EQ(textOf(rig, "positionText"), "Position: 2nd");
    EXPECT_EQ(hud.highlight()->y, leaderboardRowY(2));
    EXPECT_EQ(hud.leaderboardIcon(5)->y, leaderboardRowY(1));
    EXPECT_EQ(hud.leaderboardIcon(5)->path, assets::carPicture(*rig.game().globals.OpKart[5]));
    EXPECT_EQ(hud.leaderboardIcon(1)->y, leaderboardRowY(2));
    EXPECT_EQ(hud.leaderboardIcon(1)->path, assets::carPicture(1));
    EXPECT_EQ(textOf(rig, "leaderboardRow1"), "1. ");

    lapThroughTheHooks(scene, rig, 40);
    EXPECT_EQ(textOf(rig, "positionText"), "Position: 1st");
    EXPECT_EQ(textOf(rig, "lapText"), "Lap: 2/5");

    // Mid-race, for a person to look at: the top bar, leaderboard, minimap and tyre gauge.
    rig.runFrames(8);
    const auto picture = rig.documents() / "hud-race-day.png";
    EXPECT_TRUE(rig.screenshot(picture));
    if (const char* dir = std::getenv("DROVIK_RACE_SHOTS")) {
        std::error_code ec;
        std::filesystem::copy_file(picture, std::filesystem::path(dir) / picture.filename(),
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }

    // No two of its texts overlap, the leaderboard's included, and none leaves the screen.
    for (const std::string& fault : drovik::test::layoutFaults(*rig.app().scenes().currentGroup()))
        ADD_FAILURE() << fault;

    // The clean-up stops the blink where it stands.
    auto lastLap = named<engine::Text>(rig, "lastLapText");
    ASSERT_EQ(lastLap->color, hud::kBlinkGreen);
    scene.cleanUp();
    rig.runFrames(30);
    EXPECT_EQ(lastLap->color, hud::kBlinkGreen);
}

TEST(HudRaceDay, TheFinishStopsTheClocksAndAFinishedOpponentTurnsTranslucent) {
    RaceRig rig;
    storeRaceDay(rig, 2);
    RaceScene& scene = rig.openRace();
    rig.runToGo();
    ContactHooks& hooks = scene.contacts().hooks();
    hooks.playerCrossedLine();
    for (int lap = 1; lap <= 5; ++lap) lapThroughTheHooks(scene, rig, 20);

    EXPECT_TRUE(scene.car().finishedFlag);
    EXPECT_EQ(textOf(rig, "lapText"), "Lap: 5/5") << "the finish keeps the last lap's text";
    const std::string time = textOf(rig, "timeText");
    EXPECT_EQ(time, "Time: " + scene.lapBook().finalTimeText());
    const double speed = scene.car().carSpeed;
    rig.runFrames(1);
    EXPECT_EQ(textOf(rig, "timeText"), time) << "the race clock has stopped";
    EXPECT_DOUBLE_EQ(scene.car().carSpeed, speed - 0.3) << "the car coasts";

    // An opponent finishes at its crossing laps + 1, after the player: the places stay.
    const auto places = scene.lapBook().finalPositions();
    OpponentCar& car3 = scene.world().opponents[1];
    ASSERT_EQ(car3.carNumber, 3);
    for (int crossing = 1; crossing <= 6; ++crossing) {
        EXPECT_EQ(car3.sprite->alpha, 1);
        hooks.opponentCrossedLine(3);
    }
    EXPECT_EQ(car3.sprite->alpha, 0.4);
    EXPECT_EQ(scene.lapBook().finalPositions(), places);
    EXPECT_EQ(textOf(rig, "positionText"), "Position: 1st");
}

}  // namespace
}  // namespace race::test
