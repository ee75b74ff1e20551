// The screens for tests: a headless launch with the real art, every screen and race scene
// registered, and stand-ins for the scenes other issues build. Start-up opens the real `menu`.
//
//   ScreenRig rig;
//   rig.open("shop");            // builds it now, without a cross-fade
//   rig.tap(420, 200);           // a finger where a player would put it
//   rig.settle();                // lets fades and the page lock run out
//   EXPECT_EQ(rig.current(), "shop");
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/display/renderer.h"
#include "race/register.h"
#include "screens/register.h"
#include "tests/startup/startup_rig.h"
#include "tests/support/layout_check.h"

#ifndef DROVIK_RESOURCE_DIR
#error "screen tests need DROVIK_RESOURCE_DIR (the art made at build time)"
#endif

namespace screens::test {

// A scene of another issue: counts its builds.
class Placeholder : public engine::Scene {
  public:
    explicit Placeholder(int& builds) : builds_(builds) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext&) override {
        ++builds_;
        return std::make_shared<engine::Group>();
    }

  private:
    int& builds_;
};

class ScreenRig {
  public:
    // Scenes that stand in for those not built yet (or that a test does not want to run).
    static std::vector<std::string> defaultStandIns() {
        return {"signup", "multi", "startchamp", "skipevent", "downloadhd", "game"};
    }

    explicit ScreenRig(std::vector<std::string> standIns = defaultStandIns())
        : ScreenRig(std::move(standIns), "", {}) {}
    // `settingsIni`: settings.ini as the player would edit it (the server addresses);
    // `registerMore`: scenes of other layers (the online screens), registered before the
    // stand-ins.
    ScreenRig(std::vector<std::string> standIns, const std::string& settingsIni,
              const std::function<void(startup::GameState&)>& registerMore) {
        for (const char* folder : {"images", "audio", "tracks"}) {
            std::error_code ec;
            std::filesystem::create_directory_symlink(
                std::filesystem::path(DROVIK_RESOURCE_DIR) / folder, startup_.resources() / folder,
                ec);
        }
        // The info and more-games pictures lie at the root of the resources.
        for (const char* file : {"privacy.png", "more.png", "moreload.png", "moreclose.png"}) {
            std::error_code ec;
            std::filesystem::create_symlink(std::filesystem::path(DROVIK_RESOURCE_DIR) / file,
                                            startup_.resources() / file, ec);
        }
        if (!settingsIni.empty()) startup_.writeSettings(settingsIni);
        startup_.registerMenu = false;
        startup_.launch();
        race::registerRaceScenes(game());
        screens::registerScreens(game());
        if (registerMore) registerMore(game());
        for (const std::string& name : standIns)
            app().scenes().registerScene(
                name, [this, name] { return std::make_unique<Placeholder>(builds_[name]); });
    }

    engine::App& app() { return startup_.app(); }
    startup::GameState& game() { return startup_.game(); }
    engine::Box& scores() { return game().scores(); }
    startup::Globals& globals() { return game().globals; }
    startup::test::StartupRig& startup() { return startup_; }

    // Builds `scene` now, without a cross-fade.
    void open(const std::string& scene) {
        app().scenes().gotoScene(scene, {engine::SceneEffect::None, 0});
        app().runFrames(1);
    }
    std::string current() { return app().scenes().currentName(); }
    int builds(const std::string& standIn) { return builds_[standIn]; }

    void tap(double x, double y) { startup_.tap(x, y); }
    void backKey() {
        app().input().key("back", engine::KeyPhase::Down);
        app().input().key("back", engine::KeyPhase::Up);
    }
    void runFrames(engine::FrameNumber n) { app().runFrames(n); }
    void runMs(double ms) {
        app().runFrames(static_cast<engine::FrameNumber>(ms * 30 / 1000 + 0.999));
    }
    // Long enough for any fade, slide and lock of the screens to end. A settled screen is one a
    // player reads, so its layout is checked then.
    void settle() {
        runMs(2000);
        expectCleanLayout();
    }
    // No two visible texts of the screen on screen overlap, and each stays inside the content
    // area.
    void expectCleanLayout() {
        const auto& group = app().scenes().currentGroup();
        if (!group) return;
        for (const std::string& fault : drovik::test::layoutFaults(*group))
            ADD_FAILURE() << current() << ": " << fault;
    }

#ifdef DROVIK_SCREENS_DIR
    // The screen on screen as <build>/screens/<name>.png, for review.
    void shoot(const std::string& name) {
        const std::filesystem::path dir(DROVIK_SCREENS_DIR);
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(engine::saveContentPng(app().stage(), (dir / (name + ".png")).string()));
    }
#endif

    // The display object of `name` in the scene on screen, or null.
    engine::DisplayPtr find(const std::string& name) {
        const auto& group = app().scenes().currentGroup();
        return group ? engine::findByName(*group, name) : nullptr;
    }
    // Every text of the scene on screen, in drawing order.
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        if (const auto& group = app().scenes().currentGroup()) collectTexts(*group, out);
        return out;
    }

  private:
    static void collectTexts(const engine::Group& group, std::vector<std::string>& out) {
        for (const auto& child : group.children()) {
            if (auto* text = dynamic_cast<const engine::Text*>(child.get()))
                out.push_back(text->text);
            if (auto* sub = dynamic_cast<const engine::Group*>(child.get()))
                collectTexts(*sub, out);
        }
    }

    startup::test::StartupRig startup_;
    std::map<std::string, int> builds_;
};

}  // namespace screens::test
