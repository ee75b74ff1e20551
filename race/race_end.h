// How a run of a race ends, and what it hands to the screen after it.
//
// Two ways out, both through the ad break:
//   endGame     run once by the end-of-race timer, which starts when the finished car has coasted
//               to a stop (4000 ms on race day, 1000 ms otherwise); it hands on the whole
//               RaceResult: FastestLap, FastestLapText, FinalTime, FinalTimeText and
//               FinalPosition1..8.
//   endAction   the pause menu's end button: abandons the run and hands on the best lap alone;
//               FinalTime and the places keep what they held.
// Nothing here stores anything in the box: the result screens store records and prizes.
//
// Whichever way out comes first runs the scene's one clean-up, whose disarm() makes the other
// (and a late end-of-race timer) do nothing; the window closing runs the same clean-up. So a race
// scene is left exactly once.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "engine/loop/timers.h"
#include "race/lap_book.h"

namespace engine {
class Audio;
struct SceneContext;
}  // namespace engine
namespace startup {
struct Globals;
struct Sounds;
}  // namespace startup

namespace race {

// What a run hands over, as the lap book holds it at the end.
struct RunResult {
    int bestLapFrames = kNoLapFrames;  // frames; kNoLapFrames when no lap was completed
    std::string bestLapText;           // ClockText of the best lap; empty when none
    int raceFrames = 0;                // frames from GO to the final crossing, pauses not counted
    std::string raceText = ClockText(0);
    // [c - 1] is the final place of car c (car 1 the player); a permutation of 1..8.
    std::array<int, kLapBookCars> finalPlaces{1, 2, 3, 4, 5, 6, 7, 8};
};

RunResult runResultOf(const LapBook& book);

// endGame's hand-over: every RaceResult global. Places that are not a permutation of 1..8 (a
// fault of the bookkeeping: the result screen looks every place up) give a console line and the
// car order, which is what a solo session hands on anyway.
void handOverRaceResult(startup::Globals& globals, const RunResult& run);
// The end button's hand-over: FastestLap and FastestLapText alone.
void handOverBestLap(startup::Globals& globals, const RunResult& run);

struct RaceEndOptions {
    std::string endGameTarget = "raceover";    // after the finish
    std::string endActionTarget = "raceover";  // the end button
    bool viaAdBreak = true;
    double endOfRaceDelayMs = 1000;  // from the car's stop after the finish to endGame
    bool endVoice = false;           // race day: the voice of the final place at the finish
    // The online race: endGame hands on `FinalPosition` (the player's place of two) instead of
    // `FinalPosition1`..`FinalPosition8`, and place 1 hears "good race", place 2 "unlucky".
    bool onlineResult = false;
    bool endActionViaAdBreak = true;
};

// The scene's side of the two ways out, in the order they run. All but `result` optional.
struct RaceEndHooks {
    std::function<RunResult()> result;   // the lap book's hand-over as it stands now
    std::function<void()> cancelBlinks;  // the gauge blink and the best-lap blink
    // The per-frame update, the contact handler, the steering touches and the pause button's tap.
    std::function<void()> haltRace;
    std::function<void()> stopAudio;  // every channel
    std::function<void()> cleanUp;    // the scene's one clean-up (it calls disarm())
    // endGame, after the clean-up and before leaving: the online race sets `WriteFile`.
    std::function<void()> afterCleanUp;
    std::function<void(const std::string& target, bool viaAdBreak)> leave;
};

class RaceEnd {
  public:
    static constexpr double kRaceDayEndOfRaceMs = 4000;
    static constexpr double kSoloEndOfRaceMs = 1000;

    // The timer is registered under `context.owner`; the result goes to `globals`. `audio` may be
    // null; `soundOn` reads the live "SoundOn".
    RaceEnd(engine::SceneContext& context, startup::Globals& globals, engine::Audio* audio,
            const startup::Sounds& sounds, std::function<bool()> soundOn, RaceEndOptions options,
            RaceEndHooks hooks);
    ~RaceEnd();
    RaceEnd(const RaceEnd&) = delete;
    RaceEnd& operator=(const RaceEnd&) = delete;

    // The finish coast's first stop: endGame after the end-of-race delay. Once; nothing after
    // disarm().
    void startTimer();
    bool timerStarted() const { return timerStarted_; }
    bool timerPending() const { return timer_ != 0; }

    // The player's finish, with the place it froze: the end voice on race day (sound on), on
    // channel 5, once, fading in over 10 ms.
    void finishVoice(int place);

    void endGame();
    void endAction();

    // The clean-up: cancels the end-of-race timer; from now on neither way out does anything.
    // Twice is once.
    void disarm();
    bool armed() const { return !disarmed_; }
    // Which way out ran, if one did.
    bool gameEnded() const { return gameEnded_; }
    bool actionEnded() const { return actionEnded_; }

    const RaceEndOptions& options() const { return options_; }

  private:
    bool claim();

    engine::SceneContext& context_;
    startup::Globals& globals_;
    engine::Audio* audio_;
    const startup::Sounds& sounds_;
    std::function<bool()> soundOn_;
    RaceEndOptions options_;
    RaceEndHooks hooks_;

    engine::TimerId timer_ = 0;
    bool timerStarted_ = false;
    bool disarmed_ = false;
    bool gameEnded_ = false;
    bool actionEnded_ = false;
};

}  // namespace race
