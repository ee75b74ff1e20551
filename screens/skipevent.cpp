#include "screens/skipevent.h"

#include <string>

#include "screens/practiceresult.h"
#include "screens/register.h"

namespace screens {

std::shared_ptr<engine::Group> SkipEvent::create(engine::SceneContext& context) {
    auto group = std::make_shared<engine::Group>();
    FrameOptions options;
    options.dimAlpha = kDimAlpha;
    options.coins = false;
    options.backButton = false;
    frame_ = std::make_unique<ScreenFrame>(context, game_, *group, options);
    frame_->swallowBackKey();

    ClassifySession(game_, mode_, static_cast<int>(kNoTimeFrames));

    const std::string next = mode_ == SeasonMode::Championship ? "trackstartx" : "trackstart";
    // The timer belongs to this build, so it cannot fire into a later scene.
    context.timers.performWithDelay(context.owner, kLeaveDelayMs,
                                    [&context, next](const auto&) { goTo(context, next); });
    return group;
}

void registerSessionScreens(startup::GameState& game) {
    engine::SceneManager& scenes = game.app().scenes();
    scenes.registerScene(kSkipEventScene, [&game] {
        return std::make_unique<SkipEvent>(game, SeasonMode::Weekend);
    });
    scenes.registerScene(kSkipEventChampScene, [&game] {
        return std::make_unique<SkipEvent>(game, SeasonMode::Championship);
    });
    scenes.registerScene(kPracticeResultScene, [&game] {
        return std::make_unique<PracticeResult>(game, SeasonMode::Weekend);
    });
    scenes.registerScene(kPracticeResultChampScene, [&game] {
        return std::make_unique<PracticeResult>(game, SeasonMode::Championship);
    });
}

}  // namespace screens
