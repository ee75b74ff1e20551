/*
 * Runs one upload attempt straight from scene creation: the waiting screen is built, two checks
 * decide whether anything may be sent, and the request then ends in a callback. The screen is left
 * through a delayed failure path shared by the checks and the callback, or directly once an answer
 * arrives.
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
    // Set before anything else because failLater can be called further down in this method, and
    // onAnswer needs it as well.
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

    if (!game_.globals.WriteFile) {
        engine::console("uploadwrite: data.txt does not hold a whole recording; nothing is sent");
        failLater();
        return group;
    }
    // Blocks while the scene is built, so the race stays still until the test has an outcome.
    if (!server_->ConnectionTest()) {
        failLater();
        return group;
    }
    // Switched only after both checks have passed, so the early returns have nothing to restore;
    // onAnswer undoes both settings on success and failure alike.
    engine::App& app = game_.app();
    app.device().setIdleTimer(false);
    app.ui().setActivityIndicator(true);
    server_->uploadBinary(context.owner, kRaceFileName, kRecorderPage, std::nullopt,
                          [this](std::optional<std::string> answer) { onAnswer(answer); });
    return group;
}

// Any answer that is present counts as success, even an empty text, since its content is not
// looked at here.
void UploadWrite::onAnswer(const std::optional<std::string>& answer) {
    engine::App& app = game_.app();
    app.ui().setActivityIndicator(false);
    app.device().setIdleTimer(true);
    // The client has written the answer (or the failure) to the console already.
    if (!answer) {
        failLater();
        return;
    }
    openWhenFree(*context_, kMenuScene);
}

void UploadWrite::failLater() {
    context_->timers.performWithDelay(context_->owner, kFailureDelayMs,
                                      [this](const auto&) { openWhenFree(*context_, kInfoScene); });
}

}  // namespace online
