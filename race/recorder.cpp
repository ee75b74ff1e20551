/*
 * Keeps the choices for a recorder race in a few members, which the tap handlers change and show()
 * writes back to the screen. create must run before the handlers, as it makes the texts that
 * show() fills and stores the context that start() needs to change scene. start() copies the
 * choices to the game's globals, draws a kart for the slot and opens the race, once per object.
 */
#include "race/recorder.h"

#include <array>

#include "engine/app/app.h"
#include "engine/core/console.h"
#include "race/race_config.h"
#include "startup/assets.h"

namespace race {

namespace {

// Index 0 is grid slot 1. Neighbouring bands overlap, so a kart is not tied to one slot: kart 8
// can come up for slots 2, 3 and 4.
constexpr std::array<KartBand, kCarCount> kCarBands{
    {{10, 12}, {8, 12}, {7, 10}, {5, 8}, {4, 7}, {3, 6}, {2, 5}, {1, 4}}};

constexpr double kTextSize = 27;
constexpr double kStartX = 240, kStartY = 280, kStartWidth = 200, kStartHeight = 40;

std::string boolText(bool value) {
    return value ? "true" : "false";
}

}  // namespace

KartBand carBand(int gridSlot) {
    // The test must come before the cast below: slot 0 would become the largest std::size_t and
    // index far outside the table.
    if (gridSlot < 1 || gridSlot > kCarCount) return kCarBands.back();
    return kCarBands[static_cast<std::size_t>(gridSlot - 1)];
}

int drawRecorderKart(engine::Random& random, int gridSlot) {
    const KartBand band = carBand(gridSlot);
    return random.draw(band.first, band.last);
}

std::shared_ptr<engine::Group> RecorderStart::create(engine::SceneContext& context) {
    context_ = &context;
    engine::Stage& stage = context.stage;
    auto group = std::make_shared<engine::Group>();

    stage.newImage(*group, std::string(assets::common::kMenuBackground), 240, 160, 480, 320)->name =
        "background";
    auto dim = stage.newRect(*group, 240, 160, 480, 320);
    dim->fill = {0, 0, 0, 1};
    dim->alpha = 0.8;
    dim->name = "dim";

    // The member pointer lets the four texts share one builder. No wording is set here; show()
    // supplies it at the end of create.
    auto control = [&](double x, double y, const char* name, void (RecorderStart::*tap)()) {
        engine::TextOptions options;
        options.x = x;
        options.y = y;
        options.fontSize = kTextSize;
        auto text = stage.newText(*group, options);
        text->name = name;
        text->addTapListener([this, tap](const engine::TapEvent&) {
            (this->*tap)();
            return true;
        });
        return text;
    };
    trackText_ = control(120, 50, "track", &RecorderStart::nextTrack);
    carText_ = control(360, 50, "car", &RecorderStart::nextCar);
    gridText_ = control(120, 180, "grid", &RecorderStart::nextSlot);
    rainText_ = control(360, 180, "rain", &RecorderStart::toggleRain);

    auto start = stage.newImage(*group, std::string(assets::common::kStart), kStartX, kStartY,
                                kStartWidth, kStartHeight);
    start->name = "start";
    start->addTapListener([this](const engine::TapEvent&) {
        this->start();
        return true;
    });

    // A screen of choices with no way back: the back key does nothing.
    game_.globals.backFunc = [] {};
    show();
    return group;
}

void RecorderStart::nextTrack() {
    // Taking the remainder before adding 1 keeps the number in 1..kTrackCount: with ten tracks, 9
    // gives 10 and 10 gives 1. nextCar and nextSlot wrap in the same way.
    track_ = track_ % kTrackCount + 1;
    show();
}

void RecorderStart::nextCar() {
    car_ = car_ % kRecorderKartCount + 1;
    show();
}

void RecorderStart::nextSlot() {
    gridSlot_ = gridSlot_ % kCarCount + 1;
    show();
}

void RecorderStart::toggleRain() {
    raining_ = !raining_;
    show();
}

// Writes all four texts whichever choice changed, so each of them must already exist.
void RecorderStart::show() {
    trackText_->text = "Track " + std::to_string(track_);
    carText_->text = "Car " + std::to_string(car_);
    gridText_->text = "Start Grid " + std::to_string(gridSlot_);
    rainText_->text = "Raining: " + boolText(raining_);
}

void RecorderStart::start() {
    // A second tap during the cross-fade would draw another kart for the same drive.
    if (started_) return;
    started_ = true;
    startup::Globals& globals = game_.globals;
    globals.TrackID = track_;
    globals.StartFrom = gridSlot_;
    // The kart is drawn only now, from the final slot, so tapping through the slots uses up no
    // random numbers.
    globals.CarID = drawRecorderKart(game_.app().random(), gridSlot_);
    globals.IsRaining = raining_;
    engine::console("write: track " + std::to_string(track_) + ", grid slot " +
                    std::to_string(gridSlot_) + ", kart " + std::to_string(*globals.CarID) +
                    (raining_ ? ", rain" : ", dry"));
    // Comes last because the race scene builds its config from the globals set above.
    context_->scenes.gotoScene(kRecorderRaceScene);
}

}  // namespace race
