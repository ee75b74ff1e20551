// `info`: the information page. A picture of text, the maker's social page and privacy page
// (addresses from settings.ini, [maker]) and a way to the more-games screen; back leads to `menu`.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/loop/scene_manager.h"
#include "engine/store/settings.h"
#include "screens/screen_kit.h"
#include "startup/game_state.h"

namespace screens {

inline constexpr const char* kInfoScene = "info";

// The pages the info screen opens, from the [maker] settings; empty when a setting is unset or
// is not an http or https address (with a console line).
std::string privacyPageUrl(const engine::Settings& settings);
std::string socialPageUrl(const engine::Settings& settings);

class Info : public engine::Scene {
  public:
    static constexpr std::string_view kPrivacyPath = "/privacy/";

    explicit Info(startup::GameState& game) : game_(game) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    void open(const std::string& url);

    startup::GameState& game_;
    std::optional<ScreenFrame> frame_;
};

}  // namespace screens
