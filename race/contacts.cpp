/*
 * Turns one physics contact report into changes of the car's and the contact state, hook calls and
 * a set of effects. contactReport() copies an engine contact into plain data, handle() picks
 * began() or ended() by phase, and both compare the report with pairs of body names through
 * match(). Opponent contacts that block or push are entered in lists by open(), and close() looks
 * them up when the contact ends. The on-track and pit-lane counts rise in began() and fall in
 * ended(), so both phases of a contact have to arrive for them to balance.
 */
#include "race/contacts.h"

#include <algorithm>
#include <tuple>

namespace race {

namespace {

// The report's two sides as (side named `first`, side named `second`), or nulls when the report
// is not that pair. A pair of one name twice (opponent against opponent) is never a branch.
struct Match {
    const ContactBody* first = nullptr;
    const ContactBody* second = nullptr;
    explicit operator bool() const { return first != nullptr; }
};

// Tries both orders, so a branch can name its bodies in one fixed order. The returned pointers
// lead into `report`, so a Match must not outlive it.
Match match(const ContactReport& report, std::string_view first, std::string_view second) {
    if (report.a.name == first && report.b.name == second) return {&report.a, &report.b};
    if (report.b.name == first && report.a.name == second) return {&report.b, &report.a};
    return {};
}

// The sides are put in a fixed order, so the began and the ended report of one contact give equal
// keys even if the bodies are swapped between them.
FixturePair pairOf(const ContactReport& report) {
    return FixturePair::of(report.a.handle, report.a.fixture, report.b.handle, report.b.fixture);
}

// A pair that begins again before it has ended only raises its count: after two began reports the
// count is 2, and the entry goes with the second close().
void open(std::vector<ContactState::OpenPair>& pairs, const FixturePair& pair) {
    for (auto& open : pairs) {
        if (open.pair == pair) {
            ++open.count;
            return;
        }
    }
    pairs.push_back({pair, 1});
}

// True when `pair` had an open began report; that report is then closed.
bool close(std::vector<ContactState::OpenPair>& pairs, const FixturePair& pair) {
    for (auto it = pairs.begin(); it != pairs.end(); ++it) {
        if (it->pair == pair) {
            // The last entry is moved into the gap, so the list's order is not kept. Leaving the
            // loop at once matters, because pop_back() can invalidate the iterator.
            if (--it->count <= 0) {
                *it = pairs.back();
                pairs.pop_back();
            }
            return true;
        }
    }
    return false;
}

// Only a racing opponent (alpha exactly 1) outside ghost mode and the pit lane blocks or pushes.
bool opponentCollides(const ContactBody& opponent, const CarState& car,
                      const ContactState& contact) {
    return opponent.alpha == 1 && !contact.ghostMode && car.pitLaneCount == 0;
}

// Crash sound and debris, and with them a shake and a pulse where asked. The debris flies from
// the player's body in the contact; `car` and `carVisible` share one position.
void hardContact(const CarState& car, ContactState& contact, ContactEffects& effects, bool shake,
                 bool vibrate) {
    // A hit during a running shake still gives sound and debris but asks for no second shake.
    if (shake && !contact.shakeRunning) {
        contact.shakeRunning = true;
        effects.startShake = true;
    }
    if (vibrate) effects.vibrate = true;
    effects.crashSound = true;
    effects.debris = true;
    effects.debrisX = car.x;
    effects.debrisY = car.y;
}

}  // namespace

FixturePair FixturePair::of(std::uint64_t bodyA, int fixtureA, std::uint64_t bodyB, int fixtureB) {
    // Compares handles first and fixtures only when the handles are equal. For example, (7, 2) and
    // (3, 5) are stored as (3, 5), (7, 2), and each fixture index moves together with its body.
    if (std::tie(bodyB, fixtureB) < std::tie(bodyA, fixtureA)) {
        std::swap(bodyA, bodyB);
        std::swap(fixtureA, fixtureB);
    }
    return {bodyA, fixtureA, bodyB, fixtureB};
}

// A null body gives the defaults, with an empty name. The name is a view and not a copy, so the
// characters behind it must live as long as the side is in use.
ContactBody contactBody(const engine::Body* body, int fixture) {
    ContactBody side;
    if (body == nullptr) return side;
    side.name = body->name;
    side.handle = body->handle();
    side.fixture = fixture;
    side.id = body->id;
    // A body without a display object counts as fully opaque, which opponentCollides() reads as
    // racing.
    side.alpha = body->display() ? body->display()->alpha : 1;
    return side;
}

ContactReport contactReport(const engine::Contact& contact) {
    ContactReport report;
    report.phase = contact.phase;
    report.a = contactBody(contact.bodyA.get(), contact.fixtureA);
    report.b = contactBody(contact.bodyB.get(), contact.fixtureB);
    return report;
}

ContactEffects Contacts::handle(const ContactReport& report, CarState& car, ContactState& contact) {
    ContactEffects effects;
    if (report.phase == engine::ContactPhase::Began) {
        began(report, car, contact, effects);
    } else {
        ended(report, car, contact);
    }
    return effects;
}

// The branches are separate tests, but their name pairs all differ, so one report enters at most
// one of them.
void Contacts::began(const ContactReport& report, CarState& car, ContactState& contact,
                     ContactEffects& effects) {
    using namespace body;
    if (match(report, kCar, kStartFinish)) {
        if (hooks_.playerCrossedLine) hooks_.playerCrossedLine();
    }
    if (auto m = match(report, kOtherCar, kStartFinish)) {
        if (hooks_.opponentCrossedLine) hooks_.opponentCrossedLine(m.first->id);
    }
    if (auto m = match(report, kCar, kCheckPoint)) {
        if (hooks_.playerCheckpoint) hooks_.playerCheckpoint(m.second->id);
    }
    if (auto m = match(report, kOtherCar, kCheckPoint)) {
        if (hooks_.opponentCheckpoint) hooks_.opponentCheckpoint(m.first->id, m.second->id);
    }
    if (auto m = match(report, kCar, kOtherCar)) {
        if (opponentCollides(*m.second, car, contact)) {
            car.blockedFlag = true;
            // The speed has to be filled in before handle() is called; contactBody() leaves it at
            // 0, and the release speed would then be 0 too.
            car.contactReleaseSpeed = m.second->speed;
            open(contact.blockingPairs, pairOf(report));
            hardContact(car, contact, effects, true, true);
        }
    }
    if (match(report, kCar, kTrack)) ++car.onTrackCount;
    if (match(report, kCar, kPit)) {
        ++car.pitLaneCount;
        // The speed is set, not capped: a car slower than half its top speed is raised to that
        // value.
        if (car.tyreBlown) car.carSpeed = car.topSpeed / 2;
    }
    if (auto m = match(report, kOtherCar, kPitSensor)) {
        if (contact.raining && hooks_.spray) hooks_.spray(m.first->id, false);
    }
    if (match(report, kCar, kPitSensor)) {
        if (contact.raining && hooks_.spray) hooks_.spray(1, false);
        car.drivingEnabled = false;
        if (hooks_.pitStopStart) hooks_.pitStopStart();
    }
    if (match(report, kCar, kHitStop)) {
        // This block has no entry in blockingPairs; the ended report of the same two names clears
        // the flag directly.
        car.blockedFlag = true;
        car.carSpeed = 1;
        car.contactReleaseSpeed = 0;
        hardContact(car, contact, effects, false, true);
    }
    if (auto m = match(report, kCarVisible, kOtherCar)) {
        if (opponentCollides(*m.second, car, contact)) {
            // Only the first push saves and doubles the speed. From 10, the saved speed is 10 and
            // the car goes to 20; a second push before the flag clears leaves both as they are,
            // where doubling again would give 40 and save 20.
            if (!car.hitFromBehindFlag) {
                contact.speedBeforeHit = car.carSpeed;
                car.carSpeed *= 2;
            }
            car.hitFromBehindFlag = true;
            open(contact.pushingPairs, pairOf(report));
            hardContact(car, contact, effects, true, true);
        }
    }
    if (match(report, kCarVisible, kHitStop)) {
        car.carSpeed = 1;
        car.steerInput = 0;  // the player has to touch a control again
        hardContact(car, contact, effects, false, false);
    }
}

void Contacts::ended(const ContactReport& report, CarState& car, ContactState& contact) {
    using namespace body;
    if (match(report, kCar, kOtherCar)) {
        // close() is false for a contact that never became a block, such as one that began in
        // ghost mode, so its end leaves the flag alone.
        if (close(contact.blockingPairs, pairOf(report))) car.blockedFlag = false;
    }
    // Counts are used instead of flags because the car can touch several such fixtures at once;
    // leaving one must not cancel the others.
    if (match(report, kCar, kTrack)) --car.onTrackCount;
    if (match(report, kCar, kPit)) --car.pitLaneCount;
    if (match(report, kCar, kPitSensor)) {
        if (contact.raining && hooks_.spray) hooks_.spray(1, true);
    }
    if (auto m = match(report, kOtherCar, kPitSensor)) {
        if (contact.raining && hooks_.spray) hooks_.spray(m.first->id, true);
    }
    if (match(report, kCar, kHitStop)) car.blockedFlag = false;
    if (match(report, kCarVisible, kOtherCar)) {
        // As with blocks, only a contact entered as a push has an effect here. The saved speed
        // replaces whatever carSpeed has become during the push.
        if (close(contact.pushingPairs, pairOf(report))) {
            // In the pit lane the push ends without giving the saved speed back.
            if (car.pitLaneCount == 0) car.carSpeed = contact.speedBeforeHit;
            car.hitFromBehindFlag = false;
        }
    }
}

}  // namespace race
