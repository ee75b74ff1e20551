// `uploadwrite`: sends the path recorder's drive ("data.txt", whole, as the recorder's upload
// without race fields) to the game server and returns to `menu` once the server has answered.
// It only waits: the back key does nothing. No connection, a failed request or a recording that
// was not written whole (`WriteFile` false: a stale or half file is never sent) opens `info`
// 500 ms later. "data.txt" is left in the documents directory in every case.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/loop/scene_manager.h"
#include "online/game_server.h"
#include "screens/screen_kit.h"
#include "startup/game_state.h"

namespace online {

inline constexpr const char* kUploadWriteScene = "uploadwrite";
inline constexpr const char* kInfoScene = "info";

class UploadWrite : public engine::Scene {
  public:
    static constexpr double kFailureDelayMs = 500;

    UploadWrite(startup::GameState& game, std::shared_ptr<GameServer> server)
        : game_(game), server_(std::move(server)) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    // After the connection test: the upload, or `info` when the server is not there.
    void send(bool connected);
    void onAnswer(const std::optional<std::string>& answer);
    void failLater();

    startup::GameState& game_;
    std::shared_ptr<GameServer> server_;
    engine::SceneContext* context_ = nullptr;
    std::unique_ptr<screens::ScreenFrame> frame_;
};

}  // namespace online
