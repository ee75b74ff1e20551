// The main menu and the control-layout chooser: the entrance, the two panels and their slides,
// the settings toggles saved at once, the ways out, the exit prompt and the untriggered handlers.
#include "screens/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/console.h"
#include "engine/display/letterbox.h"
#include "engine/ui/native_ui.h"
#include "screens/butconfig.h"
#include "tests/screens/screen_rig.h"

namespace screens {
namespace {

class MenuRig : public test::ScreenRig {
  public:
    MenuRig() : ScreenRig(standIns()) {
        // The test holds the menu it builds, for its state and its untriggered handlers.
        app().scenes().registerScene(kMenuScene, [this] {
            // The raw pointer is taken before ownership passes to the scene system. A later build
            // of the menu overwrites it.
            auto scene = std::make_unique<Menu>(game());
            menu = scene.get();
            return scene;
        });
    }
    // Static because it runs to supply the base constructor's argument, before the rig itself
    // exists.
    static std::vector<std::string> standIns() {
        auto names = defaultStandIns();
        for (const char* name : {"shop", "selectcar", "names", "info", "more"})
            names.push_back(name);
        return names;
    }

    // The menu with its entrance over: titles in, controls opaque.
    void openMenu() {
        open(kMenuScene);
        settle();
    }
    // Searches the current scene first, then the native UI overlay, where the alert's buttons and
    // labels are. A missing name fails the test but still returns the scene group, so the
    // reference stays valid and the test runs on.
    engine::DisplayObject& object(const std::string& name) {
        auto found = find(name);
        if (!found) found = engine::findByName(app().ui().overlay(), name);
        EXPECT_TRUE(found) << name;
        return found ? *found : *app().scenes().currentGroup();
    }
    // Aims at the centre of the object's present bounds, so it still hits after a slide has moved
    // the object.
    void tapOn(const std::string& name) {
        engine::Bounds b = engine::contentBounds(object(name));
        tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    // Reads the saved scores, not the values in memory, so it proves that a save took place. A key
    // that was never saved gives false.
    bool onDisk(const std::string& key, const engine::Value& value) {
        auto rows = startup().scoresOnDisk();
        return rows.count(key) && rows[key] == value;
    }

    // Not owned, and null until the menu is first built. Don't use it once the frame that leaves
    // the menu has ended.
    Menu* menu = nullptr;
};

TEST(Menu, EntranceSlidesTheTitlesInAndTheControlsAnswerOnlyOnceTheyShow) {
    MenuRig rig;
    // Plain open, because openMenu would settle past the entrance that is tested here.
    rig.open(kMenuScene);
    EXPECT_FALSE(rig.app().audio().isPlaying(3));
    rig.runMs(500);
    EXPECT_TRUE(rig.app().audio().isPlaying(3)) << "the music starts 300 ms after the build";
    rig.tap(120, 160);  // Single, still fully transparent
    rig.runFrames(1);
    EXPECT_EQ(rig.menu->panel(), Menu::Panel::none);
    rig.runMs(700);  // past 1000 ms: fading in, so it answers
    rig.tap(120, 160);
    EXPECT_EQ(rig.menu->panel(), Menu::Panel::single);
    rig.settle();
    EXPECT_DOUBLE_EQ(rig.object("titleDrovik").x, 140);
    EXPECT_DOUBLE_EQ(rig.object("titleRacing").x, 140);
    EXPECT_EQ(rig.texts(), std::vector<std::string>{"1,000"});
}

TEST(Menu, PanelsSlideInAndOutAndNoWayLeadsFromOneToTheOther) {
    MenuRig rig;
    rig.openMenu();
    rig.tap(260, 280);  // Settings
    EXPECT_EQ(rig.menu->panel(), Menu::Panel::settings);
    rig.tap(340, 280);  // Back, while the panel still slides: refused
    rig.settle();
    EXPECT_EQ(rig.menu->panel(), Menu::Panel::settings);
    // The first panel slides 400 to the left: 120 - 400 = -280.
    EXPECT_DOUBLE_EQ(rig.object("single").x, -280);
    EXPECT_DOUBLE_EQ(rig.object("coinPicture").x, -370);
    EXPECT_DOUBLE_EQ(rig.object("soundOn").y, 160);
    EXPECT_DOUBLE_EQ(rig.object("camera1").y, 220);
    EXPECT_DOUBLE_EQ(rig.object("more").alpha, 0);
    {
        // The capture lasts only for this block. Opening the store page prints its market address,
        // so silence means the tap did nothing.
        engine::ConsoleCapture console;
        rig.tap(450, 160);  // Rate's right edge, beside Names: faded out, no tap
        EXPECT_FALSE(console.contains("market://"));
    }

    rig.tap(340, 280);  // Back
    rig.settle();
    EXPECT_EQ(rig.menu->panel(), Menu::Panel::none);
    EXPECT_DOUBLE_EQ(rig.object("single").x, 120);
    // The settings controls leave downwards by 320: soundOn goes from 160 to 480, back from 280 to
    // 600.
    EXPECT_DOUBLE_EQ(rig.object("soundOn").y, 480);
    EXPECT_DOUBLE_EQ(rig.object("back").y, 600);
    EXPECT_DOUBLE_EQ(rig.object("more").alpha, 1);

    rig.tap(120, 160);  // Single
    rig.settle();
    EXPECT_EQ(rig.menu->panel(), Menu::Panel::single);
    EXPECT_DOUBLE_EQ(rig.object("championship").y, 160);
    EXPECT_DOUBLE_EQ(rig.object("more").alpha, 1);
    EXPECT_DOUBLE_EQ(rig.object("soundOn").y, 480) << "the other panel stays away";
    rig.tap(380, 160);  // More and Rate stay live beside the single panel
    rig.runFrames(1);
    EXPECT_EQ(rig.current(), "more");
}

TEST(Menu, SettingsBackStandsUnderVibrationWithoutTheHdButton) {
    for (bool showHd : {true, false}) {
        MenuRig rig;
        // Stored before the menu is opened, so that the build already sees it.
        rig.scores().store("ShowHD", showHd);
        rig.openMenu();
        rig.tap(260, 280);
        rig.settle();
        EXPECT_DOUBLE_EQ(rig.object("back").x, showHd ? 340 : 120) << showHd;
        EXPECT_DOUBLE_EQ(rig.object("back").y, 280);
        rig.tapOn("back");
        rig.settle();
        EXPECT_EQ(rig.menu->panel(), Menu::Panel::none) << showHd;
    }
}

TEST(Menu, SinglePanelButtonsSetTheModeAndTheSession) {
    struct Case {
        std::string button, scene;
        std::optional<int> session;
    };
    for (const Case& c : std::vector<Case>{{"championship", "startchamp", std::nullopt},
                                           {"race", "selectcar", 3},
                                           {"practice", "selectcar", 4}}) {
        MenuRig rig;
        // Saved up front so the championship case, which expects no new session, can show that the
        // 1 on disk was left alone.
        rig.scores().store("Session", 1);
        rig.scores().save();
        // Both flags start true so that clearing them is visible. Race and practice must turn
        // ChampMode off, while championship leaves it true.
        rig.globals().ChampMode = true;
        rig.globals().MultiMode = true;
        rig.openMenu();
        rig.tap(120, 160);
        rig.settle();
        rig.tapOn(c.button);
        rig.runFrames(1);
        EXPECT_EQ(rig.current(), c.scene) << c.button;
        EXPECT_FALSE(rig.globals().MultiMode) << c.button;
        EXPECT_EQ(rig.globals().ChampMode, !c.session) << "the championship start decides it";
        EXPECT_TRUE(rig.onDisk("Session", c.session.value_or(1))) << c.button;
    }
}

TEST(Menu, OnlineOpensSignupWithoutAnAccountAndTakesOneTap) {
    for (int userId : {0, 42}) {
        MenuRig rig;
        rig.scores().store("UserID", userId);
        rig.openMenu();
        rig.tap(120, 220);
        // No frame runs between the taps, so the first one must lock the menu by itself. Without
        // the lock the second could open the scene again and the third could bring up the single
        // panel.
        rig.tap(120, 220);
        rig.tap(120, 160);
        // The menu object lives until the end of the frame that left it.
        EXPECT_EQ(rig.menu->panel(), Menu::Panel::none);
        rig.runFrames(1);
        const char* expected = userId == 0 ? "signup" : "multi";
        EXPECT_EQ(rig.current(), expected);
        EXPECT_EQ(rig.builds(expected), 1);
    }
}

TEST(Menu, SoundAndVibrationTogglesAreStoredAtOnce) {
    MenuRig rig;
    rig.openMenu();
    rig.tap(260, 280);
    rig.settle();
    auto& audio = rig.app().audio();
    // The sound-off check below means something only if the music is playing by now.
    ASSERT_TRUE(audio.isPlaying(3));

    rig.tap(120, 160);  // sound off
    EXPECT_FALSE(audio.isPlaying(3));
    EXPECT_TRUE(rig.onDisk("SoundOn", false));
    rig.runMs(300);
    EXPECT_DOUBLE_EQ(rig.object("soundOff").alpha, 1);
    rig.tap(120, 160);  // on again: the music at once, no 300 ms wait
    EXPECT_TRUE(audio.isPlaying(3));
    EXPECT_TRUE(rig.onDisk("SoundOn", true));
    rig.runMs(300);
    EXPECT_DOUBLE_EQ(rig.object("soundOff").alpha, 0);

    // The count keeps growing, so the checks compare with this starting value: unchanged after
    // switching off, one more after switching on.
    const int pulses = rig.app().device().vibrationCount();
    rig.tap(120, 220);  // vibration off: no pulse
    EXPECT_EQ(rig.app().device().vibrationCount(), pulses);
    EXPECT_TRUE(rig.onDisk("VibeOn", false));
    rig.runMs(300);
    EXPECT_DOUBLE_EQ(rig.object("vibeOff").alpha, 1);
    rig.tap(120, 220);  // on: one pulse
    EXPECT_EQ(rig.app().device().vibrationCount(), pulses + 1);
    EXPECT_TRUE(rig.onDisk("VibeOn", true));
}

TEST(Menu, CameraCyclesOneTwoThreeAndEveryTapIsSaved) {
    MenuRig rig;
    rig.openMenu();
    rig.tap(260, 280);
    rig.settle();
    // The camera starts at 1, so the first tap gives 2, and the third wraps from 3 to 1.
    for (int mode : {2, 3, 1, 2}) {
        rig.tap(340, 220);
        EXPECT_TRUE(rig.onDisk("Camera", mode)) << mode;
        rig.runMs(300);
        for (int k = 1; k <= 3; ++k)
            EXPECT_DOUBLE_EQ(rig.object("camera" + std::to_string(k)).alpha,
                             k == mode ? 1 : Toggle::kHiddenAlpha);
    }
}

TEST(Menu, BackKeyAsksBeforeExitingAndCancelKeepsThePanel) {
    MenuRig rig;
    rig.openMenu();
    // Opens a panel first, so that Cancel has a state to preserve.
    rig.tap(120, 160);
    rig.settle();
    rig.backKey();
    rig.runFrames(1);
    // Must stop the test on failure, since the alert's parts are dereferenced below without a
    // check.
    ASSERT_EQ(rig.app().ui().alertCount(), 1);
    auto& ui = rig.app().ui().overlay();
    EXPECT_EQ(static_cast<engine::Text&>(*engine::findByName(ui, "alertTitle")).text, "Exit Game?");
    EXPECT_EQ(static_cast<engine::Text&>(*engine::findByName(ui, "alertButtonLabel2")).text,
              "Cancel");
    // Button 2 is Cancel and button 1 is OK.
    rig.tapOn("alertButton2");
    rig.runFrames(2);
    EXPECT_EQ(rig.app().ui().alertCount(), 0);
    EXPECT_FALSE(rig.app().device().exitRequested());
    EXPECT_EQ(rig.menu->panel(), Menu::Panel::single);
    EXPECT_DOUBLE_EQ(rig.object("championship").y, 160);

    // Asking again also shows that a cancelled prompt doesn't block the next one.
    rig.backKey();
    rig.runFrames(1);
    rig.tapOn("alertButton1");  // "OK"
    rig.runFrames(2);
    EXPECT_TRUE(rig.app().device().exitRequested());
}

TEST(Menu, RateOpensTheGamesOwnStorePage) {
    MenuRig rig;
    rig.openMenu();
    engine::ConsoleCapture console;
    rig.tap(440, 160);
    EXPECT_TRUE(console.contains("market://details?id=com.zunder.vavidorizere"));
    EXPECT_EQ(rig.current(), kMenuScene);
}

TEST(Menu, UntriggeredHandlers) {
    MenuRig rig;
    rig.openMenu();
    // Called through the pointer rather than by taps. openButConfig comes last because it leaves
    // the menu, after which the pointer is no longer usable.
    rig.menu->toggleDifficulty();
    EXPECT_TRUE(rig.onDisk("Difficulty", 2));
    rig.menu->toggleDifficulty();
    EXPECT_TRUE(rig.onDisk("Difficulty", 1));
    rig.menu->toggleHd();
    EXPECT_TRUE(rig.onDisk("HD", true));
    rig.menu->openButConfig();
    rig.runFrames(1);
    EXPECT_EQ(rig.current(), kButConfigScene);
}

// --- butconfig ---

TEST(ButConfig, OpensOnTheDefaultLayoutAndWrapsBothWaysSavingEveryStep) {
    MenuRig rig;
    rig.open(kButConfigScene);
    // Lists every layout at full alpha, so comparing with a single number proves both that it
    // shows and that the other five don't.
    auto shownLayouts = [&] {
        std::vector<int> shown;
        for (int k = 1; k <= 6; ++k)
            if (rig.object("config" + std::to_string(k)).alpha == 1) shown.push_back(k);
        return shown;
    };
    EXPECT_EQ(static_cast<engine::Text&>(rig.object("configText")).text, "Config 2");
    EXPECT_EQ(shownLayouts(), std::vector<int>{2});

    // Prev twice: 1, then 6; Next once: back to 1. No lock between taps.
    for (auto [x, layout] : {std::pair{60, 1}, {60, 6}, {420, 1}, {420, 2}}) {
        // No frames run before the checks, so the save, the picture and the label must all change
        // within the tap itself.
        rig.tap(x, 210);
        EXPECT_TRUE(rig.onDisk("ButConfig", layout)) << layout;
        EXPECT_EQ(shownLayouts(), std::vector<int>{layout});
        EXPECT_EQ(static_cast<engine::Text&>(rig.object("configText")).text,
                  "Config " + std::to_string(layout));
    }
    // Ends on 1 rather than the default 2, so the last check can tell a kept choice from a reset
    // one.
    rig.tap(60, 210);  // to 1
    rig.backKey();
    rig.runFrames(1);
    EXPECT_EQ(rig.current(), kMenuScene);
    EXPECT_TRUE(rig.onDisk("ButConfig", 1));
}

TEST(ButConfig, AStoredLayoutOutsideOneToSixShowsTheDefault) {
    MenuRig rig;
    rig.scores().store("ButConfig", 9);
    rig.open(kButConfigScene);
    EXPECT_EQ(static_cast<engine::Text&>(rig.object("configText")).text, "Config 2");
    // Next gives 3, which shows that stepping starts from the default 2 and not from the stored 9.
    rig.tap(420, 210);
    EXPECT_TRUE(rig.onDisk("ButConfig", 3));
}

}  // namespace
}  // namespace screens
