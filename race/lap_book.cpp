/*
 * Keeps a race's score from the events a caller reports. An event first passes its checks, then
 * raises the car's progress, then runs the position update, which compares progress and swaps
 * places or, once frozen, copies them to the final places. Clock frames add up between events, so
 * a lap's time is read before its counter is reset.
 */
#include "race/lap_book.h"

#include <algorithm>
#include <utility>

namespace race {

namespace {

constexpr long kFramesPerMinute = 60L * lap::kFramesPerSecond;
constexpr long kFramesPerTenth = lap::kFramesPerSecond / 10;

}  // namespace

std::string ClockText(long frames) {
    frames = std::max(0L, frames);
    const long minutes = frames / kFramesPerMinute;
    // For 3723 frames: 3723 / 30 = 124 whole seconds, and 124 % 60 leaves 4; below, 3723 / 3 =
    // 1241 tenths, and 1241 % 10 leaves 1.
    const long seconds = frames / lap::kFramesPerSecond % 60;
    const long tenths = frames / kFramesPerTenth % 10;
    return std::to_string(minutes) + "m " + std::to_string(seconds) + "." + std::to_string(tenths) +
           "s";
}

int endSoundFor(int place) {
    if (place <= 1) return 3;
    if (place <= 5) return 2;
    return 1;
}

LapBook::LapBook(int laps, Rules rules)
    : laps_(std::max(1, laps)), rules_(rules), raceText_(ClockText(0)) {
    // At most kLapBookCars, so the loop in positionUpdate stays inside the arrays.
    rules_.placedCars = std::clamp(rules_.placedCars, 1, kLapBookCars);
    // Under the in-order rule this lets an opponent's first line crossing count without any
    // checkpoint before it.
    opponentCheckpointIndex_.fill(kLastCheckpoint);
    for (int c = 1; c <= kLapBookCars; ++c) {
        progress_[at(c)] = 1;
        positions_[at(c)] = c;
        finalPositions_[at(c)] = c;
    }
}

void LapBook::clockStep() {
    if (finished_) return;
    ++raceFrames_;
    ++lapFrames_;
    raceText_ = ClockText(raceFrames_);
}

LapEvents LapBook::playerCrossedLine() {
    LapEvents events;
    // A finished car cannot finish twice.
    if (finished_ || checkpointIndex_ != kLastCheckpoint) return events;
    events.counted = true;
    checkpointIndex_ = 0;
    // Raised before positionUpdate runs, because that call compares the new progress.
    ++progress_[at(1)];
    const int k = ++crossings_;
    events.crossing = k;

    if (k == 1) {
        // The run from the grid to the line is no lap.
        events.firstCrossing = true;
    } else {
        events.lapCompleted = true;
        lastLapFrames_ = lapFrames_;
        events.lastLapFrames = lapFrames_;
        if (lapFrames_ < bestLapFrames_) {
            events.newBestLap = true;
            bestLapFrames_ = lapFrames_;
            bestText_ = ClockText(lapFrames_);
            // With 3 laps this holds for crossing 3 alone: crossing 2 closes the first lap and
            // crossing 4 is the finish.
            events.wellDone = k >= 3 && k <= laps_;
        }
    }
    lapFrames_ = 0;

    if (k > laps_) {
        // The place that includes this crossing is counted first, then frozen with a snapshot.
        positionUpdate(1, events);
        events.finished = true;
        finished_ = true;
        // From here positionUpdate copies instead of swapping. Opponent events after the finish
        // still raise progress but no longer move a place.
        frozen_ = true;
        positionUpdate(1, events);
    } else {
        lapShown_ = k;
        events.lapTextChanged = true;
        positionUpdate(1, events);
    }
    return events;
}

LapEvents LapBook::playerCheckpoint(int checkpointId) {
    LapEvents events;
    // After checkpoint 9 the next number would be 10, which the second test refuses, so the line
    // must come next.
    if (checkpointId != checkpointIndex_ + 1 || checkpointId > kLastCheckpoint) return events;
    events.counted = true;
    checkpointIndex_ = checkpointId;
    ++progress_[at(1)];
    positionUpdate(1, events);
    return events;
}

LapEvents LapBook::opponentCrossedLine(int carNumber) {
    LapEvents events;
    if (!validCar(carNumber) || carNumber == 1) return events;
    if (rules_.opponentsInOrder) {
        if (opponentCheckpointIndex_[at(carNumber)] != kLastCheckpoint) return events;
        opponentCheckpointIndex_[at(carNumber)] = 0;
    }
    events.counted = true;
    ++progress_[at(carNumber)];
    positionUpdate(carNumber, events);
    const int crossings = ++opponentCrossings_[at(carNumber)];
    // The first crossing is no lap, so with 3 laps the fourth one finishes. Testing for equality
    // reports the finish once, though later crossings still count.
    if (crossings - 1 == laps_) {
        opponentFinished_[at(carNumber)] = true;
        events.opponentFinished = carNumber;
    }
    return events;
}

LapEvents LapBook::opponentCheckpoint(int carNumber, int checkpointId) {
    LapEvents events;
    if (!validCar(carNumber) || carNumber == 1) return events;
    if (rules_.opponentsInOrder) {
        int& index = opponentCheckpointIndex_[at(carNumber)];
        // The default checkpointId 0 never passes here, since index + 1 is at least 1.
        if (checkpointId != index + 1 || checkpointId > kLastCheckpoint) return events;
        index = checkpointId;
    }
    events.counted = true;
    ++progress_[at(carNumber)];
    positionUpdate(carNumber, events);
    return events;
}

bool LapBook::carStoppedAfterFinish() {
    if (!finished_ || stoppedAfterFinish_) return false;
    stoppedAfterFinish_ = true;
    return true;
}

// Moves car a up past cars with less progress. A swap changes a's own place at once, so later
// comparisons use the better place. If cars 1, 2, 3 hold places 1, 2, 3 and car 3 alone reaches
// progress 2, it swaps with car 1 and then stands ahead of car 2, giving places 3, 2, 1.
void LapBook::positionUpdate(int a, LapEvents& events) {
    if (frozen_) {
        finalPositions_ = positions_;
        return;
    }
    events.positionsChanged = true;
    if (a > rules_.placedCars) return;
    for (int i = 1; i <= rules_.placedCars; ++i) {
        if (progress_[at(a)] > progress_[at(i)] && positions_[at(a)] > positions_[at(i)])
            std::swap(positions_[at(a)], positions_[at(i)]);
    }
}

int LapBook::progress(int carNumber) const {
    return validCar(carNumber) ? progress_[at(carNumber)] : 0;
}

int LapBook::position(int carNumber) const {
    return validCar(carNumber) ? positions_[at(carNumber)] : 0;
}

int LapBook::finalPosition(int carNumber) const {
    return validCar(carNumber) ? finalPositions_[at(carNumber)] : 0;
}

int LapBook::opponentCrossings(int carNumber) const {
    return validCar(carNumber) ? opponentCrossings_[at(carNumber)] : 0;
}

bool LapBook::opponentFinished(int carNumber) const {
    return validCar(carNumber) && opponentFinished_[at(carNumber)];
}

}  // namespace race
