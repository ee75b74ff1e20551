// Recorded drives: the stored number forms, the sampler's cadence and golden opening, the
// replay's frames, its end of text and the coast of a finished car, and the two together: a
// drive recorded and replayed stands where it was driven. The scene tests at the end run the
// replay and the recorder inside a real race.
#include "race/replay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "race/car_model.h"
#include "startup/split.h"
#include "tests/race/race_rig.h"
#include "tracks/track_facts.h"

namespace race {
namespace {

// n samples of the same values, as a text.
std::string samples(int n, double dx, double dy = 0, double rotation = 270, double speed = 3) {
    // Each sample adds four pieces and a trailing comma, so texts can be joined with + and a
    // closing "/" becomes a piece of its own.
    std::string text;
    for (int k = 0; k < n; ++k) appendSample(text, dx, dy, rotation, speed);
    return text;
}

// Both stored forms round down rather than towards zero: -0.001 becomes -0.01 and -1.5 becomes -2,
// while 0.009 becomes 0 and 9.99 becomes 9. Negative zero has to come out as plain "0".
TEST(PathNumbers, StoredFormsAndTheirText) {
    struct Case {
        double value;
        bool whole;
        const char* text;
    };
    const Case cases[] = {
        {270, false, "270"},      {0, false, "0"},           {-1, false, "-1"},
        {12.5, false, "12.5"},    {631.07, false, "631.07"}, {-45.5, false, "-45.5"},
        {-0.001, false, "-0.01"}, {0.009, false, "0"},       {-1.5, true, "-2"},
        {9.99, true, "9"},        {-0.0, false, "0"},        {123456.789, false, "123456.78"},
    };
    for (const Case& c : cases) {
        const double stored = c.whole ? storedWhole(c.value) : storedHundredths(c.value);
        EXPECT_EQ(pathNumberText(stored), c.text) << c.value;
        // Reading the text back must give exactly the stored double, so a recorded value loses
        // nothing beyond its first rounding down.
        EXPECT_EQ(pathNumber(pathNumberText(stored)), stored) << c.value;
    }
}

// The refused pieces include forms that strtod would take, such as "1e5", "nan", "inf", "0x1" and
// a leading space. A refused piece gives an empty optional, not a zero, so the caller can tell it
// from a real 0.
TEST(PathNumbers, OnlyPlainDecimalsReadAsNumbers) {
    for (const char* piece : {"0", "-0.41", "270", "12.5", "-2", "631.07"})
        EXPECT_TRUE(pathNumber(piece).has_value()) << piece;
    for (const char* piece :
         {"/", "", "-", ".", "+1", "1e5", "nan", "inf", " 1", "1 ", "1,2", "0x1"})
        EXPECT_FALSE(pathNumber(piece).has_value()) << piece;
}

// Up to frame 51 the count equals the frames; after that a sample is due once three more frames
// are complete. Frame 54 gives 51 + 3/3 = 52 and frame 57 gives 51 + 6/3 = 53, while 52 and 53
// still give 51.
TEST(PathSampler, TakesOneSampleAFrameForFiftyOneFramesThenEveryThird) {
    const long cases[][2] = {{1, 1}, {50, 50}, {51, 51}, {52, 51}, {53, 51}, {54, 52}, {57, 53}};
    for (const auto& [frames, expected] : cases) {
        PathSampler sampler(SamplerMode::FromWorld, 0, 0);
        std::string text;
        for (long f = 0; f < frames; ++f) sampler.step(0, 0, 270, 0, text);
        EXPECT_EQ(sampler.samples(), expected) << frames;
        // The closed formula must agree with the counting sampler, because the scene test below
        // uses it to predict the length of a file.
        EXPECT_EQ(samplesAfterFrames(frames), expected) << frames;
        EXPECT_EQ(startup::splitit(text, ",").size(), static_cast<std::size_t>(4 * expected));
    }
}

// The real car driving straight off its spot, recorded from the world group as the race does.
TEST(PathSampler, AStraightStartWritesTheGoldenOpeningFromEverySlotAndTheSecondOnlineSide) {
    // Rounding down can turn a tiny floating-point error into a whole hundredth, and that error
    // may differ with the start coordinates. Hence the same text is demanded from all nine
    // starting points.
    std::vector<tracks::Point> spots;
    for (int p = 1; p <= 8; ++p) spots.push_back(tracks::gridSlot(p));
    spots.push_back(tracks::kOnlineStartSide2);
    for (const tracks::Point& spot : spots) {
        CarModel model(kartTuning(5), spot.x, spot.y);
        // The world group moves opposite to the car so that the car stays at the screen centre
        // (240, 160). A car step of dx is therefore subtracted from worldX below.
        double worldX = 240 - spot.x, worldY = 160 - spot.y;
        PathSampler sampler(SamplerMode::FromWorld, worldX, worldY);
        std::string text;
        for (int f = 0; f < 5; ++f) {
            // The model steps first and the world follows before the sampler looks, so the first
            // sample already holds the first frame's movement.
            const FrameEvents events = model.step(0);
            worldX -= events.dx;
            worldY -= events.dy;
            sampler.step(worldX, worldY, model.state().drawnHeading, model.state().carSpeed, text);
        }
        EXPECT_EQ(text, "-0.21,0,270,0,-0.41,0,270,0,-0.6,0,270,0,-0.8,0,270,0,-1,0,270,1,")
            << spot.x << "," << spot.y;
    }
}

// --- PathReplay ---

struct OneCar {
    startup::ReplayList list;
    ReplayedCar car;
    PathReplay replay;
    // The car keeps a pointer to the list member of this same object, so a copied OneCar would
    // still point at the list of the original.
    explicit OneCar(const std::string& text, double x = 1000, double y = 500)
        : list(startup::splitit(text, ",")) {
        car.list = &list;
        car.x = x;
        car.y = y;
    }
    void frames(int n) {
        // One call is one frame for the whole span of cars, here a span of length one.
        for (int k = 0; k < n; ++k) replay.step({&car, 1});
    }
};

// 51 samples of -2 move the car by -102 in 51 frames. The ten frames after them find only the "/"
// and add nothing, while the last speed read stays in place.
TEST(PathReplay, FiftyOneSamplesMoveOnceAFrameAndThenStand) {
    OneCar one(samples(51, -2) + "/");
    one.frames(51);
    EXPECT_DOUBLE_EQ(one.car.x, 1000 - 102);
    // The dot covers the same distance at one fortieth of the scale: -102 / 40 = -2.55.
    EXPECT_DOUBLE_EQ(one.car.dotX, -102 / 40.0);
    one.frames(10);
    EXPECT_DOUBLE_EQ(one.car.x, 1000 - 102);
    EXPECT_EQ(one.car.speed, 3);
}

// From sample 52 on, one sample covers three frames, so its -9 is applied as -3 a frame and is
// complete at frame 54, the frame at which the sampler would have taken it.
TEST(PathReplay, TheFiftySecondSampleIsAppliedInThirdsOnlyWhenTheTextIsTerminated) {
    const std::string opening = samples(51, 0);
    const std::string last = samples(1, -9, 3, 300, 7);
    struct Case {
        std::string text;
        double x52, x53, x54, rotation;
    };
    const Case cases[] = {
        {opening + last, 1000, 1000, 1000, 270},
        {opening + last + "/", 1000 - 3, 1000 - 6, 1000 - 9, 300},
    };
    for (const Case& c : cases) {
        OneCar one(c.text);
        one.frames(51);
        const double expected[] = {c.x52, c.x53, c.x54};
        for (double x : expected) {
            one.frames(1);
            EXPECT_NEAR(one.car.x, x, 1e-9);
        }
        // Six more frames would show a sample applied twice or a move past the end of the text.
        one.frames(6);
        EXPECT_NEAR(one.car.x, c.x54, 1e-9);
        EXPECT_EQ(one.car.rotation, c.rotation);
        EXPECT_EQ(one.car.held.dx, -9) << "sample 52 is read either way";
    }
}

TEST(PathReplay, AnEmptyListNeverMovesAndBadPiecesChangeNothing) {
    OneCar empty("");
    empty.frames(80);
    EXPECT_EQ(empty.car.x, 1000);
    EXPECT_EQ(empty.car.speed, 0);

    // The pieces are dx, dy, rotation and speed. The unreadable second and third leave y and
    // rotation as they were, while the good ones around them still apply: x goes to 999 and speed
    // to 5.
    OneCar bad("-1,x,nan,5,");
    bad.frames(1);
    EXPECT_EQ(bad.car.x, 999);
    EXPECT_EQ(bad.car.y, 500);
    EXPECT_EQ(bad.car.rotation, 270);
    EXPECT_EQ(bad.car.speed, 5);
}

// Before the finish the car does -30 / 3 = -10 a frame, which over 29 frames would be 290. The
// coast covers half of that, 145, and ten more frames add nothing.
TEST(PathReplay, AFinishedCarCoastsFromItsHeldDisplacementAndStands) {
    OneCar one(samples(51, 0) + samples(40, -30, 2, 280, 10) + "/");
    // Frame 54 completes the first three-frame sample, so the finish does not fall in the middle
    // of one.
    one.frames(54);
    const double y = one.car.y, dotX = one.car.dotX;
    const double x = one.car.x;
    PathReplay::finish(one.car);
    EXPECT_EQ(one.car.alpha, kFinishedAlpha);
    one.frames(29);
    EXPECT_NEAR(one.car.x, x - 145, 1e-9);
    one.frames(10);
    EXPECT_NEAR(one.car.x, x - 145, 1e-9);
    // The samples being replayed carry a rotation of 280, but the finished car ends at 270. Its y
    // and its dot stay frozen while x coasts, and speed keeps the last value read.
    EXPECT_EQ(one.car.rotation, 270);
    EXPECT_EQ(one.car.y, y);
    EXPECT_EQ(one.car.dotX, dotX);
    EXPECT_EQ(one.car.speed, 10);
}

// A weaving drive of the real car, recorded both ways and replayed.
TEST(PathReplay, ARecordedDriveStandsWhereItWasDrivenAtEverySampleFrame) {
    const tracks::Point spot = tracks::gridSlot(3);
    CarModel model(kartTuning(7), spot.x, spot.y);
    double worldX = 240 - spot.x, worldY = 160 - spot.y;
    PathSampler fromWorld(SamplerMode::FromWorld, worldX, worldY);
    // This sampler is given the car's own position, while the other one is given the world
    // group's, which runs the opposite way.
    PathSampler followReplay(SamplerMode::FollowReplay, spot.x, spot.y);
    std::string worldText, replayText;
    struct Stand {
        long frame;
        double x, y;
    };
    std::vector<Stand> stands;
    for (long f = 1; f <= 1500; ++f) {
        // The wheel changes every 40 frames: -1 up to frame 39, 0 for 40 to 79, +1 for 80 to 119,
        // then again from -1. The first 19 frames are forced straight.
        const int steer = (f / 40) % 3 - 1;  // left, straight, right, ...
        const FrameEvents events = model.step(f < 20 ? 0 : steer);
        worldX -= events.dx;
        worldY -= events.dy;
        const CarState& s = model.state();
        fromWorld.step(worldX, worldY, s.drawnHeading, s.carSpeed, worldText);
        // Positions are kept only on frames that take a sample. Between them the replay spreads a
        // sample in equal thirds, which need not match the real path.
        if (followReplay.step(s.x, s.y, s.drawnHeading, s.carSpeed, replayText))
            stands.push_back({f, s.x, s.y});
    }
    // Without the terminator the last sample would be read but not applied, and the final stand
    // would be missed.
    worldText += "/";
    replayText += "/";

    struct Case {
        const std::string* text;
        bool exact;
    };
    for (const Case& c : {Case{&replayText, true}, Case{&worldText, false}}) {
        OneCar one(*c.text, spot.x, spot.y);
        std::size_t next = 0;
        for (long f = 1; f <= 1500 && next < stands.size(); ++f) {
            one.frames(1);
            if (stands[next].frame != f) continue;
            // Exact: within the hundredth of one floor. The world recorder loses up to a
            // hundredth a sample, so its replay may lag by as much as it has samples.
            const double allowed = c.exact ? 0.01 : 0.01 * static_cast<double>(next + 1);
            ASSERT_NEAR(one.car.x, stands[next].x, allowed) << "frame " << f;
            ASSERT_NEAR(one.car.y, stands[next].y, allowed) << "frame " << f;
            ++next;
        }
        // A replay loop that ended early would otherwise pass with only some of the stands
        // compared.
        EXPECT_EQ(next, stands.size());
    }
}

// --- In the race scene ---

class RecordingRace : public ::testing::Test {
  protected:
    void SetUp() override {
        rig.app().scenes().registerScene("gamerecord", [this] {
            auto scene = std::make_unique<RaceScene>(rig.game(), [](startup::GameState& state) {
                RaceConfig config = weekendRaceConfig(state.scores(), state.globals);
                config.recording = true;
                return config;
            });
            // The scene manager takes ownership on return, so the fixture borrows the raw pointer
            // before the unique_ptr is handed over.
            scene_ = scene.get();
            return scene;
        });
        rig.scores().store("SoundOn", false);
        rig.app().scenes().gotoScene("gamerecord", {engine::SceneEffect::None, 0});
        ASSERT_NE(scene_, nullptr);
        rig.runFrames(test::kGoFrames);
    }
    // Binary mode keeps the bytes as written, so the check for newlines sees the real file.
    std::string recorded() const {
        std::ifstream in(rig.documents() / "data.txt", std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    test::RaceRig rig;
    RaceScene* scene_ = nullptr;
};

TEST_F(RecordingRace, APauseLeavesNoTraceAndTheEndButtonClosesTheFileOnce) {
    rig.runFrames(60);
    scene_->pauseMenu().toggle();
    rig.runFrames(45);
    scene_->pauseMenu().toggle();
    rig.runFrames(30);
    const long runs = scene_->updateRuns();
    scene_->leave("menu", false);
    // Leaving a second time must not append another "/"; the search below expects the first one to
    // be the last character.
    scene_->leave("menu", false);
    const std::string text = recorded();
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), ",/");
    EXPECT_EQ(text.find('/'), text.size() - 1);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // Four pieces for each sample plus one for the closing "/".
    EXPECT_EQ(startup::splitit(text, ",").size(),
              static_cast<std::size_t>(4 * samplesAfterFrames(runs) + 1));
    // Fewer updates than frames run shows that the pause held the updates back; the piece count
    // above then shows that no sample was written for the paused frames.
    EXPECT_LT(runs, 60 + 45 + 30);
    EXPECT_TRUE(scene_->recordingWritten());
}

TEST(RaceReplay, RaceDayOpponentsFollowTheirListsAndHandTheirSpeedToTheScene) {
    test::RaceRig rig;
    rig.scores().store("Session", kRaceDay);
    rig.scores().store("GhostMode", true);
    // Car p qualifies in place p, so each car starts from the grid slot of its own number.
    for (int p = 1; p <= 8; ++p) rig.scores().store("Car" + std::to_string(p) + "Qualify", p);
    for (int c = 2; c <= 8; ++c) rig.game().globals.OpKart[static_cast<std::size_t>(c)] = c;
    // Only car 3 gets a list; the other opponents have nothing to replay and must stay on their
    // slots.
    rig.game().globals.OpGames[3] = startup::splitit(samples(60, -4, 1, 265, 8) + "/", ",");
    RaceScene& scene = rig.openRace();
    rig.runToGo();
    while (scene.updateRuns() < 51) rig.runFrames(1);
    // The opponents begin with car 2, so index 1 is car 3 and index 0 is car 2.
    const OpponentCar& moving = scene.world().opponents[1];  // car 3
    const OpponentCar& standing = scene.world().opponents[0];
    const tracks::Point start3 = tracks::gridSlot(3), start2 = tracks::gridSlot(2);
    EXPECT_NEAR(moving.sprite->x, start3.x - 4 * 51, 1e-9);
    EXPECT_NEAR(moving.sprite->y, start3.y + 51, 1e-9);
    EXPECT_EQ(moving.sprite->rotation, 265);
    EXPECT_EQ(moving.speed, 8);
    EXPECT_EQ(standing.sprite->x, start2.x);
    EXPECT_EQ(standing.speed, 0);
    // The replay's counter stands one ahead of the updates done: 52 after 51.
    EXPECT_EQ(scene.replay().frameCount(), 52);
}

}  // namespace
}  // namespace race
