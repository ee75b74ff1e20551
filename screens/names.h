// `names`: renames the 13 teams. A pager over the teams' car pictures (with two turning tyres),
// a single-line text field holding the shown team's name and Update, which cleans the text with
// CleanName and stores "Kart<k>Name" when it is 1 to 14 bytes (an alert says which). The names
// are read once at entry into the pager's list; a refused name still replaces the list entry, so
// paging back shows it while the box keeps the old one. The only way out, back (and the back
// key), removes the field and the tyres' step and opens `menu`.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "engine/loop/frame_listeners.h"
#include "engine/loop/scene_manager.h"
#include "engine/ui/text_field.h"
#include "screens/screen_kit.h"
#include "startup/game_state.h"

namespace screens {

inline constexpr const char* kNamesScene = "names";

// Longest stored team name, in bytes of its text.
inline constexpr std::size_t kTeamNameMaxBytes = 14;

class Names : public engine::Scene {
  public:
    static constexpr int kTeams = 13;
    static constexpr double kTyreDegreesPerFrame = 5;

    explicit Names(startup::GameState& game) : game_(game) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    void update(engine::SceneContext& context);
    void leave(engine::SceneContext& context);

    startup::GameState& game_;
    std::unique_ptr<ScreenFrame> frame_;
    std::unique_ptr<Pager> pager_;
    std::shared_ptr<engine::TextField> field_;
    engine::FrameListenerId tyres_ = 0;
    std::array<std::string, kTeams + 1> names_;  // [1..13], the pager's list
};

}  // namespace screens
