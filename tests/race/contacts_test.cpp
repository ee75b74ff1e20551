/*
 * Feeds hand-made contact reports to a Contacts object and checks what it writes into the CarState
 * and ContactState, which effects it returns and which hooks it calls. The fixture's began and
 * ended helpers build a report and pass it on with the two bodies in alternating order, so the
 * result must not depend on which one is named first. Contacts has to recall what began: an end
 * undoes something only if the same pair's begin had an effect. The last test passes the reports
 * on to a CarModel, where flags and speeds turn into motion.
 */
#include "race/contacts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "race/car_model.h"

namespace race::test {
namespace {

using engine::ContactPhase;

// Bodies of a small race: the player's three, two opponents, the track outlines.
ContactBody named(std::string_view name, std::uint64_t handle, int fixture = 0, int id = 0) {
    // The handle tells bodies apart and the fixture tells apart the pieces of one body, so a begin
    // and its end must be built with the same values to count as one pair.
    ContactBody side;
    side.name = name;
    side.handle = handle;
    side.fixture = fixture;
    side.id = id;
    return side;
}
ContactBody frontStrip() {
    // The front strip is the part that blocks, counts surfaces and crosses lines; the rear strip
    // takes pushes and knocks from behind.
    return named(body::kCar, 1);
}
ContactBody rearStrip() {
    return named(body::kCarVisible, 2);
}
ContactBody opponent(int carId, double alpha = 1, double speed = 11.5) {
    // Handles stay distinct per car, 12 for car 2 and 13 for car 3, so the contacts of two
    // opponents are never taken for one another.
    ContactBody side = named(body::kOtherCar, 10 + carId, 0, carId);
    // An alpha of 1 is an opponent still racing; the tests use 0.4 for one that has finished and 0
    // for one that is absent.
    side.alpha = alpha;
    side.speed = speed;
    return side;
}
ContactBody track(int fixture) {
    return named(body::kTrack, 30, fixture);
}
ContactBody wall(int fixture = 0) {
    return named(body::kHitStop, 31, fixture);
}
ContactBody pit(int fixture = 0) {
    return named(body::kPit, 32, fixture);
}
ContactBody pitSensor() {
    return named(body::kPitSensor, 33);
}
ContactBody checkpoint(int id) {
    // Ids up to 9 keep the handle below the start line's 50; a checkpoint 10 would share it.
    return named(body::kCheckPoint, 40 + id, 0, id);
}
ContactBody startFinish() {
    return named(body::kStartFinish, 50);
}

class ContactsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        car.carSpeed = 12.4;
        car.x = 700;
        car.y = 900;
        // Opponents collide only with ghost mode off. A test that resets contact with {} has to
        // set this again.
        contact.ghostMode = false;
    }
    // Reports in both orders of the two bodies alternate, as the engine may name either first.
    ContactEffects began(ContactBody one, ContactBody two) {
        return report(ContactPhase::Began, std::move(one), std::move(two));
    }
    ContactEffects ended(ContactBody one, ContactBody two) {
        return report(ContactPhase::Ended, std::move(one), std::move(two));
    }
    ContactEffects report(ContactPhase phase, ContactBody one, ContactBody two) {
        // The bodies arrive by value, so swapping them here leaves the caller's alone. The order
        // flips with each report, so a begin and the end right after it name their bodies in
        // opposite order.
        ContactReport r{phase, std::move(one), std::move(two)};
        if (swap_) std::swap(r.a, r.b);
        swap_ = !swap_;
        // The same Contacts object serves the whole test, so contacts begun earlier still count in
        // later calls.
        return contacts.handle(r, car, contact);
    }

    CarState car;
    ContactState contact;
    Contacts contacts;
    bool swap_ = false;
};

TEST_F(ContactsTest, OpponentsThatDoNotCollideDoNothingAtAll) {
    struct Row {
        const char* name;
        bool ghost;
        double alpha;
        int pitLane;
    };
    const Row rows[] = {{"ghost mode", true, 1, 0},
                        {"finished opponent", false, 0.4, 0},
                        {"absent opponent", false, 0, 0},
                        {"in the pit lane", false, 1, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (ContactBody strip : {frontStrip(), rearStrip()}) {
            // The whole car state is replaced in each round, so a flag set by one strip can't
            // carry over to the next.
            CarState before;
            before.carSpeed = 12.4;
            before.pitLaneCount = row.pitLane;
            car = before;
            contact = {};
            contact.ghostMode = row.ghost;
            const ContactEffects effects = began(strip, opponent(2, row.alpha));
            EXPECT_FALSE(effects.crashSound || effects.vibrate || effects.startShake ||
                         effects.debris);
            EXPECT_FALSE(car.blockedFlag);
            EXPECT_FALSE(car.hitFromBehindFlag);
            EXPECT_EQ(car.carSpeed, 12.4);
            EXPECT_EQ(car.contactReleaseSpeed, 0);
            EXPECT_FALSE(contact.shakeRunning);
            // This end comes with alpha 1, as if the opponent could collide by now. It must still
            // change nothing, because what counts is whether the begin had an effect.
            ended(strip, opponent(2, 1));  // nothing began, so nothing ends
            EXPECT_EQ(car.carSpeed, 12.4);
        }
    }
}

TEST_F(ContactsTest, BlockFromTheFrontIsReleasedByItsOwnEndEvenAfterTheOpponentFinished) {
    const ContactEffects effects = began(frontStrip(), opponent(3, 1, 11.75));
    EXPECT_TRUE(car.blockedFlag);
    // The opponent's own speed is noted as the speed to take up after the block; the car's speed
    // isn't changed by this contact.
    EXPECT_EQ(car.contactReleaseSpeed, 11.75);
    EXPECT_TRUE(effects.startShake && effects.vibrate && effects.crashSound && effects.debris);
    EXPECT_TRUE(contact.shakeRunning);
    EXPECT_EQ(effects.debrisX, 700);
    EXPECT_EQ(effects.debrisY, 900);

    ended(frontStrip(), opponent(4, 1));  // another opponent's pair began nothing
    EXPECT_TRUE(car.blockedFlag);
    // The alpha has changed since the begin, so judging the end by the opponent's present state
    // would leave the car blocked for good.
    ended(frontStrip(), opponent(3, 0.4));  // it finished while blocking
    EXPECT_FALSE(car.blockedFlag);
}

TEST_F(ContactsTest, BlockBegunBeforeThePitLaneIsReleasedInsideIt) {
    began(frontStrip(), opponent(2));
    // From here on new contacts with opponents would be ignored, but the one already begun must
    // still be released.
    began(frontStrip(), pit());
    EXPECT_EQ(car.pitLaneCount, 1);
    ended(frontStrip(), opponent(2));
    EXPECT_FALSE(car.blockedFlag);
}

TEST_F(ContactsTest, WallsFrontAndRear) {
    // Stands for a speed left waiting by an earlier opponent. If the wall didn't clear it, the car
    // would shoot off at 11.5 once free.
    car.contactReleaseSpeed = 11.5;
    ContactEffects effects = began(frontStrip(), wall(4));
    EXPECT_TRUE(car.blockedFlag);
    // Speed 1 is just above 0, so the model's next blocked step turns it into -2 and the car backs
    // off.
    EXPECT_EQ(car.carSpeed, 1);
    EXPECT_EQ(car.contactReleaseSpeed, 0);  // the car then accelerates from its own speed
    EXPECT_TRUE(effects.vibrate && effects.crashSound && effects.debris);
    EXPECT_FALSE(effects.startShake);
    ended(frontStrip(), wall(4));
    EXPECT_FALSE(car.blockedFlag);

    car.carSpeed = 9;
    car.steerInput = +1;
    effects = began(rearStrip(), wall(7));
    EXPECT_EQ(car.carSpeed, 1);
    // A wall at the rear also cancels the steering of the moment, but it doesn't block, so no
    // release is needed for it.
    EXPECT_EQ(car.steerInput, 0);
    EXPECT_FALSE(car.blockedFlag);
    EXPECT_TRUE(effects.crashSound && effects.debris);
    EXPECT_FALSE(effects.vibrate || effects.startShake);
}

TEST_F(ContactsTest, WallAndOpponentAtOnceTheFirstReleaseClearsTheBlock) {
    // The block is a single flag and not a count. Whichever contact ends first frees the car, even
    // while the other one still lasts.
    for (bool wallFirst : {true, false}) {
        SCOPED_TRACE(wallFirst ? "wall ends first" : "opponent ends first");
        // Car and contact state start afresh, but the Contacts object is the same one, and the
        // first round never ends its contact with opponent 5.
        car = {};
        contact = {};
        contact.ghostMode = false;
        began(frontStrip(), opponent(5));
        began(frontStrip(), wall());
        if (wallFirst) {
            ended(frontStrip(), wall());
        } else {
            ended(frontStrip(), opponent(5));
        }
        EXPECT_FALSE(car.blockedFlag);
    }
}

TEST_F(ContactsTest, PushesFromBehindDoubleOnceAndEachReleaseRestoresTheFirstSpeed) {
    car.carSpeed = 6;
    ContactEffects effects = began(rearStrip(), opponent(2));
    // The push doubles the speed, 6 to 12, and the 6 is kept for the release.
    EXPECT_EQ(car.carSpeed, 12);
    EXPECT_TRUE(car.hitFromBehindFlag);
    EXPECT_TRUE(effects.startShake && effects.vibrate && effects.crashSound && effects.debris);

    car.carSpeed = 12.4;
    effects = began(rearStrip(), opponent(3));  // while the first push lasts
    // A second push while the flag is set neither doubles again nor replaces the kept 6. It still
    // makes its sound and debris.
    EXPECT_EQ(car.carSpeed, 12.4);
    EXPECT_FALSE(effects.startShake);  // the first shake still runs
    EXPECT_TRUE(effects.crashSound && effects.debris);

    began(frontStrip(), wall());  // a wall changes the speed meanwhile
    ended(rearStrip(), opponent(2));
    // The wall has set the speed to 1 in the meantime, yet the release brings back the 6 from
    // before the first push. The flag is cleared too, although opponent 3 is still touching.
    EXPECT_EQ(car.carSpeed, 6);
    EXPECT_FALSE(car.hitFromBehindFlag);
    car.carSpeed = 3;
    ended(rearStrip(), opponent(3, 0.4));  // finished since: its pair still ends the push
    // The second release restores the same 6 once more, over whatever speed the car has by then.
    EXPECT_EQ(car.carSpeed, 6);
}

TEST_F(ContactsTest, PushEndingInThePitLaneClearsTheFlagButKeepsTheSpeed) {
    car.carSpeed = 5;
    began(rearStrip(), opponent(2));
    began(frontStrip(), pit());
    // The push had doubled 5 to 10. Were the kept speed restored on release, the car would be back
    // at 5 instead of staying at 4.
    car.carSpeed = 4;
    ended(rearStrip(), opponent(2));
    EXPECT_FALSE(car.hitFromBehindFlag);
    EXPECT_EQ(car.carSpeed, 4);
}

TEST_F(ContactsTest, ShakeStartsOnlyWhenNoneRuns) {
    // Contacts sets shakeRunning itself when it asks for a shake, but it doesn't learn when the
    // shake is over; the scene has to clear the flag.
    EXPECT_TRUE(began(frontStrip(), opponent(2)).startShake);
    const ContactEffects second = began(frontStrip(), opponent(3, 1, 9));
    EXPECT_FALSE(second.startShake);
    EXPECT_TRUE(second.crashSound && second.vibrate && second.debris);
    // A later block overwrites the release speed of the earlier one, here 11.5 with 9.
    EXPECT_EQ(car.contactReleaseSpeed, 9);
    contact.shakeRunning = false;  // the scene's shake has ended
    EXPECT_TRUE(began(rearStrip(), opponent(4)).startShake);
}

TEST_F(ContactsTest, SurfaceAndPitLaneAreCountedPerFixture) {
    // The count starts at 1 for the piece under the grid slot and goes 2, 1, 0. With a plain flag,
    // the end of the old piece would put the car off the track while it is already on the next
    // one.
    began(frontStrip(), track(3));  // the next piece begins before the last one ends
    ended(frontStrip(), track(0));  // the piece under the grid slot
    EXPECT_EQ(car.onTrackCount, 1);
    ended(frontStrip(), track(3));
    EXPECT_EQ(car.onTrackCount, 0);
    began(frontStrip(), pit(0));
    began(frontStrip(), pit(1));
    ended(frontStrip(), pit(0));
    // Two fixtures of the pit lane began and one ended, so the car is still inside.
    EXPECT_EQ(car.pitLaneCount, 1);

    // Only the front strip counts.
    began(rearStrip(), track(5));
    began(opponent(2), track(5));
    began(opponent(2), wall());
    EXPECT_EQ(car.onTrackCount, 0);
    EXPECT_FALSE(car.blockedFlag);
}

TEST_F(ContactsTest, PitLaneWithABlownTyreHalvesTheTopSpeedOnEntry) {
    car.tyreBlown = true;
    car.topSpeed = 12.2 / 3;
    began(frontStrip(), pit(0));
    // Entry sets the car's speed to half its top speed: 12.2 / 3 is already the reduced value of
    // the blown tyre, so about 2.03 remains. Leaving the lane gives nothing back.
    EXPECT_EQ(car.carSpeed, 12.2 / 6);
    car.carSpeed = 5;
    ended(frontStrip(), pit(0));
    EXPECT_EQ(car.carSpeed, 5);
}

TEST_F(ContactsTest, LineCheckpointsAndPitSensorReachTheirHooks) {
    std::vector<std::string> calls;
    // A reference to the hooks inside contacts, so the functions assigned below take effect at
    // once.
    auto& hooks = contacts.hooks();
    hooks.playerCrossedLine = [&] { calls.push_back("player line"); };
    hooks.opponentCrossedLine = [&](int id) { calls.push_back("line " + std::to_string(id)); };
    hooks.playerCheckpoint = [&](int cp) { calls.push_back("player cp " + std::to_string(cp)); };
    hooks.opponentCheckpoint = [&](int id, int cp) {
        calls.push_back("cp " + std::to_string(id) + "/" + std::to_string(cp));
    };
    hooks.pitStopStart = [&] { calls.push_back("pit stop"); };
    hooks.spray = [&](int id, bool show) {
        calls.push_back("spray " + std::to_string(id) + (show ? " on" : " off"));
    };

    began(frontStrip(), startFinish());
    began(opponent(6, 0.4), startFinish());  // every crossing counts, finished or not
    began(frontStrip(), checkpoint(4));
    began(opponent(2), checkpoint(9));
    ended(frontStrip(), startFinish());  // ends of the line and checkpoints do nothing
    ended(opponent(2), checkpoint(9));
    began(rearStrip(), startFinish());  // only the front strip crosses
    began(frontStrip(), pitSensor());
    // The player's stop switches driving off here, which makes the model hold the car at 0, and
    // then the hook is told.
    EXPECT_FALSE(car.drivingEnabled);
    began(opponent(3), pitSensor());  // dry: the sprays are left alone

    // In the rain a spray goes off when its car reaches the pit sensor and comes back when it
    // leaves. The player's spray has id 1.
    contact.raining = true;
    began(opponent(3), pitSensor());
    ended(opponent(3), pitSensor());
    began(frontStrip(), pitSensor());
    ended(frontStrip(), pitSensor());

    // Ten calls for fifteen reports. The two player stops show that the rain adds the spray calls
    // and leaves the pit stop itself as it was, with the spray going off first.
    const std::vector<std::string> expected = {
        "player line", "line 6",     "player cp 4", "cp 2/9",   "pit stop",
        "spray 3 off", "spray 3 on", "spray 1 off", "pit stop", "spray 1 on"};
    EXPECT_EQ(calls, expected);
}

// The contacts and the driving model together: a wall stops the car, it backs off, and once the
// wall's contact ends it drives on; an opponent's release speed comes after the block.
TEST_F(ContactsTest, WallThenOpponentThroughTheDrivingModel) {
    // The model owns its own state, so the reports below are given that one and not the fixture's
    // car.
    CarModel model(kartTuning(1), 700, 900);
    CarState& driven = model.state();
    driven.carSpeed = 12.4;
    ContactReport hit{ContactPhase::Began, frontStrip(), wall()};
    contacts.handle(hit, driven, contact);
    model.step(0);
    // The wall sets the speed to 1 and the blocked step takes 3 off.
    EXPECT_EQ(driven.carSpeed, -2);
    // The same report is used again with its phase changed, so the bodies are sure to match the
    // begin.
    hit.phase = ContactPhase::Ended;
    contacts.handle(hit, driven, contact);
    model.step(0);
    EXPECT_NEAR(driven.carSpeed, -1.8, 1e-9);

    // Names the opponent first, the other way round from the wall report above.
    ContactReport block{ContactPhase::Began, opponent(2, 1, 11.9), frontStrip()};
    contacts.handle(block, driven, contact);
    model.step(0);  // blocked at -1.8: held
    EXPECT_NEAR(driven.carSpeed, -1.8, 1e-9);
    block.phase = ContactPhase::Ended;
    contacts.handle(block, driven, contact);
    model.step(0);
    // The release speed noted at the begin is taken up in one frame once the block is gone,
    // straight from -1.8 to 11.9.
    EXPECT_EQ(driven.carSpeed, 11.9);
}

}  // namespace
}  // namespace race::test
