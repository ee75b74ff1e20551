// `butconfig`: the chooser of the on-screen steering layout the race scenes build ("ButConfig",
// 1 to 6). Prev and Next step through the six previews, wrapping at both ends; every step is
// stored and saved at once, so leaving at any moment keeps the layout last shown.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "engine/loop/scene_manager.h"
#include "screens/screen_kit.h"
#include "startup/game_state.h"

namespace screens {

inline constexpr const char* kButConfigScene = "butconfig";

class ButConfig : public engine::Scene {
  public:
    static constexpr int kLayouts = 6;
    static constexpr int kDefaultLayout = 2;

    explicit ButConfig(startup::GameState& game) : game_(game) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

    int layout() const { return layout_; }
    void prev() { step(-1); }
    void next() { step(+1); }

  private:
    void step(int by);
    void show();

    startup::GameState& game_;
    std::optional<ScreenFrame> frame_;
    int layout_ = kDefaultLayout;
    std::shared_ptr<engine::Text> label_;
    std::array<std::shared_ptr<engine::Image>, kLayouts> previews_;
};

}  // namespace screens
