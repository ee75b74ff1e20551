/*
 * Builds the display objects and physics bodies of a race: ground tiles, grass border, particle
 * pools, track outlines, cars, bridges and the turning target. The constructor makes loose groups,
 * nestGroups() joins them into one tree, and the build steps fill worldGroup or a layer below it,
 * registering the bodies under owner_. buildTrackBodies() has to run before buildBridges(), which
 * uses the bridge fixtures loaded there. Newer objects lie over older ones in the same group, so
 * the order of the steps also decides what covers what. A track outline without pieces gives a
 * console line and the build carries on.
 */
#include "race/race_world.h"

#include <cstdio>

#include "engine/core/console.h"
#include "engine/device/random.h"
#include "engine/display/stage.h"
#include "race/car_model.h"
#include "race/contacts.h"
#include "startup/assets.h"
#include "tracks/outline.h"
#include "tracks/track_facts.h"

namespace race {

namespace {

// Kart sheets are drawn at twice their size: 150x100 of three 50x100 frames at 1x.
constexpr engine::SheetOptions kKartSheet{50, 100, 3, 150, 100};
// The sheet has a single frame, so sequences used with it must stay on frame 1;
// kartSequences(true) sees to that.
constexpr engine::SheetOptions kCarSheet{128, 240, 1, 128, 240};

// The player's strips and the opponents' box, in the sprite's own frame (nose towards -y).
const std::vector<double> kRearStrip{-8, 14, 8, 14, 8, 18, -8, 18};
// The front strip covers y -18 to -14 and the rear strip 14 to 18, so each is 4 deep and the
// middle of the kart belongs to neither.
const std::vector<double> kFrontStrip{-7, -18, 7, -18, 7, -14, -7, -14};
// 18 wide and 36 long, so its ends line up with the outer edges of the player's two strips.
const std::vector<double> kOpponentBox{-9, -18, 9, -18, 9, 18, -9, 18};

// Corner list of a rectangle centred on the body's origin, as x, y pairs going round from the
// corner with the smallest x and y. box(70, 70) gives -35,-35, 35,-35, 35,35, -35,35.
std::vector<double> box(double width, double height) {
    const double w = width / 2, h = height / 2;
    return {-w, -h, w, -h, w, h, -w, h};
}

// Sets the shape alone and leaves density, friction, bounce and filter bits at their defaults,
// whereas fixturesOf() fills them from the track data.
std::vector<engine::FixtureDef> sensorFixture(std::vector<double> shape) {
    engine::FixtureDef fixture;
    fixture.shape = std::move(shape);
    return {fixture};
}

// Copies each piece of the named outline list into an engine fixture, including the category and
// mask bits that decide what it can touch. The result owns its data, so the outline may be a
// temporary, as it is in trackFixtures().
std::vector<engine::FixtureDef> fixturesOf(const tracks::TrackOutline& outline,
                                           std::string_view list, const std::string& what) {
    std::vector<engine::FixtureDef> fixtures;
    for (const tracks::OutlineFixture& piece : outline.get(list)) {
        engine::FixtureDef fixture;
        fixture.shape = piece.shape;
        fixture.density = piece.density;
        fixture.friction = piece.friction;
        fixture.bounce = piece.bounce;
        fixture.categoryBits = piece.filter.categoryBits;
        fixture.maskBits = piece.filter.maskBits;
        fixtures.push_back(std::move(fixture));
    }
    // An empty list is reported but still returned, so callers must cope with no fixtures; `what`
    // is used for this message only.
    if (fixtures.empty())
        engine::console("race: " + what + " has no outline pieces; the race goes on without it");
    return fixtures;
}

// Each sequence is one still frame, given as start and count. A kart sheet turns left on frame 2
// and right on frame 3; with oneFrame both names exist but show frame 1, so callers can switch by
// name for either sheet.
std::vector<engine::SheetSequence> kartSequences(bool oneFrame) {
    return {
        {"driving", 1, 1}, {"turnleft", oneFrame ? 1 : 2, 1}, {"turnright", oneFrame ? 1 : 3, 1}};
}

}  // namespace

TrackFixtures trackFixtures(int track) {
    const std::string number = std::to_string(track);
    TrackFixtures fixtures;
    fixtures.bridge = fixturesOf(tracks::bridgeModule().physicsDataBridge(1),
                                 tracks::kBridgeOutline, "the bridge");
    fixtures.surface = fixturesOf(tracks::surfaceModule(track).physicsData(1),
                                  tracks::kSurfaceOutline, "the surface of track " + number);
    fixtures.walls = fixturesOf(tracks::wallModule(track).physicsDatahit(1), tracks::kWallOutline,
                                "the walls of track " + number);
    fixtures.pitLane = fixturesOf(tracks::pitModule(track).physicsDataPit(1), tracks::kPitOutline,
                                  "the pit lane of track " + number);
    // The module is fetched once and asked for every checkpoint. Checkpoints are numbered from 1
    // in the data and stored from 0, so checkpoint 1 lands in slot 0.
    const tracks::OutlineModule checkpointData = tracks::checkpointModule(track);
    for (int i = 1; i <= kCheckpoints; ++i)
        fixtures.checkpoints[static_cast<std::size_t>(i - 1)] =
            fixturesOf(checkpointData.physicsDataCheckpoint(i, 1), tracks::kCheckpointOutline,
                       "checkpoint " + std::to_string(i) + " of track " + number);
    return fixtures;
}

std::vector<engine::FixtureDef> pitSensorFixtures() {
    return sensorFixture(box(tracks::kPitSensorWidth, tracks::kPitSensorHeight));
}

// The width is the same for every track, the height is not. buildTrackBodies() sizes the rectangle
// from the same two values, so the shape and its display object agree.
std::vector<engine::FixtureDef> startFinishFixtures(int track) {
    return sensorFixture(box(tracks::kStartFinishWidth, tracks::startFinishHeight(track)));
}

std::vector<engine::FixtureDef> opponentFixtures() {
    return sensorFixture(kOpponentBox);
}

RaceWorld::RaceWorld(engine::Stage& stage, engine::Physics& physics, engine::OwnerId owner,
                     const RaceConfig& config)
    : stage_(stage), physics_(physics), owner_(owner), config_(config) {
    auto named = [](const char* name) {
        auto group = std::make_shared<engine::Group>();
        group->name = name;
        return group;
    };
    sceneGroup = named("scene");
    shakeGroup = named("shake");
    cameraGroup = named("camera");
    worldGroup = named("world");
    tileLayer = named("tiles");
    particleLayer = named("particles");
}

// Fills the pools up front with objects at alpha 0, ready to be placed and shown later. The image
// pools are appended to, so a second call would double them.
void RaceWorld::buildPools(engine::Random& random) {
    const std::string dirt = assets::dirtImage(config_.track);
    auto mark = [&](const std::string& path, const char* name) {
        auto image =
            stage_.newImage(*particleLayer, path, 0, 0, world::kMarkWidth, world::kMarkHeight);
        image->alpha = 0;
        image->name = name;
        return image;
    };
    for (int i = 0; i < kDirtPoolSize; ++i) {
        dirtPool.push_back(mark(dirt, "dirt"));
        smokePool.push_back(mark(std::string(assets::race::kSmoke), "smoke"));
    }
    for (auto& piece : debris) {
        // Width is drawn before height, two draws for each piece; changing the number or order of
        // draws changes what later users of the same generator receive.
        const int width = random.draw(1, 2);
        const int height = random.draw(1, 2);
        piece = stage_.newRect(*particleLayer, 0, 0, width, height);
        piece->fill = engine::Color{0, 0, 0, 1};
        piece->alpha = 0;
        piece->name = "debris";
    }
    for (int i = 0; i < kSkidMarkPoolSize; ++i)
        skidMarkPool.push_back(mark(std::string(assets::race::kSkidMark), "skidmark"));
}

void RaceWorld::buildBackground(const std::filesystem::path& hdTilesDir) {
    const int track = config_.track;
    for (int n = 1; n <= kTiles; ++n) {
        // Tiles run left to right in rows of four, with centres 500 apart. Tile 6 is row 1, column
        // 1, which puts its centre at x 700, y 750.
        const int row = (n - 1) / 4, column = (n - 1) % 4;
        auto& tile = tiles[static_cast<std::size_t>(n - 1)];
        const double x = 200 + 500.0 * column, y = 250 + 500.0 * row;
        char name[32];
        std::snprintf(name, sizeof name, "trax%d_%02d.jpg", track, n);
        std::error_code ec;
        // An empty folder means no HD tiles, and the path stays empty so that no file is looked
        // up.
        const std::filesystem::path hd = hdTilesDir.empty() ? hdTilesDir : hdTilesDir / name;
        // The choice is made tile by tile, so a folder with some files missing mixes both kinds.
        // Passing `ec` keeps a failed file check from throwing; it counts as not found. Both kinds
        // are drawn at the same size, so the layout does not change.
        if (!hd.empty() && std::filesystem::is_regular_file(hd, ec))
            tile = stage_.newImageFromFile(*tileLayer, hd.string(), x, y, world::kTileSide,
                                           world::kTileSide);
        else
            tile = stage_.newImage(*tileLayer, assets::trackTile(track, n), x, y, world::kTileSide,
                                   world::kTileSide);
        tile->name = "tile";
    }
    auto add = [&](const std::string& path, double x, double y, double w, double h,
                   double rotation) {
        auto image = stage_.newImage(*tileLayer, path, x, y, w, h);
        image->rotation = rotation;
        image->name = "grass";
        grass.push_back(image);
    };
    const std::string corner = assets::grassCorner(track);
    const std::string strip = assets::grassStrip(track);
    for (auto [x, y] :
         {std::pair{-190.0, -140.0}, {2090.0, -140.0}, {-190.0, 2140.0}, {2090.0, 2140.0}})
        add(corner, x, y, 300, 300, 0);
    // Each pass lays one strip on all four sides, level with tile column i and tile row i. The
    // side strips are turned by 90 degrees, so their 500 length runs down the edge and their 300
    // width goes across it.
    for (int i = 0; i < 4; ++i) {
        const double along = 200 + 500.0 * i;  // x of a top or bottom strip
        const double down = 250 + 500.0 * i;   // y of a left or right strip
        add(strip, along, -140, 500, 300, 0);
        add(strip, -190, down, 500, 300, 90);
        add(strip, 2090, down, 500, 300, 90);
        add(strip, along, 2140, 500, 300, 0);
    }
    // The grass was added after the tiles and would cover them where they overlap, so it is moved
    // beneath them.
    for (auto& image : grass) image->toBack();
}

// Camera, shake and world are separate levels, so each can be moved without overwriting the
// others' position. Moving worldGroup carries the track, cars and particles along together.
void RaceWorld::nestGroups() {
    sceneGroup->insert(cameraGroup);
    cameraGroup->insert(shakeGroup);
    shakeGroup->insert(worldGroup);
    worldGroup->insert(tileLayer);
    worldGroup->insert(particleLayer);
}

// Every outline square shares one centre and size, so outline shapes given relative to that centre
// line up with each other on the track.
std::shared_ptr<engine::Rect> RaceWorld::outlineRect() {
    auto rect = stage_.newRect(*worldGroup, tracks::kOutlineCentre.x, tracks::kOutlineCentre.y,
                               world::kOutlineSide, world::kOutlineSide);
    rect->alpha = world::kOutlineAlpha;
    // Nothing of it is drawn: twelve of them would otherwise lighten the whole track.
    rect->fill = engine::Color{1, 1, 1, 0};
    return rect;
}

// The rectangle must already have its position and size. Its name goes on both the object and the
// body, and the returned body may be null, which callers have to check before using it.
engine::BodyPtr RaceWorld::outlineBody(const std::shared_ptr<engine::Rect>& rect,
                                       const std::vector<engine::FixtureDef>& fixtures,
                                       std::string_view name, const std::string& what) {
    rect->name = std::string(name);
    auto body =
        physics_.addBody(owner_, rect, engine::BodyType::Static, fixtures, std::string(name));
    if (!body) engine::console("race: no body for " + what);
    return body;
}

void RaceWorld::buildTrackBodies() {
    const int track = config_.track;

    // The track data is loaded first, in the order the race has always asked for it.
    TrackFixtures data = trackFixtures(track);
    // The fixtures are kept in members because the bridges are built in a later step, from
    // bridge_.
    bridge_ = std::move(data.bridge);
    surface_ = std::move(data.surface);
    walls_ = std::move(data.walls);
    pitLane_ = std::move(data.pitLane);
    checkpoints_ = std::move(data.checkpoints);

    trackOutline = outlineRect();
    trackBody = outlineBody(trackOutline, surface_, body::kTrack, "the track surface");
    wallOutline = outlineRect();
    wallBody = outlineBody(wallOutline, walls_, body::kHitStop, "the walls");
    pitOutline = outlineRect();
    pitBody = outlineBody(pitOutline, pitLane_, body::kPit, "the pit lane");

    // Unlike the outlines, this sensor is a plain rectangle with its own centre for each track.
    const tracks::Point pitSensor = tracks::pitSensorCentre(track);
    pitSensorRect = stage_.newRect(*worldGroup, pitSensor.x, pitSensor.y, tracks::kPitSensorWidth,
                                   tracks::kPitSensorHeight);
    pitSensorRect->alpha = world::kOutlineAlpha;
    pitSensorRect->fill = engine::Color{1, 1, 1, 0};
    pitSensorBody =
        outlineBody(pitSensorRect, pitSensorFixtures(), body::kPitSensor, "the pit sensor");

    for (int i = 1; i <= kCheckpoints; ++i) {
        const auto index = static_cast<std::size_t>(i - 1);
        checkpointOutlines[index] = outlineRect();
        checkpointBodies[index] = outlineBody(checkpointOutlines[index], checkpoints_[index],
                                              body::kCheckPoint, "checkpoint " + std::to_string(i));
        // The checkpoints all share one body name, so this number, counted from 1, is what tells
        // them apart.
        if (checkpointBodies[index]) checkpointBodies[index]->id = i;  // `myID`
    }

    // This image is only the painted line and gets no body; the invisible rectangle below carries
    // the one that detects crossings.
    startLine =
        stage_.newImage(*worldGroup, std::string(assets::race::kStartLine),
                        tracks::kStartFinishCentre.x, tracks::kStartFinishCentre.y, 30, 160);
    startLine->alpha = world::kStartLineAlpha;
    startLine->name = "startline";

    const double lineHeight = tracks::startFinishHeight(track);
    startFinishRect =
        stage_.newRect(*worldGroup, tracks::kStartFinishCentre.x, tracks::kStartFinishCentre.y,
                       tracks::kStartFinishWidth, lineHeight);
    startFinishRect->alpha = world::kOutlineAlpha;
    startFinishRect->fill = engine::Color{1, 1, 1, 0};
    startFinishBody = outlineBody(startFinishRect, startFinishFixtures(track), body::kStartFinish,
                                  "the start/finish line");
}

// `carVariant` picks the single-frame car sheet together with sequences that suit it; the two must
// change together. The scale set here is a default that buildCars() replaces for the player.
std::shared_ptr<engine::Sprite> RaceWorld::kartSprite(int kartId, bool carVariant) {
    auto sprite = carVariant ? stage_.newSprite(*worldGroup, assets::carSheet(kartId), kCarSheet,
                                                kartSequences(true))
                             : stage_.newSprite(*worldGroup, assets::kartSheet(kartId), kKartSheet,
                                                kartSequences(false));
    sprite->rotation = world::kGridRotation;
    sprite->xScale = sprite->yScale = world::kKartScale;
    sprite->setSequence("driving");
    return sprite;
}

void RaceWorld::buildCars() {
    // A marker for the player and for each car of the field: the online race's two cars leave
    // six slots empty.
    auto buildMarker = [&](int carNumber) {
        // The slot is the car number minus one. The player is car 1, so opponents need other
        // numbers that fit the array, or they would replace the player's marker.
        auto& marker = startMarkers[static_cast<std::size_t>(carNumber - 1)];
        marker = stage_.newImage(*worldGroup, std::string(assets::race::kStartMarker), 0, 0, 28, 8);
        marker->rotation = world::kGridRotation;
        marker->alpha = world::kStartMarkerAlpha;
        marker->name = "startmarker";
    };
    // Markers are created before the cars so that they lie beneath them; their positions are
    // filled in at the end.
    buildMarker(1);
    for (const OpponentConfig& config : config_.opponents) buildMarker(config.carNumber);

    const WorldPoint start = config_.start;
    auto playerPart = [&](std::string_view name, double alpha, double scale,
                          const std::vector<double>& strip) {
        // Either flag selects the car sheet for all three player sprites, the hidden ones
        // included.
        auto sprite = kartSprite(config_.kartId, config_.carVariant || config_.carSheetOnly);
        sprite->name = std::string(name);
        sprite->x = start.x;
        sprite->y = start.y;
        sprite->alpha = alpha;
        sprite->xScale = sprite->yScale = scale;
        auto body = physics_.addBody(owner_, sprite, engine::BodyType::Dynamic,
                                     sensorFixture(strip), std::string(name));
        return std::pair{sprite, body};
    };
    // Only `carVariant` changes the drawn scale; with `carSheetOnly` alone the car sheet is shown
    // at kart scale.
    const double drawnScale = config_.carVariant ? world::kCarVariantScale : world::kKartScale;
    // The player is three sprites on the same spot, each with its own body. The visible one
    // carries the rear strip, while the two at alpha 0 carry front strips under different names,
    // so contacts can be told apart by body name.
    std::tie(carVisible, carVisibleBody) = playerPart(body::kCarVisible, 1, drawnScale, kRearStrip);
    std::tie(car, carBody) = playerPart(body::kCar, 0, world::kKartScale, kFrontStrip);
    std::tie(carMain, carMainBody) = playerPart(body::kCarMain, 0, world::kKartScale, kFrontStrip);

    for (const OpponentConfig& config : config_.opponents) {
        OpponentCar opponent;
        opponent.carNumber = config.carNumber;
        opponent.kartId = config.kartId;
        opponent.sprite = kartSprite(config.kartId, false);
        opponent.sprite->name = "othercar" + std::to_string(config.carNumber);
        opponent.sprite->x = config.start.x;
        opponent.sprite->y = config.start.y;
        // The opponents are only made invisible here; their sprites and bodies are still built and
        // stay in the list.
        if (!config_.opponentsRace) opponent.sprite->alpha = 0;
        opponent.body = physics_.addBody(owner_, opponent.sprite, engine::BodyType::Dynamic,
                                         opponentFixtures(), std::string(body::kOtherCar));
        if (opponent.body) {
            // All opponents share one body name, so the car number identifies which one was
            // touched, and the kart id travels with it.
            opponent.body->id = config.carNumber;      // `CarID`
            opponent.body->userValue = config.kartId;  // `myID`
        }
        opponents.push_back(std::move(opponent));
    }

    // The visible player sprite was made before the other cars, so it is raised over them. Bridges
    // built after this step still lie above it.
    carVisible->toFront();

    auto placeMarker = [&](int carNumber, const WorldPoint& spot) {
        auto& marker = startMarkers[static_cast<std::size_t>(carNumber - 1)];
        // On the grid, ahead means towards smaller x, so the marker's distance is subtracted.
        marker->x = spot.x - world::kStartMarkerAhead;
        marker->y = spot.y;
    };
    placeMarker(1, start);
    for (const OpponentConfig& config : config_.opponents)
        placeMarker(config.carNumber, config.start);
}

void RaceWorld::buildBridges() {
    // A track may have no bridges, and then nothing is built. Bridge bodies use the same name as
    // the walls, so a contact handler going by name treats both alike.
    for (const tracks::BridgePlacement& placement : tracks::bridges(config_.track)) {
        auto image = stage_.newImage(*worldGroup, std::string(placement.image), 0, 0, 140, 300);
        image->name = "bridge";
        // The body is attached while the image is still at 0, 0 and unrotated. The placement that
        // follows is set on the image alone, so it relies on the body following its display
        // object.
        auto body = physics_.addBody(owner_, image, engine::BodyType::Static, bridge_,
                                     std::string(body::kHitStop));
        image->x = placement.centre.x;
        image->y = placement.centre.y;
        image->rotation = placement.rotationDeg;
        bridges.push_back(image);
        // Pushed even when null, so that bridges and bridgeBodies keep matching indexes.
        bridgeBodies.push_back(body);
    }
}

// Shifts the whole world group to the origin the config gives for the start, leaving the positions
// of the objects inside it as they are.
void RaceWorld::placeAtStart() {
    const WorldPoint origin = config_.worldOrigin();
    worldGroup->x = origin.x;
    worldGroup->y = origin.y;
}

void RaceWorld::buildTarget() {
    const WorldPoint start = config_.start;
    target =
        stage_.newImage(*worldGroup, std::string(assets::race::kTarget), start.x, start.y, 70, 70);
    target->xScale = target->yScale = world::kTargetScale;
    target->alpha = world::kTargetAlpha;
    target->name = "target";
    // The shape is the full 70 by 70 image size, passed without regard to the drawing scale. A
    // kinematic body is not pushed by forces or collisions, yet it keeps the velocity it is given.
    targetBody = physics_.addBody(owner_, target, engine::BodyType::Kinematic,
                                  sensorFixture(box(70, 70)), std::string(body::kTarget));
    // Set once, this keeps the target turning without any work in the race update.
    if (targetBody) targetBody->setAngularVelocity(world::kTargetTurnDegPerSec);
}

// Changes the visible sprite only, and does nothing before buildCars() has made it. Asking for the
// sequence already shown is skipped, so repeated calls do not set it again.
void RaceWorld::showPlayerSequence(const std::string& sequence) {
    if (carVisible && carVisible->sequence() != sequence) carVisible->setSequence(sequence);
}

}  // namespace race
