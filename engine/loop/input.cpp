/*
 * Turns window events, queued calls and script lines into touch, tap and key deliveries. Window
 * events become Pending entries when polled; step() drains those first, then plays the script
 * entries that are due, and both paths end in touch() or key(). touch() keeps a record per finger
 * from its first event to its ended or cancelled one, and that record decides whether a tap
 * follows. Removed listeners are only flagged dead and are erased at the end of step(), so
 * handlers may remove them during a delivery.
 */
#include "engine/loop/input.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/console.h"
#include "engine/display/stage.h"

namespace engine {

const char* keyPhaseName(KeyPhase phase) {
    return phase == KeyPhase::Down ? "down" : "up";
}

// Several codes share a name: Escape and the Android back key both give "back". With nullopt,
// handleSdlEvent() still queues the key, but for raw listeners only.
std::optional<std::string> gameKeyName(std::int32_t sdlKeycode) {
    switch (sdlKeycode) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return "back";
        case SDLK_F10:
        case SDLK_MENU:
        case SDLK_APPLICATION:
            return "menu";
        case SDLK_VOLUMEUP:
            return "volumeUp";
        case SDLK_VOLUMEDOWN:
            return "volumeDown";
        default:
            return std::nullopt;
    }
}

// ---- scripts ----

namespace {

// The words are views into `line` and are valid only as long as its text. Runs of space give no
// empty words: "  5  touch" yields "5" and "touch".
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    // The casts to unsigned char matter: isspace() is undefined for negative values, which
    // non-ASCII bytes have where char is signed.
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The whole word must be used up: for "12x" from_chars reads 12 but stops at the x, so the word is
// refused. A value too large for T is refused as well.
template <typename T>
bool parseNumber(std::string_view word, T& out) {
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return ec == std::errc() && end == word.data() + word.size();
}

// from_chars also reads "inf" and "nan" as doubles; neither may reach the hit tests and distances.
bool parseCoordinate(std::string_view word, double& out) {
    return parseNumber(word, out) && std::isfinite(out);
}

std::optional<TouchPhase> touchPhaseNamed(std::string_view w) {
    if (w == "began") return TouchPhase::Began;
    if (w == "moved") return TouchPhase::Moved;
    if (w == "ended") return TouchPhase::Ended;
    if (w == "cancelled") return TouchPhase::Cancelled;
    return std::nullopt;
}

// Parses one non-blank, non-comment line; on failure returns the reason.
std::optional<std::string> parseLine(std::string_view line, ScriptedEvent& ev) {
    auto words = splitWords(line);
    // Two words are enough to tell the kind; each kind then checks its own exact count. On failure
    // `ev` may be half filled, and the caller drops it.
    if (words.size() < 2) return "expected FRAME touch|key ...";
    if (!parseNumber(words[0], ev.frame) || ev.frame < 0)
        return "frame \"" + std::string(words[0]) + "\" is not a whole number of 0 or more";
    if (words[1] == "touch") {
        ev.kind = ScriptedEvent::Kind::Touch;
        if (words.size() != 5 && words.size() != 6)
            return "expected FRAME touch PHASE X Y [FINGER]";
        auto phase = touchPhaseNamed(words[2]);
        if (!phase)
            return "touch phase \"" + std::string(words[2]) +
                   "\" is not began, moved, ended or cancelled";
        ev.touchPhase = *phase;
        if (!parseCoordinate(words[3], ev.x) || !parseCoordinate(words[4], ev.y))
            return "touch position is not two numbers";
        // "12 touch began 100 200" has five words and so means finger 0, the mouse's number.
        ev.finger = 0;
        if (words.size() == 6 && (!parseNumber(words[5], ev.finger) || ev.finger < 0))
            return "finger \"" + std::string(words[5]) + "\" is not a whole number of 0 or more";
        return std::nullopt;
    }
    if (words[1] == "key") {
        ev.kind = ScriptedEvent::Kind::Key;
        if (words.size() != 4) return "expected FRAME key NAME PHASE";
        if (words[2] != "back" && words[2] != "menu" && words[2] != "volumeUp" &&
            words[2] != "volumeDown")
            return "key \"" + std::string(words[2]) +
                   "\" is not back, menu, volumeUp or volumeDown";
        ev.keyName = std::string(words[2]);
        if (words[3] == "down")
            ev.keyPhase = KeyPhase::Down;
        else if (words[3] == "up")
            ev.keyPhase = KeyPhase::Up;
        else
            return "key phase \"" + std::string(words[3]) + "\" is not down or up";
        return std::nullopt;
    }
    return "event kind \"" + std::string(words[1]) + "\" is not touch or key";
}

}  // namespace

std::vector<ScriptedEvent> parseInputScript(std::string_view text, std::string_view sourceName) {
    std::vector<ScriptedEvent> events;
    int lineNumber = 0;
    std::size_t pos = 0;
    // With <=, the text "a\n" gets a second pass at pos 2, which reads an empty last line and
    // skips it.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        // The file is read in binary, so CRLF endings keep their '\r'. Left in, it would make a
        // blank line fail the blank test below and be reported as a bad one.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') {
            if (end == text.size()) break;
            continue;
        }
        ScriptedEvent ev;
        ev.line = lineNumber;
        if (auto error = parseLine(line, ev)) {
            console("input script " + std::string(sourceName) + ":" + std::to_string(lineNumber) +
                    ": " + *error + "; line skipped");
        } else {
            events.push_back(std::move(ev));
        }
        if (end == text.size()) break;
    }
    // step() stops at the first entry that is not yet due, so an entry for a later frame standing
    // in front would hold back earlier ones. A plain sort could swap a began and an ended of the
    // same frame.
    std::stable_sort(
        events.begin(), events.end(),
        [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
    return events;
}

std::vector<ScriptedEvent> loadInputScript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        console("input script " + path + ": cannot be read; running without scripted input");
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The temporary string lives until the parse returns, and events own their key names, so
    // nothing points into it afterwards.
    return parseInputScript(text.str(), path);
}

// ---- delivery ----

struct Input::Pending {
    // None marks an event that only raw listeners may get, such as text input or an auto-repeated
    // key.
    enum class Kind { Touch, Key, None } kind = Kind::None;
    TouchPhase phase = TouchPhase::Began;
    int finger = 0;
    double x = 0, y = 0;
    std::string keyName;
    KeyPhase keyPhase = KeyPhase::Down;
    // Set for window events; those from queueTouch() and queueKey() leave it false and bypass the
    // raw listeners.
    bool hasRaw = false;
    SDL_Event raw{};
};

Input::Input(Stage& stage) : stage_(stage) {}
// Defined here because destroying the vector of Pending needs the complete type, which the header
// only declares.
Input::~Input() = default;

bool Input::onStage(const DisplayObject* object) const {
    return object && object->stage() == &stage_;
}

void Input::touch(TouchPhase phase, int finger, double x, double y) {
    // Creates the record on first sight. It is erased at ended or cancelled, so a later event of
    // the same finger starts afresh.
    Finger& f = fingers_[finger];
    if (phase == TouchPhase::Began || !f.down) {
        // A move or lift without a began (a finger that went down before a scene change, a
        // script) counts from where it is first seen.
        f.down = true;
        f.xStart = x;
        f.yStart = y;
        f.maxMove = 0;
        f.tapCandidates.clear();
        // Only a began gathers candidates, so a finger first seen moving cannot end in a tap. They
        // are weak, so a waiting tap keeps no object alive.
        if (phase == TouchPhase::Began) {
            for (DisplayObject* o : stage_.objectsAt(x, y))
                if (o->hasTapListeners()) f.tapCandidates.push_back(o->weak_from_this());
        }
    }
    // The farthest distance counts, not the last one: a touch that goes from (100, 100) to (130,
    // 100) and back has maxMove 30 and is no tap.
    f.maxMove = std::max(f.maxMove, std::hypot(x - f.xStart, y - f.yStart));

    TouchEvent event;
    event.phase = phase;
    event.finger = finger;
    event.x = x;
    event.y = y;
    event.xStart = f.xStart;
    event.yStart = f.yStart;

    DisplayObject* focused = stage_.focus(finger);
    if (focused && onStage(focused)) {
        // Keeps the object alive through its own handler, which may remove it.
        DisplayPtr keep = focused->shared_from_this();
        event.target = focused;
        focused->dispatchTouch(event);
    } else {
        // The focused object has left the stage: drop the focus and deliver this event the normal
        // way, so that it is not lost.
        if (focused) stage_.setFocus(finger, nullptr);
        deliverTouchUnder(event);
    }

    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        // Cleared after the delivery, so the focused object still gets the ended event itself.
        stage_.setFocus(finger, nullptr);
        // Looked up again, since `f` may dangle by now: a handler may have called touch() and
        // ended this finger. The lookup then makes a fresh record without candidates, which gives
        // no tap. The record is gone before tap handlers run, so they may start a new touch with
        // the same finger.
        Finger done = std::move(fingers_[finger]);
        fingers_.erase(finger);
        if (phase == TouchPhase::Ended && done.maxMove <= kTapSlop)
            deliverTap(done.tapCandidates, x, y);
    }
}

void Input::deliverTouchUnder(TouchEvent event) {
    // Hold every object for the whole delivery: a handler may remove the others.
    std::vector<DisplayPtr> hits;
    for (DisplayObject* o : stage_.objectsAt(event.x, event.y))
        if (o->hasTouchListeners())
            if (auto p = o->weak_from_this().lock()) hits.push_back(std::move(p));
    for (const auto& o : hits) {
        if (!onStage(o.get())) continue;  // removed by an earlier handler
        event.target = o.get();
        if (o->dispatchTouch(event)) break;
    }
}

void Input::deliverTap(const std::vector<std::weak_ptr<DisplayObject>>& candidates, double x,
                       double y) {
    std::vector<DisplayPtr> hits;
    for (DisplayObject* o : stage_.objectsAt(x, y)) {
        if (!o->hasTapListeners()) continue;
        // Pressing on one object and lifting on its neighbour, even within the slop, taps the
        // neighbour only if it also lay under the began point. Candidates that have died lock to
        // null and match nothing.
        bool begunHere =
            std::any_of(candidates.begin(), candidates.end(),
                        [&](const std::weak_ptr<DisplayObject>& w) { return w.lock().get() == o; });
        if (begunHere)
            if (auto p = o->weak_from_this().lock()) hits.push_back(std::move(p));
    }
    TapEvent tap;
    tap.x = x;
    tap.y = y;
    for (const auto& o : hits) {
        // An earlier tap handler may have taken this object off the stage.
        if (!onStage(o.get())) continue;
        tap.target = o.get();
        if (o->dispatchTap(tap)) break;
    }
}

bool Input::key(const std::string& name, KeyPhase phase) {
    KeyEvent event{name, phase};
    if (interceptor_ && interceptor_(event)) return true;
    // Newest first; a listener added by another one waits for the next key.
    std::vector<std::pair<InputListenerId, std::shared_ptr<KeyListener>>> order;
    // Raw listeners share the list and have no `key`, so they are passed over.
    for (auto it = listeners_.rbegin(); it != listeners_.rend(); ++it)
        if (!it->dead && it->key) order.emplace_back(it->id, it->key);
    for (auto& [id, fn] : order) {
        // A listener that ran before this one may have removed it. The search goes by id because
        // handlers can also add listeners and reallocate the list.
        bool live = std::any_of(listeners_.begin(), listeners_.end(),
                                [&](const Listener& l) { return l.id == id && !l.dead; });
        if (live && (*fn)(event)) return true;
    }
    return false;
}

// The position goes to touch() unchanged, so it must already be in content points.
void Input::queueTouch(TouchPhase phase, int finger, double x, double y) {
    Pending p;
    p.kind = Pending::Kind::Touch;
    p.phase = phase;
    p.finger = finger;
    p.x = x;
    p.y = y;
    pending_.push_back(std::move(p));
}

void Input::queueKey(const std::string& name, KeyPhase phase) {
    Pending p;
    p.kind = Pending::Kind::Key;
    p.keyName = name;
    p.keyPhase = phase;
    pending_.push_back(std::move(p));
}

// The events must be sorted by frame, as parseInputScript() returns them; step() does not sort.
// Setting a script starts it from its first entry.
void Input::setScript(std::vector<ScriptedEvent> events) {
    script_ = std::move(events);
    scriptNext_ = 0;
}

void Input::step(FrameNumber frame) {
    // Taken out before delivery: whatever a handler queues lands in pending_ for the next step and
    // cannot disturb this loop.
    auto batch = std::move(pending_);
    // A moved-from vector is only promised to be valid, not empty.
    pending_.clear();
    for (const auto& p : batch) {
        if (p.hasRaw) {
            bool consumed = false;
            // Collected anew for each event, so a raw listener added during one event sees the
            // next one of the batch. The shared pointers keep the functions callable if the list
            // changes.
            std::vector<std::shared_ptr<RawEventListener>> raws;
            for (auto it = listeners_.rbegin(); it != listeners_.rend(); ++it)
                if (!it->dead && it->raw) raws.push_back(it->raw);
            for (auto& fn : raws)
                if ((*fn)(p.raw)) {
                    consumed = true;
                    break;
                }
            if (consumed) continue;
        }
        if (p.kind == Pending::Kind::Touch)
            touch(p.phase, p.finger, p.x, p.y);
        else if (p.kind == Pending::Kind::Key)
            key(p.keyName, p.keyPhase);
    }
    // With <=, entries whose frame has passed are played too: if a script is set late, the step of
    // frame 10 delivers the entries for 3 and for 10.
    while (scriptNext_ < script_.size() && script_[scriptNext_].frame <= frame) {
        // Copied, and the index moved on, before delivery: a handler may call setScript() and
        // replace the vector.
        const ScriptedEvent ev = script_[scriptNext_++];
        if (ev.kind == ScriptedEvent::Kind::Touch)
            touch(ev.touchPhase, ev.finger, ev.x, ev.y);
        else
            key(ev.keyName, ev.keyPhase);
    }
    // Done last, when neither loop above is still walking the list.
    std::erase_if(listeners_, [](const Listener& l) { return l.dead; });
}

// Key and raw listeners share one list and one id sequence, so removeListener() takes either id;
// the null pointer tells the kinds apart.
InputListenerId Input::addKeyListener(OwnerId owner, KeyListener listener) {
    listeners_.push_back(
        {nextListenerId_++, owner, std::make_shared<KeyListener>(std::move(listener)), nullptr});
    return listeners_.back().id;
}

InputListenerId Input::addRawListener(OwnerId owner, RawEventListener listener) {
    listeners_.push_back({nextListenerId_++, owner, nullptr,
                          std::make_shared<RawEventListener>(std::move(listener))});
    return listeners_.back().id;
}

// False for an unknown id and for one already removed.
bool Input::removeListener(InputListenerId id) {
    for (auto& l : listeners_)
        if (l.id == id && !l.dead) {
            l.dead = true;
            return true;
        }
    return false;
}

void Input::removeOwner(OwnerId owner) {
    for (auto& l : listeners_)
        if (l.owner == owner) l.dead = true;
}

int Input::listenerCount(OwnerId owner) const {
    return static_cast<int>(
        std::count_if(listeners_.begin(), listeners_.end(),
                      [&](const Listener& l) { return !l.dead && l.owner == owner; }));
}

// Gives an SDL finger its small number, or -1 if it has none and `create` is false.
int Input::touchFingerNumber(std::int64_t sdlFinger, bool create) {
    auto it = sdlFingers_.find(sdlFinger);
    if (it != sdlFingers_.end()) return it->second;
    if (!create) return -1;
    int number = 1;  // the lowest number no finger holds now
    // The map is ordered by SDL id, not by number, so each taken number restarts the scan. With 1
    // and 3 held, 1 is found taken, 2 is not found, and the new finger becomes 2.
    for (bool taken = true; taken;) {
        taken = false;
        for (const auto& [id, n] : sdlFingers_)
            if (n == number) {
                taken = true;
                ++number;
                break;
            }
    }
    sdlFingers_[sdlFinger] = number;
    return number;
}

void Input::handleSdlEvent(const SDL_Event& e, const WindowToContent& windowToContent) {
    Pending p;
    p.hasRaw = true;
    p.raw = e;
    // Without a mapping function, window coordinates are used as content points.
    auto toContent = [&](double wx, double wy) {
        return windowToContent ? windowToContent(wx, wy) : std::array<double, 2>{wx, wy};
    };
    switch (e.type) {
        case SDL_QUIT:
            // Takes effect at poll time and is not queued, so raw listeners do not see it.
            quit_ = true;
            return;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
            return;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat reaches raw listeners (text fields) only.
            auto name = gameKeyName(e.key.keysym.sym);
            if (name && !e.key.repeat) {
                p.kind = Pending::Kind::Key;
                p.keyName = *name;
                p.keyPhase = e.type == SDL_KEYDOWN ? KeyPhase::Down : KeyPhase::Up;
            }
            // A key without a game name is queued too, with Kind::None, for the raw listeners.
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Touches also arrive as mouse events; those copies would deliver everything twice.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            // Drops a repeat of the state already known, such as a lift whose press was not taken,
            // so no stray ended is queued.
            if (down == mouseDown_) return;
            mouseDown_ = down;
            auto [x, y] = toContent(e.button.x, e.button.y);
            p.kind = Pending::Kind::Touch;
            p.phase = down ? TouchPhase::Began : TouchPhase::Ended;
            p.finger = 0;
            p.x = x;
            p.y = y;
            break;
        }
        case SDL_MOUSEMOTION: {
            // Motion with the button up is hovering, which has no touch phase.
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return;
            auto [x, y] = toContent(e.motion.x, e.motion.y);
            p.kind = Pending::Kind::Touch;
            p.phase = TouchPhase::Moved;
            p.finger = 0;
            p.x = x;
            p.y = y;
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            SDL_Window* window = SDL_GetWindowFromID(e.tfinger.windowID);
            // The window is needed for its size; if the event names none that exists, the one
            // under the mouse or with the keyboard stands in.
            if (!window) window = SDL_GetMouseFocus();
            if (!window) window = SDL_GetKeyboardFocus();
            if (!window) return;
            int w = 0, h = 0;
            SDL_GetWindowSize(window, &w, &h);
            // Only a finger going down may claim a new number.
            int finger = touchFingerNumber(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (finger < 0) return;  // a finger that went down before we saw it
            // SDL reports finger positions as fractions of the window: 0.5 in a window 800 wide is
            // 400.
            auto [x, y] = toContent(e.tfinger.x * w, e.tfinger.y * h);
            p.kind = Pending::Kind::Touch;
            p.phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                      : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                               : TouchPhase::Moved;
            p.finger = finger;
            p.x = x;
            p.y = y;
            // The number is free at once, as `p` already carries it. A new finger in the same poll
            // may reuse it: the queue keeps its order, so this ended is delivered before that
            // began.
            if (e.type == SDL_FINGERUP) sdlFingers_.erase(e.tfinger.fingerId);
            break;
        }
        case SDL_TEXTINPUT:
        case SDL_TEXTEDITING:
            break;  // for raw listeners only
        default:
            return;
    }
    // Reached only by cases that break; a return above hides the event from raw listeners as well.
    pending_.push_back(std::move(p));
}

}  // namespace engine
