/*
 * Turns the player's best lap and seven drawn computer times into a ranked list of eight karts,
 * stores it and moves the session counter on. ClassifySession reads the counter, track and field
 * from the score box, and stops before drawing or storing when the counter or field is unusable.
 * Each kart then gets a range slot from its team number, a drawn time and that slot's fraction,
 * and the sorted result is written under keys built by the small key functions. Those functions
 * are what keep the weekend's and the championship's results apart in the same box. resultTimeText
 * is separate and only formats a time given in frames.
 */
#include "screens/classification.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/console.h"
#include "screens/screen_kit.h"

namespace screens {

namespace {

// Lower and upper bounds per slot, with the offset still to be taken from each lower bound.
const std::array<SessionTimeRange, kSessionTracks> kSessionTimeRanges{{
    {0, {323, 330, 340, 344, 348, 353, 358, 362}, {360, 368, 375, 395, 400, 405, 410, 414}},
    {15, {435, 440, 450, 460, 465, 470, 475, 480}, {460, 470, 480, 510, 520, 525, 530, 540}},
    {25, {355, 360, 378, 387, 385, 392, 400, 405}, {386, 395, 400, 427, 440, 444, 450, 460}},
    {22, {410, 415, 420, 440, 430, 440, 447, 450}, {440, 448, 460, 480, 483, 490, 503, 510}},
    {22, {540, 547, 555, 570, 570, 577, 580, 585}, {565, 570, 580, 599, 604, 614, 620, 630}},
    {20, {482, 488, 495, 510, 508, 515, 525, 534}, {510, 520, 530, 605, 610, 615, 630, 635}},
    {20, {448, 460, 465, 490, 480, 490, 500, 505}, {490, 495, 500, 538, 540, 545, 550, 555}},
    {20, {500, 510, 517, 540, 532, 540, 545, 555}, {535, 540, 550, 573, 580, 590, 600, 610}},
    {22, {410, 417, 428, 450, 443, 450, 453, 459}, {440, 450, 465, 475, 483, 490, 493, 500}},
    {22, {500, 510, 515, 532, 532, 540, 549, 550}, {530, 540, 550, 565, 577, 590, 600, 610}},
}};

// Distinct and below 0.1: no two times of one field tie, and none ties a whole-frame time.
constexpr std::array<double, kFieldSlots> kSlotFractions{0.00221, 0.04232, 0.00234, 0.00111,
                                                         0.00341, 0.00812, 0.0251,  0.0732};

// Added to computer times only, so a positive value slows the opponents and a negative one speeds
// them up. Rain and hard together give 5 - 12 = -7 frames.
constexpr double kRainFrames = 5, kHardFrames = -12;
constexpr int kHardDifficulty = 2;
constexpr double kFramesPerTenth = 3;  // 30 frames a second

const char* showTypeFor(int session) {
    return session == kSessionPractice ? "Practice" : "Qualify";
}

// The slot travels with the kart through the sort, where the array index stops being the slot and
// becomes the place.
struct Kart {
    int team = 0;
    double timeFrames = 0;
    int slot = 0;
};

// The field of the mode, eight team numbers, or nothing (with a console line) when it is not
// eight different teams holding the player's.
std::optional<std::array<int, kFieldSlots>> readField(startup::GameState& game, SeasonMode mode,
                                                      int playerTeam) {
    std::array<int, kFieldSlots> field{};
    for (int car = 1; car <= kFieldSlots; ++car) {
        std::optional<long long> team;
        if (mode == SeasonMode::Championship) {
            const std::string key = "ChampKart" + std::to_string(car);
            // The entry is tested for a number first, because storedWhole's fallback of 0 would
            // otherwise pass for a team.
            if (game.scores().retrieve(key).number()) team = storedWhole(game.scores(), key, 0);
        } else if (auto& op = game.globals.OpKart[car]) {
            team = *op;
        }
        if (!team) {
            engine::console("ClassifySession: car " + std::to_string(car) +
                            " of the field has no team; session not classified");
            return std::nullopt;
        }
        field[car - 1] = static_cast<int>(*team);
    }
    std::array<int, kFieldSlots> sorted = field;
    std::sort(sorted.begin(), sorted.end());
    // adjacent_find sees only neighbouring duplicates, hence the sorted copy; the field itself
    // keeps its car order. Exactly one match for the player means that one drawn time is replaced
    // later and one position is stored.
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end() ||
        std::count(field.begin(), field.end(), playerTeam) != 1) {
        engine::console(
            "ClassifySession: the field is not eight different teams with the "
            "player's team " +
            std::to_string(playerTeam) + "; session not classified");
        return std::nullopt;
    }
    return field;
}

}  // namespace

// The returned reference points into the constant table, so callers may keep it.
const SessionTimeRange& sessionTimeRange(int track) {
    if (track < 1 || track > kSessionTracks) {
        engine::console("sessionTimeRange: no track " + std::to_string(track) +
                        "; track 1's ranges used");
        track = 1;
    }
    return kSessionTimeRanges[track - 1];
}

// Only the lower bound takes the offset: track 2, slot 1 gives 435 - 15 = 420 up to 460. A slot
// outside 1..8 takes the nearest end, so 0 reads slot 1 and 9 reads slot 8.
DrawBounds sessionDrawBounds(int track, int slot) {
    const SessionTimeRange& range = sessionTimeRange(track);
    const int at = std::clamp(slot, 1, kFieldSlots) - 1;
    return {range.lowerFrames[at] - range.offsetFrames, range.upperFrames[at]};
}

double slotFraction(int slot) {
    return kSlotFractions[std::clamp(slot, 1, kFieldSlots) - 1];
}

std::string sessionCounterKey(SeasonMode mode) {
    return mode == SeasonMode::Championship ? "SessionChamp" : "Session";
}

std::string placeTeamKey(SeasonMode mode, const std::string& showType, int place) {
    return "Car" + std::to_string(place) + showType +
           (mode == SeasonMode::Championship ? "Champ" : "");
}

// "Time" goes before "Champ", so appending "Time" to placeTeamKey's result gives the right key for
// the weekend only.
std::string placeTimeKey(SeasonMode mode, const std::string& showType, int place) {
    return "Car" + std::to_string(place) + showType + "Time" +
           (mode == SeasonMode::Championship ? "Champ" : "");
}

std::string myPositionKey(SeasonMode mode) {
    return mode == SeasonMode::Championship ? "MyPositionChamp" : "MyPosition";
}

void ClassifySession(startup::GameState& game, SeasonMode mode, int playerTimeFrames) {
    engine::Box& scores = game.scores();
    const bool champ = mode == SeasonMode::Championship;
    const std::string counterKey = sessionCounterKey(mode);
    const int session = static_cast<int>(storedWhole(scores, counterKey, kSessionPractice));
    if (session != kSessionPractice && session != kSessionQualify) {
        engine::console("ClassifySession: \"" + counterKey + "\" is " + std::to_string(session) +
                        ", not practice or qualifying; session not classified");
        return;
    }
    int track = static_cast<int>(storedWhole(scores, champ ? "ChampTrack" : "CurrentTrack", 1));
    // Corrected here once; otherwise sessionTimeRange would print its console line for each of the
    // eight slots drawn below.
    if (track < 1 || track > kSessionTracks) {
        engine::console("ClassifySession: no track " + std::to_string(track) +
                        "; classified on track 1's ranges");
        track = 1;
    }
    const int playerTeam =
        static_cast<int>(storedWhole(scores, champ ? "ChampKart1" : "CurrentKart", 1));
    const auto field = readField(game, mode, playerTeam);
    // Nothing has been drawn or stored yet, so a rejected field leaves the counter and the earlier
    // results as they were.
    if (!field) return;

    // Range slots: the field by team number, highest first.
    std::array<Kart, kFieldSlots> karts{};
    std::array<int, kFieldSlots> bySlot = *field;
    // With teams 1 to 8, team 8 takes slot 1 and team 1 takes slot 8, whatever their car numbers.
    std::sort(bySlot.begin(), bySlot.end(), std::greater<>());

    double adjustment = 0;
    if (storedFlag(scores, champ ? "IsRainingChamp" : "IsRaining", false)) adjustment = kRainFrames;
    if (storedWhole(scores, "Difficulty", 1) == kHardDifficulty) adjustment += kHardFrames;

    // Every slot draws, the player's too, so the stream of draws does not depend on where the
    // player's team falls in the field.
    engine::Random& random = game.app().random();
    for (int slot = 1; slot <= kFieldSlots; ++slot) {
        const DrawBounds bounds = sessionDrawBounds(track, slot);
        const int drawn = random.draw(bounds.lowFrames, bounds.highFrames);
        // On track 1, slot 1, a draw of 340 in the rain becomes 340 + 0.00221 + 5 = 345.00221
        // frames.
        karts[slot - 1] = {bySlot[slot - 1], drawn + slotFraction(slot) + adjustment, slot};
    }
    // The player's lap replaces the whole drawn time, so neither the fraction nor the rain and
    // difficulty adjustment touches it. A lap of 1000000 frames sorts last, far above the highest
    // upper bound of 635.
    for (Kart& kart : karts)
        if (kart.team == playerTeam) kart.timeFrames = playerTimeFrames;

    // The fractions rule out ties; the slot only keeps the order defined if a time were bad.
    std::sort(karts.begin(), karts.end(), [](const Kart& a, const Kart& b) {
        return a.timeFrames != b.timeFrames ? a.timeFrames < b.timeFrames : a.slot < b.slot;
    });

    const std::string showType = showTypeFor(session);
    for (int place = 1; place <= kFieldSlots; ++place) {
        const Kart& kart = karts[place - 1];
        scores.store(placeTeamKey(mode, showType, place), kart.team);
        scores.store(placeTimeKey(mode, showType, place), kart.timeFrames);
        if (kart.team == playerTeam) scores.store(myPositionKey(mode), place);
    }
    // ShowType keeps naming the session just classified, while the counter already holds the next
    // one. The single save comes after the places and the counter, so it covers both.
    const int next = session == kSessionPractice ? kSessionQualify : kSessionRaceDay;
    game.globals.ShowType = showType;
    scores.store(counterKey, next);
    scores.save();
}

// NaN needs its own test because it fails the >= comparison, and max would then turn it into 0.
// Negative times count as 0. A time of 340.00221 frames is 113.33 tenths, floored to 113, and
// reads "11.3 sec".
std::string resultTimeText(double frames) {
    if (std::isnan(frames) || frames >= kNoTimeFrames) return "(No Time)";
    // Truncated to tenths as the race clock truncates them, so a time reads alike everywhere.
    const double tenths = std::floor(std::max(0.0, frames) / kFramesPerTenth);
    const std::string number = numberText(tenths / 10);
    return number + (number.size() < 3 ? ".0 sec" : " sec");
}

}  // namespace screens
