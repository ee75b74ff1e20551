// Scenes: the screens of the game, opened by name.
//
// A scene's create() (its `new`) builds and returns its display group; the scene registers
// everything it makes under the OwnerId of its context, a fresh one for every build. Leaving a
// scene releases that owner everywhere at once: its timers, tweens, frame listeners, key
// listeners, every module that registered a release hook (requests, alerts, text fields, physics
// bodies) and the events still queued for it; the touch and tap listeners of its display tree are
// dropped, and unloadMe() is called. So nothing of a scene acts once it is left, even while it is
// still seen fading out.
//
// Every change but the first cross-fades by default: the new scene fades in above the old one,
// which is removed at the end of the fade. A change asked for while a scene is being built is
// applied right after that build. Scene objects are destroyed at the end of the frame that left
// them, never from inside one of their own callbacks.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event_queue.h"
#include "engine/core/owner.h"
#include "engine/display/display.h"
#include "engine/loop/frame_clock.h"
#include "engine/loop/transitions.h"

namespace engine {

class App;
class FrameListeners;
class Input;
class SceneManager;
class Stage;
class Timers;

// What a scene is given when it is built. It stays valid as long as the scene object lives, so
// a scene may keep a reference to it for its callbacks.
struct SceneContext {
    OwnerId owner;  // this build's generation: register everything of the scene under it
    Stage& stage;
    Timers& timers;
    Transitions& transitions;
    FrameListeners& frameListeners;
    Input& input;
    EventQueue& events;
    SceneManager& scenes;
    const FrameClock& clock;
    App* app;  // the whole app (store, audio, ...); null when the loop runs without one
};

class Scene {
  public:
    virtual ~Scene() = default;
    virtual std::shared_ptr<Group> create(SceneContext& context) = 0;
    // Called once, when the scene is left.
    virtual void unloadMe() {}
};
using SceneFactory = std::function<std::unique_ptr<Scene>()>;

enum class SceneEffect { None, CrossFade };
struct SceneOptions {
    SceneEffect effect = SceneEffect::CrossFade;  // the first change never fades
    double timeMs = 400;                          // length of the cross-fade
};

class SceneManager {
  public:
    SceneManager(Owners& owners, Stage& stage, Timers& timers, Transitions& transitions,
                 FrameListeners& frameListeners, Input& input, EventQueue& events,
                 const FrameClock& clock);
    // Does not leave the current scene (the modules its release reaches may be gone); the App
    // calls leaveCurrent() first.
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    void setApp(App* app) { app_ = app; }

    void registerScene(const std::string& name, SceneFactory factory);
    bool hasScene(const std::string& name) const { return factories_.count(name) > 0; }

    // Leaves the current scene and opens `name`. An unknown name gives a console line and no
    // change; so does a cross-fading change asked for while a cross-fade is under way (a double
    // tap opens one scene). A change without effect is always made, ending a running fade.
    void gotoScene(const std::string& name, SceneOptions options = {});
    // Leaves the current scene, opening none (the app's end).
    void leaveCurrent();

    // Registers a module's clean-up, run with the owner of every scene that is left.
    void onRelease(std::function<void(OwnerId)> hook);
    // Releases everything of `owner` everywhere (the app owner is never released).
    void releaseOwner(OwnerId owner);

    // The group the app puts in the root; scenes are inserted into it.
    const std::shared_ptr<Group>& view() const { return view_; }
    // The scene on screen: its owner (the app owner when none is) and name (empty when none).
    OwnerId currentOwner() const { return current_.scene ? current_.owner : kAppOwner; }
    const std::string& currentName() const { return current_.name; }
    const std::shared_ptr<Group>& currentGroup() const { return current_.group; }
    // Whether a cross-fade is running.
    bool isChanging() const { return fadeTween_ != 0; }

    // Destroys the scenes left during this frame; from the end of the frame loop.
    void collectRetired();

  private:
    struct Current {
        std::string name;
        OwnerId owner = kAppOwner;
        std::unique_ptr<SceneContext> context;
        std::unique_ptr<Scene> scene;
        std::shared_ptr<Group> group;
    };
    struct Retired {
        std::unique_ptr<Scene> scene;  // destroyed before the context it may refer to
        std::unique_ptr<SceneContext> context;
    };
    struct Request {
        std::string name;
        SceneOptions options;
    };
    void change(const Request& request);
    void leave(Current& scene);
    void finishFade();
    // Removes a scene's group from the stage, and the images only it showed from the cache.
    void takeOffStage(Group& group);

    Owners& owners_;
    Stage& stage_;
    Timers& timers_;
    Transitions& transitions_;
    FrameListeners& frameListeners_;
    Input& input_;
    EventQueue& events_;
    const FrameClock& clock_;
    App* app_ = nullptr;

    std::map<std::string, SceneFactory> factories_;
    std::vector<std::function<void(OwnerId)>> releaseHooks_;
    std::shared_ptr<Group> view_;
    Current current_;
    std::vector<Retired> retired_;
    std::optional<Request> pending_;
    bool changing_ = false;
    bool anyShown_ = false;
    OwnerId fadeOwner_;
    TweenId fadeTween_ = 0;
    std::shared_ptr<Group> fadingOut_;
    double fadeTargetAlpha_ = 1;
};

}  // namespace engine
