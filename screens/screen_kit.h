// What every screen is made of: the screen frame (background, dim layer, title, coin balance,
// back button and back key), the pager, the toggle, the number texts, the coin count-up, the lap
// record update and the team colours.
//
// A screen builds its frame first and its own content on top; everything is made under the
// scene's owner, so leaving the scene releases it in one place. Every scene change made here
// uses the cross-fade.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display/display.h"
#include "engine/loop/scene_manager.h"
#include "startup/game_state.h"

namespace screens {

// --- Number texts ---

// Thousands separators for a whole number of coins: 1000 -> "1,000", -2500 -> "-2,500".
std::string commas(long long amount);
// The shortest text of a number: a whole number without a decimal point ("11"), any other value
// with up to 14 significant digits and no trailing zero ("10.9").
std::string numberText(double value);
// One decimal (n decimals) for time lists: floor(x * 10^n - 0.05) / 10^n.
double roundDown(double x, int decimals);

// --- Taps and scene changes ---

// Adds a tap action that consumes the tap (stacked images of one control act once).
void onTap(const std::shared_ptr<engine::DisplayObject>& object, std::function<void()> action);
// Opens `scene` with the cross-fade.
void goTo(engine::SceneContext& context, const std::string& scene);
// The menu music on channel 3: looping, 500 ms fade-in, only while "SoundOn" is true;
// `fullVolume` first sets channel 3's volume to 1.
void playMenuMusic(startup::GameState& game, bool fullVolume = true);

// --- The screen frame ---

struct FrameOptions {
    std::string title;  // the title image; empty: none
    double titleY = 70;
    double titleWidth = 240, titleHeight = 40;
    bool background = true;  // "images/menubg.jpg"
    double dimAlpha = 0.8;   // the black layer over it; 0: none
    bool coins = true;       // the coin balance at the top right
    double coinsY = 70;
    bool backButton = true;  // "images/butbacksmall.png"
    double backX = 30, backY = 70;
};

class ScreenFrame {
  public:
    // Builds the frame into `group` and reads "Coins" for the balance.
    ScreenFrame(engine::SceneContext& context, startup::GameState& game, engine::Group& group,
                FrameOptions options);

    // The back control's tap and the back key (`backFunc`) both run `action`.
    void setBack(std::function<void()> action);
    // Back to `scene` with the cross-fade; `beforeLeaving` runs first (a screen removes its
    // per-frame steps there).
    void setBackTo(std::string scene, std::function<void()> beforeLeaving = {});
    // The back key does nothing here (a screen that only waits).
    void swallowBackKey();

    // The balance text shows `coins` through `commas`.
    void showCoins(long long coins);
    long long storedCoins() const;

    std::shared_ptr<engine::Image> background, title, coin, backButton;
    std::shared_ptr<engine::Rect> dim;
    std::shared_ptr<engine::Text> coinText;

  private:
    engine::SceneContext& context_;
    startup::GameState& game_;
    std::shared_ptr<std::function<void()>> back_;
};

// --- The pager ---

// Pages stacked at one place, only the current one opaque. Prev and next move one page, dim to
// 0.3 at the first and the last page, fade every page for 500 ms (in-out exponential) and ignore
// paging until the fade has ended; a refused tap is not queued.
class Pager {
  public:
    static constexpr double kFadeMs = 500;
    static constexpr double kDimmedAlpha = 0.3;

    struct Options {
        int pages = 1;
        int start = 1;  // clamped into 1..pages
        double prevX = 60, prevY = 200, nextX = 420, nextY = 200;
        double buttonWidth = 90, buttonHeight = 40;
        // After a page change (the new page index), before the fade starts.
        std::function<void(int page)> onPage;
    };

    Pager(engine::SceneContext& context, engine::Group& parent, Options options);

    // Page k's group (1-based), made by the pager in `parent`; fill it with the page's objects.
    const std::shared_ptr<engine::Group>& page(int k) const;
    int current() const { return current_; }
    int pages() const { return static_cast<int>(pages_.size()); }
    bool locked() const { return locked_; }

    // What the buttons do; false when the change is refused (locked or at the end).
    bool prev();
    bool next();

    std::shared_ptr<engine::Image> prevButton, nextButton;

  private:
    bool move(int step);

    engine::SceneContext& context_;
    Options options_;
    std::vector<std::shared_ptr<engine::Group>> pages_;
    int current_ = 1;
    bool locked_ = false;
};

// --- The toggle ---

// A stack of images at one place, one per state (1-based): the current state's image at alpha
// 1, the others at 0.01 so that the place still takes taps. A tap moves to the next state
// (wrapping), fades the images over `fadeMs` and calls `onChange`, which stores and saves.
class Toggle {
  public:
    static constexpr double kHiddenAlpha = 0.01;

    Toggle(engine::SceneContext& context, engine::Group& parent,
           const std::vector<std::string>& images, double x, double y, double width, double height,
           int state, std::function<void(int state)> onChange, double fadeMs = 0);

    int state() const { return state_; }
    void setState(int state);  // shows `state` at once, without onChange
    void tap();
    const std::vector<std::shared_ptr<engine::Image>>& images() const { return images_; }

  private:
    void show(double fadeMs);

    engine::SceneContext& context_;
    std::vector<std::shared_ptr<engine::Image>> images_;
    int state_ = 1;
    double fadeMs_ = 0;
    std::function<void(int)> onChange_;
};

// --- Coin count-up ---

// Counts an award into the shown balance, 25 coins a frame, once started. The caller has already
// stored the new balance. The label shows `prefix` + the amount, then the amount left while it
// counts, then the full amount again.
class CoinCountUp {
  public:
    static constexpr long long kStep = 25;
    static constexpr int kBeepChannel = 4;
    static constexpr int kBeepFadeMs = 100;

    CoinCountUp(engine::SceneContext& context, startup::GameState& game, long long amount,
                std::shared_ptr<engine::Text> label, std::string prefix,
                std::shared_ptr<engine::Text> balanceText, long long shownBalance,
                bool loopingBeep);
    ~CoinCountUp();

    void start();  // the start event: counting begins on the next frame
    void stop();   // removes the per-frame step (leaving the screen)
    bool done() const { return done_; }
    bool counting() const { return listener_ != 0 && !done_; }
    long long shownBalance() const { return shown_; }

    // One frame of counting (the per-frame step).
    void step();

  private:
    engine::SceneContext& context_;
    startup::GameState& game_;
    long long amount_, left_;
    std::shared_ptr<engine::Text> label_, balance_;
    std::string prefix_;
    long long shown_;
    bool looping_;
    bool beeped_ = false, done_ = false;
    bool soundOn_ = true;  // "SoundOn", read when counting starts
    std::uint64_t listener_ = 0;
};

// --- Lap record ---

// Where a run's best lap goes: when `FastestLap` is a completed lap (below 1000000) and below the
// stored "FastestLap" + track, stores it and its text (the caller saves). Returns whether it
// set a new record (`NewLapRecord` on the result screens).
bool UpdateLapRecord(startup::GameState& game, int track);

// --- Team colours ---

struct Rgb {
    int r = 0, g = 0, b = 0;  // 0..255
};
// Team 1..13; team 1's colour for any other number.
Rgb TeamColours(int team);

// --- Store helpers ---

// The largest whole number a stored number holds exactly (2^53); sums of coins stay far from
// overflow below it.
inline constexpr long long kStoredWholeLimit = 9007199254740992LL;
// A whole number from the box (floored), or `fallback` when it holds none. A value that is no
// finite number within lo..hi (a text, a flag, 1e308) gives `fallback` too, with a console line.
long long storedWhole(const engine::Box& scores, std::string_view key, long long fallback,
                      long long lo = -kStoredWholeLimit, long long hi = kStoredWholeLimit);
bool storedFlag(const engine::Box& scores, std::string_view key, bool fallback);

}  // namespace screens
