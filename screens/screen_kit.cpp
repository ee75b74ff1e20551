/*
 * Builds the shared parts of a screen and keeps their state between taps, frames and back key
 * presses. A frame makes its images once, and its button and the back key then read the same
 * replaceable action, so a screen can set that action after construction. The pager and the toggle
 * change their index first and then move image alphas towards it, cancelling older fades on the
 * way. The coin count-up is driven by a frame listener that it adds in start() and removes itself.
 * Balances, records and the sound setting are read from the score box through storedWhole and
 * storedFlag, which supply a fallback for missing or unusable values.
 */
#include "screens/screen_kit.h"

#include <cmath>
#include <cstdio>

#include "engine/app/app.h"
#include "engine/core/console.h"
#include "engine/loop/easing.h"
#include "engine/loop/frame_listeners.h"
#include "startup/assets.h"

namespace screens {

namespace {

constexpr double kScreenWidth = 480, kScreenHeight = 320;
constexpr double kCoinSide = 15;
constexpr double kCoinX = 460;
constexpr double kCoinTextGap = 10;  // the balance's right edge, left of the coin's centre
constexpr double kCoinFontSize = 15;
constexpr double kBackSide = 40;
constexpr int kMenuMusicChannel = 3;
constexpr int kMenuMusicFadeInMs = 500;

// Indexed by team - 1. The upper bound in TeamColours must equal the number of entries here.
constexpr Rgb kTeamColours[] = {
    {35, 80, 150},   {250, 50, 130}, {100, 200, 200}, {100, 190, 100}, {80, 150, 230},
    {90, 200, 100},  {250, 240, 50}, {50, 50, 90},    {200, 200, 200}, {228, 90, 80},
    {145, 145, 145}, {50, 60, 110},  {30, 30, 30},
};

}  // namespace

// --- Number texts ---

std::string commas(long long amount) {
    const bool negative = amount < 0;
    // Unsigned, so that the most negative amount has a magnitude too.
    const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(amount)
                                                  : static_cast<unsigned long long>(amount);
    std::string digits = std::to_string(magnitude);
    std::string out;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        // A comma goes in where the digits still to come are a multiple of three: for 1234567 that
        // is before the 2 (six left) and the 5 (three left). The i > 0 test keeps 100 from
        // becoming ",100".
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[static_cast<std::size_t>(i)];
    }
    return negative ? "-" + out : out;
}

std::string numberText(double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
    // Negative zero also compares equal to 0, and printf would show it as "-0".
    if (value == 0) return "0";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14g", value);
    return buffer;
}

double roundDown(double x, int decimals) {
    const double scale = std::pow(10.0, decimals);
    // With one decimal, 12.58 becomes 125.8, then 125.75, floored to 125, giving 12.5; 12.5 itself
    // becomes 124.95 and gives 12.4.
    return std::floor(x * scale - 0.05) / scale;
}

// --- Taps and scene changes ---

void onTap(const std::shared_ptr<engine::DisplayObject>& object, std::function<void()> action) {
    // A null object is accepted, so callers can pass an image they may not have made.
    if (!object) return;
    object->addTapListener([action = std::move(action)](const engine::TapEvent&) {
        // Calling an empty std::function throws, so a tap without an action is consumed and does
        // nothing else.
        if (action) action();
        return true;
    });
}

void goTo(engine::SceneContext& context, const std::string& scene) {
    context.scenes.gotoScene(scene);
}

void playMenuMusic(startup::GameState& game, bool fullVolume) {
    engine::Audio& audio = game.app().audio();
    // Done before the sound check, so the channel's volume is reset even when the music stays off.
    if (fullVolume) audio.setVolume(kMenuMusicChannel, 1);
    if (!storedFlag(game.scores(), "SoundOn", true)) return;
    audio.play(game.sounds.bgmusic,
               {.channel = kMenuMusicChannel, .loops = -1, .fadeInMs = kMenuMusicFadeInMs});
}

// --- The screen frame ---

ScreenFrame::ScreenFrame(engine::SceneContext& context, startup::GameState& game,
                         engine::Group& group, FrameOptions options)
    : context_(context), game_(game), back_(std::make_shared<std::function<void()>>()) {
    // Parts are made from back to front. A part that is switched off leaves its pointer null, so
    // code using these members has to test them.
    engine::Stage& stage = context.stage;
    const double cx = kScreenWidth / 2, cy = kScreenHeight / 2;
    if (options.background)
        background = stage.newImage(group, std::string(assets::common::kMenuBackground), cx, cy,
                                    kScreenWidth, kScreenHeight);
    if (options.dimAlpha > 0) {
        dim = stage.newRect(group, cx, cy, kScreenWidth, kScreenHeight);
        dim->fill = {0, 0, 0, 1};
        dim->alpha = options.dimAlpha;
    }
    if (!options.title.empty())
        title = stage.newImage(group, options.title, cx, options.titleY, options.titleWidth,
                               options.titleHeight);
    if (options.coins) {
        coin = stage.newImage(group, std::string(assets::common::kCoin), kCoinX, options.coinsY,
                              kCoinSide, kCoinSide);
        engine::TextOptions text;
        text.x = kCoinX - kCoinTextGap;
        text.y = options.coinsY;
        text.fontSize = kCoinFontSize;
        coinText = stage.newText(group, text);
        // The text is anchored at its right edge, at x = 450, so a longer balance grows to the
        // left and never into the coin.
        coinText->anchorX = 1;
        showCoins(storedCoins());
    }
    if (options.backButton) {
        backButton = stage.newImage(group, std::string(assets::common::kBackSmall), options.backX,
                                    options.backY, kBackSide, kBackSide);
        // Captures the shared holder, not the action inside it: a later setBack takes effect
        // without a new listener, and the holder outlives the frame if the listener does.
        onTap(backButton, [back = back_] {
            if (*back) (*back)();
        });
    }
}

void ScreenFrame::setBack(std::function<void()> action) {
    *back_ = std::move(action);
    if (startup::Globals::IsAndroid) {
        game_.globals.backFunc = nullptr;
        // A screen after this one that sets no back action of its own keeps this one: it then
        // does nothing, since the screen it belongs to is gone.
        game_.globals.backFunc = [back = back_, &scenes = context_.scenes, owner = context_.owner] {
            if (scenes.currentOwner() == owner && *back) (*back)();
        };
    }
}

void ScreenFrame::setBackTo(std::string scene, std::function<void()> beforeLeaving) {
    // The action uses this frame's context, so it may only run while the frame exists.
    setBack([this, scene = std::move(scene), beforeLeaving = std::move(beforeLeaving)] {
        if (beforeLeaving) beforeLeaving();
        goTo(context_, scene);
    });
}

// Emptying the shared holder also makes the back button's tap do nothing. On Android the key gets
// an empty function, which replaces the action an earlier screen left there.
void ScreenFrame::swallowBackKey() {
    *back_ = nullptr;
    if (startup::Globals::IsAndroid) {
        game_.globals.backFunc = nullptr;
        game_.globals.backFunc = [] {};
    }
}

void ScreenFrame::showCoins(long long coins) {
    if (coinText) coinText->text = commas(coins);
}

long long ScreenFrame::storedCoins() const {
    return storedWhole(game_.scores(), "Coins", 0);
}

// --- The pager ---

Pager::Pager(engine::SceneContext& context, engine::Group& parent, Options options)
    : context_(context), options_(std::move(options)) {
    const int count = options_.pages < 1 ? 1 : options_.pages;
    // The start page is clamped against the corrected count, so even zero requested pages give one
    // valid page 1.
    current_ = options_.start < 1 ? 1 : options_.start > count ? count : options_.start;
    for (int k = 1; k <= count; ++k) {
        auto page = context.stage.newGroup(parent);
        page->alpha = k == current_ ? 1 : 0;
        pages_.push_back(page);
    }
    prevButton =
        context.stage.newImage(parent, std::string(assets::common::kPrev), options_.prevX,
                               options_.prevY, options_.buttonWidth, options_.buttonHeight);
    nextButton =
        context.stage.newImage(parent, std::string(assets::common::kNext), options_.nextX,
                               options_.nextY, options_.buttonWidth, options_.buttonHeight);
    // With a single page both conditions hold and both buttons start dimmed.
    if (current_ == 1) prevButton->alpha = kDimmedAlpha;
    if (current_ == count) nextButton->alpha = kDimmedAlpha;
    onTap(prevButton, [this] { prev(); });
    onTap(nextButton, [this] { next(); });
}

// Returns a reference, so an index out of range needs an empty pointer with static lifetime to
// refer to.
const std::shared_ptr<engine::Group>& Pager::page(int k) const {
    static const std::shared_ptr<engine::Group> none;
    if (k < 1 || k > pages()) return none;
    return pages_[static_cast<std::size_t>(k - 1)];
}

bool Pager::prev() {
    return move(-1);
}

bool Pager::next() {
    return move(+1);
}

bool Pager::move(int step) {
    if (locked_) return false;
    const int to = current_ + step;
    // Past this check the way back is open, so the opposite button is lit. On three pages, next
    // from page 2 lights prev, makes 3 current and dims next.
    if (to < 1 || to > pages()) return false;
    (step < 0 ? nextButton : prevButton)->alpha = 1;
    current_ = to;
    if (current_ == 1) prevButton->alpha = kDimmedAlpha;
    if (current_ == pages()) nextButton->alpha = kDimmedAlpha;
    // The callback already sees the new page as current; the fades and the lock come after it.
    if (options_.onPage) options_.onPage(current_);
    for (int k = 1; k <= pages(); ++k) {
        engine::TweenParams fade;
        fade.alpha = k == current_ ? 1 : 0;
        fade.timeMs = kFadeMs;
        fade.easing = engine::easing::inOutExpo;
        const auto& page = pages_[static_cast<std::size_t>(k - 1)];
        // An older fade still running on this page would compete with the new one for its alpha.
        context_.transitions.cancelTarget(page.get());
        context_.transitions.to(context_.owner, page, std::move(fade));
    }
    locked_ = true;
    // Lasts as long as the fades, so paging opens again when they end.
    context_.timers.performWithDelay(context_.owner, kFadeMs,
                                     [this](const auto&) { locked_ = false; });
    return true;
}

// --- The toggle ---

Toggle::Toggle(engine::SceneContext& context, engine::Group& parent,
               const std::vector<std::string>& images, double x, double y, double width,
               double height, int state, std::function<void(int)> onChange, double fadeMs)
    : context_(context), fadeMs_(fadeMs), onChange_(std::move(onChange)) {
    for (const std::string& path : images) {
        auto image = context.stage.newImage(parent, path, x, y, width, height);
        onTap(image, [this] { tap(); });
        images_.push_back(image);
    }
    // Checked after the images are in, because their number is the upper limit. An invalid state
    // becomes 1 here, while setState ignores it.
    state_ = state < 1 || state > static_cast<int>(images_.size()) ? 1 : state;
    show(0);
}

void Toggle::setState(int state) {
    if (state < 1 || state > static_cast<int>(images_.size())) return;
    state_ = state;
    show(0);
}

void Toggle::tap() {
    // Also keeps the modulo below from dividing by zero.
    if (images_.empty()) return;
    // States are 1-based: with three images, 2 gives 3, and 3 gives 3 % 3 + 1 = 1.
    state_ = state_ % static_cast<int>(images_.size()) + 1;
    show(fadeMs_);
    if (onChange_) onChange_(state_);
}

void Toggle::show(double fadeMs) {
    for (std::size_t i = 0; i < images_.size(); ++i) {
        const double alpha = static_cast<int>(i) + 1 == state_ ? 1 : kHiddenAlpha;
        // Needed for the immediate change too, or a running fade would overwrite the alpha set
        // below.
        context_.transitions.cancelTarget(images_[i].get());
        if (fadeMs <= 0) {
            images_[i]->alpha = alpha;
            continue;
        }
        engine::TweenParams fade;
        fade.alpha = alpha;
        fade.timeMs = fadeMs;
        context_.transitions.to(context_.owner, images_[i], std::move(fade));
    }
}

// --- Coin count-up ---

CoinCountUp::CoinCountUp(engine::SceneContext& context, startup::GameState& game, long long amount,
                         std::shared_ptr<engine::Text> label, std::string prefix,
                         std::shared_ptr<engine::Text> balanceText, long long shownBalance,
                         bool loopingBeep)
    : context_(context),
      game_(game),
      amount_(amount),
      left_(amount),
      label_(std::move(label)),
      balance_(std::move(balanceText)),
      prefix_(std::move(prefix)),
      shown_(shownBalance),
      looping_(loopingBeep) {
    if (label_) label_->text = prefix_ + std::to_string(amount_);
}

CoinCountUp::~CoinCountUp() {
    // The frame listener captures this object, so it must be gone before the object is.
    stop();
}

void CoinCountUp::start() {
    // A second start adds no second listener, and a finished count does not run again. After an
    // early stop(), counting resumes from the amount left.
    if (listener_ != 0 || done_) return;
    // The setting holds while the screen is shown: read it once, not every frame.
    soundOn_ = storedFlag(game_.scores(), "SoundOn", true);
    listener_ =
        context_.frameListeners.add(context_.owner, [this](engine::FrameNumber) { step(); });
}

// Removes only the listener; a beep still playing on its channel is left to the caller.
void CoinCountUp::stop() {
    if (listener_ != 0) context_.frameListeners.remove(listener_);
    listener_ = 0;
}

void CoinCountUp::step() {
    if (done_) return;
    const bool soundOn = soundOn_;
    // An award of 100 takes four counting frames, and the fifth ends the beep and restores the
    // label. An award of 0 goes straight to the end.
    if (left_ > 0) {
        left_ -= kStep;
        shown_ += kStep;
        if (label_) label_->text = prefix_ + std::to_string(left_);
        if (balance_) balance_->text = commas(shown_);
        if (!beeped_ && soundOn)
            game_.app().audio().play(
                game_.sounds.BeepSound,
                {.channel = kBeepChannel, .loops = looping_ ? -1 : 0, .fadeInMs = kBeepFadeMs});
        // Set on the first counting frame, so the beep is started at most once.
        beeped_ = true;
        return;
    }
    if (soundOn) game_.app().audio().stop(kBeepChannel);
    done_ = true;
    if (label_) label_->text = prefix_ + std::to_string(amount_);
    // This runs inside the listener's own call, so the frame listeners must allow removal during a
    // frame.
    stop();
}

// --- Lap record ---

bool UpdateLapRecord(startup::GameState& game, int track) {
    const startup::Globals& g = game.globals;
    if (!g.FastestLap || *g.FastestLap >= 1000000) return false;
    engine::Box& scores = game.scores();
    const std::string suffix = std::to_string(track);
    // The fallback is above every lap accepted here, so the first completed lap on a track always
    // becomes the record.
    const long long stored = storedWhole(scores, "FastestLap" + suffix, 10000000);
    // Equalling the record does not count as a new one.
    if (stored <= *g.FastestLap) return false;
    scores.store("FastestLap" + suffix, *g.FastestLap);
    // Stored even when the run has no text, so the old record's text never stays beside the new
    // time.
    scores.store("FastestLapText" + suffix, g.FastestLapText.value_or(""));
    return true;
}

// --- Team colours ---

Rgb TeamColours(int team) {
    if (team < 1 || team > 13) team = 1;
    return kTeamColours[team - 1];
}

// --- Store helpers ---

long long storedWhole(const engine::Box& scores, std::string_view key, long long fallback,
                      long long lo, long long hi) {
    const engine::Value value = scores.retrieve(key);
    // A missing key is normal and falls back silently; only an unusable value is reported below.
    if (value.isNothing()) return fallback;
    if (const auto number = value.number()) {
        // Floors towards minus infinity: 12.7 gives 12 and -0.5 gives -1. NaN fails both
        // comparisons below and ends in the fallback.
        const double whole = std::floor(*number);
        // Compared as doubles before the cast: a cast of a number out of range is undefined.
        if (whole >= static_cast<double>(lo) && whole <= static_cast<double>(hi))
            return static_cast<long long>(whole);
    }
    engine::console("store: " + engine::quote(key) + " holds " + engine::describe(value) +
                    ", not a whole number from " + std::to_string(lo) + " to " +
                    std::to_string(hi) + "; using " + std::to_string(fallback));
    return fallback;
}

bool storedFlag(const engine::Box& scores, std::string_view key, bool fallback) {
    // A value that is not a flag gives the fallback without a console line, unlike storedWhole.
    return scores.retrieve(key).boolean().value_or(fallback);
}

}  // namespace screens
