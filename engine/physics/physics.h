// Physics: Box2D used only to learn which bodies overlap.
//
// Every fixture is a sensor and gravity is zero, so the engine exerts no forces. Bodies are built
// on display objects and follow them: before each step every body takes its transform from its
// display object's x, y and rotation (relative to the object's parent, normally the scene's world
// group), so a scene moves a body by moving its display object. The one motion the engine makes is
// an angular velocity, which turns the display object after the step.
//
// Overlaps are reported per fixture pair as Began and Ended contacts. Box2D calls back in the
// middle of its step, where nothing may be changed, so the calls are queued and handed to the
// collision listeners after the step, in the order they happened. The changes of one step are
// simultaneous (a pair changes at most once a step); they are handed out every Began before any
// Ended, so that a count of the pieces a body touches stays above zero while it passes from
// one piece to the next. Removing a body while listeners run is deferred until they are done.
//
// Removing a body that overlaps others reports an Ended contact for every pair it was in, so that
// a listener counting Began against Ended for a pair always comes back to zero. Those contacts are
// delivered with the next step's contacts, ahead of them; the Contact holds the removed body alive
// until then (Body::alive() says it is gone). stop() drops everything without reporting.
//
// Box2D only pairs two bodies when at least one of them is Dynamic: a Static or Kinematic body
// never reports an overlap with another Static or Kinematic body. Give moving bodies the
// Dynamic kind; a body that never moves is cheapest as Static.
//
// Overlaps are exact: polygons get no skin, so pieces that only share an edge touch, and a body
// lying on that edge overlaps both.
//
// Content points are converted to metres inside the wrapper; callers only ever see points,
// degrees clockwise on screen and degrees per second.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/owner.h"
#include "engine/display/display.h"

class b2Body;

namespace engine {

class Physics;

enum class BodyType { Static, Dynamic, Kinematic };

struct FixtureDef {
    // Polygon: flat x1, y1, x2, y2, ... in content points, offsets from the body's origin in its
    // display object's own frame (before rotation; the object's scale is not applied). 3 to 8
    // vertices, strictly convex, either winding (see checkPolygon). A faulty polygon gives a
    // console line and the fixture is skipped.
    // Circle (radius set): empty for a circle centred on the body's origin, or one x, y pair.
    std::vector<double> shape;
    double density = 1;                   // mass per square metre; only sets the body's mass, >= 0
    double friction = 0;                  // kept for completeness; sensors feel no friction
    double bounce = 0;                    // restitution, as above
    std::uint16_t categoryBits = 0x0001;  // the categories this fixture belongs to
    std::uint16_t maskBits = 0xFFFF;      // the categories it overlaps with
    std::optional<double> radius;         // content points; set for a circle fixture
};

// A body of the world, handed out by Physics::addBody. The fields at the top belong to the game.
class Body : public std::enable_shared_from_this<Body> {
  public:
    std::string name;             // the game's tag (`myName`: "Track", "car", "othercar", ...)
    int id = 0;                   // the game's integer id (`CarID`, a checkpoint number), default 0
    std::intptr_t userValue = 0;  // for the game's own use (e.g. `myID`), default 0
    void* userData = nullptr;     // for the game's own use, never touched here, default null

    std::uint64_t handle() const { return handle_; }  // unique in its Physics, never reused
    OwnerId owner() const { return owner_; }
    BodyType type() const { return type_; }
    const std::shared_ptr<DisplayObject>& display() const { return display_; }
    // Fixtures actually made (skipped faulty ones are not counted).
    int fixtureCount() const { return fixtureCount_; }
    // False once the body is removed or its world stopped; a dead body never overlaps anything.
    bool alive() const { return b2body_ != nullptr; }

    // Turns the body, and with it its display object, at this rate from the next step on: each
    // step finds overlaps at the display object's rotation, then adds the step's turn to it.
    // Positive turns clockwise on screen. Ignored by Static bodies. Box2D turns a body at most a
    // quarter turn a step (2700 degrees a second at 30 steps a second).
    void setAngularVelocity(double degreesPerSecond);
    double angularVelocity() const { return angularVelocityDegPerSec_; }  // degrees per second

    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;
    ~Body();

  private:
    friend class Physics;
    Body() = default;

    std::uint64_t handle_ = 0;
    OwnerId owner_ = kAppOwner;
    BodyType type_ = BodyType::Static;
    std::shared_ptr<DisplayObject> display_;
    int fixtureCount_ = 0;
    double angularVelocityDegPerSec_ = 0;
    b2Body* b2body_ = nullptr;
    bool removalPending_ = false;
    bool badTransformReported_ = false;
    // The display transform last handed to Box2D, so that bodies that stand still (a track outline)
    // are not moved in the broad phase every step.
    double appliedX_ = 0, appliedY_ = 0, appliedRotation_ = 0;
};

using BodyPtr = std::shared_ptr<Body>;

enum class ContactPhase { Began, Ended };

// One overlap event of a fixture pair. Fixture indices are positions in the FixtureDef list given
// to addBody (skipped fixtures keep their place, so indices match the caller's list).
struct Contact {
    ContactPhase phase = ContactPhase::Began;
    BodyPtr bodyA, bodyB;
    int fixtureA = -1, fixtureB = -1;

    // Whether the two bodies carry these two names, in either order.
    bool matches(std::string_view nameOne, std::string_view nameTwo) const;
    // The body carrying `name` (A when both do), or null; and its fixture index, or -1.
    Body* bodyNamed(std::string_view name) const;
    int fixtureNamed(std::string_view name) const;
};

using CollisionListener = std::function<void(const Contact&)>;
using ListenerId = std::uint64_t;

class Physics {
  public:
    // One step of the world: one frame.
    static constexpr double kStepSeconds = 1.0 / 30;

    Physics();
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    // Makes the world (zero gravity) when there is none, and ends a pause.
    void start();
    // Steps do nothing until start(): no body follows its display object and no contact is
    // reported. Contacts already queued wait.
    void pause();
    // Removes every body without reporting contacts and drops the world and queued contacts.
    // Listeners stay. Called while listeners run, it happens once they are done and the rest of
    // that step's contacts are dropped.
    void stop();
    bool started() const;
    bool paused() const { return paused_; }

    // One frame: bodies follow their display objects, Box2D steps kStepSeconds, turning bodies
    // turn their display objects, then the queued contacts go to the listeners, then removals
    // asked for by listeners are done.
    void step();

    // Builds a body on `display` (not null). Returns null, with a console line, when the world is
    // not started. `name` fills Body::name and names the body in console lines.
    BodyPtr addBody(OwnerId owner, std::shared_ptr<DisplayObject> display, BodyType type,
                    const std::vector<FixtureDef>& fixtures, std::string name = {});
    // Removes a body (no-op when already removed); deferred while listeners run.
    void removeBody(const BodyPtr& body);
    // Removes every body and collision listener of `owner` (a scene being left).
    void removeOwner(OwnerId owner);
    // Bodies alive now (a removal waiting for the listeners to finish still counts).
    int bodyCount() const;

    // Listeners are called in the order they were added. One added while listeners run hears
    // from the next step on; one removed is never called again.
    ListenerId addCollisionListener(OwnerId owner, CollisionListener listener);
    void removeCollisionListener(ListenerId id);

    // Whether some fixture of `a` overlaps some fixture of `b` as of the last step.
    bool overlapping(const Body& a, const Body& b) const;

  private:
    struct World;
    struct ListenerEntry {
        ListenerId id;
        OwnerId owner;
        CollisionListener fn;
        bool active;
    };

    void removeNow(const BodyPtr& body);
    void followDisplay(Body& body);
    void dispatch();
    void dropWorld();

    std::unique_ptr<World> world_;
    bool paused_ = false;
    bool dispatching_ = false;
    bool stopAfterDispatch_ = false;
    std::uint64_t nextBodyHandle_ = 1;
    ListenerId nextListenerId_ = 1;
    std::vector<BodyPtr> bodies_;            // alive bodies, in the order they were added
    std::vector<BodyPtr> deferredRemovals_;  // asked for while listeners ran
    std::deque<ListenerEntry> listeners_;    // a deque: a listener may add one while it runs
    std::vector<Contact> pending_;           // filled by Box2D's callbacks and by removals
    std::vector<Contact> delivering_;        // the batch the listeners are being given
};

}  // namespace engine
