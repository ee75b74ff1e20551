/*
 * Builds scenes by name, puts their groups on view and takes the old ones off, at once or after a
 * cross-fade. An accepted request made during a change waits in pending_, where a later one
 * replaces it. Each scene gets its own owner id, by which releaseOwner() drops its timers, tweens
 * and listeners. Scenes left behind are parked in retired_ until collectRetired() destroys them,
 * which must happen when none of their code is running.
 */
#include "engine/loop/scene_manager.h"

#include "engine/core/console.h"
#include "engine/display/stage.h"
#include "engine/loop/frame_listeners.h"
#include "engine/loop/input.h"
#include "engine/loop/timers.h"

namespace engine {

namespace {
// Goes down through nested groups. A group that is fading out is still on stage, and this keeps it
// from reacting to input.
void dropListeners(DisplayObject& object) {
    object.clearListeners();
    if (object.kind() == DisplayObject::Kind::Group)
        for (const auto& child : static_cast<Group&>(object).children()) dropListeners(*child);
}
}  // namespace

SceneManager::SceneManager(Owners& owners, Stage& stage, Timers& timers, Transitions& transitions,
                           FrameListeners& frameListeners, Input& input, EventQueue& events,
                           const FrameClock& clock)
    : owners_(owners),
      stage_(stage),
      timers_(timers),
      transitions_(transitions),
      frameListeners_(frameListeners),
      input_(input),
      events_(events),
      clock_(clock),
      view_(std::make_shared<Group>()),
      fadeOwner_(owners.create()) {
    view_->name = "scenes";
}

SceneManager::~SceneManager() = default;

void SceneManager::registerScene(const std::string& name, SceneFactory factory) {
    factories_[name] = std::move(factory);
}

void SceneManager::onRelease(std::function<void(OwnerId)> hook) {
    releaseHooks_.push_back(std::move(hook));
}

void SceneManager::releaseOwner(OwnerId owner) {
    // The app's own owner outlives every scene, so it is not released.
    if (owner == kAppOwner) return;
    owners_.release(owner);  // queued events for it are dropped from now on
    timers_.cancelOwner(owner);
    transitions_.cancelOwner(owner);
    frameListeners_.removeOwner(owner);
    input_.removeOwner(owner);
    auto hooks = releaseHooks_;  // a hook may register another
    for (auto& hook : hooks) hook(owner);
}

void SceneManager::gotoScene(const std::string& name, SceneOptions options) {
    if (!hasScene(name)) {
        console("scene manager: no scene named \"" + name + "\"; staying in \"" + current_.name +
                "\"");
        return;
    }
    if (isChanging() && options.effect == SceneEffect::CrossFade) {
        // A double tap must not open two scenes: while one cross-fade runs, another is refused.
        console("scene manager: \"" + name + "\" asked for while a cross-fade runs; ignored");
        return;
    }
    if (changing_) {
        // Asked by a scene's create() (or unloadMe): applied once the change under way is done.
        pending_ = Request{name, options};
        return;
    }
    change(Request{name, options});
    // A create() run by change() may ask for yet another scene; the loop takes these in turn
    // instead of nesting changes.
    while (pending_) {
        Request next = std::move(*pending_);
        // Emptied before change(), which may fill it again.
        pending_.reset();
        change(next);
    }
}

void SceneManager::leave(Current& scene) {
    if (!scene.scene) return;
    // Runs before the release, while the scene's timers and listeners still exist.
    scene.scene->unloadMe();
    releaseOwner(scene.owner);
    if (scene.group) dropListeners(*scene.group);
    // Parked, not destroyed: the change may have been asked for by one of this scene's own
    // handlers. The context goes along because create() was given a reference to it. The group
    // stays in `scene` for the caller to fade or remove.
    retired_.push_back({std::move(scene.scene), std::move(scene.context)});
}

void SceneManager::change(const Request& request) {
    changing_ = true;
    // Must come before current_ is moved out, as it restores the alpha of current_.group.
    finishFade();
    Current old = std::move(current_);
    current_ = Current{};
    leave(old);

    Current next;
    next.name = request.name;
    next.owner = owners_.create();
    next.scene = factories_[request.name]();
    if (next.scene) {
        next.context.reset(new SceneContext{next.owner, stage_, timers_, transitions_,
                                            frameListeners_, input_, events_, *this, clock_, app_});
        next.group = next.scene->create(*next.context);
    } else {
        console("scene manager: the factory of \"" + request.name + "\" made no scene");
    }
    // An empty group stands in, so the steps below need no null checks for the new scene.
    if (!next.group) {
        if (next.scene) console("scene manager: \"" + request.name + "\" built no display group");
        next.group = std::make_shared<Group>();
    }
    next.group->name = next.group->name.empty() ? request.name : next.group->name;
    view_->insert(next.group);
    current_ = std::move(next);

    bool fade = anyShown_ && old.group && request.options.effect == SceneEffect::CrossFade &&
                request.options.timeMs > 0;
    anyShown_ = true;
    if (fade) {
        fadingOut_ = old.group;
        // The fade ends at the alpha create() chose, say 0.8, not at a fixed 1.
        fadeTargetAlpha_ = current_.group->alpha;
        current_.group->alpha = 0;
        TweenParams p;
        p.alpha = fadeTargetAlpha_;
        p.timeMs = request.options.timeMs;
        p.onComplete = [this] {
            // Zeroed first, so finishFade() does not cancel the tween that is just completing.
            fadeTween_ = 0;
            finishFade();
        };
        // Run under the manager's own owner, so releasing a scene does not cancel it.
        fadeTween_ = transitions_.to(fadeOwner_, current_.group, std::move(p));
    } else if (old.group) {
        takeOffStage(*old.group);
    }
    changing_ = false;
}

void SceneManager::takeOffStage(Group& group) {
    group.removeSelf();
    stage_.forgetUnshownImages();  // its pictures go with it
}

void SceneManager::finishFade() {
    if (fadeTween_) {
        transitions_.cancel(fadeTween_);
        fadeTween_ = 0;
        // A fade cut short at 0.3 jumps to its final alpha; otherwise the scene would stay half
        // transparent.
        if (current_.group) current_.group->alpha = fadeTargetAlpha_;
    }
    if (fadingOut_) {
        takeOffStage(*fadingOut_);
        fadingOut_.reset();
    }
}

void SceneManager::leaveCurrent() {
    if (changing_) return;
    changing_ = true;
    finishFade();
    Current old = std::move(current_);
    current_ = Current{};
    leave(old);
    if (old.group) takeOffStage(*old.group);
    // Drops a request made by unloadMe(), so no scene follows.
    pending_.reset();
    changing_ = false;
}

void SceneManager::collectRetired() {
    // Taken out first: a scene's destructor might ask for another change.
    auto retired = std::move(retired_);
    retired_.clear();
    // The scene goes before its context, which is freed with the list.
    for (auto& r : retired) r.scene.reset();
}

}  // namespace engine
