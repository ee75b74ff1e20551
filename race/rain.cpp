/*
 * Drives all the rain by tweens that renew themselves: a cycle resets its object, starts a tween
 * and stores the tween's id, and the completion callback zeroes that id and runs the same index
 * again. An id of 0 therefore means that nothing is running for that drop or spray. Sprays take
 * two steps, buildSprays and later startSprays, while setUpDrops makes its drops and sets them
 * falling at once. Both kinds obey stopped_, which stop() raises and nothing lowers, so a stopped
 * object cannot be started again.
 */
#include "race/rain.h"

#include <string>

#include "engine/device/random.h"
#include "engine/display/stage.h"
#include "engine/loop/scene_manager.h"
#include "startup/assets.h"

namespace race {

Rain::Rain(engine::SceneContext& context, engine::Group& sceneGroup, engine::Random& random,
           bool raining)
    : context_(context), sceneGroup_(sceneGroup), random_(random), raining_(raining) {}

Rain::~Rain() {
    // The tweens hold callbacks into this object; the scene's release would cancel them too.
    stop();
}

void Rain::buildSprays(engine::Group& worldGroup, const std::array<engine::DisplayPtr, 8>& cars,
                       bool opponentsRace) {
    // In a dry race spraysBuilt_ stays false, which also makes startSprays return at once.
    if (!raining_ || spraysBuilt_) return;
    spraysBuilt_ = true;
    for (int k = 0; k < kRainSprays; ++k) {
        Spray& spray = sprays_[k];
        spray.image = context_.stage.newImage(worldGroup, std::string(assets::race::kSpray), 0, 0,
                                              kSpraySize[0], kSpraySize[1]);
        spray.image->alpha = 0;
        spray.image->name = "spray" + std::to_string(k + 1);
        spray.car = cars[k];
        spray.show = k + 1 == kPlayerSpray || opponentsRace;
    }
}

void Rain::setUpDrops() {
    // drops_[0] doubles as the mark that the drops exist, since the loop fills it first.
    if (!raining_ || stopped_ || drops_[0]) return;
    for (int i = 0; i < kRainDrops; ++i) {
        auto drop = context_.stage.newCircle(sceneGroup_, 0, 0, kDropRadius);
        drop->fill = engine::Color::rgb255(200, 200, 255);
        drop->name = "rainDrop" + std::to_string(i + 1);
        drops_[i] = drop;
        // Drop 1 (i = 0) waits 20 ms and drop 20 waits 400 ms, so they do not fall in step. Later
        // cycles pass no delay, as the equal durations keep the spread.
        dropCycle(i, kDropStaggerMs * (i + 1));
    }
}

// Undoes the last fall, which left the drop at alpha 0.1 and scale 0.2; without the reset the next
// tween would have nothing left to fade or shrink.
void Rain::placeDrop(int index) {
    auto& drop = *drops_[index];
    drop.alpha = kDropStartAlpha;
    drop.xScale = drop.yScale = 1;
    // x before y: the order of the draws is part of a scripted run.
    drop.x = random_.draw(kDropMinX, kDropMaxX);
    drop.y = random_.draw(kDropMinY, kDropMaxY);
}

void Rain::dropCycle(int index, double delayMs) {
    placeDrop(index);
    const auto& drop = *drops_[index];
    engine::TweenParams fall;
    // The targets are absolute, so the drop must be placed first: one put at 100, 50 falls to 107,
    // 57.
    fall.x = drop.x + kDropFallPerCycle;
    fall.y = drop.y + kDropFallPerCycle;
    fall.alpha = kDropEndAlpha;
    fall.xScale = fall.yScale = kDropEndScale;
    fall.timeMs = kDropCycleMs;
    fall.delayMs = delayMs;
    fall.onComplete = [this, index] {
        dropTweens_[index] = 0;
        if (!stopped_) dropCycle(index, 0);
    };
    dropTweens_[index] = context_.transitions.to(context_.owner, drops_[index], std::move(fall));
}

void Rain::startSprays() {
    if (!spraysBuilt_ || stopped_) return;
    // A spray whose tween is still running is skipped, so a second call cannot put two cycles on
    // one image.
    for (int k = 0; k < kRainSprays; ++k)
        if (sprays_[k].tween == 0) sprayCycle(k);
}

void Rain::sprayCycle(int index) {
    Spray& spray = sprays_[index];
    // The car is read once per cycle: for the next 70 ms the spray stays where the car was and so
    // trails behind it.
    if (spray.car) {
        spray.image->x = spray.car->x;
        spray.image->y = spray.car->y;
        spray.image->rotation = spray.car->rotation;
    }
    // The scale is left at 3 after the first cycle: from then on a spray only fades.
    if (spray.show) spray.image->alpha = kSprayShownAlpha;
    engine::TweenParams fade;
    fade.alpha = 0;
    fade.xScale = fade.yScale = kSprayEndScale;
    fade.timeMs = kSprayCycleMs;
    fade.onComplete = [this, index] {
        sprays_[index].tween = 0;
        if (!stopped_) sprayCycle(index);
    };
    spray.tween = context_.transitions.to(context_.owner, spray.image, std::move(fade));
}

void Rain::setShow(int spray, bool show) {
    if (spray < 1 || spray > kRainSprays) return;
    sprays_[spray - 1].show = show;
}

bool Rain::show(int spray) const {
    return spray >= 1 && spray <= kRainSprays && sprays_[spray - 1].show;
}

std::shared_ptr<engine::Image> Rain::spray(int spray) const {
    if (spray < 1 || spray > kRainSprays) return nullptr;
    return sprays_[spray - 1].image;
}

void Rain::stop() {
    if (stopped_) return;
    // Raised before the cancelling, so a completion callback that still ran could not start a new
    // cycle.
    stopped_ = true;
    for (auto& id : dropTweens_) {
        if (id) context_.transitions.cancel(id);
        id = 0;
    }
    for (auto& spray : sprays_) {
        if (spray.tween) context_.transitions.cancel(spray.tween);
        spray.tween = 0;
    }
}

}  // namespace race
