// The world of a race: the display groups, the background, the pools, the sensor bodies made from
// the track data, the start line, the grid, the cars, the bridges and the target marker.
//
// RaceWorld only builds and holds; it moves nothing. The race scene calls its build steps in the
// race's build order, with the steps of the other units (driving values, sprays, HUD, controls,
// lights) in between, and afterwards moves, shows and fades what is here.
//
// Bodies. Every body is a sensor. The cars' bodies are Dynamic (the code moves them); the track's
// outlines, the pit sensor, the line and the bridges are Static: a car still overlaps them as
// before, but Box2D no longer pairs the track's own pieces with one another, which the contact
// handler would only have thrown away. The target marker is Kinematic: it turns by its angular
// velocity, and only the cars pair with it.
//
// A track module or image that cannot be loaded gives a console line (the track library and the
// stage report it) and the race builds without it.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/physics/physics.h"
#include "race/race_config.h"

namespace engine {
class Random;
class Stage;
}  // namespace engine

namespace race {

inline constexpr int kDebrisPieces = 5;
inline constexpr int kTiles = 16;
inline constexpr int kCheckpoints = 9;

// Sizes, alphas and positions of what the world is made of (content units).
namespace world {
inline constexpr double kTileSide = 500;
inline constexpr double kOutlineSide = 2000;   // the rectangles the outlines are given to
inline constexpr double kOutlineAlpha = 0.01;  // invisible, yet a real display object
inline constexpr double kMarkWidth = 32;       // skid mark, smoke, dirt, spray
inline constexpr double kMarkHeight = 40;
inline constexpr double kStartLineAlpha = 0.3;    // "images/startfinish.png" 30x160
inline constexpr double kStartMarkerAlpha = 0.3;  // "images/start.png" 28x8
inline constexpr double kStartMarkerAhead = 20;   // ahead of its car, towards -x
inline constexpr double kKartScale = 0.5;         // kart sheets: 50x100 frames drawn 25x50
inline constexpr double kCarVariantScale = 0.17;  // the one-frame 128x240 car image
inline constexpr double kTargetScale = 0.7;       // "images/target.png" 70x70
inline constexpr double kTargetAlpha = 0.5;
inline constexpr double kTargetTurnDegPerSec = 100;
inline constexpr double kGridRotation = 270;  // every car starts facing -x
}  // namespace world

// The fixtures of the race's bodies, pure data with no display and no physics, so that the
// content checker builds its sensors exactly as the race does.
struct TrackFixtures {
    std::vector<engine::FixtureDef> bridge, surface, walls, pitLane;
    std::array<std::vector<engine::FixtureDef>, kCheckpoints> checkpoints;  // [i - 1]: `myID` i
};
// Track T's outline pieces, loaded in the order the race has always asked for them; a module
// without pieces gives a console line and an empty list.
TrackFixtures trackFixtures(int track);
// The 10x120 `PitSensor` box and track T's `StartFinish` box, about their centres.
std::vector<engine::FixtureDef> pitSensorFixtures();
std::vector<engine::FixtureDef> startFinishFixtures(int track);
// An opponent's `othercar` box in its sprite's own frame (nose towards -y).
std::vector<engine::FixtureDef> opponentFixtures();

struct OpponentCar {
    int carNumber = 2;  // 2..8, the body's `CarID` (Body::id)
    int kartId = 2;     // team, the body's `myID` (Body::userValue)
    std::shared_ptr<engine::Sprite> sprite;
    engine::BodyPtr body;
    // `speed` of the replayed sample, content units per frame; 0 until its replay runs.
    double speed = 0;
};

class RaceWorld {
  public:
    // Step 1: the scene, camera, shake and world groups, the tile and particle layers (not yet
    // nested; see nestGroups).
    RaceWorld(engine::Stage& stage, engine::Physics& physics, engine::OwnerId owner,
              const RaceConfig& config);
    RaceWorld(const RaceWorld&) = delete;
    RaceWorld& operator=(const RaceWorld&) = delete;

    // Step 6: ten dirt and ten smoke images alternately, the five debris pieces (sizes drawn
    // from `random`), the eighty skid marks; all at alpha 0.
    void buildPools(engine::Random& random);
    // Step 11: the sixteen tiles, the grass border, every grass image sent behind the tiles.
    // With `hdTilesDir` set, a tile "trax<T>_<PP>.jpg" found there is drawn in place of the
    // built-in one.
    void buildBackground(const std::filesystem::path& hdTilesDir = {});
    // Step 13.
    void nestGroups();
    // Steps 12 and 14: the track data's outlines (bridge module first, as the track data is
    // loaded) and the track bodies, the start line and `StartFinish`. Needs a started world.
    void buildTrackBodies();
    // Steps 15 to 20: the start markers, the player's three sprites with their bodies, the seven
    // opponents at their start, `carVisible` raised above the opponents, the markers placed.
    void buildCars();
    // Step 22: the bridges of the track.
    void buildBridges();
    // Step 23: the world group shifted so the player's start is at the screen centre.
    void placeAtStart();
    // Step 24: the spinning target marker over the player's start.
    void buildTarget();

    // Shows a sequence of the drawn car's sheet ("driving", "turnleft", "turnright").
    void showPlayerSequence(const std::string& sequence);

    const RaceConfig& config() const { return config_; }

    // --- Groups ---
    std::shared_ptr<engine::Group> sceneGroup, cameraGroup, shakeGroup, worldGroup, tileLayer,
        particleLayer;

    // --- Pools (particle layer) ---
    std::vector<std::shared_ptr<engine::Image>> dirtPool, smokePool, skidMarkPool;
    std::array<std::shared_ptr<engine::Rect>, kDebrisPieces> debris;

    // --- Background (tile layer) ---
    std::array<std::shared_ptr<engine::Image>, kTiles> tiles;
    std::vector<std::shared_ptr<engine::Image>> grass;  // 4 corners, then 16 strips

    // --- Track bodies ---
    std::shared_ptr<engine::Rect> trackOutline, wallOutline, pitOutline;
    std::array<std::shared_ptr<engine::Rect>, kCheckpoints> checkpointOutlines;
    std::shared_ptr<engine::Rect> pitSensorRect, startFinishRect;
    std::shared_ptr<engine::Image> startLine;
    engine::BodyPtr trackBody, wallBody, pitBody, pitSensorBody, startFinishBody;
    std::array<engine::BodyPtr, kCheckpoints> checkpointBodies;

    // --- Cars ---
    // [c - 1]: car c; null for a car the race has not (the online race has two).
    std::array<std::shared_ptr<engine::Image>, kCarCount> startMarkers;
    std::shared_ptr<engine::Sprite> carVisible, car, carMain;
    engine::BodyPtr carVisibleBody, carBody, carMainBody;
    std::vector<OpponentCar> opponents;  // cars 2..8 in order

    // --- Bridges and target ---
    std::vector<std::shared_ptr<engine::Image>> bridges;
    std::vector<engine::BodyPtr> bridgeBodies;
    std::shared_ptr<engine::Image> target;
    engine::BodyPtr targetBody;

  private:
    std::shared_ptr<engine::Rect> outlineRect();
    engine::BodyPtr outlineBody(const std::shared_ptr<engine::Rect>& rect,
                                const std::vector<engine::FixtureDef>& fixtures,
                                std::string_view name, const std::string& what);
    std::shared_ptr<engine::Sprite> kartSprite(int kartId, bool carVariant);

    engine::Stage& stage_;
    engine::Physics& physics_;
    engine::OwnerId owner_;
    const RaceConfig& config_;

    // The track data's pieces, loaded in step 12 and given to bodies in step 14.
    std::vector<engine::FixtureDef> surface_, walls_, pitLane_, bridge_;
    std::array<std::vector<engine::FixtureDef>, kCheckpoints> checkpoints_;
};

}  // namespace race
