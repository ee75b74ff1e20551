// The race scene: builds the world from a RaceConfig, owns the per-frame update and the contact
// handler, turns the driving model's and the contacts' events into display and sound, and runs
// the one clean-up.
//
// One class serves every race (weekend, championship, online, recorder): the config factory it
// is given decides the keys, and the units' hooks are where laps, HUD, tyres, the pause menu and
// the replays plug in. The build runs in the race's fixed order; nothing moves until GO, which
// attaches the update and the contact handler.
//
// Ways out: leave() is the only door; the race end's endGame and the pause menu's end button
// reach it. It runs the clean-up (per-frame update, contact handler, steering touches, the pause
// taps, start timers, blinks, pit stop, end-of-race timer, rain cycles, audio, the back action)
// once, so whichever way out comes first disarms the others; the window closing runs the same
// clean-up through unloadMe(). What it cannot reach (tweens) the scene manager releases with the
// scene's owner.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/loop/frame_listeners.h"
#include "engine/loop/scene_manager.h"
#include "engine/physics/physics.h"
#include "race/car_model.h"
#include "race/contacts.h"
#include "race/controls.h"
#include "race/hud.h"
#include "race/lap_book.h"
#include "race/pause_menu.h"
#include "race/race_config.h"
#include "race/race_end.h"
#include "race/race_sounds.h"
#include "race/race_world.h"
#include "race/rain.h"
#include "race/replay.h"
#include "race/start_camera.h"
#include "race/tyres.h"
#include "startup/game_state.h"

namespace race {

// `--trace FILE`: one line for every run of the race update from GO, in every race scene of the
// launch: the app's frame number, the update run (1 at GO), the player's x and y, travel heading,
// drawn heading, car speed, steer input and on-track count, comma separated, each number with 17
// significant digits. It only watches.
class RaceTrace {
  public:
    // Opens (and empties) the file; a file that cannot be opened gives a console line and a
    // trace that writes nothing.
    explicit RaceTrace(const std::string& path);
    ~RaceTrace();
    RaceTrace(const RaceTrace&) = delete;
    RaceTrace& operator=(const RaceTrace&) = delete;

    bool open() const { return file_ != nullptr; }
    void line(engine::FrameNumber frame, long run, const CarState& car);

  private:
    std::FILE* file_ = nullptr;
};

struct RaceSceneOptions {
    std::shared_ptr<RaceTrace> trace;  // null: no trace
};

class RaceScene : public engine::Scene {
  public:
    using ConfigFactory = std::function<RaceConfig(startup::GameState&)>;

    RaceScene(startup::GameState& game, ConfigFactory makeConfig, RaceSceneOptions options = {});
    ~RaceScene() override;

    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;
    // Runs the clean-up when the scene is left without one of its own ways out (the app ends, a
    // test changes scene), so no engine loop plays on and no back action points into a scene
    // that is gone.
    void unloadMe() override;

    // --- The race loop (GO; the pause menu detaches and attaches it again) ---
    void attachRaceLoop();
    void detachRaceLoop();
    bool raceLoopAttached() const { return updateListener_ != 0; }

    // --- Ways out ---
    // Cleans up once and opens `target`, through the ad break when `viaAdBreak`. A second call,
    // from any way out, does nothing.
    void leave(const std::string& target, bool viaAdBreak);
    // The clean-up alone (also run by leave()). Twice is once.
    void cleanUp();
    bool cleanedUp() const { return cleanedUp_; }
    bool left() const { return left_; }

    // --- What the build made (tests, the parts of later issues) ---
    const RaceConfig& config() const { return *config_; }
    RaceWorld& world() { return *world_; }
    CarModel& carModel() { return *car_; }
    CarState& car() { return car_->state(); }
    ContactState& contactState() { return contact_; }
    Contacts& contacts() { return *contacts_; }
    SteeringControls& controls() { return *controls_; }
    RaceCamera& camera() { return *camera_; }
    StartSequence& start() { return *start_; }
    Rain& rain() { return *rain_; }
    RaceSounds& sounds() { return *sounds_; }
    LapBook& lapBook() { return *lapBook_; }
    Hud& hud() { return *hud_; }
    Tyres& tyres() { return *tyres_; }
    PauseMenu& pauseMenu() { return *pauseMenu_; }
    RaceEnd& raceEnd() { return *raceEnd_; }
    // Runs of the race update since GO.
    long updateRuns() const { return updateRuns_; }
    // The replayed opponents, in the order of world().opponents.
    const std::vector<ReplayedCar>& replayedCars() const { return replayCars_; }
    const PathReplay& replay() const { return replay_; }
    // A recording race writes "data.txt"; false when it could not be opened or written.
    bool recordingWritten() const { return config_ && config_->recording && !recordFailed_; }
    // The settings the race follows now (the pause menu may switch them).
    bool soundOn() const { return soundOn_; }
    bool vibeOn() const { return vibeOn_; }
    void setSoundOn(bool on) { soundOn_ = on; }
    void setVibeOn(bool on) { vibeOn_ = on; }

  private:
    void hdPackCheck();
    void go();
    void update();
    void onContact(const engine::Contact& contact);
    // What a line crossing or checkpoint asks of the HUD, the sounds, the sprays and the cars.
    void applyLap(const LapEvents& events);
    // The finish coast's first stop.
    void carStoppedAfterFinish();
    void applyFrame(const FrameEvents& events);
    // The world group, the player's sprites and the recorder follow the car's motion.
    void followCar(const FrameEvents& events);
    void replayOpponents();
    void openRecording();
    void closeRecording();
    void placeMark(const std::shared_ptr<engine::Image>& mark, const MarkPlacement& placement,
                   double alpha, bool fades);
    void startShake();
    void throwDebris(double x, double y);
    void vibrate();
    void playOn(const engine::SoundHandle& sound, int channel);

    startup::GameState& game_;
    ConfigFactory makeConfig_;
    RaceSceneOptions options_;
    engine::SceneContext* context_ = nullptr;

    std::optional<RaceConfig> config_;
    std::unique_ptr<RaceWorld> world_;
    std::unique_ptr<CarModel> car_;
    ContactState contact_;
    std::unique_ptr<Contacts> contacts_;
    std::unique_ptr<RaceSounds> sounds_;
    std::unique_ptr<RaceCamera> camera_;
    std::unique_ptr<Rain> rain_;
    std::unique_ptr<SteeringControls> controls_;
    std::unique_ptr<StartSequence> start_;
    std::unique_ptr<LapBook> lapBook_;
    std::unique_ptr<Hud> hud_;
    std::unique_ptr<Tyres> tyres_;
    std::unique_ptr<PauseMenu> pauseMenu_;
    std::unique_ptr<RaceEnd> raceEnd_;

    PathReplay replay_;
    std::vector<ReplayedCar> replayCars_;
    std::vector<WorldPoint> dotShown_;  // the replay's dot offsets already handed to the HUD
    std::FILE* recordFile_ = nullptr;
    std::optional<PathSampler> sampler_;
    std::string sampleText_;
    bool recordFailed_ = false;

    bool soundOn_ = true;
    bool vibeOn_ = true;
    engine::FrameListenerId updateListener_ = 0;
    engine::ListenerId contactListener_ = 0;
    long updateRuns_ = 0;
    bool cleanedUp_ = false;
    bool left_ = false;
};

}  // namespace race
