/*
 * Ends a run of a race and copies its result into the globals that the next screen reads. The
 * finish path goes from startTimer through the delay to endGame, while endAction leaves at once.
 * Both pass claim() first, and the flags they set there, together with disarm(), keep a second
 * exit from running. The scene's work is done through hooks, whose order matters because the
 * clean-up comes before leaving.
 */
#include "race/race_end.h"

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/console.h"
#include "engine/loop/scene_manager.h"
#include "race/race_sounds.h"
#include "startup/globals.h"
#include "startup/sounds.h"

namespace race {

namespace {

// Eight values that are all within 1..8 and never repeat must cover every place, so no separate
// check for a missing one is needed.
bool isPermutation(const std::array<int, kLapBookCars>& places) {
    std::array<bool, kLapBookCars + 1> seen{};
    for (int place : places) {
        // The range test comes first, so a bad place never indexes `seen`; slot 0 stays unused.
        if (place < 1 || place > kLapBookCars || seen[static_cast<std::size_t>(place)])
            return false;
        seen[static_cast<std::size_t>(place)] = true;
    }
    return true;
}

}  // namespace

RunResult runResultOf(const LapBook& book) {
    RunResult run;
    run.bestLapFrames = book.fastestLapFrames();
    run.bestLapText = book.fastestLapText();
    run.raceFrames = book.finalTimeFrames();
    run.raceText = book.finalTimeText();
    for (int c = 1; c <= kLapBookCars; ++c)
        run.finalPlaces[static_cast<std::size_t>(c - 1)] = book.finalPosition(c);
    return run;
}

void handOverBestLap(startup::Globals& globals, const RunResult& run) {
    globals.FastestLap = run.bestLapFrames;
    globals.FastestLapText = run.bestLapText;
}

void handOverRaceResult(startup::Globals& globals, const RunResult& run) {
    handOverBestLap(globals, run);
    globals.FinalTime = run.raceFrames;
    globals.FinalTimeText = run.raceText;
    std::array<int, kLapBookCars> places = run.finalPlaces;
    if (!isPermutation(places)) {
        engine::console(
            "race end: the final places are not one of each place 1..8; handing on "
            "the cars in their own order");
        for (int c = 1; c <= kLapBookCars; ++c) places[static_cast<std::size_t>(c - 1)] = c;
    }
    // Shifts from the 0-based array to 1-based globals: places[0], the player's, lands in
    // FinalPositions[1].
    for (int c = 1; c <= kLapBookCars; ++c)
        globals.FinalPositions[static_cast<std::size_t>(c)] =
            places[static_cast<std::size_t>(c - 1)];
}

// Context, globals and sounds are held by reference and must outlive this object; the destructor
// still reaches the context's timers.
RaceEnd::RaceEnd(engine::SceneContext& context, startup::Globals& globals, engine::Audio* audio,
                 const startup::Sounds& sounds, std::function<bool()> soundOn,
                 RaceEndOptions options, RaceEndHooks hooks)
    : context_(context),
      globals_(globals),
      audio_(audio),
      sounds_(sounds),
      soundOn_(std::move(soundOn)),
      options_(std::move(options)),
      hooks_(std::move(hooks)) {}

RaceEnd::~RaceEnd() {
    // The timer calls into this object; the scene's release would cancel it as well.
    disarm();
}

void RaceEnd::startTimer() {
    // timerStarted_ stays true after the timer fires, so a car that stops again cannot start a
    // second countdown.
    if (timerStarted_ || disarmed_) return;
    timerStarted_ = true;
    timer_ = context_.timers.performWithDelay(context_.owner, options_.endOfRaceDelayMs,
                                              [this](const engine::TimerEvent&) {
                                                  // Cleared before endGame, so its disarm() does not
                                                  // cancel a timer that has already fired.
                                                  timer_ = 0;
                                                  endGame();
                                              });
}

void RaceEnd::finishVoice(int place) {
    if (!options_.endVoice || disarmed_ || !audio_ || !soundOn_ || !soundOn_()) return;
    engine::PlayOptions voice;
    voice.channel = kVoiceChannel;
    voice.fadeInMs = kVoiceFadeInMs;
    // Online, place 1 picks EndSound[2] and any other place EndSound[1].
    const int sound = options_.onlineResult ? (place == 1 ? 2 : 1) : endSoundFor(place);
    audio_->play(sounds_.EndSound[static_cast<std::size_t>(sound)], voice);
}

bool RaceEnd::claim() {
    return !disarmed_ && !gameEnded_ && !actionEnded_;
}

void RaceEnd::endGame() {
    if (!claim()) return;
    // Set before any hook runs, so a hook that calls back into either exit is turned away by
    // claim().
    gameEnded_ = true;
    if (hooks_.cancelBlinks) hooks_.cancelBlinks();
    // Read before the clean-up; without a result hook the defaults go out, with no best lap and
    // places in car order.
    const RunResult run = hooks_.result ? hooks_.result() : RunResult{};
    if (options_.onlineResult) {
        handOverBestLap(globals_, run);
        globals_.FinalTime = run.raceFrames;
        globals_.FinalTimeText = run.raceText;
        // Index 0 is the player's car; any place but 1 counts as 2.
        globals_.FinalPosition = run.finalPlaces[0] == 1 ? 1 : 2;
    } else {
        handOverRaceResult(globals_, run);
    }
    if (hooks_.haltRace) hooks_.haltRace();
    if (hooks_.stopAudio) hooks_.stopAudio();
    if (hooks_.cleanUp) hooks_.cleanUp();
    // Does nothing if the clean-up hook has already disarmed; it covers a missing hook.
    disarm();
    // Runs once the clean-up has closed the recording, so the scene can report whether it was
    // written.
    if (hooks_.afterCleanUp) hooks_.afterCleanUp();
    if (hooks_.leave) hooks_.leave(options_.endGameTarget, options_.viaAdBreak);
}

void RaceEnd::endAction() {
    if (!claim()) return;
    actionEnded_ = true;
    if (hooks_.cancelBlinks) hooks_.cancelBlinks();
    // The clean-up takes the pause button's and the menu's taps first.
    if (hooks_.cleanUp) hooks_.cleanUp();
    disarm();
    // The screens reached this way read the best lap alone; the rest keep what they held.
    handOverBestLap(globals_, hooks_.result ? hooks_.result() : RunResult{});
    if (hooks_.leave) hooks_.leave(options_.endActionTarget, options_.endActionViaAdBreak);
}

void RaceEnd::disarm() {
    if (disarmed_) return;
    disarmed_ = true;
    if (timer_) context_.timers.cancel(timer_);
    timer_ = 0;
}

}  // namespace race
