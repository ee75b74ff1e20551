#include "engine/physics/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include "engine/core/console.h"
#include "engine/physics/polygon.h"

namespace engine {

namespace {

// Box2D is tuned for bodies of 0.1 to 10 metres. A car strip of 14 points is half a metre and a
// 2000-point track 67 metres at this scale.
constexpr double kPointsPerMetre = 30;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
constexpr double kDegToRad = std::numbers::pi / 180;

// Box2D merges polygon vertices closer than half its linear slop; ours must stay clear of that.
static_assert(kMinVertexSpacing / kPointsPerMetre > b2_linearSlop);
static_assert(kMaxPolygonVertices == b2_maxPolygonVertices);

float toMetres(double points) {
    return static_cast<float>(points / kPointsPerMetre);
}

// Box2D's angle turns counter-clockwise with y up; in our y-down world the same matrix turns
// clockwise on screen, so degrees clockwise map to radians without a change of sign. The angle is
// reduced to one turn first so that float keeps its precision on a body that spins for long.
float toRadians(double degreesClockwise) {
    return static_cast<float>(std::remainder(degreesClockwise, 360.0) * kDegToRad);
}

b2BodyType toB2(BodyType type) {
    switch (type) {
        case BodyType::Static:
            return b2_staticBody;
        case BodyType::Kinematic:
            return b2_kinematicBody;
        case BodyType::Dynamic:
            break;
    }
    return b2_dynamicBody;
}

std::string bodyLabel(const std::string& name) {
    return name.empty() ? std::string("body") : "body \"" + name + "\"";
}

bool finiteTransform(const DisplayObject& d) {
    return std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.rotation);
}

}  // namespace

// Box2D's world and the listener that queues its overlap calls.
struct Physics::World : public b2ContactListener {
    explicit World(std::vector<Contact>& out) : world(b2Vec2(0, 0)), pending(out) {
        world.SetContactListener(this);
    }
    ~World() override { world.SetContactListener(nullptr); }

    void BeginContact(b2Contact* contact) override { record(contact, ContactPhase::Began); }
    void EndContact(b2Contact* contact) override { record(contact, ContactPhase::Ended); }

    void record(b2Contact* contact, ContactPhase phase) {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        auto* a = reinterpret_cast<Body*>(fa->GetBody()->GetUserData().pointer);
        auto* b = reinterpret_cast<Body*>(fb->GetBody()->GetUserData().pointer);
        std::vector<Contact>& out =
            !stepping ? pending : (phase == ContactPhase::Began ? stepBegan : stepEnded);
        Contact& c = out.emplace_back();
        c.phase = phase;
        c.bodyA = a->shared_from_this();
        c.bodyB = b->shared_from_this();
        c.fixtureA = static_cast<int>(fa->GetUserData().pointer);
        c.fixtureB = static_cast<int>(fb->GetUserData().pointer);
    }

    // Runs one Box2D step. Within a step every fixture pair changes at most once and all
    // changes are simultaneous, so the step's contacts are queued Began first, then Ended: a
    // listener counting the pieces a car touches never sees a false zero while the car passes
    // from one piece to the next in one frame. Each group keeps Box2D's order.
    void step() {
        stepping = true;
        world.Step(static_cast<float>(Physics::kStepSeconds), kVelocityIterations,
                   kPositionIterations);
        stepping = false;
        for (auto* group : {&stepBegan, &stepEnded}) {
            std::move(group->begin(), group->end(), std::back_inserter(pending));
            group->clear();
        }
    }

    b2World world;
    std::vector<Contact>& pending;
    std::vector<Contact> stepBegan, stepEnded;
    bool stepping = false;
};

Body::~Body() = default;

void Body::setAngularVelocity(double degreesPerSecond) {
    if (type_ == BodyType::Static || !std::isfinite(degreesPerSecond)) return;
    angularVelocityDegPerSec_ = degreesPerSecond;
    if (b2body_) b2body_->SetAngularVelocity(static_cast<float>(degreesPerSecond * kDegToRad));
}

bool Contact::matches(std::string_view nameOne, std::string_view nameTwo) const {
    if (!bodyA || !bodyB) return false;
    return (bodyA->name == nameOne && bodyB->name == nameTwo) ||
           (bodyA->name == nameTwo && bodyB->name == nameOne);
}

Body* Contact::bodyNamed(std::string_view name) const {
    if (bodyA && bodyA->name == name) return bodyA.get();
    if (bodyB && bodyB->name == name) return bodyB.get();
    return nullptr;
}

int Contact::fixtureNamed(std::string_view name) const {
    if (bodyA && bodyA->name == name) return fixtureA;
    if (bodyB && bodyB->name == name) return fixtureB;
    return -1;
}

Physics::Physics() {
    pending_.reserve(64);
    delivering_.reserve(64);
}

Physics::~Physics() {
    dropWorld();
}

void Physics::start() {
    if (!world_) world_ = std::make_unique<World>(pending_);
    paused_ = false;
}

void Physics::pause() {
    if (world_) paused_ = true;
}

void Physics::stop() {
    if (dispatching_) {
        stopAfterDispatch_ = true;
        return;
    }
    dropWorld();
}

bool Physics::started() const {
    return world_ != nullptr;
}

void Physics::dropWorld() {
    // The world frees its bodies itself; Box2D reports nothing while it is torn down.
    for (auto& body : bodies_) body->b2body_ = nullptr;
    bodies_.clear();
    deferredRemovals_.clear();
    world_.reset();
    pending_.clear();
    paused_ = false;
}

void Physics::followDisplay(Body& body) {
    const DisplayObject& d = *body.display_;
    if (d.x == body.appliedX_ && d.y == body.appliedY_ && d.rotation == body.appliedRotation_)
        return;
    if (!finiteTransform(d)) {
        if (!body.badTransformReported_)
            console("physics: " + bodyLabel(body.name) +
                    " keeps its last place: its display object's position or rotation is not a "
                    "finite number");
        body.badTransformReported_ = true;
        return;
    }
    body.b2body_->SetTransform(b2Vec2(toMetres(d.x), toMetres(d.y)), toRadians(d.rotation));
    body.appliedX_ = d.x;
    body.appliedY_ = d.y;
    body.appliedRotation_ = d.rotation;
}

void Physics::step() {
    if (!world_ || paused_) return;
    if (dispatching_) {
        console("physics: step asked for by a collision listener; ignored");
        return;
    }
    for (auto& body : bodies_) followDisplay(*body);
    world_->step();
    for (auto& body : bodies_) {
        if (body->type_ == BodyType::Static || body->angularVelocityDegPerSec_ == 0) continue;
        // Box2D's own velocity, which it may have capped.
        double degrees = body->b2body_->GetAngularVelocity() / kDegToRad * kStepSeconds;
        body->display_->rotation += degrees;
    }
    dispatch();
}

void Physics::dispatch() {
    delivering_.swap(pending_);
    dispatching_ = true;
    // Listeners added from here on hear from the next step.
    const std::size_t listenerCount = listeners_.size();
    for (const Contact& contact : delivering_) {
        for (std::size_t i = 0; i < listenerCount && !stopAfterDispatch_; ++i) {
            if (listeners_[i].active) listeners_[i].fn(contact);
        }
        if (stopAfterDispatch_) break;
    }
    delivering_.clear();
    dispatching_ = false;
    std::erase_if(listeners_, [](const ListenerEntry& e) { return !e.active; });

    if (stopAfterDispatch_) {
        stopAfterDispatch_ = false;
        dropWorld();
        return;
    }
    std::vector<BodyPtr> removals;
    removals.swap(deferredRemovals_);
    for (auto& body : removals) removeNow(body);
}

BodyPtr Physics::addBody(OwnerId owner, std::shared_ptr<DisplayObject> display, BodyType type,
                         const std::vector<FixtureDef>& fixtures, std::string name) {
    if (!world_) {
        console("physics: " + bodyLabel(name) + " not added: the world is not started");
        return nullptr;
    }
    if (!display) {
        console("physics: " + bodyLabel(name) + " not added: it has no display object");
        return nullptr;
    }
    BodyPtr body(new Body());
    body->name = std::move(name);
    body->handle_ = nextBodyHandle_++;
    body->owner_ = owner;
    body->type_ = type;
    body->display_ = std::move(display);

    const DisplayObject& d = *body->display_;
    b2BodyDef def;
    def.type = toB2(type);
    if (finiteTransform(d)) {
        def.position.Set(toMetres(d.x), toMetres(d.y));
        def.angle = toRadians(d.rotation);
        body->appliedX_ = d.x;
        body->appliedY_ = d.y;
        body->appliedRotation_ = d.rotation;
    } else {
        // followDisplay reports it and keeps trying.
        body->appliedX_ = body->appliedY_ = body->appliedRotation_ = std::nan("");
    }
    // The scene moves its bodies itself; a sleeping body would stop reporting overlaps.
    def.allowSleep = false;
    def.awake = true;
    def.gravityScale = 0;
    def.userData.pointer = reinterpret_cast<std::uintptr_t>(body.get());
    body->b2body_ = world_->world.CreateBody(&def);

    const std::string label = bodyLabel(body->name);
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        const FixtureDef& f = fixtures[i];
        auto skip = [&](const std::string& why) {
            console("physics: " + label + " fixture " + std::to_string(i) + " skipped: " + why);
        };
        b2PolygonShape polygon;
        b2CircleShape circle;
        b2FixtureDef fd;
        if (f.radius) {
            double r = *f.radius;
            if (!std::isfinite(r) || r < kMinVertexSpacing) {
                skip("circle radius " + std::to_string(r) + " is not a usable size");
                continue;
            }
            if (f.shape.size() != 0 && f.shape.size() != 2) {
                skip("a circle takes no coordinates or one centre, not " +
                     std::to_string(f.shape.size()) + " numbers");
                continue;
            }
            double cx = f.shape.empty() ? 0 : f.shape[0];
            double cy = f.shape.empty() ? 0 : f.shape[1];
            if (!std::isfinite(cx) || !std::isfinite(cy)) {
                skip("circle centre is not a finite number");
                continue;
            }
            circle.m_p.Set(toMetres(cx), toMetres(cy));
            circle.m_radius = toMetres(r);
            fd.shape = &circle;
        } else {
            PolygonCheck check = checkPolygon(f.shape);
            if (!check.ok()) {
                skip(check.fault);
                continue;
            }
            const int n = static_cast<int>(f.shape.size() / 2);
            b2Vec2 vertices[b2_maxPolygonVertices];
            // Box2D's frame is ours scaled, so a positive area is already its counter-clockwise.
            for (int k = 0; k < n; ++k) {
                int src = check.signedArea > 0 ? k : n - 1 - k;
                vertices[k].Set(toMetres(f.shape[2 * src]), toMetres(f.shape[2 * src + 1]));
            }
            polygon.Set(vertices, n);
            if (polygon.m_count != n) {
                skip("the physics engine kept " + std::to_string(polygon.m_count) + " of its " +
                     std::to_string(n) + " vertices");
                continue;
            }
            // No skin around sensors: overlaps begin and end exactly at the drawn edges.
            polygon.m_radius = 0;
            fd.shape = &polygon;
        }
        double density = f.density;
        if (!std::isfinite(density) || density < 0) {
            console("physics: " + label + " fixture " + std::to_string(i) +
                    ": density is not a number of 0 or more; 0 used");
            density = 0;
        }
        fd.density = static_cast<float>(density);
        fd.friction = std::isfinite(f.friction) ? static_cast<float>(std::max(0.0, f.friction)) : 0;
        fd.restitution = std::isfinite(f.bounce) ? static_cast<float>(std::max(0.0, f.bounce)) : 0;
        fd.isSensor = true;
        fd.filter.categoryBits = f.categoryBits;
        fd.filter.maskBits = f.maskBits;
        fd.filter.groupIndex = 0;
        fd.userData.pointer = i;
        body->b2body_->CreateFixture(&fd);
        ++body->fixtureCount_;
    }
    bodies_.push_back(body);
    return body;
}

void Physics::removeBody(const BodyPtr& body) {
    if (!body || !body->alive() || body->removalPending_) return;
    if (std::find(bodies_.begin(), bodies_.end(), body) == bodies_.end()) return;  // not ours
    if (dispatching_) {
        body->removalPending_ = true;
        deferredRemovals_.push_back(body);
        return;
    }
    removeNow(body);
}

void Physics::removeNow(const BodyPtr& body) {
    if (!body->alive() || !world_) return;
    // Box2D reports an end for every overlap the body is in; the calls land in pending_ and
    // reach the listeners after the next step, with `body` held alive by them.
    world_->world.DestroyBody(body->b2body_);
    body->b2body_ = nullptr;
    body->removalPending_ = false;
    std::erase(bodies_, body);
}

void Physics::removeOwner(OwnerId owner) {
    for (auto& entry : listeners_)
        if (entry.owner == owner) entry.active = false;
    if (!dispatching_) std::erase_if(listeners_, [](const ListenerEntry& e) { return !e.active; });
    std::vector<BodyPtr> doomed;
    for (auto& body : bodies_)
        if (body->owner_ == owner) doomed.push_back(body);
    for (auto& body : doomed) removeBody(body);
}

int Physics::bodyCount() const {
    return static_cast<int>(bodies_.size());
}

ListenerId Physics::addCollisionListener(OwnerId owner, CollisionListener listener) {
    ListenerId id = nextListenerId_++;
    listeners_.push_back({id, owner, std::move(listener), true});
    return id;
}

void Physics::removeCollisionListener(ListenerId id) {
    for (auto& entry : listeners_)
        if (entry.id == id) entry.active = false;
    if (!dispatching_) std::erase_if(listeners_, [](const ListenerEntry& e) { return !e.active; });
}

bool Physics::overlapping(const Body& a, const Body& b) const {
    if (!a.alive() || !b.alive()) return false;
    for (b2ContactEdge* edge = a.b2body_->GetContactList(); edge; edge = edge->next) {
        if (edge->other == b.b2body_ && edge->contact->IsTouching()) return true;
    }
    return false;
}

}  // namespace engine
