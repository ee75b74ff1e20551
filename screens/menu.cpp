/*
 * Builds the main menu with its two sliding panels, single player and settings, and handles the
 * taps on them. create places every control once: the main column fades in where it stands while
 * the panels wait below the view, and openPanel and closePanel swap them by moving both groups.
 * The tap listeners attached in create ask a condition at each tap before they act. sliding_ holds
 * off a second move until the first has ended, because targets are computed from current
 * positions. Sound, vibration and camera choices are saved as they change, and scene changes go
 * through leaveFor.
 */
#include "screens/menu.h"

#include "engine/app/app.h"
#include "engine/loop/easing.h"
#include "screens/butconfig.h"
#include "screens/info.h"
#include "screens/more.h"
#include "screens/register.h"
#include "startup/assets.h"
#include "startup/local_ad.h"

namespace screens {

namespace {

constexpr double kMusicDelayMs = 300;
constexpr double kTitleSlideMs = 1500;
constexpr double kTitleWidth = 250, kTitleHeight = 225, kTitleY = 70;
// Both titles come to rest at x 140, as -160 + 300 and 620 - 480, so the two images, equal in size
// and height on screen, end up one over the other. Change a start and its slide together.
constexpr double kFirstTitleStartX = -160, kFirstTitleSlide = 300;
constexpr double kSecondTitleStartX = 620, kSecondTitleSlide = -480;
// The fade runs from 1000 to 2500 ms and so overlaps the last 500 ms of the title slide.
constexpr double kControlsDelayMs = 1000, kControlsFadeMs = 1500;
constexpr double kWide = 200, kSmall = 40, kHigh = 40;
constexpr double kCoinPictureSide = 30;
// In the single panel the place at x 120 in the bottom row belongs to practice, so back must stand
// at 340 there; the settings panel can use 120.
constexpr double kBackX = 340, kBackXWithoutHd = 120;

}  // namespace

void showExitPrompt(engine::App& app) {
    // Under the scene on screen, so that leaving it takes the alert along.
    app.ui().showAlert(app.scenes().currentOwner(), "Exit Game?",
                       "Are you sure you would like to exit this game?", {"OK", "Cancel"},
                       [&app](int button) {
                           // Only the value 1 quits; any other answer leaves the game running.
                           if (button == 1) app.device().requestExit();
                       });
}

// Draws into group_ through context_, so create must have set both before the first call.
Menu::ImagePtr Menu::button(const std::string& path, const char* name, double x, double y, double w,
                            double h) {
    auto image = context_->stage.newImage(*group_, path, x, y, w, h);
    image->name = name;
    return image;
}

// Calls live at each tap, not when the listener is added, so a later change of a flag takes effect
// without touching the listener. A refused tap returns false and is reported as not handled.
void Menu::onLiveTap(const ImagePtr& image, std::function<bool()> live,
                     std::function<void()> action) {
    image->addTapListener([live = std::move(live), action = std::move(action)](const auto&) {
        if (!live()) return false;
        action();
        return true;  // the stacked images of one control act once
    });
}

std::shared_ptr<engine::Group> Menu::create(engine::SceneContext& context) {
    context_ = &context;
    auto group = std::make_shared<engine::Group>();
    // A plain pointer that owns nothing: the group lives on through the shared pointer that create
    // returns.
    group_ = group.get();
    auto& stage = context.stage;
    engine::Box& scores = game_.scores();
    engine::App& app = game_.app();

    soundOn_ = storedFlag(scores, "SoundOn", true);
    vibeOn_ = storedFlag(scores, "VibeOn", true);
    showHd_ = storedFlag(scores, "ShowHD", true);
    hd_ = storedFlag(scores, "HD", false);
    userId_ = storedWhole(scores, "UserID", 0);
    const long long camera = storedWhole(scores, "Camera", 1);

    // Black under the background, over any letterbox bars as well.
    auto backdrop = stage.newRect(*group, 240, 160, 800, 600);
    backdrop->fill = {0, 0, 0, 1};
    FrameOptions frameOptions;
    frameOptions.dimAlpha = 0;
    frameOptions.backButton = false;
    ScreenFrame frame(context, game_, *group, frameOptions);

    // Entrance: the music after a moment, the titles slide in, the controls fade in.
    app.audio().setVolume(3, 1);
    // soundOn_ is read when the timer fires, so switching the sound off within the first 300 ms
    // keeps the music from starting.
    context.timers.performWithDelay(context.owner, kMusicDelayMs, [this](const auto&) {
        if (soundOn_) playMenuMusic(game_, false);
    });
    auto first = button(std::string(assets::menu::kTitleDrovik), "titleDrovik", kFirstTitleStartX,
                        kTitleY, kTitleWidth, kTitleHeight);
    auto second = button(std::string(assets::menu::kTitleRacing), "titleRacing", kSecondTitleStartX,
                         kTitleY, kTitleWidth, kTitleHeight);
    for (auto [title, distance] :
         {std::pair{first, kFirstTitleSlide}, {second, kSecondTitleSlide}}) {
        engine::TweenParams move;
        move.x = title->x + distance;
        move.timeMs = kTitleSlideMs;
        move.easing = engine::easing::inOutExpo;
        context.transitions.to(context.owner, title, std::move(move));
    }

    single_ = button(std::string(assets::menu::kSingle), "single", 120, 160, kWide, kHigh);
    online_ = button(std::string(assets::menu::kOnline), "online", 120, 220, kWide, kHigh);
    shop_ = button(std::string(assets::menu::kShop), "shop", 120, 280, kWide, kHigh);
    settings_ = button(std::string(assets::menu::kSettings), "settings", 260, 280, kSmall, kHigh);
    info_ = button(std::string(assets::menu::kInfo), "info", 320, 280, kSmall, kHigh);
    more_ = button(std::string(assets::menu::kMore), "more", 380, 160, kSmall, kHigh);
    rate_ = button(std::string(assets::menu::kRate), "rate", 440, 160, kSmall, kHigh);
    coinPicture_ = button(std::string(assets::common::kCoin), "coinPicture", 30, 270,
                          kCoinPictureSide, kCoinPictureSide);
    for (const auto& control :
         {single_, online_, shop_, settings_, info_, more_, rate_, coinPicture_}) {
        control->alpha = 0;
        engine::TweenParams fade;
        fade.alpha = 1;
        fade.delayMs = kControlsDelayMs;
        fade.timeMs = kControlsFadeMs;
        context.transitions.to(context.owner, control, std::move(fade));
    }

    // The panels wait out of sight, 320 below where they open.
    const double wait = kPanelSlide;
    // The two panels share places: championship and sound both wait at y 480 and both open at 120,
    // 160. That is why only one panel may be open at a time.
    champ_ = button(std::string(assets::menu::kChampionship), "championship", 120, 160 + wait,
                    kWide, kHigh);
    race_ = button(std::string(assets::menu::kRace), "race", 120, 220 + wait, kWide, kHigh);
    practice_ =
        button(std::string(assets::menu::kPractice), "practice", 120, 280 + wait, kWide, kHigh);
    soundOnImage_ =
        button(std::string(assets::common::kSoundOn), "soundOn", 120, 160 + wait, kWide, kHigh);
    soundOffImage_ =
        button(std::string(assets::common::kSoundOff), "soundOff", 120, 160 + wait, kWide, kHigh);
    // The off image is created after the on image at the same place, and its alpha alone shows the
    // state: 0 reveals the on image, 1 covers it. The vibration pair works the same way.
    soundOffImage_->alpha = soundOn_ ? 0 : 1;
    vibeOnImage_ =
        button(std::string(assets::common::kVibeOn), "vibeOn", 120, 220 + wait, kWide, kHigh);
    vibeOffImage_ =
        button(std::string(assets::common::kVibeOff), "vibeOff", 120, 220 + wait, kWide, kHigh);
    vibeOffImage_->alpha = vibeOn_ ? 0 : 1;
    names_ = button(std::string(assets::menu::kNames), "names", 340, 160 + wait, kWide, kHigh);
    // The cycle goes 3 (or anything else) to 1, so a mode outside 1..3 shows as 3.
    camera_.emplace(
        context, *group,
        std::vector<std::string>{assets::cameraButton(1), assets::cameraButton(2),
                                 assets::cameraButton(3)},
        340, 220 + wait, kWide, kHigh, camera >= 1 && camera <= 3 ? static_cast<int>(camera) : 3,
        [this](int mode) { onCamera(mode); }, kToggleFadeMs);
    for (std::size_t i = 0; i < camera_->images().size(); ++i)
        camera_->images()[i]->name = "camera" + std::to_string(i + 1);
    back_ = button(std::string(assets::common::kBack), "back", kBackX, 280 + wait, kWide, kHigh);

    auto main = [this] { return mainLive_; };
    auto always = [] { return true; };
    onLiveTap(single_, main, [this] { openPanel(Panel::single); });
    onLiveTap(online_, main, [this] { openOnline(); });
    onLiveTap(shop_, main, [this] { leaveFor("shop"); });
    onLiveTap(settings_, main, [this] { openPanel(Panel::settings); });
    onLiveTap(info_, main, [this] { leaveFor(kInfoScene); });
    onLiveTap(more_, always, [this] { leaveFor(kMoreScene); });
    onLiveTap(rate_, always, [this] {
        game_.app().device().openUrl(std::string(startup::kStoreLinkPrefix) +
                                     std::string(kOwnStoreSuffix));
    });

    auto single = [this] { return singleLive_; };
    onLiveTap(champ_, single, [this] {
        game_.globals.MultiMode = false;
        leaveFor("startchamp");
    });
    for (auto [control, session] : {std::pair{race_, 3}, {practice_, 4}}) {
        // The session number is copied into the listener, since the loop variable is gone by the
        // time of a tap: race stores 3, practice 4.
        onLiveTap(control, single, [this, session = session] {
            game_.scores().store("Session", session);
            game_.scores().save();
            // The flags must be set before the scene changes, because the garage takes MultiMode
            // as it stands when it is built.
            game_.globals.ChampMode = false;
            game_.globals.MultiMode = false;
            leaveFor("selectcar");
        });
    }
    onLiveTap(
        back_, [this] { return backLive_; }, [this] { closePanel(); });
    // Both images of a pair get the listener, so the toggle works whichever of them receives the
    // tap.
    for (const auto& image : {soundOnImage_, soundOffImage_})
        onLiveTap(image, always, [this] { toggleSound(); });
    for (const auto& image : {vibeOnImage_, vibeOffImage_})
        onLiveTap(image, always, [this] { toggleVibration(); });
    onLiveTap(names_, always, [this] { leaveFor("names"); });

    AddMenuListeners();
    if (startup::Globals::IsAndroid) {
        game_.globals.backFunc = nullptr;
        // Captures the app and not this menu, so the function does not depend on the scene still
        // existing when it is called.
        game_.globals.backFunc = [&app] { screens::showExitPrompt(app); };
    }
    return group;
}

// back_ must stay last in both lists, and neither list may be empty: slide clears sliding_ from
// the end of the last object's move.
std::vector<Menu::ImagePtr> Menu::panelControls(Panel panel) const {
    if (panel == Panel::single) return {champ_, race_, practice_, back_};
    std::vector<ImagePtr> controls{soundOnImage_, soundOffImage_, vibeOnImage_, vibeOffImage_,
                                   names_};
    for (const auto& image : camera_->images()) controls.push_back(image);
    controls.push_back(back_);
    return controls;
}

// Moves each object by an offset from where it is now, so the objects must be at rest: starting
// halfway through a move would leave them off their places. For championship, 480 - 320 gives 160
// on opening, and closing adds the 320 again. Pass last for just one group of a swap; all moves
// take kSlideMs, so the other group ends with it.
void Menu::slide(const std::vector<ImagePtr>& objects, double dx, double dy, bool last) {
    for (std::size_t i = 0; i < objects.size(); ++i) {
        engine::TweenParams move;
        move.x = objects[i]->x + dx;
        move.y = objects[i]->y + dy;
        move.timeMs = kSlideMs;
        move.easing = engine::easing::inOutExpo;
        if (last && i + 1 == objects.size()) move.onComplete = [this] { sliding_ = false; };
        context_->transitions.to(context_->owner, objects[i], std::move(move));
    }
}

void Menu::fadeCorner(double alpha) {
    for (const auto& control : {more_, rate_}) {
        // The entrance fade of these two may still be running if a panel is opened early; left
        // alone, it would compete with this one for the same alpha.
        context_->transitions.cancelTarget(control.get());
        engine::TweenParams fade;
        fade.alpha = alpha;
        fade.timeMs = kSlideMs;
        fade.easing = engine::easing::inOutExpo;
        context_->transitions.to(context_->owner, control, std::move(fade));
    }
}

// Does nothing during a slide or while a panel is open, which keeps the offsets of opening and
// closing in balance.
void Menu::openPanel(Panel panel) {
    if (sliding_ || panel_ != Panel::none) return;
    panel_ = panel;
    sliding_ = true;
    // Set before the slide, which takes its target x from the current one; a later change would be
    // overwritten by the move.
    back_->x = panel == Panel::settings && !showHd_ ? kBackXWithoutHd : kBackX;
    slide({single_, online_, shop_, settings_, info_, coinPicture_}, -kColumnSlide, 0, false);
    slide(panelControls(panel), 0, -kPanelSlide, true);
    if (panel == Panel::settings) fadeCorner(0);
    if (panel == Panel::single) singleLive_ = true;
    // Live from the start of the slide, but a back tap before its end does nothing, since
    // closePanel returns while sliding_ is set.
    backLive_ = true;
    RemoveMenuListeners();
}

void Menu::closePanel() {
    if (sliding_ || panel_ == Panel::none) return;
    // Kept because panel_ is cleared at once, while the controls to move and the corner fade still
    // depend on which panel was open.
    const Panel panel = panel_;
    panel_ = Panel::none;
    sliding_ = true;
    slide({single_, online_, shop_, settings_, info_, coinPicture_}, kColumnSlide, 0, false);
    slide(panelControls(panel), 0, kPanelSlide, true);
    if (panel == Panel::settings) fadeCorner(1);
    backLive_ = false;
    singleLive_ = false;
    AddMenuListeners();
}

// userId_ is the value read in create, so an ID stored later counts only once the menu has been
// built again. Zero means no ID and leads to signup.
void Menu::openOnline() {
    RemoveMenuListeners();
    leaveFor(userId_ == 0 ? "signup" : "multi");
}

// The flag is flipped first, since the stored value, the music and the fade all follow the new
// state.
void Menu::toggleSound() {
    soundOn_ = !soundOn_;
    game_.scores().store("SoundOn", soundOn_);
    if (soundOn_)
        playMenuMusic(game_, false);  // at once, from the beginning
    else
        game_.app().audio().stopAll();
    // Quick repeated taps would otherwise leave two fades pulling the off image towards opposite
    // alphas.
    context_->transitions.cancelTarget(soundOffImage_.get());
    engine::TweenParams fade;
    fade.alpha = soundOn_ ? 0 : 1;
    fade.timeMs = kToggleFadeMs;
    context_->transitions.to(context_->owner, soundOffImage_, std::move(fade));
    game_.scores().save();
}

void Menu::toggleVibration() {
    vibeOn_ = !vibeOn_;
    // Vibrates only when switched on, so the player feels the new setting at once.
    if (vibeOn_) game_.app().device().vibrate();
    context_->transitions.cancelTarget(vibeOffImage_.get());
    engine::TweenParams fade;
    fade.alpha = vibeOn_ ? 0 : 1;
    fade.timeMs = kToggleFadeMs;
    context_->transitions.to(context_->owner, vibeOffImage_, std::move(fade));
    game_.scores().store("VibeOn", vibeOn_);
    game_.scores().save();
}

// Called by the camera toggle with the new mode. A stored mode outside 1 to 3 is merely shown as 3
// in create and stays stored until this runs.
void Menu::onCamera(int mode) {
    game_.scores().store("Camera", mode);
    game_.scores().save();
}

void Menu::leaveFor(const char* scene) {
    goTo(*context_, scene);
}

// The qualified name is needed: inside the class the plain one finds this member, which takes no
// argument, and hides the free function.
void Menu::showExitPrompt() {
    screens::showExitPrompt(game_.app());
}

// Reads the stored value afresh instead of keeping a member. 1 becomes 2, and anything else
// becomes 1, so a stray 7 also returns to 1.
void Menu::toggleDifficulty() {
    const long long difficulty = storedWhole(game_.scores(), "Difficulty", 1);
    game_.scores().store("Difficulty", difficulty == 1 ? 2 : 1);
    game_.scores().save();
}

void Menu::toggleHd() {
    hd_ = !hd_;
    game_.scores().store("HD", hd_);
    game_.scores().save();
}

void Menu::openButConfig() {
    leaveFor(kButConfigScene);
}

void Menu::openDownloadHd() {
    leaveFor("downloadhd");
}

void Menu::exitNow() {
    game_.app().device().requestExit();
}

// Each factory builds a new screen object when called and holds game by reference, so game must
// outlive the registrations and the screens made from them.
void registerMenuScreens(startup::GameState& game) {
    auto& scenes = game.app().scenes();
    scenes.registerScene(kMenuScene, [&game] { return std::make_unique<Menu>(game); });
    scenes.registerScene(kButConfigScene, [&game] { return std::make_unique<ButConfig>(game); });
    scenes.registerScene(kInfoScene, [&game] { return std::make_unique<Info>(game); });
    scenes.registerScene(kMoreScene, [&game] { return std::make_unique<More>(game); });
}

}  // namespace screens
