/*
 * Runs the upload as a chain of callbacks: create() builds the waiting screen and starts the
 * connection test, send() starts the transfer, and onAnswer() picks the next scene. Failures at
 * each stage meet in failLater(). The activity indicator is on from the test until the test fails
 * or the answer arrives.
 */
#include "online/uploadwrite.h"

#include "engine/app/app.h"
#include "engine/core/console.h"
#include "online/register.h"
#include "startup/assets.h"

namespace online {

namespace {

constexpr double kUploadingX = 240, kUploadingY = 260, kUploadingWidth = 200, kUploadingHeight = 60;

}  // namespace

std::shared_ptr<engine::Group> UploadWrite::create(engine::SceneContext& context) {
    // Kept before anything can fail or call back, because send(), onAnswer() and failLater() all
    // reach the scene through it.
    context_ = &context;
    auto group = std::make_shared<engine::Group>();
    screens::FrameOptions frameOptions;
    frameOptions.coins = false;
    frameOptions.backButton = false;
    frame_ = std::make_unique<screens::ScreenFrame>(context, game_, *group, frameOptions);
    frame_->swallowBackKey();
    context.stage
        .newImage(*group, std::string(assets::common::kUploading), kUploadingX, kUploadingY,
                  kUploadingWidth, kUploadingHeight)
        ->name = "uploading";

    // Tested before the indicator goes on, so this exit has nothing to switch off.
    if (!game_.globals.WriteFile) {
        engine::console("uploadwrite: data.txt does not hold a whole recording; nothing is sent");
        failLater();
        return group;
    }
    // The screen waits for the server from here; frames go on while the test runs.
    game_.app().ui().setActivityIndicator(true);
    server_->ConnectionTest(context.owner, [this](bool connected) { send(connected); });
    return group;
}

void UploadWrite::send(bool connected) {
    engine::App& app = game_.app();
    if (!connected) {
        app.ui().setActivityIndicator(false);
        failLater();
        return;
    }
    // Changed only after the failed-test exit, so onAnswer() alone has to turn it back on.
    app.device().setIdleTimer(false);
    server_->uploadBinary(context_->owner, kRaceFileName, kRecorderPage, std::nullopt,
                          [this](std::optional<std::string> answer) { onAnswer(answer); });
}

void UploadWrite::onAnswer(const std::optional<std::string>& answer) {
    engine::App& app = game_.app();
    app.ui().setActivityIndicator(false);
    app.device().setIdleTimer(true);
    // The client has written the answer (or the failure) to the console already.
    if (!answer) {
        // Only a missing answer counts as failure; an empty string still leads to the menu.
        failLater();
        return;
    }
    openWhenFree(*context_, kMenuScene);
}

void UploadWrite::failLater() {
    // create() can get here before returning its group; the timer keeps the scene change out of
    // that call.
    context_->timers.performWithDelay(context_->owner, kFailureDelayMs,
                                      [this](const auto&) { openWhenFree(*context_, kInfoScene); });
}

}  // namespace online
