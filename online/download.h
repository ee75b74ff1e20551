// `download`: fetches the race chosen in a race list (`DownloadRace`) and hands it to the
// online race `game2`, which replays it as the opponent. It only waits: no back button, and the
// back key does nothing. A record that arrives whole replaces `OpGame`; a failure (or an answer
// that is not a race record) keeps the old one, says so and returns to `multi`.
#pragma once

#include <memory>

#include "engine/loop/scene_manager.h"
#include "online/game_server.h"
#include "screens/screen_kit.h"
#include "startup/game_state.h"

namespace online {

class Download : public engine::Scene {
  public:
    static constexpr double kRequestDelayMs = 1000;

    Download(startup::GameState& game, std::shared_ptr<GameServer> server)
        : game_(game), server_(std::move(server)) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    void onRecord(std::optional<std::vector<std::string>> pieces);

    startup::GameState& game_;
    std::shared_ptr<GameServer> server_;
    engine::SceneContext* context_ = nullptr;
    std::unique_ptr<screens::ScreenFrame> frame_;
    std::shared_ptr<engine::Image> downloading_, loading_;
};

}  // namespace online
