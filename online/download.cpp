/*
 * Shows a waiting screen while a race record is fetched, then opens the next scene according to
 * the outcome. create builds the images and starts a timer, the timer sends the request, and
 * onRecord takes the answer: a record is stored in the game's globals for the online race, a
 * failure raises an alert and leads back to the race menus.
 */
#include "online/download.h"

#include "engine/app/app.h"
#include "online/register.h"
#include "startup/assets.h"

namespace online {

namespace {

constexpr double kDownloadingX = 240, kDownloadingY = 230, kDownloadingWidth = 240,
                 kDownloadingHeight = 50;
constexpr double kLoadingX = 240, kLoadingY = 160, kLoadingWidth = 200, kLoadingHeight = 50;

}  // namespace

std::shared_ptr<engine::Group> Download::create(engine::SceneContext& context) {
    // Kept because the timer and the answer both run after create has returned and still need the
    // owner and the context.
    context_ = &context;
    engine::App& app = game_.app();
    app.device().setIdleTimer(false);
    app.audio().stopAll();

    auto group = std::make_shared<engine::Group>();
    screens::FrameOptions frameOptions;
    frameOptions.coins = false;
    frameOptions.backButton = false;
    frame_ = std::make_unique<screens::ScreenFrame>(context, game_, *group, frameOptions);
    frame_->swallowBackKey();

    engine::Stage& stage = context.stage;
    downloading_ = stage.newImage(*group, std::string(assets::online::kDownloading), kDownloadingX,
                                  kDownloadingY, kDownloadingWidth, kDownloadingHeight);
    downloading_->name = "downloading";
    loading_ = stage.newImage(*group, std::string(assets::common::kLoading), kLoadingX, kLoadingY,
                              kLoadingWidth, kLoadingHeight);
    loading_->name = "loading";
    // Both images are made here and swapped in onRecord, so a successful answer has nothing to
    // create before the next scene opens.
    loading_->isVisible = false;

    app.ui().setActivityIndicator(true);
    // DownloadRace is read when the timer fires, one second in, not when the scene is made.
    context.timers.performWithDelay(context.owner, kRequestDelayMs, [this](const auto&) {
        server_->download(context_->owner, game_.globals.DownloadRace,
                          [this](std::optional<std::vector<std::string>> pieces) {
                              onRecord(std::move(pieces));
                          });
    });
    return group;
}

void Download::onRecord(std::optional<std::vector<std::string>> pieces) {
    engine::NativeUi& ui = game_.app().ui();
    // Comes before the branch so that success and failure both clear the indicator.
    ui.setActivityIndicator(false);
    if (!pieces) {
        // The alert belongs to the launch: it stays up over `multi`, and "OK" only closes it.
        ui.showAlert(game_.owner(), "Network Error",
                     "Error trying to download the race. Ensure you have a active data "
                     "connection and try again.",
                     {"OK"}, {});
        openWhenFree(*context_, kMultiScene);
        return;
    }
    // Stored after the failure return, which leaves the old record alone, and before the race
    // scene is asked for, since that scene replays it.
    game_.globals.OpGame = std::move(*pieces);
    loading_->isVisible = true;
    downloading_->isVisible = false;
    openWhenFree(*context_, kOnlineRaceScene);
}

}  // namespace online
