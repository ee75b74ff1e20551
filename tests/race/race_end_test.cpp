// The race end on the real race scene: the end-of-race timer after the finish coast, the
// RaceResult endGame hands on, the exit of each session through the ad break, the one way out
// whichever comes first (the window closing included), and a whole practice driven on track 1.
#include "race/race_end.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "race/pause_menu.h"
#include "startup/ad.h"
#include "tests/race/race_rig.h"

namespace race::test {
namespace {

// The result screens as stand-ins that count their builds.
struct ResultScreens {
    int raceover = 0;
    int practiceover = 0;
    explicit ResultScreens(RaceRig& rig) {
        rig.app().scenes().registerScene("raceover",
                                         [this] { return std::make_unique<StandIn>(raceover); });
        rig.app().scenes().registerScene(
            "practiceover", [this] { return std::make_unique<StandIn>(practiceover); });
    }
};

// A "began" report of the contact handler, as the physics would give it.
void began(RaceScene& scene, std::string_view a, int aId, std::string_view b, int bId = 0) {
    ContactReport report;
    report.a.name = a;
    report.a.id = aId;
    report.b.name = b;
    report.b.id = bId;
    scene.contacts().handle(report, scene.car(), scene.contactState());
}
void crossLine(RaceScene& scene) {
    began(scene, body::kCar, 0, body::kStartFinish);
}
void checkpointsInOrder(RaceScene& scene) {
    for (int id = 1; id <= kCheckpoints; ++id) began(scene, body::kCar, 0, body::kCheckPoint, id);
}

// Blocked from GO on, the car never gathers speed: it stays on its grid slot, touches no line
// and no checkpoint of its own, and after the finish it has stopped at once.
void goHoldingTheCar(RaceRig& rig) {
    rig.runToFrameAfterBuild(kGoFrames - 1);
    rig.scene().car().blockedFlag = true;
    rig.runToGo();
}

// The run from the grid to the line, then `lapFrames[i]` frames for lap i + 1, each lap its
// nine checkpoints and the line; the last crossing finishes. Returns the race clock at the finish.
int driveReportedLaps(RaceRig& rig, const std::vector<int>& lapFrames) {
    RaceScene& scene = rig.scene();
    rig.runFrames(12);
    crossLine(scene);
    for (int frames : lapFrames) {
        rig.runFrames(frames);
        checkpointsInOrder(scene);
        crossLine(scene);
    }
    return scene.lapBook().raceFrames();
}

bool anyChannelPlays(RaceRig& rig) {
    for (int channel = 1; channel <= engine::Audio::kChannels; ++channel)
        if (rig.app().audio().isPlaying(channel)) return true;
    return false;
}

TEST(RaceEnd, TheEndOfRaceTimerRunsEndGameWhichHandsOnTheRaceResult) {
    const struct {
        int session;
        int delayFrames;  // 4000 or 1000 ms at 30 frames a second
        const char* target;
    } cases[] = {
        {kRaceDay, 120, "raceover"},
        {kQualifying, 30, "raceover"},
        {kPractice, 30, "raceover"},
        {kFreePractice, 30, "practiceover"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("session " + std::to_string(c.session));
        RaceRig rig;
        ResultScreens screens(rig);
        rig.scores().store("Session", c.session);
        rig.scores().store("NumLaps", 5);
        rig.scores().store("ShowAds", false);
        RaceScene& scene = rig.openRace();
        const bool raceDay = c.session == kRaceDay;
        goHoldingTheCar(rig);

        // On race day cars 4 and 7 get ahead of the player, who finishes third.
        if (raceDay)
            for (int touch = 0; touch < 100; ++touch)
                for (int car : {4, 7}) began(scene, body::kOtherCar, car, body::kCheckPoint, 1);
        // Laps a frame slower each time: the first is the best and no well-done voice plays.
        std::vector<int> laps;
        for (int lap = 0; lap < scene.config().laps; ++lap) laps.push_back(60 + lap);
        const int finishFrames = driveReportedLaps(rig, laps);
        ASSERT_TRUE(scene.car().finishedFlag);
        EXPECT_EQ(rig.app().audio().isPlaying(kVoiceChannel), raceDay)
            << "the voice of the place, on race day only";

        rig.runFrames(1);  // the coast finds the car stopped
        ASSERT_TRUE(scene.raceEnd().timerStarted());
        rig.runFrames(c.delayFrames - 1);
        EXPECT_FALSE(scene.left());
        rig.runFrames(1);  // endGame; the scene is gone at the end of this frame
        EXPECT_EQ(screens.raceover + screens.practiceover, 1);
        EXPECT_FALSE(anyChannelPlays(rig));

        const startup::Globals& globals = rig.game().globals;
        EXPECT_EQ(globals.FastestLap, 60);
        EXPECT_EQ(globals.FastestLapText, "0m 2.0s");
        EXPECT_EQ(globals.FinalTime, finishFrames) << "the clock stopped at the finish";
        EXPECT_EQ(globals.FinalTimeText, ClockText(finishFrames));
        std::set<int> places;
        for (int car = 1; car <= kCarCount; ++car) {
            ASSERT_TRUE(globals.FinalPositions[static_cast<std::size_t>(car)]);
            places.insert(*globals.FinalPositions[static_cast<std::size_t>(car)]);
            if (!raceDay) {
                EXPECT_EQ(globals.FinalPositions[static_cast<std::size_t>(car)], car);
            }
        }
        EXPECT_EQ(places.size(), 8u) << "every place once";
        if (raceDay) {
            EXPECT_EQ(globals.FinalPositions[1], 3);
        }
        EXPECT_EQ(rig.app().scenes().currentName(), c.target);
    }
}

TEST(RaceEnd, WithAdsEndGameGoesThroughTheAdBreak) {
    RaceRig rig;
    ResultScreens screens(rig);
    rig.scores().store("Session", kFreePractice);
    rig.scores().store("NumLaps", 5);
    rig.scores().store("ShowAds", true);
    rig.openRace();
    goHoldingTheCar(rig);
    driveReportedLaps(rig, {50, 50, 50, 50, 50});
    rig.runFrames(1 + 30);
    EXPECT_EQ(rig.app().scenes().currentName(), "ad");
    EXPECT_EQ(rig.game().globals.SceneToGo, "practiceover");
    rig.runFrames(100);
    EXPECT_EQ(screens.practiceover, 1);
}

// Race day, finished and stopped, the end-of-race timer pending; then one of three ways out.
TEST(RaceEnd, OnlyTheWayOutThatComesFirstRuns) {
    enum class First { EndButton, TimerWhilePaused, WindowClosed };
    for (First first : {First::EndButton, First::TimerWhilePaused, First::WindowClosed}) {
        SCOPED_TRACE("way out " + std::to_string(static_cast<int>(first)));
        RaceRig rig;
        ResultScreens screens(rig);
        rig.scores().store("Session", kRaceDay);
        rig.scores().store("NumLaps", 5);
        rig.scores().store("ShowAds", false);
        startup::Globals& globals = rig.game().globals;
        globals.FinalTime = 4321;
        RaceScene& scene = rig.openRace();
        goHoldingTheCar(rig);
        driveReportedLaps(rig, {70, 60, 65, 66, 67});
        rig.runFrames(1 + 30);
        ASSERT_TRUE(scene.raceEnd().timerPending());

        auto tap = [&rig](double x, double y) {
            rig.press({x, y}, 0);
            rig.release({x, y}, 0);
        };
        if (first == First::WindowClosed) {
            // What the app does when its window closes with the race on screen.
            rig.app().scenes().leaveCurrent();
            rig.runFrames(200);
            EXPECT_EQ(screens.raceover, 0);
            EXPECT_EQ(globals.FinalTime, 4321);
            EXPECT_FALSE(globals.backFunc);
            EXPECT_FALSE(anyChannelPlays(rig));
            continue;
        }

        tap(pause::kButtonX, pause::kButtonY);
        ASSERT_TRUE(scene.pauseMenu().paused());
        if (first == First::EndButton) {
            tap(pause::kMenuX, pause::kShownY[PauseMenu::End]);
            EXPECT_EQ(rig.app().scenes().currentName(), "menu");
            EXPECT_EQ(globals.FastestLap, 60);
            rig.runFrames(200);
            EXPECT_EQ(screens.raceover, 0) << "endGame never runs";
            EXPECT_EQ(globals.FinalTime, 4321);
            EXPECT_EQ(rig.app().scenes().currentName(), "menu");
        } else {
            rig.runFrames(90);  // the rest of the 4000 ms, paused
            EXPECT_EQ(screens.raceover, 1);
            EXPECT_NE(globals.FinalTime, 4321);
            // The race fades out; its menu is still seen, but takes no tap.
            tap(pause::kMenuX, pause::kShownY[PauseMenu::End]);
            tap(pause::kMenuX, pause::kShownY[PauseMenu::Continue]);
            rig.runFrames(30);
            EXPECT_EQ(rig.app().scenes().currentName(), "raceover");
            EXPECT_EQ(screens.raceover, 1);
        }
    }
}

// --- A whole practice on track 1, steered by a finger that follows the road ---

struct Vec {
    double x = 0, y = 0;
};
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y};
}
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y};
}
Vec operator*(Vec a, double k) {
    return {a.x * k, a.y * k};
}
double length(Vec a) {
    return std::hypot(a.x, a.y);
}
Vec unit(Vec a) {
    return a * (1 / length(a));
}

// The centre line of track 1 (tracks/designs/track1.track): its corner stations in driving order,
// each rounded by its radius, joined by straights; a point every 4 world units.
std::vector<Vec> trackOneCentreLine() {
    struct Corner {
        Vec at;
        double radius;
    };
    const std::vector<Corner> corners = {{{1800, 1446}, 100}, {{230, 1446}, 220},
                                         {{230, 560}, 250},   {{800, 560}, 400},
                                         {{1100, 720}, 400},  {{1800, 720}, 250}};
    const double step = 4;
    std::vector<Vec> line;
    auto straightTo = [&](Vec to) {
        if (line.empty()) {
            line.push_back(to);
            return;
        }
        const Vec from = line.back();
        const int n = std::max(1, static_cast<int>(length(to - from) / step));
        for (int i = 1; i <= n; ++i) line.push_back(from + (to - from) * (double(i) / n));
    };
    const int count = static_cast<int>(corners.size());
    for (int i = 0; i < count; ++i) {
        const Corner& c = corners[static_cast<std::size_t>(i)];
        const Vec before = corners[static_cast<std::size_t>((i + count - 1) % count)].at;
        const Vec after = corners[static_cast<std::size_t>((i + 1) % count)].at;
        const Vec d1 = unit(c.at - before), d2 = unit(after - c.at);
        const double turn = std::acos(std::clamp(d1.x * d2.x + d1.y * d2.y, -1.0, 1.0));
        const bool right = d1.x * d2.y - d1.y * d2.x > 0;  // clockwise on the screen
        const Vec arcStart = c.at - d1 * (c.radius * std::tan(turn / 2));
        const Vec toCentre = right ? Vec{-d1.y, d1.x} : Vec{d1.y, -d1.x};
        const Vec centre = arcStart + toCentre * c.radius;
        straightTo(arcStart);
        const double a0 = std::atan2(arcStart.y - centre.y, arcStart.x - centre.x);
        const int n = std::max(1, static_cast<int>(c.radius * turn / step));
        for (int k = 1; k <= n; ++k) {
            const double a = a0 + (right ? 1 : -1) * turn * k / n;
            line.push_back(centre + Vec{std::cos(a), std::sin(a)} * c.radius);
        }
    }
    straightTo(line.front());
    return line;
}

// Steers with the two controls towards a point `lookAhead` samples further along the line than
// the car's nearest point, allowing for the drift: once released, the travel heading still turns
// most of the way to the drawn heading.
class RoadFollower {
  public:
    explicit RoadFollower(RaceRig& rig) : rig_(rig), line_(trackOneCentreLine()) {}

    void frame() {
        const CarState& car = rig_.scene().car();
        const Vec at{car.x, car.y};
        if (!started_) {
            nearest_ = closest(at, 0, line_.size());
            started_ = true;
        } else {
            nearest_ = closest(at, nearest_, kSearch) % line_.size();
        }
        const Vec target = line_[(nearest_ + kLookAhead) % line_.size()];
        const double wanted =
            std::atan2(target.x - at.x, -(target.y - at.y)) * 180 / std::acos(-1.0);
        const double heading =
            car.travelHeading + kDriftCarried * (car.drawnHeading - car.travelHeading);
        const double error = std::remainder(wanted - heading, 360.0);
        steer(error > kDeadBandDeg ? 1 : error < -kDeadBandDeg ? -1 : 0);
    }

  private:
    static constexpr std::size_t kLookAhead = 22;
    static constexpr std::size_t kSearch = 40;
    static constexpr double kDeadBandDeg = 3;
    static constexpr double kDriftCarried = 0.58;

    std::size_t closest(Vec at, std::size_t from, std::size_t count) const {
        std::size_t best = from;
        double bestDistance = 1e18;
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t i = (from + k) % line_.size();
            const double d = length(line_[i] - at);
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return best;
    }
    void steer(int direction) {
        if (direction == held_) return;
        if (held_ != 0) rig_.release(held_ > 0 ? rig_.rightControl() : rig_.leftControl());
        if (direction != 0) rig_.press(direction > 0 ? rig_.rightControl() : rig_.leftControl());
        held_ = direction;
    }

    RaceRig& rig_;
    std::vector<Vec> line_;
    std::size_t nearest_ = 0;
    bool started_ = false;
    int held_ = 0;
};

TEST(RaceEnd, AWholePracticeOnTrackOneEndsWithItsResultThroughTheAdBreak) {
    RaceRig rig;
    ResultScreens screens(rig);
    rig.scores().store("Session", kPractice);
    rig.scores().store("CurrentTrack", 1);
    rig.scores().store("ShowAds", true);
    RaceScene& scene = rig.openRace();
    rig.runToGo();

    RoadFollower finger(rig);
    std::vector<int> laps;
    int gridToLineFrames = 0, finishFrames = 0;
    int crossings = 0;
    for (int frame = 0; frame < 3 * 60 * 30 && !scene.car().finishedFlag; ++frame) {
        finger.frame();
        rig.runFrames(1);
        const LapBook& book = scene.lapBook();
        if (book.crossings() == crossings) continue;
        crossings = book.crossings();
        if (crossings == 1) gridToLineFrames = book.raceFrames();
        if (crossings >= 2) laps.push_back(book.lastLapFrames());
        finishFrames = book.raceFrames();
    }
    ASSERT_TRUE(scene.car().finishedFlag)
        << "crossings " << crossings << ", checkpoint " << scene.lapBook().checkpointIndex()
        << ", car at " << scene.car().x << ", " << scene.car().y;
    ASSERT_EQ(laps.size(), 3u);

    // The car coasts to a stop, and 1000 ms later the race asks for the result screen.
    for (int frame = 0; frame < 10 * 30 && rig.app().scenes().currentName() == "game"; ++frame)
        rig.runFrames(1);
    EXPECT_EQ(rig.app().scenes().currentName(), "ad");
    const startup::Globals& globals = rig.game().globals;
    EXPECT_EQ(globals.SceneToGo, "raceover");
    EXPECT_EQ(globals.FastestLap, *std::min_element(laps.begin(), laps.end()));
    EXPECT_EQ(globals.FastestLapText, ClockText(*globals.FastestLap));
    EXPECT_EQ(globals.FinalTime, finishFrames);
    EXPECT_EQ(globals.FinalTime, gridToLineFrames + laps[0] + laps[1] + laps[2])
        << "the race time is the run to the line and the three laps";
    EXPECT_EQ(globals.FinalTimeText, ClockText(finishFrames));
    for (int car = 1; car <= kCarCount; ++car)
        EXPECT_EQ(globals.FinalPositions[static_cast<std::size_t>(car)], car);

    rig.runFrames(static_cast<int>(startup::kAdBreakMs / 1000 * 30) + 20);
    EXPECT_EQ(screens.raceover, 1);
}

}  // namespace
}  // namespace race::test
