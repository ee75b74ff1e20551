// A race for tests: a headless launch of the game (tests/startup/startup_rig.h: fresh documents
// and temporary directories, start-up run for real, scripted adverts) with the real art made by
// the content pipeline, and the race scene registered so that the test holds the scene it builds.
//
//   RaceRig rig;
//   rig.scores().store("CurrentTrack", 4);
//   rig.openRace();             // builds `game` now, as the loader would
//   rig.runToGo();              // the virtual clock to the frame of GO
//   rig.press(rig.rightControl()); rig.runFrames(20); rig.release(rig.rightControl());
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/display/renderer.h"
#include "race/race_scene.h"
#include "race/register.h"
#include "tests/startup/startup_rig.h"

#ifndef DROVIK_RESOURCE_DIR
#error "race tests need DROVIK_RESOURCE_DIR (the art made at build time)"
#endif

namespace race::test {

// A scene that only counts how often it was built: a stand-in for the screens a race leaves for.
class StandIn : public engine::Scene {
  public:
    explicit StandIn(int& builds) : builds_(builds) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext&) override {
        ++builds_;
        return std::make_shared<engine::Group>();
    }

  private:
    int& builds_;
};

// Frames from the build to the first light (6900 ms) and to GO (10900 ms) at 30 a second.
inline constexpr engine::FrameNumber kFirstLightFrames = 207;
inline constexpr engine::FrameNumber kLightSpacingFrames = 24;
inline constexpr engine::FrameNumber kGoFrames = 327;

struct Point {
    double x = 0, y = 0;
};

class RaceRig {
  public:
    // `withArt` false leaves the resource directory empty: every image and sound is missing.
    explicit RaceRig(bool withArt = true) {
        // The pipeline's art, seen through the rig's own resource directory.
        for (const char* folder : {"images", "audio", "tracks"}) {
            if (!withArt) break;
            std::error_code ec;
            std::filesystem::create_directory_symlink(
                std::filesystem::path(DROVIK_RESOURCE_DIR) / folder, startup_.resources() / folder,
                ec);
        }
        startup_.launch();
        startup_.app().scenes().registerScene(kWeekendRaceScene, [this] {
            auto scene = std::make_unique<RaceScene>(
                startup_.game(),
                [](startup::GameState& state) {
                    return weekendRaceConfig(state.scores(), state.globals);
                },
                options);
            scene_ = scene.get();
            return scene;
        });
        // A practice on track 1 unless a test says otherwise.
        scores().store("Session", kPractice);
        scores().store("CurrentTrack", 1);
    }

    RaceSceneOptions options;  // for the next openRace()

    engine::App& app() { return startup_.app(); }
    startup::GameState& game() { return startup_.game(); }
    engine::Box& scores() { return startup_.game().scores(); }

    // Builds the race scene now, without a cross-fade.
    RaceScene& openRace() {
        scene_ = nullptr;
        engine::SceneOptions now;
        now.effect = engine::SceneEffect::None;
        app().scenes().gotoScene(kWeekendRaceScene, now);
        builtFrame_ = app().clock().frame();
        if (!scene_) throw std::runtime_error("the race scene was not built");
        return *scene_;
    }
    RaceScene& scene() { return *scene_; }

    // The frame the scene was built in (its timers count from there).
    engine::FrameNumber builtFrame() const { return builtFrame_; }
    engine::FrameNumber framesSinceBuild() { return app().clock().frame() - builtFrame_; }
    void runFrames(engine::FrameNumber count) { app().runFrames(count); }
    // Runs until `count` frames have passed since the build.
    void runToFrameAfterBuild(engine::FrameNumber count) {
        if (framesSinceBuild() < count) runFrames(count - framesSinceBuild());
    }
    void runToGo() { runToFrameAfterBuild(kGoFrames); }

    // --- Touches where a player puts a finger ---
    Point leftControl() const { return centreOf(SteeringControls::Left); }
    Point rightControl() const { return centreOf(SteeringControls::Right); }
    void press(Point at, int finger = 1) {
        app().input().touch(engine::TouchPhase::Began, finger, at.x, at.y);
    }
    void moveTo(Point at, int finger = 1) {
        app().input().touch(engine::TouchPhase::Moved, finger, at.x, at.y);
    }
    void release(Point at, int finger = 1) {
        app().input().touch(engine::TouchPhase::Ended, finger, at.x, at.y);
    }

    // Puts the player's car at world (x, y) facing `heading` at its present speed, as if it had
    // driven there: the three sprites, the car state and the world group under the camera.
    void placeCar(double x, double y, double heading) {
        CarState& car = scene_->car();
        RaceWorld& world = scene_->world();
        car.x = x;
        car.y = y;
        car.travelHeading = car.drawnHeading = heading;
        for (auto* sprite : {world.carVisible.get(), world.car.get(), world.carMain.get()}) {
            sprite->x = x;
            sprite->y = y;
            sprite->rotation = heading;
        }
        world.worldGroup->x = 240 - x;
        world.worldGroup->y = 160 - y;
    }

    // Where a display object's centre is drawn, in content points.
    static Point onScreen(const engine::DisplayObject& object) {
        auto p = object.contentTransform().apply(0, 0);
        return {p[0], p[1]};
    }

    // The content area as PNG in `path`.
    bool screenshot(const std::filesystem::path& path) {
        return engine::saveContentPng(app().stage(), path.string());
    }
    std::filesystem::path documents() const { return startup_.documents(); }

  private:
    Point centreOf(SteeringControls::Side side) const {
        const ControlLayout& layout = scene_->controls().layout();
        return side == SteeringControls::Left ? Point{layout.leftX, layout.leftY}
                                              : Point{layout.rightX, layout.rightY};
    }

    startup::test::StartupRig startup_;
    RaceScene* scene_ = nullptr;
    engine::FrameNumber builtFrame_ = 0;
};

}  // namespace race::test
