// Input: touches (the mouse is finger 0, real touches are fingers 1 and up), taps and keys.
//
// Everything the window reports is queued as it is polled and delivered at the start of the next
// frame (the frame loop's first step), together with the scripted events due in that frame, so a
// scripted run and a played one see input at the same point of a frame.
//
// Touch delivery: each event goes to the objects under the point that have touch listeners,
// uppermost first, until a handler consumes it; while a finger has focus (Stage::setFocus) its
// events go to the focused object only. Focus ends with the finger's ended or cancelled event.
// A tap is a touch that ends on an object it began on, having moved at most kTapSlop points; it
// goes to the tap listeners under the point, uppermost first, until one consumes it. Taps do not
// care about focus or whether the touch was consumed.
//
// Keys reach the key listeners by name ("back", "menu", "volumeUp", "volumeDown") and phase,
// newest listener first, until one consumes the key. Auto-repeat never reaches them. A key no one
// consumes gets the platform's default action, which on a desktop is nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/owner.h"
#include "engine/display/display.h"
#include "engine/loop/frame_clock.h"

union SDL_Event;

namespace engine {

class Stage;

enum class KeyPhase { Down, Up };
const char* keyPhaseName(KeyPhase phase);  // "down", "up"

struct KeyEvent {
    std::string name;  // "back", "menu", "volumeUp", "volumeDown"
    KeyPhase phase = KeyPhase::Down;
};
// Returns true when the key is consumed.
using KeyListener = std::function<bool(const KeyEvent&)>;
// Sees every window event before it is translated (text fields take text input this way);
// returns true when it consumed the event, which is then not translated.
using RawEventListener = std::function<bool(const SDL_Event&)>;
using InputListenerId = std::uint64_t;

// One line of an input script.
struct ScriptedEvent {
    enum class Kind { Touch, Key };
    FrameNumber frame = 0;  // delivered at the start of this frame (0: of the first frame)
    Kind kind = Kind::Touch;
    TouchPhase touchPhase = TouchPhase::Began;
    double x = 0, y = 0;  // content points
    int finger = 0;
    std::string keyName;
    KeyPhase keyPhase = KeyPhase::Down;
    int line = 0;  // line number in the script, for messages
};

// Parses an input script: one event a line, `FRAME touch PHASE X Y [FINGER]` (PHASE began, moved,
// ended or cancelled) or `FRAME key NAME PHASE` (NAME back, menu, volumeUp or volumeDown; PHASE
// down or up); blank lines and lines starting with '#' are skipped. A bad line gives a console
// line naming `sourceName` and the line number, and is skipped. Events come back in frame order,
// lines of one frame in file order.
std::vector<ScriptedEvent> parseInputScript(std::string_view text, std::string_view sourceName);
// Reads and parses a script file; a file that cannot be read gives a console line and no events.
std::vector<ScriptedEvent> loadInputScript(const std::string& path);

// Name of the game key an SDL key code stands for, or nullopt for keys the game does not see.
std::optional<std::string> gameKeyName(std::int32_t sdlKeycode);

class Input {
  public:
    // Content points a touch may move between began and ended and still be a tap.
    static constexpr double kTapSlop = 10;

    explicit Input(Stage& stage);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Delivers at once (tests, scripted events).
    void touch(TouchPhase phase, int finger, double x, double y);
    // Returns true when a listener consumed the key.
    bool key(const std::string& name, KeyPhase phase);

    // Queued for the next input step.
    void queueTouch(TouchPhase phase, int finger, double x, double y);
    void queueKey(const std::string& name, KeyPhase phase);
    void setScript(std::vector<ScriptedEvent> events);

    // The frame's input step: queued events first, then the script's events due by `frame`.
    void step(FrameNumber frame);

    InputListenerId addKeyListener(OwnerId owner, KeyListener listener);
    // Offered every key before the listeners (the native UI: back closes an alert first).
    void setKeyInterceptor(KeyListener interceptor) { interceptor_ = std::move(interceptor); }
    InputListenerId addRawListener(OwnerId owner, RawEventListener listener);
    bool removeListener(InputListenerId id);
    void removeOwner(OwnerId owner);
    int listenerCount(OwnerId owner) const;

    // Window events. Mouse and touch positions are window coordinates (SDL's window units),
    // mapped into content points by `windowToContent` (the letterbox).
    using WindowToContent = std::function<std::array<double, 2>(double wx, double wy)>;
    void handleSdlEvent(const SDL_Event& event, const WindowToContent& windowToContent);
    // The window was closed (or the app asked to end): the loop stops after the current frame.
    bool quitRequested() const { return quit_; }
    void requestQuit() { quit_ = true; }

  private:
    struct Listener {
        InputListenerId id;
        OwnerId owner;
        std::shared_ptr<KeyListener> key;  // shared: stays callable while it removes itself
        std::shared_ptr<RawEventListener> raw;
        bool dead = false;
    };
    struct Finger {
        bool down = false;
        double xStart = 0, yStart = 0;
        double maxMove = 0;
        std::vector<std::weak_ptr<DisplayObject>> tapCandidates;
    };
    struct Pending;

    void deliverTouchUnder(TouchEvent event);
    void deliverTap(const std::vector<std::weak_ptr<DisplayObject>>& candidates, double x,
                    double y);
    bool onStage(const DisplayObject* object) const;
    int touchFingerNumber(std::int64_t sdlFinger, bool create);

    Stage& stage_;
    std::vector<Listener> listeners_;
    KeyListener interceptor_;
    InputListenerId nextListenerId_ = 1;
    std::map<int, Finger> fingers_;
    std::vector<Pending> pending_;
    std::vector<ScriptedEvent> script_;
    std::size_t scriptNext_ = 0;
    std::map<std::int64_t, int> sdlFingers_;  // SDL finger id -> our finger number
    bool mouseDown_ = false;
    bool quit_ = false;
};

}  // namespace engine
