#include "race/race_scene.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/app/app.h"
#include "engine/core/console.h"
#include "race/kart_tuning.h"
#include "startup/ad.h"
#include "startup/does_file_exist.h"

namespace race {

namespace {

constexpr double kSkidMarkAlpha = 0.5;
constexpr double kSmokeAlpha = 0.8;
constexpr double kDirtAlpha = 0.3;
constexpr double kMarkFadeMs = 500;

constexpr double kShakeStepMs = 50;
constexpr double kShakeSpacingMs = 51;
constexpr int kShakeSteps = 4;  // three random offsets, then back to rest
constexpr int kShakeReach = 2;  // points and degrees

constexpr int kDebrisThrow = 20;  // points, each way
constexpr int kDebrisDrift = 10;
constexpr double kDebrisThrowMs = 200;
constexpr double kDebrisFadeMs = 300;

constexpr const char* kHdFirstTile = "trax1_01.jpg";

constexpr const char* kRecordingFile = "data.txt";

const char* sequenceOf(CarFrame frame) {
    switch (frame) {
        case CarFrame::TurnLeft:
            return "turnleft";
        case CarFrame::TurnRight:
            return "turnright";
        case CarFrame::Driving:
            break;
    }
    return "driving";
}

}  // namespace

// --- RaceTrace ---

RaceTrace::RaceTrace(const std::string& path) {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_)
        engine::console("race: the trace file " + path +
                        " cannot be opened: " + std::strerror(errno) + "; no trace is written");
}

RaceTrace::~RaceTrace() {
    if (file_) std::fclose(file_);
}

void RaceTrace::line(engine::FrameNumber frame, long run, const CarState& car) {
    if (!file_) return;
    std::fprintf(file_, "%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n",
                 static_cast<double>(frame), static_cast<double>(run), car.x, car.y,
                 car.travelHeading, car.drawnHeading, car.carSpeed,
                 static_cast<double>(car.steerInput), static_cast<double>(car.onTrackCount));
    std::fflush(file_);
}

// --- RaceScene ---

RaceScene::RaceScene(startup::GameState& game, ConfigFactory makeConfig, RaceSceneOptions options)
    : game_(game), makeConfig_(std::move(makeConfig)), options_(std::move(options)) {}

RaceScene::~RaceScene() = default;

std::shared_ptr<engine::Group> RaceScene::create(engine::SceneContext& context) {
    context_ = &context;
    engine::App& app = game_.app();

    // 1. The groups. The world keeps a reference to the config, which is filled in step 3.
    config_.emplace();
    world_ = std::make_unique<RaceWorld>(app.stage(), app.physics(), context.owner, *config_);

    // 2. No banner over a race.
    game_.adverts().HideAds();

    // 3. Settings, session rules, laps, the car variant, the camera mode.
    *config_ = makeConfig_(game_);
    const RaceConfig& config = *config_;
    soundOn_ = config.soundOn;
    vibeOn_ = config.vibeOn;
    camera_ = std::make_unique<RaceCamera>(world_->cameraGroup, config.cameraMode);
    camera_->setSymmetricZoom(config.symmetricZoom);

    // 4. The result screen sets it again when this run beats a record.
    game_.globals.NewRecord = false;

    // 5. The skid sound's channel, sound on or off.
    app.audio().setVolume(kSkidChannel, kSkidVolume);

    // 6. Dirt, smoke, debris and skid marks.
    world_->buildPools(app.random());

    // 7 and 8. The grid slot is the config's; the driving values come from the tuning.
    CarModelHooks carHooks;
    carHooks.steerCamera = [this](int direction) { camera_->steeringFrame(direction); };
    carHooks.tyreWear = [this](CarState& car) {
        if (tyres_) tyres_->wearStep(car);
    };
    carHooks.flatTyre = [this](CarState& car, FrameEvents& events) {
        if (tyres_) tyres_->flatTyre(car, events);
    };
    carHooks.clockStep = [this] {
        if (!lapBook_) return;
        lapBook_->clockStep();
        hud_->showTime(lapBook_->raceClockText());
    };
    carHooks.finishCoast = [this](bool stopped) {
        if (stopped && lapBook_ && lapBook_->carStoppedAfterFinish()) carStoppedAfterFinish();
    };
    carHooks.afterMotion = [this](const CarState&, const FrameEvents& events) {
        followCar(events);
    };
    carHooks.opponentsReplay = [this] { replayOpponents(); };
    car_ = std::make_unique<CarModel>(kartTuning(config.kartId, config.carVariant), config.start.x,
                                      config.start.y, std::move(carHooks));
    contact_ = ContactState{};
    contact_.ghostMode = config.ghostMode;
    contact_.raining = config.raining;

    ContactHooks contactHooks;
    contactHooks.spray = [this](int carNumber, bool show) {
        // Leaving the pit sensor gives a spray back only to a car still racing.
        if (show) {
            double opponentAlpha = 0;
            for (const OpponentCar& opponent : world_->opponents)
                if (opponent.carNumber == carNumber && opponent.sprite)
                    opponentAlpha = opponent.sprite->alpha;
            if (!sprayReturnsAtPitSensorEnd(carNumber, car().finishedFlag, opponentAlpha)) return;
        }
        rain_->setShow(carNumber == 1 ? kPlayerSpray : carNumber - 1, show);
    };
    contactHooks.pitStopStart = [this] {
        if (tyres_) tyres_->pitStopStart();
    };
    contactHooks.playerCrossedLine = [this] {
        if (lapBook_) applyLap(lapBook_->playerCrossedLine());
    };
    contactHooks.opponentCrossedLine = [this](int carId) {
        if (lapBook_) applyLap(lapBook_->opponentCrossedLine(carId));
    };
    contactHooks.playerCheckpoint = [this](int checkpointId) {
        if (lapBook_) applyLap(lapBook_->playerCheckpoint(checkpointId));
    };
    contactHooks.opponentCheckpoint = [this](int carId, int checkpointId) {
        if (lapBook_) applyLap(lapBook_->opponentCheckpoint(carId, checkpointId));
    };
    contacts_ = std::make_unique<Contacts>(std::move(contactHooks));
    sounds_ = std::make_unique<RaceSounds>(&app.audio(), game_.sounds, [this] { return soundOn_; });

    // 9 to 11. The physics world before any body; the HD keys; tiles and grass.
    app.physics().start();
    hdPackCheck();
    world_->buildBackground(config.hdTiles && game_.scores().retrieve("HD") == engine::Value(true)
                                ? app.files().dir(engine::Dir::Documents)
                                : std::filesystem::path());

    // 12 to 14. The groups are nested before the track data is turned into bodies; neither step
    // sees the other.
    world_->nestGroups();
    world_->buildTrackBodies();

    // 15 to 20. Start markers, the player's three bodies, the opponents on their slots, each
    // with its replay list.
    world_->buildCars();
    replayCars_.clear();
    for (std::size_t k = 0; k < world_->opponents.size() && k < config.opponents.size(); ++k) {
        ReplayedCar replayed;
        replayed.list = &config.opponents[k].replay;
        replayed.x = config.opponents[k].start.x;
        replayed.y = config.opponents[k].start.y;
        if (const auto& sprite = world_->opponents[k].sprite) replayed.alpha = sprite->alpha;
        replayCars_.push_back(replayed);
    }
    dotShown_.assign(replayCars_.size(), {});

    // 21. Sprays behind every car in a wet race.
    rain_ = std::make_unique<Rain>(context, *world_->sceneGroup, app.random(), config.raining);
    if (config.raining) {
        std::array<engine::DisplayPtr, kRainSprays> followed;
        for (std::size_t k = 0; k + 1 < followed.size() && k < world_->opponents.size(); ++k)
            followed[k] = world_->opponents[k].sprite;
        followed[kPlayerSpray - 1] = world_->carVisible;
        rain_->buildSprays(*world_->worldGroup, followed, config.opponentsRace);
    }

    // 22 to 24. Bridges over the cars, the world shifted to the start, the target marker.
    world_->buildBridges();
    world_->placeAtStart();
    world_->buildTarget();
    // The recorder measures from the world group as it stands now, over the start spot.
    openRecording();

    // 25. The race bookkeeping; the HUD's top bar, leaderboard, position text and session label.
    lapBook_ = std::make_unique<LapBook>(
        config.laps, LapBook::Rules{config.placedCars, config.opponentsInOrder});
    hud_ = std::make_unique<Hud>(context, config);
    hud_->buildTopBar(*world_->sceneGroup);

    // 26.
    world_->showPlayerSequence("driving");

    // 27. The tyre gauge's label; the tyre state with the track's wear factor (step 29) is made
    // with it.
    tyres_ = std::make_unique<Tyres>(
        context, car(), app.random(), &app.audio(), game_.sounds, [this] { return soundOn_; },
        trackWearFactor(config.track), config.raining);
    tyres_->buildLabel(*world_->sceneGroup);

    // 28. The time, lap, last-lap and best-lap texts. (29: the opponents' finishing state is
    // the lap book's, made in step 25.)
    hud_->buildLapTexts(*world_->sceneGroup);

    // 30. The steering controls of "ButConfig".
    controls_ = std::make_unique<SteeringControls>(app.stage(), *world_->sceneGroup,
                                                   config.buttonLayout, car().steerInput);

    // 31. The pause button (dimmed by a pit stop, which idles the back key); the tyre gauge.
    PauseMenuHooks pauseHooks;
    pauseHooks.stopAudio = [this] { sounds_->stopAll(); };
    pauseHooks.haltRace = [this] {
        detachRaceLoop();
        controls_->detach();
    };
    pauseHooks.startAudio = [this] {
        // As at the build: the engine loop at the rev's pitch, its channel at 0.7.
        sounds_->startEngineLoop(enginePitch(car().engineRev, car().pitchOffset));
        if (config_->backgroundEngines) sounds_->startBackgroundEngines();
        if (config_->raining) sounds_->startRainLoop();
    };
    pauseHooks.resumeRace = [this] {
        attachRaceLoop();
        controls_->attach();
    };
    pauseHooks.vibrate = [this] { vibrate(); };
    pauseHooks.end = [this] {
        if (raceEnd_) raceEnd_->endAction();
    };
    pauseMenu_ = std::make_unique<PauseMenu>(context, game_.scores(), car(), *camera_, soundOn_,
                                             vibeOn_, config.session, std::move(pauseHooks));
    pauseMenu_->buildButton(*world_->sceneGroup);
    tyres_->hooks().pauseButtonAlpha = [this](double alpha) { pauseMenu_->setButtonAlpha(alpha); };
    tyres_->buildGauge(*world_->sceneGroup);
    // The minimap with the opponents' and the player's dots. The hidden pit-stop banner, last.
    hud_->buildMinimap(*world_->sceneGroup);
    tyres_->buildBanner(*world_->sceneGroup);

    // 32. The pause overlay and the menu, parked below the screen.
    pauseMenu_->buildMenu(*world_->sceneGroup);

    // 33. The screen may dim during the start as usual.
    app.device().setIdleTimer(true);
    app.device().setActivityIndicator(false);

    // 34. The steering touches and the pause menu's taps.
    controls_->attach();
    pauseMenu_->attachMenuTaps();

    // 35. endGame, run by the end-of-race timer, and the end button's way out.
    RaceEndOptions endOptions;
    endOptions.endGameTarget = config.endGameTarget;
    endOptions.endActionTarget = config.endActionTarget;
    endOptions.viaAdBreak = config.endGameViaAdBreak;
    endOptions.endOfRaceDelayMs = config.endOfRaceDelayMs;
    endOptions.endVoice = config.session == kRaceDay;
    endOptions.onlineResult = config.onlineResult;
    endOptions.endActionViaAdBreak = config.endActionViaAdBreak;
    RaceEndHooks endHooks;
    endHooks.result = [this] { return runResultOf(*lapBook_); };
    endHooks.cancelBlinks = [this] {
        tyres_->cancelTimers();
        hud_->cancelTimers();
    };
    endHooks.haltRace = [this] {
        detachRaceLoop();
        controls_->detach();
        pauseMenu_->detachTaps();
    };
    endHooks.stopAudio = [this] { sounds_->stopAll(); };
    endHooks.cleanUp = [this] { cleanUp(); };
    if (config.onlineResult || config.handsOnWriteFile)
        endHooks.afterCleanUp = [this] { game_.globals.WriteFile = recordingWritten(); };
    endHooks.leave = [this](const std::string& target, bool viaAdBreak) {
        leave(target, viaAdBreak);
    };
    raceEnd_ = std::make_unique<RaceEnd>(
        context, game_.globals, &app.audio(), game_.sounds, [this] { return soundOn_; },
        std::move(endOptions), std::move(endHooks));

    // 36 to 40: all audio stopped, rain loop, lights panel, engine loop, intro zoom, timers.
    StartOptions startOptions;
    startOptions.lightsRowOffset = config.startRowOffset();
    startOptions.backgroundEngines = config.backgroundEngines;
    start_ =
        std::make_unique<StartSequence>(context, *world_->sceneGroup, *camera_, car(), *sounds_,
                                        *rain_, world_->target, startOptions, [this] { go(); });
    start_->begin();

    // 41. The back key pauses and resumes while the pause button shows at full alpha (from GO,
    // outside a pit stop); never what the previous scene had set.
    game_.globals.backFunc = [this] {
        if (pauseMenu_) pauseMenu_->backKey();
    };

    // 42.
    return world_->sceneGroup;
}

void RaceScene::unloadMe() {
    cleanUp();
}

void RaceScene::hdPackCheck() {
    if (!config_->hd) return;
    engine::App& app = game_.app();
    if (startup::doesFileExist(app.files(), kHdFirstTile, engine::Dir::Documents)) return;
    engine::Box& scores = game_.scores();
    scores.store("HD", false);
    scores.store("HDDownloaded", false);
    scores.store("ShowHD", true);
    scores.store("HDTrackID", 1);
    scores.store("HDTrackNo", 1);
    scores.store("HDTrackPiece", 1);
    scores.save();
}

void RaceScene::go() {
    if (left_) return;
    attachRaceLoop();
    pauseMenu_->go();
}

void RaceScene::attachRaceLoop() {
    if (cleanedUp_ || updateListener_ != 0) return;
    engine::App& app = game_.app();
    updateListener_ =
        app.frameListeners().add(context_->owner, [this](engine::FrameNumber) { update(); });
    contactListener_ = app.physics().addCollisionListener(
        context_->owner, [this](const engine::Contact& contact) { onContact(contact); });
}

void RaceScene::detachRaceLoop() {
    engine::App& app = game_.app();
    if (updateListener_ != 0) app.frameListeners().remove(updateListener_);
    if (contactListener_ != 0) app.physics().removeCollisionListener(contactListener_);
    updateListener_ = 0;
    contactListener_ = 0;
}

void RaceScene::update() {
    ++updateRuns_;
    const FrameEvents events = car_->step();
    applyFrame(events);
    if (options_.trace) options_.trace->line(context_->clock.frame(), updateRuns_, car());
}

void RaceScene::applyFrame(const FrameEvents& events) {
    RaceWorld& w = *world_;
    if (events.dirt.placed)
        placeMark(w.dirtPool[static_cast<std::size_t>(events.dirt.index)], events.dirt, kDirtAlpha,
                  true);
    if (events.skidMark.placed)
        placeMark(w.skidMarkPool[static_cast<std::size_t>(events.skidMark.index)], events.skidMark,
                  kSkidMarkAlpha, false);
    if (events.smoke.placed)
        placeMark(w.smokePool[static_cast<std::size_t>(events.smoke.index)], events.smoke,
                  kSmokeAlpha, true);
    if (events.skidSound) playOn(game_.sounds.SkidSound, kSkidChannel);
    if (events.vibrate) vibrate();
    if (events.frameChanged) w.showPlayerSequence(sequenceOf(events.frame));
    if (soundOn_) sounds_->setEnginePitch(events.enginePitch);
}

void RaceScene::followCar(const FrameEvents& events) {
    RaceWorld& w = *world_;
    if (hud_) hud_->movePlayerDot(events.dx, events.dy);
    // The world moves against the car, so the drawn car stays at the screen centre.
    w.worldGroup->x -= events.dx;
    w.worldGroup->y -= events.dy;
    const CarState& s = car();
    w.carVisible->x = s.x;
    w.carVisible->y = s.y;
    w.carVisible->rotation = s.drawnHeading;
    w.car->x = s.x;
    w.car->y = s.y;
    w.car->rotation = s.drawnHeading;
    w.carMain->x = s.x;
    w.carMain->y = s.y;
    w.carMain->rotation = s.travelHeading;

    // The recorder's sample of this frame, after the world group has moved.
    if (recordFile_ && sampler_) {
        sampleText_.clear();
        if (sampler_->step(w.worldGroup->x, w.worldGroup->y, s.drawnHeading, s.carSpeed,
                           sampleText_) &&
            std::fputs(sampleText_.c_str(), recordFile_) < 0 && !recordFailed_) {
            recordFailed_ = true;
            engine::console("race: writing data.txt failed: " + std::string(std::strerror(errno)) +
                            "; the drive is not recorded");
        }
    }
}

void RaceScene::replayOpponents() {
    replay_.step(replayCars_);
    for (std::size_t k = 0; k < replayCars_.size() && k < world_->opponents.size(); ++k) {
        const ReplayedCar& replayed = replayCars_[k];
        OpponentCar& opponent = world_->opponents[k];
        opponent.speed = replayed.speed;
        if (const auto& sprite = opponent.sprite) {
            sprite->x = replayed.x;
            sprite->y = replayed.y;
            sprite->rotation = replayed.rotation;
        }
        if (hud_) {
            // The dot follows the replay's own fortieths, which a finished car's coast leaves be.
            const double mapDx = replayed.dotX - dotShown_[k].x;
            const double mapDy = replayed.dotY - dotShown_[k].y;
            if (mapDx != 0 || mapDy != 0)
                hud_->moveOpponentDot(opponent.carNumber, mapDx * kMinimapScale,
                                      mapDy * kMinimapScale);
            dotShown_[k] = {replayed.dotX, replayed.dotY};
        }
    }
}

void RaceScene::openRecording() {
    if (!config_->recording) return;
    const std::filesystem::path path =
        game_.app().files().path(kRecordingFile, engine::Dir::Documents);
    // Never written through a link: the recording stays in the documents.
    if (!path.empty()) recordFile_ = engine::openFreshFile(path);
    if (!recordFile_) {
        // The race runs all the same; it is reported as not recorded.
        recordFailed_ = true;
        engine::console("race: data.txt cannot be opened for writing" +
                        (path.empty() ? std::string() : ": " + std::string(std::strerror(errno))) +
                        "; the drive is not recorded");
        return;
    }
    sampler_.emplace(SamplerMode::FromWorld, world_->worldGroup->x, world_->worldGroup->y);
}

void RaceScene::closeRecording() {
    if (!recordFile_) return;
    const bool wrote = std::fputs("/", recordFile_) >= 0;
    const bool closed = std::fclose(recordFile_) == 0;
    recordFile_ = nullptr;
    if ((!wrote || !closed) && !recordFailed_) {
        recordFailed_ = true;
        engine::console("race: closing data.txt failed; the drive is not recorded");
    }
}

void RaceScene::placeMark(const std::shared_ptr<engine::Image>& mark,
                          const MarkPlacement& placement, double alpha, bool fades) {
    engine::Transitions& transitions = game_.app().transitions();
    // A puff reused before its fade has ended starts over; the old fade would fight the new one.
    transitions.cancelTarget(mark.get());
    mark->x = placement.x;
    mark->y = placement.y;
    mark->rotation = placement.heading;
    mark->alpha = alpha;
    if (fades) {
        engine::TweenParams fade;
        fade.alpha = 0;
        fade.timeMs = kMarkFadeMs;
        transitions.to(context_->owner, mark, std::move(fade));
    }
}

void RaceScene::applyLap(const LapEvents& events) {
    if (!events.counted) return;
    Hud& hud = *hud_;
    const bool raceDay = config_->opponentsRace;
    if (events.firstCrossing) hud.fadeInLeaderboard();
    if (events.lapCompleted) hud.showLastLap(events.lastLapFrames);
    if (events.newBestLap) {
        hud.startBestLapBlink();
        hud.showBestLap(lapBook_->bestLapText());
    }
    if (events.wellDone && soundOn_) {
        const int pick = raceDay ? game_.app().random().draw(1, 2) : 2;
        game_.app().audio().play(game_.sounds.WellDoneSound[static_cast<std::size_t>(pick)],
                                 {.channel = kVoiceChannel, .fadeInMs = kVoiceFadeInMs});
    }
    if (events.lapTextChanged) hud.showLap(lapBook_->lapShown());
    if (events.positionsChanged) hud.showPositions(lapBook_->positions());
    if (events.finished) {
        // The voice of the place just frozen (race day).
        if (raceEnd_) raceEnd_->finishVoice(lapBook_->finalPosition(1));
        rain_->setShow(kPlayerSpray, false);
        car().finishedFlag = true;
    }
    if (events.opponentFinished != 0) {
        // From now on it neither blocks nor pushes; its replay only coasts it.
        for (std::size_t k = 0; k < world_->opponents.size(); ++k) {
            OpponentCar& opponent = world_->opponents[k];
            if (opponent.carNumber != events.opponentFinished) continue;
            if (k < replayCars_.size()) PathReplay::finish(replayCars_[k]);
            if (opponent.sprite) opponent.sprite->alpha = kFinishedAlpha;
        }
        rain_->setShow(events.opponentFinished - 1, false);
    }
}

void RaceScene::carStoppedAfterFinish() {
    // The end-of-race timer, which runs endGame.
    if (raceEnd_) raceEnd_->startTimer();
}

void RaceScene::onContact(const engine::Contact& contact) {
    ContactReport report;
    report.phase = contact.phase;
    report.a = contactBody(contact.bodyA.get(), contact.fixtureA);
    report.b = contactBody(contact.bodyB.get(), contact.fixtureB);
    for (ContactBody* side : {&report.a, &report.b}) {
        if (side->name != body::kOtherCar) continue;
        for (const OpponentCar& opponent : world_->opponents)
            if (opponent.body && opponent.body->handle() == side->handle)
                side->speed = opponent.speed;
    }
    const ContactEffects effects = contacts_->handle(report, car(), contact_);
    if (effects.crashSound) playOn(game_.sounds.CrashSound, kCrashChannel);
    if (effects.vibrate) vibrate();
    if (effects.startShake) startShake();
    if (effects.debris) throwDebris(effects.debrisX, effects.debrisY);
}

void RaceScene::startShake() {
    engine::App& app = game_.app();
    const auto& shaken = config_->shakeCamera ? world_->cameraGroup : world_->shakeGroup;
    engine::Group& shake = *shaken;
    const double restX = shake.x, restY = shake.y, restRotation = shake.rotation;
    for (int step = 0; step < kShakeSteps; ++step) {
        engine::TweenParams p;
        p.timeMs = kShakeStepMs;
        p.delayMs = kShakeSpacingMs * step;
        if (step + 1 < kShakeSteps) {
            p.x = restX + app.random().draw(-kShakeReach, kShakeReach);
            p.y = restY + app.random().draw(-kShakeReach, kShakeReach);
            p.rotation = restRotation + app.random().draw(-kShakeReach, kShakeReach);
        } else {
            p.x = restX;
            p.y = restY;
            p.rotation = restRotation;
            p.onComplete = [this] { contact_.shakeRunning = false; };
        }
        app.transitions().to(context_->owner, shaken, std::move(p));
    }
}

void RaceScene::throwDebris(double x, double y) {
    engine::App& app = game_.app();
    engine::Random& random = app.random();
    for (const auto& piece : world_->debris) {
        app.transitions().cancelTarget(piece.get());
        piece->toFront();
        piece->alpha = 1;
        piece->x = x;
        piece->y = y;
        const int dx = random.draw(-kDebrisThrow, kDebrisThrow);
        const int dy = random.draw(-kDebrisThrow, kDebrisThrow);
        engine::TweenParams fly;
        fly.x = x + dx;
        fly.y = y + dy;
        fly.rotation = random.draw(1, 360);
        fly.timeMs = kDebrisThrowMs;
        app.transitions().to(context_->owner, piece, std::move(fly));
        engine::TweenParams fade;
        fade.alpha = 0;
        fade.x = x + dx + random.draw(-kDebrisDrift, kDebrisDrift);
        fade.y = y + dy + random.draw(-kDebrisDrift, kDebrisDrift);
        fade.rotation = random.draw(1, 360);
        fade.delayMs = kDebrisThrowMs;
        fade.timeMs = kDebrisFadeMs;
        app.transitions().to(context_->owner, piece, std::move(fade));
    }
}

void RaceScene::vibrate() {
    if (vibeOn_) game_.app().device().vibrate();
}

void RaceScene::playOn(const engine::SoundHandle& sound, int channel) {
    if (soundOn_) game_.app().audio().play(sound, {.channel = channel});
}

void RaceScene::cleanUp() {
    if (cleanedUp_ || !context_) return;
    cleanedUp_ = true;
    detachRaceLoop();
    if (controls_) controls_->detach();
    if (start_) start_->stop();
    if (rain_) rain_->stop();
    if (tyres_) tyres_->cancelTimers();        // gauge blink, banner blink, pit stop end
    if (hud_) hud_->cancelTimers();            // best-lap blink
    if (pauseMenu_) pauseMenu_->detachTaps();  // the pause button and the five menu buttons
    if (raceEnd_) raceEnd_->disarm();          // the end-of-race timer; no second way out
    if (sounds_) sounds_->stopAll();
    closeRecording();  // the closing "/", once, whichever way out came first
    game_.globals.backFunc = nullptr;
}

void RaceScene::leave(const std::string& target, bool viaAdBreak) {
    if (left_) return;
    left_ = true;
    cleanUp();
    if (viaAdBreak)
        startup::AdBreak(game_, target);
    else
        context_->scenes.gotoScene(target);
}

}  // namespace race
