// Overlap events of the physics wrapper, driven the way a race scene drives it: bodies built on
// display objects that the test moves frame by frame.
#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>
#include <ostream>
#include <tuple>

#include "engine/core/console.h"
#include "engine/physics/polygon.h"

namespace engine {
namespace {

// x0..x1, y0..y1 as a rectangle running clockwise on screen.
std::vector<double> rect(double x0, double y0, double x1, double y1) {
    // With y growing downwards these corners are top left, top right, bottom right and bottom
    // left, provided that x0 < x1 and y0 < y1.
    return {x0, y0, x1, y0, x1, y1, x0, y1};
}

// Reverses the order of the vertices but keeps each x before its y: 0,0, 4,0, 4,2, 0,2 becomes
// 0,2, 4,2, 4,0, 0,0. The outline is the same, the winding opposite. The number of coordinates has
// to be even.
std::vector<double> reversed(const std::vector<double>& shape) {
    std::vector<double> out;
    for (std::size_t i = shape.size(); i >= 2; i -= 2) {
        out.push_back(shape[i - 2]);
        out.push_back(shape[i - 1]);
    }
    return out;
}

FixtureDef polygon(std::vector<double> shape) {
    FixtureDef f;
    f.shape = std::move(shape);
    return f;
}

// The car's front strip: 14 wide, 4 deep, 14 to 18 ahead of the centre (nose towards -y).
const std::vector<double> kFrontStrip = rect(-7, -18, 7, -14);

// Tests keep the returned pointer and move the object through it; the body picks up the change at
// a later step. The 10 by 10 size plays no part in overlaps, which come from the fixtures.
std::shared_ptr<Rect> objectAt(double x, double y, double rotation = 0) {
    auto r = std::make_shared<Rect>(10, 10);
    r->x = x;
    r->y = y;
    r->rotation = rotation;
    return r;
}

// The defaulted comparison lets whole recordings be compared with an expected list, so order,
// frame, phase and fixture are checked together.
struct Seen {
    int frame;
    ContactPhase phase;
    int fixture;  // the fixture of the body named in the recorder
    bool operator==(const Seen&) const = default;
};

// googletest uses this to print a readable entry when two recordings differ.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << "{frame " << s.frame << ", "
              << (s.phase == ContactPhase::Began ? "began" : "ended") << ", fixture " << s.fixture
              << "}";
}

constexpr auto B = ContactPhase::Began;
constexpr auto E = ContactPhase::Ended;

class PhysicsTest : public ::testing::Test {
  protected:
    void SetUp() override { physics.start(); }

    // `frame` goes up before the world steps, so a listener sees the number of the step it is
    // called from. It also counts steps on a paused or stopped world, which is why recorded
    // numbers can have gaps.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            ++frame;
            physics.step();
        }
    }

    // Records every contact, as seen from the body named `name`.
    std::vector<Seen>& record(const std::string& name, OwnerId owner = kAppOwner) {
        // The listener and the caller keep a reference to this log. A deque leaves its elements in
        // place when another is added at the end, so earlier references stay good after a second
        // `record`; a vector could move them.
        auto& log = logs.emplace_back();
        physics.addCollisionListener(owner, [this, name, &log](const Contact& c) {
            // Contacts without the named body are ignored. The fixture noted is the one on that
            // body, so "Track" gives the piece number and "car" gives 0, as the car has one
            // fixture.
            if (c.bodyNamed(name)) log.push_back({frame, c.phase, c.fixtureNamed(name)});
        });
        return log;
    }

    // Remembers the sprite so that tests can move the car. A second call replaces `carSprite`,
    // after which the first car can no longer be moved through it.
    BodyPtr car(double x, double y, double rotation) {
        carSprite = objectAt(x, y, rotation);
        return physics.addBody(kAppOwner, carSprite, BodyType::Dynamic, {polygon(kFrontStrip)},
                               "car");
    }

    Physics physics;
    int frame = 0;
    std::shared_ptr<Rect> carSprite;
    std::deque<std::vector<Seen>> logs;
};

// A track body of three pieces around (100, 100): two squares sharing the edge x = 100 (the
// second wound the other way) and a pentagon further on with its tip at x = 260.
BodyPtr buildTrack(Physics& physics, OwnerId owner = kAppOwner) {
    // Coordinates are relative to the centre, so on screen the pieces cover x 50..100, 100..150
    // and 200..260. The gap from 150 to 200 lets the car leave the body before it meets the third
    // piece.
    std::vector<FixtureDef> pieces = {
        polygon(rect(-50, -40, 0, 40)),
        polygon(reversed(rect(0, -40, 50, 40))),
        polygon({100, -40, 150, -40, 160, 0, 150, 40, 100, 40}),
    };
    return physics.addBody(owner, objectAt(100, 100), BodyType::Static, pieces, "Track");
}

// Car centres for frames 1, 2, ...: from `start`, `speed` a frame.
std::vector<double> sweep(double start, double speedPerFrame, int frames) {
    // Starts one step past `start`: sweep(0.5, 3, 90) runs from 3.5 to 270.5.
    std::vector<double> xs;
    for (int k = 1; k <= frames; ++k) xs.push_back(start + speedPerFrame * k);
    return xs;
}

// The frames follow from the strip's ends. In the slow case its front is at 18.5 + 3k and first
// reaches 50 at k = 11 and 100 at k = 28, while its rear, at 14.5 + 3k, is past 100 at k = 29. In
// the fast case the strip goes from 93..97 in frame 8 to 103..107 in frame 9, so one piece begins
// and the other ends in the same step.
TEST_F(PhysicsTest, CarDrivenAcrossAPiecedBodyGetsOneBeganAndOneEndedPerPieceInTheRightFrames) {
    struct Case {
        const char* what;
        std::vector<double> carX;  // frame by frame; the strip spans carX + 14 .. carX + 18
        std::vector<Seen> expected;
    } cases[] = {
        // The strip straddles the shared edge for a frame: the second piece begins a frame
        // before the first ends.
        {"slow, straddles the shared edge",
         sweep(0.5, 3, 90),
         {{11, B, 0}, {28, B, 1}, {29, E, 0}, {46, E, 1}, {61, B, 2}, {82, E, 2}}},
        // The strip jumps over the shared edge in one frame: both come after the same step,
        // the beginning of the second piece first.
        {"fast, jumps the shared edge",
         sweep(-1, 10, 30),
         {{4, B, 0}, {9, B, 1}, {9, E, 0}, {14, E, 1}, {19, B, 2}, {25, E, 2}}},
        // Near piece 1 first, then into piece 0, then over the edge into piece 1: Box2D meets
        // the pair with piece 1 before the one with piece 0 here, and the beginning still comes
        // first.
        {"jumps back and forth", {138, 79, 89}, {{2, B, 0}, {3, B, 1}, {3, E, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Hides the fixture's own `physics`, so each case starts with an empty world and no
        // listeners from the case before.
        Physics physics;
        physics.start();
        buildTrack(physics);
        // Nose towards +x: the strip lies 14..18 ahead of the centre along x.
        auto sprite = objectAt(-100, 100, 90);
        physics.addBody(kAppOwner, sprite, BodyType::Dynamic, {polygon(kFrontStrip)}, "car");
        std::vector<Seen> seen;
        // Captured by reference, so the listener notes the frame being stepped. The loop below has
        // to count with this variable and not declare its own.
        int k = 0;
        physics.addCollisionListener(kAppOwner, [&](const Contact& contact) {
            // A failed assertion in a lambda leaves only that call, so the contact is not recorded
            // and the final comparison fails too.
            ASSERT_TRUE(contact.matches("Track", "car"));
            EXPECT_EQ(contact.fixtureNamed("car"), 0);
            seen.push_back({k, contact.phase, contact.fixtureNamed("Track")});
        });
        for (k = 1; k <= static_cast<int>(c.carX.size()); ++k) {
            sprite->x = c.carX[k - 1];
            physics.step();
        }
        EXPECT_EQ(seen, c.expected);
    }
}

TEST_F(PhysicsTest, BodyFollowsItsDisplayRotationClockwiseOnScreen) {
    struct Case {
        double rotation;
        // With y pointing down, 0 degrees is (0, -1) and a clockwise quarter turn gives (1, 0).
        // The values -90 and 450 check that angles outside 0..360 mean the same as 270 and 90.
        double aheadX, aheadY;  // the direction the nose points on screen
    } cases[] = {{0, 0, -1}, {90, 1, 0}, {180, 0, 1}, {270, -1, 0}, {-90, -1, 0}, {450, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation);
        Physics physics;
        physics.start();
        auto sprite = objectAt(300, 300);
        auto body =
            physics.addBody(kAppOwner, sprite, BodyType::Dynamic, {polygon(kFrontStrip)}, "car");
        // Puts a 2 by 2 square 16 from the centre, in the middle of the strip's 14..18. At 90
        // degrees the one ahead is at (316, 300) and the one behind at (284, 300), so a turn the
        // wrong way would hit the wrong probe.
        auto probe = [&](double side) {
            double px = 300 + side * 16 * c.aheadX, py = 300 + side * 16 * c.aheadY;
            return physics.addBody(kAppOwner, objectAt(px, py), BodyType::Static,
                                   {polygon(rect(-1, -1, 1, 1))}, "probe");
        };
        auto ahead = probe(1), behind = probe(-1);
        // Set only after the body was added, so the step has to read the angle from the display
        // object again.
        sprite->rotation = c.rotation;
        physics.step();
        EXPECT_TRUE(physics.overlapping(*body, *ahead));
        EXPECT_FALSE(physics.overlapping(*body, *behind));
    }
}

TEST_F(PhysicsTest, PauseHoldsEveryEventUntilTheWorldRunsAgain) {
    auto track = buildTrack(physics);
    auto body = car(0, 100, 90);
    auto& seen = record("Track");
    physics.pause();
    carSprite->x = 40;  // strip at 54..58: inside piece 0
    step(5);
    EXPECT_TRUE(seen.empty());
    // The sprite is already inside the piece, but overlaps are worked out by steps, and a paused
    // world does not take any.
    EXPECT_FALSE(physics.overlapping(*body, *track));
    // `start()` also ends a pause. The five paused steps have used frames 1 to 5, so the contact
    // is reported in frame 6.
    physics.start();
    step();
    EXPECT_EQ(seen, (std::vector<Seen>{{6, B, 0}}));

    // A removal while paused is reported once the world runs again.
    physics.pause();
    // Frames 7 to 9 pass while paused, so the end of this overlap is reported in frame 10.
    physics.removeBody(body);
    step(3);
    EXPECT_EQ(seen.size(), 1u);
    physics.start();
    step();
    EXPECT_EQ(seen, (std::vector<Seen>{{6, B, 0}, {10, E, 0}}));
}

TEST_F(PhysicsTest, CategoryAndMaskBitsAndBodyKindsDecideWhichPairsOverlap) {
    // A pair overlaps only if each side's mask contains the other side's category: for "A masks B
    // out", 0xFFFB & 0x0004 is 0. One refusal is enough. The row with 0x8000 needs all 16 bits to
    // be kept without a sign. Apart from the bits, at least one body has to be dynamic.
    struct Case {
        const char* what;
        std::uint16_t categoryA, maskA, categoryB, maskB;
        BodyType typeA, typeB;
        bool overlap;
    } cases[] = {
        {"defaults", 0x0001, 0xFFFF, 0x0001, 0xFFFF, BodyType::Dynamic, BodyType::Static, true},
        {"different categories", 0x0002, 0xFFFF, 0x0004, 0xFFFF, BodyType::Dynamic,
         BodyType::Static, true},
        {"A masks B out", 0x0002, 0xFFFB, 0x0004, 0xFFFF, BodyType::Dynamic, BodyType::Static,
         false},
        {"B masks A out", 0x0002, 0xFFFF, 0x0004, 0xFFFD, BodyType::Dynamic, BodyType::Static,
         false},
        {"top bit only", 0x8000, 0x0001, 0x0001, 0x8000, BodyType::Dynamic, BodyType::Static, true},
        {"empty mask", 0x0001, 0x0000, 0x0001, 0xFFFF, BodyType::Dynamic, BodyType::Dynamic, false},
        {"two dynamic", 0x0001, 0xFFFF, 0x0001, 0xFFFF, BodyType::Dynamic, BodyType::Dynamic, true},
        {"kinematic and dynamic", 0x0001, 0xFFFF, 0x0001, 0xFFFF, BodyType::Kinematic,
         BodyType::Dynamic, true},
        {"kinematic and static: never paired", 0x0001, 0xFFFF, 0x0001, 0xFFFF, BodyType::Kinematic,
         BodyType::Static, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Physics physics;
        physics.start();
        auto fixture = [](std::uint16_t category, std::uint16_t mask) {
            FixtureDef f = polygon(rect(-5, -5, 5, 5));
            f.categoryBits = category;
            f.maskBits = mask;
            return f;
        };
        // This square covers 45..55 both ways and the other covers 48..58 by 47..57. They always
        // intersect, so only the bits and body types can keep them apart.
        auto a = physics.addBody(kAppOwner, objectAt(50, 50), c.typeA,
                                 {fixture(c.categoryA, c.maskA)}, "a");
        auto b = physics.addBody(kAppOwner, objectAt(53, 52), c.typeB,
                                 {fixture(c.categoryB, c.maskB)}, "b");
        int began = 0;
        physics.addCollisionListener(kAppOwner, [&](const Contact& contact) {
            if (contact.phase == ContactPhase::Began) ++began;
        });
        physics.step();
        EXPECT_EQ(began, c.overlap ? 1 : 0);
        EXPECT_EQ(physics.overlapping(*a, *b), c.overlap);
    }
}

TEST_F(PhysicsTest, FaultyFixtureIsReportedAndSkippedAndTheOthersKeepTheirIndex) {
    // The nonagon is a regular shape on a circle of radius 10, wrong in nothing but its number of
    // vertices.
    std::vector<double> nonagon, pentagram;
    for (int i = 0; i < 9; ++i) {
        nonagon.push_back(10 * std::cos(2 * std::numbers::pi * i / 9));
        nonagon.push_back(10 * std::sin(2 * std::numbers::pi * i / 9));
    }
    // 2 * i % 5 visits the points 0, 2, 4, 1, 3. The outline turns the same way at each corner, so
    // a test of the turns alone would take it for convex; only its crossing edges give it away.
    for (int i = 0; i < 5; ++i) {
        pentagram.push_back(10 * std::cos(2 * std::numbers::pi * (2 * i % 5) / 5));
        pentagram.push_back(10 * std::sin(2 * std::numbers::pi * (2 * i % 5) / 5));
    }
    FixtureDef zeroCircle;
    zeroCircle.radius = 0;
    // `fault` is a piece of the expected console text, so each shape has to be turned down for its
    // own reason and not by some other check that happens to come first.
    struct Case {
        const char* what;
        FixtureDef bad;
        const char* fault;
    } cases[] = {
        {"two vertices", polygon({0, 0, 10, 0}), "2 vertices (3 to 8 allowed)"},
        {"nine vertices", polygon(nonagon), "9 vertices"},
        {"odd coordinates", polygon({0, 0, 10, 0, 10}), "odd number of coordinates"},
        {"concave", polygon({0, 0, 10, 5, 0, 10, 3, 5}), "not convex"},
        {"bow tie", polygon({0, 0, 10, 10, 10, 0, 0, 10}), "not convex"},
        {"star", polygon(pentagram), "edges cross"},
        {"vertex on an edge", polygon({0, 0, 5, 0, 10, 0, 10, 10, 0, 10}), "on one line"},
        {"all on one line", polygon({0, 0, 5, 0, 10, 0}), "on one line"},
        {"repeated vertex", polygon({0, 0, 10, 0, 10, 0.05, 10, 10}), "coincide"},
        {"not a number", polygon({0, 0, 10, 0, std::nan(""), 10}), "finite"},
        {"sliver", polygon({0, 0, 0.3, 0, 0, 0.3}), "area too small"},
        {"circle of radius 0", zeroCircle, "radius"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Physics physics;
        physics.start();
        ConsoleCapture console;
        auto track = physics.addBody(kAppOwner, objectAt(0, 0), BodyType::Static,
                                     {c.bad, polygon(rect(-20, -20, 20, 20))}, "Track");
        ASSERT_TRUE(track);
        // Only the good fixture is counted, yet it keeps number 1, its place in the list that was
        // passed in. Listeners tell pieces apart by that number, so a skipped one must not shift
        // those after it.
        EXPECT_EQ(track->fixtureCount(), 1);
        // One fault gives one line, even where a shape breaks more than one rule.
        ASSERT_EQ(console.lines().size(), 1u);
        EXPECT_TRUE(console.contains("body \"Track\" fixture 0 skipped: ")) << console.lines()[0];
        EXPECT_TRUE(console.contains(c.fault)) << console.lines()[0];

        std::vector<int> fixtures;
        physics.addCollisionListener(kAppOwner, [&](const Contact& contact) {
            fixtures.push_back(contact.fixtureNamed("Track"));
        });
        // The strip, 14 to 18 above the centre, lies wholly inside the 40 by 40 square.
        physics.addBody(kAppOwner, objectAt(0, 0), BodyType::Dynamic, {polygon(kFrontStrip)},
                        "car");
        physics.step();
        EXPECT_EQ(fixtures, (std::vector<int>{1}));
    }
}

TEST(CheckPolygon, GivesTheWindingAsTheSignOfTheArea) {
    // The size is the true area, 4 * 2 = 8, and the sign tells the winding. Either winding is
    // accepted.
    EXPECT_DOUBLE_EQ(checkPolygon(rect(0, 0, 4, 2)).signedArea, 8);  // clockwise on screen
    EXPECT_DOUBLE_EQ(checkPolygon(reversed(rect(0, 0, 4, 2))).signedArea, -8);
    EXPECT_TRUE(checkPolygon(reversed(rect(0, 0, 4, 2))).ok());
}

TEST_F(PhysicsTest, CarThatStoodStillForLongStillReportsWhenMovedAgain) {
    for (BodyType partner : {BodyType::Static, BodyType::Dynamic}) {
        SCOPED_TRACE(partner == BodyType::Static ? "static partner" : "dynamic partner");
        Physics physics;
        physics.start();
        physics.addBody(kAppOwner, objectAt(100, 100), partner, {polygon(rect(-20, -20, 20, 20))},
                        "Track");
        auto sprite = objectAt(0, 100, 90);
        physics.addBody(kAppOwner, sprite, BodyType::Dynamic, {polygon(kFrontStrip)}, "car");
        std::vector<ContactPhase> seen;
        physics.addCollisionListener(
            kAppOwner, [&](const Contact& contact) { seen.push_back(contact.phase); });
        // Box2D can put a resting body to sleep and then leaves its pairs alone. The long wait
        // gives it every chance to do so before the sprite is moved; the strip is at 14..18 and
        // the partner starts at 80.
        for (int i = 0; i < 300; ++i) physics.step();  // ten seconds standing still
        EXPECT_TRUE(seen.empty());
        sprite->x = 80;  // strip at 94..98
        physics.step();
        EXPECT_EQ(seen, (std::vector<ContactPhase>{B}));
        // The second wait is spent overlapping. It must not report the beginning again, and the
        // end still has to come once the car goes back.
        for (int i = 0; i < 300; ++i) physics.step();
        sprite->x = 0;
        physics.step();
        EXPECT_EQ(seen, (std::vector<ContactPhase>{B, E}));
    }
}

TEST_F(PhysicsTest, AngularVelocityTurnsTheDisplayObjectAndTheBodyWithIt) {
    struct Case {
        BodyType type;
        double degreesPerSecond;
        // Starts at 10 degrees, so 100 degrees per second gives 110 and -100 gives -90. A static
        // body ignores the velocity and stays at 10.
        double rotationAfterOneSecond;
    } cases[] = {{BodyType::Dynamic, 100, 110},
                 {BodyType::Dynamic, -100, -90},
                 {BodyType::Kinematic, 100, 110},
                 {BodyType::Static, 100, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degreesPerSecond);
        Physics physics;
        physics.start();
        auto sprite = objectAt(0, 0, 10);
        auto target = physics.addBody(kAppOwner, sprite, c.type, {polygon(kFrontStrip)}, "Target");
        target->setAngularVelocity(c.degreesPerSecond);
        // Thirty steps make up one second, so each step turns the object by a thirtieth of its
        // speed.
        for (int i = 0; i < 30; ++i) physics.step();
        EXPECT_NEAR(sprite->rotation, c.rotationAfterOneSecond, 1e-3);
    }

    // A quarter turn brings the strip from above the centre to its right.
    auto sprite = objectAt(0, 0, 0);
    auto target =
        physics.addBody(kAppOwner, sprite, BodyType::Dynamic, {polygon(kFrontStrip)}, "Target");
    // The square covers x 15..17 and y -1..1, the middle of the strip once that has turned by 90
    // degrees.
    auto right = physics.addBody(kAppOwner, objectAt(16, 0), BodyType::Static,
                                 {polygon(rect(-1, -1, 1, 1))}, "probe");
    target->setAngularVelocity(100);
    step();
    EXPECT_FALSE(physics.overlapping(*target, *right));
    // Overlaps are found at the start of a step, at the angle the display object had then: the
    // 28th step tests 27 * 100 / 30 = 90 degrees and turns the object on to 93.33.
    step(27);
    EXPECT_NEAR(sprite->rotation, 93.33, 0.01);
    EXPECT_TRUE(physics.overlapping(*target, *right));
}

TEST_F(PhysicsTest, BodyRemovedByAListenerStaysUntilTheListenersAreDoneThenReportsItsEnds) {
    auto track = buildTrack(physics);
    // The pieces share the edge x = 100, so a strip that starts there touches both and one step
    // delivers two beginnings.
    auto body = car(86, 100, 90);  // strip at 100..104 touches pieces 0 and 1
    std::vector<std::tuple<int, ContactPhase, int, bool>> seen;
    physics.addCollisionListener(kAppOwner, [&](const Contact& contact) {
        seen.emplace_back(frame, contact.phase, contact.fixtureNamed("Track"),
                          contact.bodyNamed("Track")->alive());
        if (contact.phase == B) {
            // Removing the body from inside a listener is put off until all contacts of this step
            // have been delivered. The second beginning therefore still finds the body alive.
            physics.removeBody(track);
            physics.removeBody(track);  // twice is harmless
        }
    });
    step();
    ASSERT_EQ(seen.size(), 2u);  // the second began still came, with the body alive
    EXPECT_TRUE(std::get<3>(seen[0]) && std::get<3>(seen[1]));
    // By the time `step` returns the removal is done, and only the car is left in the world.
    EXPECT_FALSE(track->alive());
    EXPECT_EQ(physics.bodyCount(), 1);

    // The ends come with the next step. The contact still names the removed body and its pieces,
    // though `alive()` is now false.
    step();
    ASSERT_EQ(seen.size(), 4u);
    std::vector<int> ended = {std::get<2>(seen[2]), std::get<2>(seen[3])};
    // The test leaves open which of the two ends comes first.
    std::sort(ended.begin(), ended.end());
    EXPECT_EQ(ended, (std::vector<int>{0, 1}));
    for (int i = 2; i < 4; ++i) {
        EXPECT_EQ(std::get<0>(seen[i]), 2);
        EXPECT_EQ(std::get<1>(seen[i]), E);
        EXPECT_FALSE(std::get<3>(seen[i]));
    }
    // Further movement must not bring a second end for overlaps that were already closed by the
    // removal.
    carSprite->x = 150;
    step(3);
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_FALSE(physics.overlapping(*body, *track));
}

TEST_F(PhysicsTest, ListenersAddedOrRemovedWhileListenersRunChangeOnlyLaterCalls) {
    buildTrack(physics);
    car(86, 100, 90);  // two began contacts in the first step
    int first = 0, second = 0, late = 0;
    // Declared before the listener is added because the lambda reads it by reference, at a time
    // when the assignment has long been made.
    ListenerId firstId = 0;
    firstId = physics.addCollisionListener(kAppOwner, [&](const Contact&) {
        ++first;
        // The listener removes itself in the middle of its own call and then goes on using its
        // captures, so its closure has to outlive the call.
        physics.removeCollisionListener(firstId);
        physics.addCollisionListener(kAppOwner, [&](const Contact&) { ++late; });
    });
    physics.addCollisionListener(kAppOwner, [&](const Contact&) { ++second; });
    step();
    // The step has two contacts. The removed listener misses the second one, and the listener
    // added during the first is not called until the next step.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(late, 0);
    // The strip moves to 314..318, beyond the tip at 260, which ends both overlaps. The remaining
    // two listeners get two calls each.
    carSprite->x = 300;
    step();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 4);
    EXPECT_EQ(late, 2);
}

TEST_F(PhysicsTest, RemoveOwnerTakesItsBodiesAndListenersAndEndsTheirOverlaps) {
    // The track and one listener belong to this owner; the wall, the car and the other listener
    // belong to the application and have to survive its removal.
    const OwnerId scene = 7;
    buildTrack(physics, scene);
    auto wall = physics.addBody(kAppOwner, objectAt(100, 200), BodyType::Static,
                                {polygon(rect(-50, -10, 50, 10))}, "HitStop");
    auto body = car(40, 100, 90);  // strip at 54..58: piece 0
    auto& sceneSeen = record("Track", scene);
    auto& appSeen = record("car");
    step();
    EXPECT_EQ(sceneSeen, (std::vector<Seen>{{1, B, 0}}));

    physics.removeOwner(scene);
    // The wall and the car.
    EXPECT_EQ(physics.bodyCount(), 2);
    carSprite->x = 100;
    carSprite->y = 215;  // strip at y 197..201: onto the wall in the same step
    carSprite->rotation = 0;
    step();
    // The removal's end comes first, then the step's own contact.
    EXPECT_EQ(appSeen, (std::vector<Seen>{{1, B, 0}, {2, E, 0}, {2, B, 0}}));
    // The scene's listener went with its owner, so it does not hear the end of the overlap that
    // its own track had.
    EXPECT_EQ(sceneSeen.size(), 1u);
    EXPECT_TRUE(physics.overlapping(*body, *wall));
}

TEST_F(PhysicsTest, StopDropsBodiesAndQueuedContactsWithoutReporting) {
    buildTrack(physics);
    auto body = car(40, 100, 90);
    auto& seen = record("car");
    step();
    // Shows the difference to `removeOwner` and to a pause: an end that is already queued is lost
    // when the world stops.
    physics.removeBody(body);  // its end is queued ...
    physics.stop();            // ... and dropped here
    EXPECT_EQ(physics.bodyCount(), 0);
    EXPECT_FALSE(physics.started());
    // Stepping a stopped world does nothing, but the test's own counter moves on to frame 2.
    step();

    ConsoleCapture console;
    // `addBody` returns an empty pointer and writes a console line when there is no world, so
    // callers have to check the result.
    EXPECT_FALSE(car(40, 100, 90));
    EXPECT_TRUE(console.contains("body \"car\" not added: the world is not started"));

    physics.start();
    buildTrack(physics);
    car(40, 100, 90);
    step();
    // The listener from before the stop is still registered and hears the new world in frame 3.
    // There is no end between the two beginnings, so a listener that counts overlaps has to start
    // over after a stop.
    EXPECT_EQ(seen, (std::vector<Seen>{{1, B, 0}, {3, B, 0}}));
}

}  // namespace
}  // namespace engine
