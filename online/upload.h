// The upload flow: sends the recorded drive of the last online race ("data.txt") to the game
// server as a new race.
//
// `upload` only works and waits: it updates the lap record, then leaves by itself — to `300rule`
// for a race over the upload limit, to `signup` without an account, to `uploaderror` when the
// drive was not recorded whole, the server cannot be reached or the upload fails, and to
// `uploadcomplete` once the server has taken the race (the online time is stored first).
// `uploadcomplete` pays the upload bonus (stored before it is counted on screen) and offers the
// challenge e-mail; `uploaderror` offers a retry; `300rule` explains the limit. Every way out of
// the last three goes to `multi`.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/loop/scene_manager.h"
#include "online/game_server.h"
#include "screens/screen_kit.h"
#include "startup/game_state.h"

namespace online {

inline constexpr const char* kUploadScene = "upload";
inline constexpr const char* kUploadCompleteScene = "uploadcomplete";
inline constexpr const char* kUploadErrorScene = "uploaderror";
inline constexpr const char* kUploadRuleScene = "300rule";

// Coins paid for every completed upload.
inline constexpr long long kUploadBonusCoins = 500;

// The challenge e-mail that `uploadcomplete` opens in the mail composer.
inline constexpr std::string_view kChallengeSubject = "Hey, I Challenge you on Drovik Racing!";
// Its body for the player `userName`; `gamePageUrl` is the game's page on the maker's web site
// (may be empty when the settings name no site).
std::string challengeBody(std::string_view userName, std::string_view gamePageUrl);
// The game's page: the [maker] web_site setting + "/vavidorizere/", or empty (with a console
// line) when the setting is empty or not a web address.
std::string gamePageUrl(const engine::Settings& settings);

class Upload : public engine::Scene {
  public:
    // Every scene change of `upload` waits this long first, except the one to `uploadcomplete`.
    static constexpr double kLeaveDelayMs = 500;

    Upload(startup::GameState& game, std::shared_ptr<GameServer> server)
        : game_(game), server_(std::move(server)) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    // After the connection test: the upload, or `uploaderror` when the server is not there.
    void send(bool connected, const RaceUploadFields& fields);
    void leaveSoon(const char* scene);
    void onAnswer(const std::optional<std::string>& answer, int track, int laps, int frames);

    startup::GameState& game_;
    std::shared_ptr<GameServer> server_;
    engine::SceneContext* context_ = nullptr;
    std::unique_ptr<screens::ScreenFrame> frame_;
};

class UploadComplete : public engine::Scene {
  public:
    static constexpr double kBonusDelayMs = 500, kBonusFadeMs = 1000;

    explicit UploadComplete(startup::GameState& game) : game_(game) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    void composeChallenge();

    startup::GameState& game_;
    std::unique_ptr<screens::ScreenFrame> frame_;
    std::unique_ptr<screens::CoinCountUp> countUp_;
};

class UploadError : public engine::Scene {
  public:
    explicit UploadError(startup::GameState& game) : game_(game) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    startup::GameState& game_;
    std::unique_ptr<screens::ScreenFrame> frame_;
};

// `300rule`.
class UploadRule : public engine::Scene {
  public:
    explicit UploadRule(startup::GameState& game) : game_(game) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    startup::GameState& game_;
    std::unique_ptr<screens::ScreenFrame> frame_;
};

}  // namespace online
