// The score of a race: checkpoints, line crossings, laps, progress and places, the race and lap
// clocks, the best lap and the finish.
//
// LapBook is plain bookkeeping with no display, no audio and no clock of its own: the race update
// calls clockStep() once a frame and the contact handler's line and checkpoint branches call the
// four event functions. Each returns LapEvents, what the scene must show or play (lap texts, the
// best-lap blink, the well-done voice, the end sound, a finished opponent); the scene decides
// about "SoundOn" and the random pick of a voice. Clocks count frames of the race update.
//
// The player's line counts only after checkpoints 1..9 in that order (the index starts at 9, so
// the first touch of the line counts); that first crossing starts lap 1 and is no lap. Crossing
// laps + 1 finishes: the places are frozen with a snapshot and the clocks stop. An opponent
// counts every crossing and every checkpoint touch, in any order.
//
// Places: every car starts with progress 1 in the place of its car number. After any progress a
// car swaps places with each car (in car-number order) that stands ahead of it with less
// progress, so the places always list the cars by falling progress and stay a permutation of
// 1..8; equal progress never swaps.
#pragma once

#include <array>
#include <string>

namespace race {

inline constexpr int kLapBookCars = 8;        // car 1 the player, 2..8 the opponents
inline constexpr int kNoLapFrames = 1000000;  // best lap until a lap is completed
inline constexpr int kLastCheckpoint = 9;     // checkpoints 1..9; the line counts after 9

namespace lap {
inline constexpr int kFramesPerSecond = 30;
}  // namespace lap

// The time text of a frame count at 30 frames a second: whole minutes, "m ", the seconds within
// the minute without a leading zero, ".", the tenths, "s" ("2m 4.1s" for 3723 frames). Every
// part is truncated; minutes are not limited. A negative count reads as 0.
std::string ClockText(long frames);

// The last-lap and best-lap texts until a lap is completed.
inline constexpr const char* kNoLapText = "-m --.-s";

// `EndSound` for the player's final place: 3 winner (1st), 2 good race (2nd..5th), 1 unlucky.
int endSoundFor(int place);

// What an event asks of the scene. Default: nothing happened.
struct LapEvents {
    bool counted = false;  // the crossing or checkpoint changed the book
    // The player's counted crossings so far, when this was one (k); 0 otherwise.
    int crossing = 0;
    bool firstCrossing = false;  // k = 1: on race day the leaderboard fades in
    bool lapCompleted = false;   // k >= 2: the last-lap text shows `lastLapFrames`
    int lastLapFrames = 0;
    bool newBestLap = false;  // strictly faster than the best: blink and the best-lap text
    // A new best at crossing 3..laps: the well-done voice (sound on). Never for the first or the
    // finishing lap.
    bool wellDone = false;
    bool lapTextChanged = false;  // the lap text shows "Lap: k/laps" (not at the finish)
    bool finished = false;        // k = laps + 1: end sound, spray hidden, coast
    // A position update ran: redraw the position text, leaderboard and highlight.
    bool positionsChanged = false;
    int opponentFinished = 0;  // car number 2..8 that finished with this crossing; 0 none
};

class LapBook {
  public:
    // How the opponents are counted.
    struct Rules {
        // Cars that take part in the places: 8 in a race of the field, 2 in the online race
        // (the places of the others stay their car numbers).
        int placedCars = kLapBookCars;
        // The online race: an opponent's checkpoint counts only as the next in order and its
        // line only after checkpoint 9, as the player's do; its crossing number laps + 1 finishes
        // it. Otherwise every touch and crossing of an opponent counts.
        bool opponentsInOrder = false;
    };

    // `laps` to drive, 1 or more (a smaller number gives 1).
    explicit LapBook(int laps) : LapBook(laps, Rules{}) {}
    LapBook(int laps, Rules rules);

    // --- Events ---
    // One frame of the race update before the finish: both clocks advance. Nothing after it.
    void clockStep();
    // `car` began on `StartFinish`. Counts only at checkpoint index 9.
    LapEvents playerCrossedLine();
    // `car` began on checkpoint 1..9. Counts only as the next one in order.
    LapEvents playerCheckpoint(int checkpointId);
    // An opponent (car number 2..8) began on `StartFinish`, whatever its alpha. Other numbers are
    // ignored.
    LapEvents opponentCrossedLine(int carNumber);
    // An opponent began on checkpoint 1..9.
    LapEvents opponentCheckpoint(int carNumber, int checkpointId = 0);
    // The finished car stands still: true the first time only (the end-of-race timer starts).
    bool carStoppedAfterFinish();

    // --- State ---
    int laps() const { return laps_; }
    int checkpointIndex() const { return checkpointIndex_; }  // 0..9
    int crossings() const { return crossings_; }              // the player's counted crossings
    // The lap the lap text shows: 1 before the first crossing, then k, up to laps.
    int lapShown() const { return lapShown_; }
    int progress(int carNumber) const;  // 1 at the start; 0 for a number outside 1..8
    int position(int carNumber) const;  // place 1..8; 0 for a number outside 1..8
    // Places by car number: [c] is the place of car c; [0] is unused.
    const std::array<int, kLapBookCars + 1>& positions() const { return positions_; }
    bool positionsFrozen() const { return frozen_; }
    bool finished() const { return finished_; }
    int opponentCrossings(int carNumber) const;
    bool opponentFinished(int carNumber) const;

    int raceFrames() const { return raceFrames_; }  // from GO to the finish
    int lapFrames() const { return lapFrames_; }    // since the last counted crossing
    const std::string& raceClockText() const { return raceText_; }  // "0m 0.0s" before GO
    bool hasLastLap() const { return crossings_ >= 2; }
    int lastLapFrames() const { return lastLapFrames_; }
    int bestLapFrames() const { return bestLapFrames_; }          // kNoLapFrames until a lap
    const std::string& bestLapText() const { return bestText_; }  // empty until a lap

    // --- Hand-over to the race end ---
    // `FastestLap` and `FastestLapText`: kNoLapFrames and "" when no lap was completed.
    int fastestLapFrames() const { return bestLapFrames_; }
    const std::string& fastestLapText() const { return bestText_; }
    // `FinalTime` and `FinalTimeText`: the race clock as it stopped at the finish.
    int finalTimeFrames() const { return raceFrames_; }
    std::string finalTimeText() const { return ClockText(raceFrames_); }
    // `FinalPosition1`..`FinalPosition8`: [c] is the place of car c at the player's finish (the
    // car numbers until then); [0] is unused. Always a permutation of 1..8.
    const std::array<int, kLapBookCars + 1>& finalPositions() const { return finalPositions_; }
    int finalPosition(int carNumber) const;

  private:
    static bool validCar(int carNumber) { return carNumber >= 1 && carNumber <= kLapBookCars; }
    static std::size_t at(int carNumber) { return static_cast<std::size_t>(carNumber); }
    void positionUpdate(int carNumber, LapEvents& events);

    int laps_;
    Rules rules_;
    int checkpointIndex_ = kLastCheckpoint;
    std::array<int, kLapBookCars + 1> opponentCheckpointIndex_{};  // the in-order rule
    int crossings_ = 0;
    int lapShown_ = 1;
    std::array<int, kLapBookCars + 1> progress_{};
    std::array<int, kLapBookCars + 1> positions_{};
    std::array<int, kLapBookCars + 1> finalPositions_{};
    std::array<int, kLapBookCars + 1> opponentCrossings_{};
    std::array<bool, kLapBookCars + 1> opponentFinished_{};
    bool frozen_ = false;
    bool finished_ = false;
    bool stoppedAfterFinish_ = false;

    int raceFrames_ = 0;
    int lapFrames_ = 0;
    std::string raceText_;
    int lastLapFrames_ = 0;
    int bestLapFrames_ = kNoLapFrames;
    std::string bestText_;
};

}  // namespace race
