// The player of the end-to-end runs: registers the race scenes so that it holds the one on screen,
// and steers it frame by frame with the racing-line autopilot of its track, as a player's touches
// would.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "race/race_config.h"
#include "race/race_scene.h"
#include "tests/screens/screen_rig.h"
#include "tools/lines/autopilot.h"
#include "tools/tracks/centre_line.h"
#include "tools/tracks/design.h"

namespace e2e {

// Steers whichever race scene is on screen with the autopilot of its track.
class Driver {
  public:
    void watch(screens::test::ScreenRig& rig) {
        for (const char* name : {"game", "gamex", "game2"}) {
            rig.app().scenes().registerScene(name, [this, &rig, name] {
                auto made = std::make_unique<race::RaceScene>(
                    rig.game(), [name](startup::GameState& state) {
                        const std::string scene = name;
                        if (scene == "gamex")
                            return race::championshipRaceConfig(state.scores(), state.globals);
                        if (scene == "game2")
                            return race::onlineRaceConfig(state.scores(), state.globals);
                        return race::weekendRaceConfig(state.scores(), state.globals);
                    });
                scene_ = made.get();
                ++builds_;
                return made;
            });
        }
    }

    // One frame; the race scene on screen, if any, gets its steer input first.
    void frame(screens::test::ScreenRig& rig) {
        const std::string current = rig.current();
        if ((current == "game" || current == "gamex" || current == "game2") && scene_ &&
            !scene_->left()) {
            if (builds_ != drivenBuild_) start(scene_->config().track);
            race::CarState& car = scene_->car();
            const bool wantPit = scene_->tyres().state().pitCallGiven &&
                                 scene_->lapBook().crossings() < scene_->config().laps;
            if (scene_->updateRuns() > 0)
                car.steerInput = pilot_->steer(car, scene_->updateRuns(), wantPit);
        }
        rig.runFrames(1);
    }

    // Frames until `scene` is on screen, driving any race meanwhile; false after `limit`.
    bool until(screens::test::ScreenRig& rig, const std::string& scene, long limit = 30 * 60 * 6) {
        for (long f = 0; f < limit; ++f) {
            if (rig.current() == scene && !rig.app().scenes().isChanging()) return true;
            frame(rig);
        }
        ADD_FAILURE() << "waited for " << scene << " on " << rig.current()
                      << (scene_ && (rig.current() == "game" || rig.current() == "gamex" ||
                                     rig.current() == "game2")
                              ? " (track " + std::to_string(scene_->config().track) +
                                    ", lap line " + std::to_string(scene_->lapBook().crossings()) +
                                    ", at " + std::to_string(scene_->car().x) + "," +
                                    std::to_string(scene_->car().y) + ", speed " +
                                    std::to_string(scene_->car().carSpeed) + ")"
                              : std::string());
        return false;
    }

  private:
    void start(int track) {
        drivenBuild_ = builds_;
        std::vector<tracktools::TrackDesign> designs;
        std::vector<std::string> errors;
        centre_ = std::make_unique<tracktools::CentreLine>();
        ASSERT_TRUE(tracktools::loadDesigns(DROVIK_SOURCE_DIR "/tracks/designs", designs, errors,
                                            {track}) &&
                    centre_->build(designs.front(), errors));
        line_ = std::make_unique<lines::RacingLine>(*centre_, style_);
        pilot_ = std::make_unique<lines::Autopilot>(*line_, style_, track);
    }

    // A careful line: well inside the road, modest apexes, little weave.
    static lines::DriveStyle carefulStyle() {
        lines::DriveStyle style;
        style.marginPoints = 30;
        style.outsideShare = 0.6;
        style.insideShare = 0.6;
        style.apexSpread = 0.1;
        style.weavePoints = 2;
        style.lookAheadFrames = 7;
        style.deadBandDeg = 3;
        return style;
    }

    race::RaceScene* scene_ = nullptr;
    // A new race gets a new autopilot (a new scene may stand where the last one stood).
    int builds_ = 0, drivenBuild_ = 0;
    lines::DriveStyle style_ = carefulStyle();
    std::unique_ptr<tracktools::CentreLine> centre_;
    std::unique_ptr<lines::RacingLine> line_;
    std::unique_ptr<lines::Autopilot> pilot_;
};

}  // namespace e2e
