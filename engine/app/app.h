// The App: every engine module of one run, built in start-up order and torn down in reverse.
//
// The members below are declared in the order they are built, so C++ tears them down in reverse:
// the scene manager goes before the modules its scenes use, and the event queue outlives the
// network thread that posts to it. Scenes reach the modules through SceneContext::app.
//
// run() opens the window and paces frames against the wall clock (a headless run steps frames
// back to back: no one watches it, and frames are the only time the game knows). runFrames()
// steps the virtual clock with no window, for tests.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "engine/app/options.h"
#include "engine/audio/audio.h"
#include "engine/core/event_queue.h"
#include "engine/device/device.h"
#include "engine/device/random.h"
#include "engine/display/stage.h"
#include "engine/loop/frame_clock.h"
#include "engine/loop/frame_listeners.h"
#include "engine/loop/frame_loop.h"
#include "engine/loop/input.h"
#include "engine/loop/scene_manager.h"
#include "engine/loop/timers.h"
#include "engine/loop/transitions.h"
#include "engine/net/http.h"
#include "engine/physics/physics.h"
#include "engine/store/files.h"
#include "engine/store/settings.h"
#include "engine/store/store.h"
#include "engine/ui/native_ui.h"

namespace engine {

// Sets the hints of a headless run before SDL video starts: the dummy video driver (or offscreen
// when the environment asks for it), the software renderer, no GL-backed window framebuffer.
void selectHeadlessVideo();

class App {
  public:
    // Name of the empty scene the app registers: a black content area.
    static constexpr const char* kBlankScene = "blank";
    // Settings the engine itself reads (section, keys); a table without them leaves the defaults
    // of HttpConfig.
    static constexpr std::string_view kNetworkSection = "network";
    static constexpr std::string_view kConnectTimeoutKey = "connect_timeout_ms";
    static constexpr std::string_view kTransferTimeoutKey = "transfer_timeout_ms";
    static constexpr const char* kSettingsFileName = "settings.ini";
    static constexpr const char* kWindowTitle = "Drovik Racing";

    // `options` must be ok(). `settingsTable` lists every setting of settings.ini with its default
    // (the game's table); the file is written with it when missing.
    explicit App(AppOptions options, std::span<const SettingDefault> settingsTable = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Opens the window and runs until it is closed, the app asks to end, or --frames is reached;
    // saves the --screenshot then. Returns the process exit status.
    int run();
    // Steps `count` frames on the virtual clock, without a window (and without rendering unless a
    // render hook was set). Stops early when the app asked to end.
    void runFrames(FrameNumber count);

    const AppOptions& options() const { return options_; }

    Owners& owners() { return owners_; }
    EventQueue& events() { return events_; }
    Files& files() { return files_; }
    Settings& settings() { return settings_; }
    Store& store() { return store_; }
    Random& random() { return random_; }
    Device& device() { return device_; }
    Audio& audio() { return audio_; }
    Http& http() { return http_; }
    Stage& stage() { return stage_; }
    FrameClock& clock() { return clock_; }
    Timers& timers() { return timers_; }
    Transitions& transitions() { return transitions_; }
    FrameListeners& frameListeners() { return frameListeners_; }
    Input& input() { return input_; }
    Physics& physics() { return physics_; }
    NativeUi& ui() { return ui_; }
    SceneManager& scenes() { return scenes_; }
    FrameLoop& loop() { return loop_; }

  private:
    struct Window;

    AppOptions options_;
    Owners owners_;
    EventQueue events_{owners_};
    Files files_;
    Settings settings_;
    Store store_;
    Random random_;
    Device device_;
    Audio audio_;
    Http http_;
    Stage stage_;
    FrameClock clock_;
    Timers timers_{clock_};
    Transitions transitions_{clock_};
    FrameListeners frameListeners_;
    Input input_{stage_};
    Physics physics_;
    NativeUi ui_;
    SceneManager scenes_;
    FrameLoop loop_;
    std::unique_ptr<Window> window_;  // while run() has one open
    bool closing_ = false;            // the destructor runs
};

}  // namespace engine
