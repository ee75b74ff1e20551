// The team pager with its contracts, in two scenes: `shop` (the pager and the purchase, back to
// the menu) and `selectcar`, the garage (the same pager plus the weather button and the continue
// button that starts a weekend, free practice or a championship, or picks the online kart).
//
// All 13 pages are built at once and stacked; only the current one is opaque. Each page holds a
// team page and a car page: the car mode (free-practice cars for sale) is switched by a control
// that lies off screen, so a player never reaches it, but it is kept whole and working.
#pragma once

#include <array>
#include <memory>

#include "engine/display/display.h"
#include "engine/loop/frame_listeners.h"
#include "engine/loop/scene_manager.h"
#include "screens/screen_kit.h"
#include "screens/teams.h"
#include "startup/game_state.h"

namespace screens {

inline constexpr const char* kShopScene = "shop";
inline constexpr const char* kSelectCarScene = "selectcar";

class Garage : public engine::Scene {
  public:
    enum class Mode { Shop, SelectCar };

    Garage(startup::GameState& game, Mode mode) : game_(game), mode_(mode) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

    // The off-screen switch between team contracts and cars.
    void switchCarMode();
    bool carMode() const { return carMode_; }
    int page() const { return pager_ ? pager_->current() : 0; }

  private:
    struct PageItems {
        std::shared_ptr<engine::Group> team, car;
        std::shared_ptr<engine::Text> teamStatus, carStatus;
    };

    void buildPage(int k);
    void addBar(engine::Group& page, const char* label, const char* name, double y, int width);
    void buildOffer(engine::Group& group);
    void buildOwnedControls(engine::Group& group);
    // Shows the contract offer or the owned control (and the weather button) for the page shown.
    void showOfferOrOwned();
    bool shownOwned() const;
    void buy();
    void carryOn();  // the continue button
    void leaveBack();
    void stopTyres();

    startup::GameState& game_;
    const Mode mode_;
    engine::SceneContext* context_ = nullptr;
    std::unique_ptr<ScreenFrame> frame_;
    std::unique_ptr<Pager> pager_;
    std::unique_ptr<Toggle> weather_;

    bool multiMode_ = false;  // `MultiMode` as it was when the scene was built
    bool carMode_ = false;
    long long balance_ = 0;
    // 1-based, by team or car number; [0] unused.
    std::array<PageItems, kTeamCount + 1> pages_;
    std::array<bool, kTeamCount + 1> contract_{}, carOwned_{};

    std::shared_ptr<engine::Image> carTitle_;
    std::shared_ptr<engine::Image> contractText_, carPriceText_, priceCoin_, contractButton_,
        buyCarButton_;
    std::shared_ptr<engine::Text> price_;
    // Owned controls: the continue button (garage), the contract images (shop).
    std::shared_ptr<engine::Image> continue_, contractOwned_, carOwnedImage_;
    std::shared_ptr<engine::Group> weatherGroup_;
    std::shared_ptr<engine::Image> switchTeams_, switchCars_;
    std::array<std::shared_ptr<engine::Image>, 2> tyres_;
    engine::FrameListenerId tyreListener_ = 0;
};

}  // namespace screens
