/*
 * Takes a finished drive to the server and shows how that ended, in four scenes that open one
 * another by name. `upload` checks length, account and recording in that order, tests the
 * connection, sends the race file and goes on to `uploadcomplete`, or to `300rule`, `signup` or
 * `uploaderror` when a step fails. The complete screen pays a coin bonus and offers a challenge
 * mail; the error screen can start `upload` again. The scenes hand each other nothing directly:
 * they read the stored box and the race globals.
 */
#include "online/upload.h"

#include <functional>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/console.h"
#include "engine/loop/easing.h"
#include "online/register.h"
#include "startup/assets.h"
#include "startup/local_ad.h"
#include "startup/settings_table.h"

namespace online {

namespace {

constexpr double kCentreX = 240;
constexpr double kScreenHeight = 320;

// `upload`: the "uploading" caption below the centre.
constexpr double kUploadingY = 220, kUploadingWidth = 200, kUploadingHeight = 60;

// `uploadcomplete`: a band across the middle holding the title, the message and the buttons.
constexpr double kBandY = 160, kBandWidth = 480, kBandHeight = 250, kBandAlpha = 0.8;
constexpr double kCoinsY = 17;
// The rows have to fit the band, which reaches from 35 to 285 (160 plus and minus 125): the title
// starts at 40 and the menu button ends at 260.
constexpr double kTitleY = 60, kTitleWidth = 240, kTitleHeight = 40;
constexpr double kSentY = 100, kSentWidth = 300, kSentHeight = 40;
constexpr double kEmailY = 150;
constexpr double kBonusY = 192, kBonusFontSize = 16;
constexpr double kCompleteMenuY = 240;
// The SMS button is kept out of view: the game offers no SMS.
constexpr double kSmsY = kScreenHeight + 5000;

constexpr double kButtonWidth = 200, kButtonHeight = 40;

// `uploaderror`.
constexpr double kErrorY = 110, kErrorWidth = 300, kErrorHeight = 70;
constexpr double kTryY = 190, kErrorMenuY = 240;

// `300rule`.
constexpr double kRuleY = 150, kRuleWidth = 400, kRuleHeight = 150;
constexpr double kRuleMenuY = 265;

constexpr int kSessionCreate = 4;
constexpr int kNoLapsFallback = 10;
constexpr std::string_view kGamePagePath = "/vavidorizere/";

// A screen with this frame has no back button and must settle the back key itself, by swallowing
// it or giving it a target.
screens::FrameOptions plainFrame() {
    screens::FrameOptions options;
    options.coins = false;
    options.backButton = false;
    return options;
}

// The column and the size are fixed here, so buttons of one screen must be at least 40 apart in
// `y` to stay clear of each other.
std::shared_ptr<engine::Image> button(engine::SceneContext& context, engine::Group& group,
                                      std::string_view image, const char* name, double y,
                                      std::function<void()> action) {
    auto control =
        context.stage.newImage(group, std::string(image), kCentreX, y, kButtonWidth, kButtonHeight);
    control->name = name;
    screens::onTap(control, std::move(action));
    return control;
}

}  // namespace

std::string challengeBody(std::string_view userName, std::string_view gamePageUrl) {
    // An empty `gamePageUrl` is allowed: the text then ends after "Android ".
    return "I've uploaded a race on 'Drovik Racing'. \n"
           "Think you can beat me? Simply search for my Username (" +
           std::string(userName) +
           ") when searching for races in online mode. \n"
           "Don't have the 'Drovik Racing' game? download it now for IOS or Android " +
           std::string(gamePageUrl);
}

std::string gamePageUrl(const engine::Settings& settings) {
    std::string site = settings.text(startup::setting::kMaker, startup::setting::kWebSite);
    if (site.empty() || !startup::isWebAddress(site)) {
        engine::console(
            "settings: [maker] web_site is not an http or https address; the "
            "challenge e-mail goes without the game's page");
        return {};
    }
    while (site.ends_with('/')) site.pop_back();
    // The path brings its own leading slash, so the site must have none at its end; one written
    // with two loses both.
    return site + std::string(kGamePagePath);
}

// --- upload ---

std::shared_ptr<engine::Group> Upload::create(engine::SceneContext& context) {
    context_ = &context;
    engine::Box& scores = game_.scores();
    const startup::Globals& globals = game_.globals;
    const int track = static_cast<int>(screens::storedWhole(scores, "CurrentTrack", 1));
    // Saved at once: the upload may fail or never answer, and the record is the player's anyway.
    if (screens::UpdateLapRecord(game_, track)) scores.save();

    auto group = std::make_shared<engine::Group>();
    frame_ = std::make_unique<screens::ScreenFrame>(context, game_, *group, plainFrame());
    frame_->swallowBackKey();

    const int frames = globals.FinalTime;
    // A drive of exactly the limit still goes. Length is tested before the account, so an overlong
    // drive leads to the rule even for a player who has no account.
    if (frames > kMaxUploadFrames) {
        leaveSoon(kUploadRuleScene);
        // The group is returned although the screen is about to leave: the change comes from a
        // timer, after the scene has been built.
        return group;
    }
    context.stage
        .newImage(*group, std::string(assets::common::kUploading), kCentreX, kUploadingY,
                  kUploadingWidth, kUploadingHeight)
        ->name = "uploading";

    const auto userId = static_cast<std::int64_t>(screens::storedWhole(scores, "UserID", 0));
    if (userId == 0) {
        leaveSoon(kSignupScene);
        return group;
    }
    // A drive that was not written whole would send the last race's file, or half of this one.
    if (!globals.WriteFile) {
        engine::console("upload: the race was not recorded whole to " + std::string(kRaceFileName) +
                        "; nothing is sent");
        leaveSoon(kUploadErrorScene);
        return group;
    }
    // The race's details are gathered once; the later steps work from this copy and don't read the
    // globals or the box for them again.
    RaceUploadFields fields;
    fields.userId = userId;
    fields.track = track;
    fields.laps = static_cast<int>(screens::storedWhole(scores, "NumLapsMulti", kNoLapsFallback));
    fields.kart = static_cast<int>(screens::storedWhole(scores, "MultiKart", 1));
    fields.timerFrames = frames;
    fields.startSide = uploadStartSide(
        static_cast<int>(screens::storedWhole(scores, "Session", kSessionCreate)), globals.SideID);

    // The screen waits for the server from here; frames go on while the test runs.
    game_.app().ui().setActivityIndicator(true);
    server_->ConnectionTest(context.owner,
                            [this, fields](bool connected) { send(connected, fields); });
    return group;
}

void Upload::send(bool connected, const RaceUploadFields& fields) {
    engine::App& app = game_.app();
    // Nothing has been sent yet, so the indicator is all there is to undo; the idle timer is still
    // untouched.
    if (!connected) {
        app.ui().setActivityIndicator(false);
        leaveSoon(kUploadErrorScene);
        return;
    }
    // Off for the length of the transfer; `onAnswer` turns it back on before it looks at the
    // result, so a failure restores it too.
    app.device().setIdleTimer(false);
    server_->uploadBinary(context_->owner, kRaceFileName, kCreatePage, fields,
                          [this, track = fields.track, laps = fields.laps,
                           frames = static_cast<int>(fields.timerFrames)](
                              std::optional<std::string> a) { onAnswer(a, track, laps, frames); });
}

void Upload::onAnswer(const std::optional<std::string>& answer, int track, int laps, int frames) {
    engine::App& app = game_.app();
    app.ui().setActivityIndicator(false);
    app.device().setIdleTimer(true);
    // A missing answer is the failure; the text of one that came isn't read. The stored online
    // time then stays as it was.
    if (!answer) {
        leaveSoon(kUploadErrorScene);
        return;
    }
    // The time of the last upload, not the best: a created race replaces it whatever its time.
    engine::Box& scores = game_.scores();
    // The laps pick the table and the track its entry: 5 laps on track 3 go to "OnlineTimesA3", 10
    // laps to "OnlineTimesB3".
    scores.store((laps == 5 ? "OnlineTimesA" : "OnlineTimesB") + std::to_string(track), frames);
    scores.save();  // a failed save says so on the console and goes with the next one
    openWhenFree(*context_, kUploadCompleteScene);
}

void Upload::leaveSoon(const char* scene) {
    // Only the pointer is kept until the timer fires, so `scene` must be a lasting constant, not
    // the text of a temporary string. `openWhenFree` covers a cross-fade that outlasts the delay.
    context_->timers.performWithDelay(context_->owner, kLeaveDelayMs, [this, scene](const auto&) {
        openWhenFree(*context_, scene);
    });
}

// --- uploadcomplete ---

std::shared_ptr<engine::Group> UploadComplete::create(engine::SceneContext& context) {
    screens::playMenuMusic(game_, true);

    auto group = std::make_shared<engine::Group>();
    screens::FrameOptions options;
    options.backButton = false;
    options.coinsY = kCoinsY;
    // Built before the bonus is stored, so the balance still shows the old amount.
    frame_ = std::make_unique<screens::ScreenFrame>(context, game_, *group, options);
    // The count starts from this older amount: with 1200 coins the box soon holds 1200 plus the
    // bonus, while the frame's text still has to climb from 1200.
    const long long balance = frame_->storedCoins();
    engine::Box& scores = game_.scores();
    // Stored before it is counted, so leaving during the count loses nothing.
    scores.store("Coins", balance + kUploadBonusCoins);
    scores.save();

    engine::Stage& stage = context.stage;
    auto band = stage.newRect(*group, kCentreX, kBandY, kBandWidth, kBandHeight);
    band->fill = {0, 0, 0, 1};
    band->alpha = kBandAlpha;
    band->name = "band";
    stage
        .newImage(*group, std::string(assets::online::kTitleUploaded), kCentreX, kTitleY,
                  kTitleWidth, kTitleHeight)
        ->name = "title";
    stage
        .newImage(*group, std::string(assets::online::kSent), kCentreX, kSentY, kSentWidth,
                  kSentHeight)
        ->name = "sent";

    button(context, *group, assets::online::kEmail, "email", kEmailY,
           [this] { composeChallenge(); });

    engine::TextOptions text;
    text.x = kCentreX;
    text.y = kBonusY;
    text.fontSize = kBonusFontSize;
    auto bonus = stage.newText(*group, text);
    bonus->name = "bonus";
    bonus->alpha = 0;
    const std::string prefix = "Upload Coin Bonus: ";
    // Made before the fade and `leave`, since both use it without a check for null.
    countUp_ = std::make_unique<screens::CoinCountUp>(context, game_, kUploadBonusCoins, bonus,
                                                      prefix, frame_->coinText, balance, false);
    engine::TweenParams fadeIn;
    fadeIn.alpha = 1;
    fadeIn.delayMs = kBonusDelayMs;
    fadeIn.timeMs = kBonusFadeMs;
    fadeIn.easing = engine::easing::inOutExpo;
    // Counting waits until the text is fully visible, which is the delay plus the fade time.
    fadeIn.onComplete = [this] { countUp_->start(); };
    context.transitions.to(context.owner, bonus, std::move(fadeIn));

    // Shared by Menu and the back key. The count is stopped before the change is asked for; the
    // whole bonus is in the box by then.
    auto leave = [this, &context] {
        countUp_->stop();
        screens::goTo(context, kMultiScene);
    };
    button(context, *group, assets::common::kMenu, "menu", kCompleteMenuY, leave);
    frame_->setBack(leave);

    // At y 5320 on a screen 320 high it is out of reach, hence the empty action.
    button(context, *group, assets::online::kSms, "sms", kSmsY, [] {});
    return group;
}

void UploadComplete::composeChallenge() {
    // Name and address are read at the tap, so the mail carries what is stored at that moment.
    const std::string userName = game_.scores().retrieve("UserName").textOr("");
    game_.app().ui().composeMail({""}, kChallengeSubject,
                                 challengeBody(userName, gamePageUrl(game_.app().settings())));
}

// --- uploaderror ---

std::shared_ptr<engine::Group> UploadError::create(engine::SceneContext& context) {
    auto group = std::make_shared<engine::Group>();
    frame_ = std::make_unique<screens::ScreenFrame>(context, game_, *group, plainFrame());
    // The frame has no back button, so this gives the back key the same way out as Menu.
    frame_->setBackTo(kMultiScene);
    context.stage
        .newImage(*group, std::string(assets::online::kUploadError), kCentreX, kErrorY, kErrorWidth,
                  kErrorHeight)
        ->name = "error";
    // The same globals and "data.txt" as the first try: `upload` runs the whole flow again.
    button(context, *group, assets::online::kTryAgain, "try", kTryY,
           [&context] { screens::goTo(context, kUploadScene); });
    button(context, *group, assets::common::kMenu, "menu", kErrorMenuY,
           [&context] { screens::goTo(context, kMultiScene); });
    return group;
}

// --- 300rule ---

std::shared_ptr<engine::Group> UploadRule::create(engine::SceneContext& context) {
    auto group = std::make_shared<engine::Group>();
    frame_ = std::make_unique<screens::ScreenFrame>(context, game_, *group, plainFrame());
    frame_->setBackTo(kMultiScene);
    context.stage
        .newImage(*group, std::string(assets::online::kUploadRule), kCentreX, kRuleY, kRuleWidth,
                  kRuleHeight)
        ->name = "rule";
    // There is no second try here: the drive's length hasn't changed, so `upload` would lead
    // straight back to this screen.
    button(context, *group, assets::common::kMenu, "menu", kRuleMenuY,
           [&context] { screens::goTo(context, kMultiScene); });
    return group;
}

}  // namespace online
