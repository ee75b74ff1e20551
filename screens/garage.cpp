/*
 * Builds a pager of teams on which contracts or cars are bought and, in the select mode, the
 * controls that carry the chosen one on to the next scene. Coins and ownership are read from the
 * store once, into balance_, contract_ and carOwned_; the screen then works from these copies, and
 * buy updates copy and store together. showOfferOrOwned alone decides what the row below the pages
 * shows, so it runs after a page turn, a purchase and a switch of car mode. carryOn and leaveBack
 * end the scene, stopping the tyre listener first.
 */
#include "screens/garage.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/console.h"
#include "engine/display/stage.h"
#include "engine/store/store.h"
#include "screens/field.h"
#include "screens/register.h"
#include "startup/assets.h"

namespace screens {

namespace {

constexpr double kScreenWidth = 480;
constexpr double kCentreX = kScreenWidth / 2;

// The page area: a translucent band edged by two white lines, the pager buttons at its sides.
constexpr double kBandY = 165, kBandHeight = 140, kBandAlpha = 0.3, kBandEdge = 3;
// The pager buttons keep the screens' edge margin of 10, the car picture 10 from Prev.
constexpr double kPagerButtonX = 55, kPagerButtonWidth = 90, kPagerButtonHeight = 40;

// One page: name on top, the car picture left, the bars and the status right.
constexpr double kNameY = 110, kNameFontSize = 18;
constexpr double kCarX = 185, kCarY = 172, kCarWidth = 150, kCarHeight = 75;
constexpr double kLabelRightX = 323, kLabelFontSize = 13;
constexpr double kSpeedY = 150, kHandlingY = 180;
// The frame is two points wider than the longest bar, 50, and two higher than a bar, which leaves
// room for its one-point line on both sides.
constexpr double kBarFrameX = 351, kBarFrameWidth = 52, kBarFrameHeight = 16, kBarHeight = 14;
constexpr double kStatusX = 325, kStatusY = 212, kStatusFontSize = 14;
constexpr int kCarBarNarrowing = 5;  // car pages draw the team's bars this much narrower

// The tyres lie over the car picture and turn for as long as the scene lives.
constexpr double kTyreSide = 30, kTyreLeftDx = -30, kTyreRightDx = 35, kTyreDy = 10;
// At 5 degrees a frame a full turn takes 72 frames, so the speed follows the frame rate.
constexpr double kTyreTurnPerFrame = 5;  // degrees

// The row below the page area: the offer on the left, the contract button on the right; the
// weather button takes the offer's place when the team has a contract.
constexpr double kRowY = 275;
constexpr double kOfferTextX = 85, kOfferTextWidth = 120, kOfferTextHeight = 30;
constexpr double kPriceCoinX = 160, kPriceCoinSide = 15, kPriceX = 172, kPriceFontSize = 15;
constexpr double kButtonX = 360, kButtonWidth = 200, kButtonHeight = 40;
constexpr double kWeatherX = 120;
// Must exceed the screen width: the weather button at 120 ends up at 1120, well past 480.
constexpr double kOutOfViewDx = 1000;  // a control the page does not offer is moved this far
constexpr double kSwitchX = -200;      // the car mode's switch: off screen in every mode
constexpr double kSwitchWidth = 90, kSwitchHeight = 40;

constexpr double kTitleY = 70, kTitleWidth = 240, kTitleHeight = 40;

const engine::Color kSeatGreen = engine::Color::rgb255(125, 255, 125);
const engine::Color kNoSeatRed = engine::Color::rgb255(255, 125, 125);

// Makes store keys, object names and the car heading alike: ("Kart", 3, "Name") gives "Kart3Name".
// The keys must match those used elsewhere in the store, so the number is never padded.
std::string numbered(const char* prefix, int k, const char* suffix = "") {
    return prefix + std::to_string(k) + suffix;
}

// A failed save says so on the console, and the changes go with the next one.
void save(engine::Box& scores) {
    scores.save();
}

}  // namespace

std::shared_ptr<engine::Group> Garage::create(engine::SceneContext& context) {
    // Set before anything is built, because the build methods and the later tap handlers reach the
    // stage and the scene change through it.
    context_ = &context;
    auto group = std::make_shared<engine::Group>();
    engine::Stage& stage = context.stage;
    engine::Box& scores = game_.scores();
    multiMode_ = game_.globals.MultiMode;

    FrameOptions frameOptions;
    frameOptions.title = std::string(mode_ == Mode::Shop ? assets::garage::kTitleShop
                                                         : assets::garage::kTitleSelectTeam);
    frame_ = std::make_unique<ScreenFrame>(context, game_, *group, frameOptions);
    frame_->setBack([this] { leaveBack(); });
    if (frame_->coinText) frame_->coinText->name = "coinText";
    if (frame_->backButton) frame_->backButton->name = "back";
    // Takes the place of the frame's title in car mode; switchCarMode shows one and hides the
    // other.
    carTitle_ = stage.newImage(*group, std::string(assets::garage::kTitleCarShop), kCentreX,
                               kTitleY, kTitleWidth, kTitleHeight);
    carTitle_->isVisible = false;
    carTitle_->name = "carTitle";

    // buy checks and stores this copy without reading the coins again, so nothing else may change
    // "Coins" while the scene is up.
    balance_ = frame_->storedCoins();
    // Must come before buildPage, which picks the status text and its colour from these flags. A
    // flag that was never stored counts as not owned.
    for (int k = 1; k <= kTeamCount; ++k) {
        contract_[k] = storedFlag(scores, numbered("Kart", k), false);
        carOwned_[k] = storedFlag(scores, numbered("Car", k), false);
    }

    auto band = stage.newRect(*group, kCentreX, kBandY, kScreenWidth, kBandHeight);
    band->alpha = kBandAlpha;
    // Each line is centred half its own width outside the band: the upper one at 93.5 covers 92 to
    // 95, where the band begins, and the lower one at 236.5 starts at 235, where it ends.
    for (double edgeY :
         {kBandY - (kBandHeight + kBandEdge) / 2, kBandY + (kBandHeight + kBandEdge) / 2})
        stage.newRect(*group, kCentreX, edgeY, kScreenWidth, kBandEdge);

    Pager::Options pagerOptions;
    pagerOptions.pages = kTeamCount;
    // The online kart has its own key, so paging opens on the last online choice rather than the
    // weekend team. The clamp keeps a bad entry on a real page: 0 opens page 1 and 20 opens page
    // 13.
    pagerOptions.start = static_cast<int>(std::clamp<long long>(
        storedWhole(scores, multiMode_ ? "MultiKart" : "CurrentKart", 1), 1, kTeamCount));
    pagerOptions.prevX = kPagerButtonX;
    pagerOptions.nextX = kScreenWidth - kPagerButtonX;
    pagerOptions.prevY = pagerOptions.nextY = kBandY;
    pagerOptions.buttonWidth = kPagerButtonWidth;
    pagerOptions.buttonHeight = kPagerButtonHeight;
    pagerOptions.onPage = [this](int) { showOfferOrOwned(); };
    pager_ = std::make_unique<Pager>(context, *group, std::move(pagerOptions));
    pager_->prevButton->name = "prev";
    pager_->nextButton->name = "next";
    // Needs the pager, whose page groups buildPage fills.
    for (int k = 1; k <= kTeamCount; ++k) buildPage(k);

    // One pair of tyres serves every page: all car pictures share one place.
    const double tyreDx[] = {kTyreLeftDx, kTyreRightDx};
    // The tyres belong to the scene's group and not to a page, so they stay put while pages change
    // and also serve the car pages. They are added after the pages, to lie over the picture, at x
    // 155 and 220.
    for (std::size_t i = 0; i < tyres_.size(); ++i) {
        tyres_[i] = stage.newImage(*group, std::string(assets::common::kTyre), kCarX + tyreDx[i],
                                   kCarY + kTyreDy, kTyreSide, kTyreSide);
        tyres_[i]->name = i == 0 ? "tyreLeft" : "tyreRight";
    }
    // The id is kept so that stopTyres can take the listener off before the scene is left.
    tyreListener_ = context.frameListeners.add(context.owner, [this](engine::FrameNumber) {
        for (const auto& tyre : tyres_) tyre->rotation += kTyreTurnPerFrame;
    });

    buildOffer(*group);
    buildOwnedControls(*group);

    switchTeams_ = stage.newImage(*group, std::string(assets::garage::kSwitchTeams), kSwitchX,
                                  kRowY, kSwitchWidth, kSwitchHeight);
    // Lies exactly over the other switch image. Only this one is shown and hidden with the car
    // mode, and both run the same handler.
    switchCars_ = stage.newImage(*group, std::string(assets::garage::kSwitchCars), kSwitchX, kRowY,
                                 kSwitchWidth, kSwitchHeight);
    switchTeams_->name = "switch";
    switchCars_->name = "switchOn";
    switchCars_->isVisible = false;
    onTap(switchTeams_, [this] { switchCarMode(); });
    onTap(switchCars_, [this] { switchCarMode(); });

    // Comes last, since it sets controls made by buildOffer and buildOwnedControls; until this
    // call offer and owned controls are both visible.
    showOfferOrOwned();
    return group;
}

// Fills page k with two groups in the same place: the team's, visible at first, and the car's,
// hidden until switchCarMode swaps them. Only the status texts are kept besides the groups,
// because buy rewrites them; the rest of a page stays as built.
void Garage::buildPage(int k) {
    engine::Stage& stage = context_->stage;
    engine::Box& scores = game_.scores();
    const auto& page = pager_->page(k);
    PageItems& items = pages_[k];
    const TeamStat stats = TeamStats(k);

    // buy sets the same "yes" texts and colour after a purchase, so a change of wording here must
    // be made there too.
    auto statusText = [&](engine::Group& into, bool held, const char* yes, const char* no) {
        engine::TextOptions options;
        options.text = held ? yes : no;
        options.x = kStatusX;
        options.y = kStatusY;
        options.fontSize = kStatusFontSize;
        options.color = held ? kSeatGreen : kNoSeatRed;
        return stage.newText(into, options);
    };
    auto nameText = [&](engine::Group& into, std::string text) {
        engine::TextOptions options;
        options.text = std::move(text);
        options.x = kCentreX;
        options.y = kNameY;
        options.fontSize = kNameFontSize;
        options.font = "bold";
        return stage.newText(into, options);
    };

    items.team = stage.newGroup(*page);
    items.team->name = numbered("teamPage", k);
    // The team's name is looked up in the store, with an empty heading as the fallback.
    nameText(*items.team, scores.retrieve(numbered("Kart", k, "Name")).textOr(""))->name =
        numbered("name", k);
    stage.newImage(*items.team, assets::carPicture(k), kCarX, kCarY, kCarWidth, kCarHeight);
    addBar(*items.team, "Speed: ", "speedBar", kSpeedY, stats.speed);
    addBar(*items.team, "Handling: ", "handlingBar", kHandlingY, stats.handling);
    items.teamStatus = statusText(*items.team, contract_[k], "Seat Available", "No Contract");
    items.teamStatus->name = numbered("status", k);

    // The car page has no picture: the tyres alone stand for the car.
    items.car = stage.newGroup(*page);
    items.car->name = numbered("carPage", k);
    items.car->isVisible = false;
    nameText(*items.car, numbered("Car ", k));
    addBar(*items.car, "Speed: ", "speedBar", kSpeedY, stats.speed - kCarBarNarrowing);
    addBar(*items.car, "Handling: ", "handlingBar", kHandlingY, stats.handling - kCarBarNarrowing);
    items.carStatus = statusText(*items.car, carOwned_[k], "You own it!", "Not Owned");
    items.carStatus->name = numbered("carStatus", k);
}

// One point of `width` is one content point, so a value must not exceed 50 if the bar is to stay
// inside its frame. The labels and bars have fixed x positions; only y differs between the two
// rows.
void Garage::addBar(engine::Group& page, const char* label, const char* name, double y, int width) {
    engine::Stage& stage = context_->stage;
    engine::TextOptions options;
    options.text = label;
    options.x = kLabelRightX;
    options.y = y;
    options.fontSize = kLabelFontSize;
    auto text = stage.newText(page, options);
    // Anchored at its right end, so that "Speed: " and "Handling: " both stop at 323, just before
    // the frame's left edge at 325.
    text->anchorX = 1;

    auto frame = stage.newRect(page, kBarFrameX, y, kBarFrameWidth, kBarFrameHeight);
    frame->fill = {0, 0, 0, 0};
    frame->stroke = {1, 1, 1, 1};
    frame->strokeWidth = 1;
    // Inside the one-point frame, so a full 50 fills it.
    const double innerLeft = kBarFrameX - kBarFrameWidth / 2 + 1;
    // The left edge lies at 351 - 26 + 1 = 326, and a bar of 50 ends at 376, the inside of the
    // right frame line. The narrowing on car pages can push a small value below zero, for example
    // 3 - 5 = -2; such a bar gets width 0.
    auto bar = stage.newRect(page, innerLeft, y, width > 0 ? width : 0, kBarHeight);
    bar->anchorX = 0;
    bar->fill = {1, 0, 0, 1};
    bar->name = name;
}

// Creates the contract offer and the car offer on the same spots, sharing the coin and the price
// text; showOfferOrOwned picks the set to show. Both buttons lead to buy, which looks at carMode_
// to know what is being sold.
void Garage::buildOffer(engine::Group& group) {
    engine::Stage& stage = context_->stage;
    contractText_ = stage.newImage(group, std::string(assets::garage::kContractText), kOfferTextX,
                                   kRowY, kOfferTextWidth, kOfferTextHeight);
    carPriceText_ = stage.newImage(group, std::string(assets::garage::kCarPriceText), kOfferTextX,
                                   kRowY, kOfferTextWidth, kOfferTextHeight);
    priceCoin_ = stage.newImage(group, std::string(assets::common::kCoin), kPriceCoinX, kRowY,
                                kPriceCoinSide, kPriceCoinSide);
    engine::TextOptions options;
    options.x = kPriceX;
    options.y = kRowY;
    options.fontSize = kPriceFontSize;
    price_ = stage.newText(group, options);
    // Anchored at its left end, so a longer price grows to the right and never runs into the coin.
    price_->anchorX = 0;
    contractButton_ = stage.newImage(group, std::string(assets::garage::kContract), kButtonX, kRowY,
                                     kButtonWidth, kButtonHeight);
    buyCarButton_ = stage.newImage(group, std::string(assets::garage::kBuyCar), kButtonX, kRowY,
                                   kButtonWidth, kButtonHeight);
    contractText_->name = "contractText";
    carPriceText_->name = "carPriceText";
    priceCoin_->name = "priceCoin";
    price_->name = "price";
    contractButton_->name = "contractButton";
    buyCarButton_->name = "buyCarButton";
    onTap(contractButton_, [this] { buy(); });
    onTap(buyCarButton_, [this] { buy(); });
}

void Garage::buildOwnedControls(engine::Group& group) {
    engine::Stage& stage = context_->stage;
    // Each mode creates only its own controls. In the shop continue_, weatherGroup_ and weather_
    // stay null, and in the garage contractOwned_ and carOwnedImage_ do, so code that touches them
    // must check mode_ first.
    if (mode_ == Mode::Shop) {
        contractOwned_ = stage.newImage(group, std::string(assets::garage::kContractOwned),
                                        kCentreX, kRowY, kButtonWidth, kButtonHeight);
        carOwnedImage_ = stage.newImage(group, std::string(assets::garage::kCarOwned), kCentreX,
                                        kRowY, kButtonWidth, kButtonHeight);
        contractOwned_->name = "contractOwned";
        carOwnedImage_->name = "carOwned";
        return;
    }
    continue_ = stage.newImage(group, std::string(assets::common::kContinue), kButtonX, kRowY,
                               kButtonWidth, kButtonHeight);
    continue_->name = "continue";
    onTap(continue_, [this] { carryOn(); });

    // A group of its own lets showOfferOrOwned move the whole weather button by setting one x,
    // without touching the toggle's images.
    weatherGroup_ = stage.newGroup(group);
    weatherGroup_->name = "weather";
    std::vector<std::string> images;
    // The images go in by setting number, which relies on the three weather constants being
    // consecutive.
    for (int setting = kWeatherRandom; setting <= kWeatherRain; ++setting)
        images.push_back(assets::weatherButton(setting));
    engine::Box& scores = game_.scores();
    const long long stored = storedWhole(scores, "RainSettings", kWeatherRandom);
    // Only reports: the stored entry is left as it is. carryOn later hands the same value to
    // RollWeather, which treats it as random, in line with the button shown.
    if (stored < kWeatherRandom || stored > kWeatherRain)
        engine::console("RainSettings " + std::to_string(stored) + " is not 1, 2 or 3; shown as 1");
    weather_ =
        std::make_unique<Toggle>(*context_, *weatherGroup_, images, kWeatherX, kRowY, kButtonWidth,
                                 kButtonHeight, static_cast<int>(stored), [&scores](int setting) {
                                     // Saved with each tap, because carryOn reads the setting from
                                     // the store and does not ask the toggle.
                                     scores.store("RainSettings", setting);
                                     save(scores);
                                 });
}

// Answers for the current page and the current mode, so the same page can be owned as a team and
// still be for sale as a car.
bool Garage::shownOwned() const {
    const int k = pager_->current();
    return carMode_ ? carOwned_[k] : contract_[k];
}

// On an unowned team page in the garage this shows the contract text, coin, price and contract
// button, hides the continue button and moves the weather away; once the contract is bought it
// does the reverse. The shop branch returns before the garage's controls, which do not exist
// there.
void Garage::showOfferOrOwned() {
    const int k = pager_->current();
    const bool owned = shownOwned();
    price_->text = commas(carMode_ ? CarPrices(k) : ContractPrices(k));
    contractText_->isVisible = !owned && !carMode_;
    contractButton_->isVisible = !owned && !carMode_;
    carPriceText_->isVisible = !owned && carMode_;
    buyCarButton_->isVisible = !owned && carMode_;
    priceCoin_->isVisible = !owned;
    price_->isVisible = !owned;
    if (mode_ == Mode::Shop) {
        contractOwned_->isVisible = owned && !carMode_;
        carOwnedImage_->isVisible = owned && carMode_;
        return;
    }
    continue_->isVisible = owned;
    // The weather stands where the offer would: out of view while the offer is up, and always
    // for the online kart, which races without a weather roll.
    weatherGroup_->x = owned && !multiMode_ ? 0 : kOutOfViewDx;
}

void Garage::switchCarMode() {
    carMode_ = !carMode_;
    // Swaps the groups on all pages and not just the current one, so that paging on afterwards
    // stays in the same mode.
    for (int k = 1; k <= kTeamCount; ++k) {
        pages_[k].team->isVisible = !carMode_;
        pages_[k].car->isVisible = carMode_;
    }
    if (frame_->title) frame_->title->isVisible = !carMode_;
    carTitle_->isVisible = carMode_;
    switchCars_->isVisible = carMode_;
    // Ownership and price come from other tables in the new mode, so the row must be worked out
    // again.
    showOfferOrOwned();
}

// Buys what the current page offers. Too few coins end in an alert with nothing changed; otherwise
// the page and the copies in memory are updated first, then the store, then the row below.
void Garage::buy() {
    const int k = pager_->current();
    if (shownOwned()) return;  // the button is hidden then; a contract is bought once
    const long long price = carMode_ ? CarPrices(k) : ContractPrices(k);
    // An exact match is enough: 500 coins pay a price of 500 and leave 0.
    if (balance_ < price) {
        const char* why = carMode_ ? "You do not have enough coins to buy this car"
                                   : "You do not have enough coins to purchase a contract with "
                                     "this team";
        game_.app().ui().showAlert(context_->owner, "OOPS! Not Enough Coins",
                                   std::string("OOPS! ") + why + ".", {"OK"}, {});
        return;
    }
    PageItems& items = pages_[k];
    const auto& status = carMode_ ? items.carStatus : items.teamStatus;
    status->text = carMode_ ? "You own it!" : "Seat Available";
    status->color = kSeatGreen;
    (carMode_ ? carOwned_ : contract_)[k] = true;

    balance_ -= price;
    frame_->showCoins(balance_);
    engine::Box& scores = game_.scores();
    // The coins and the new ownership are both stored ahead of the single save below, so they are
    // saved together.
    scores.store("Coins", balance_);
    if (carMode_) {
        scores.store(numbered("Car", k), true);
    } else {
        // The weekend team follows the purchase even while the online kart is being chosen.
        scores.store(numbered("Kart", k), true);
        // Also makes the garage open on this team next time, unless the online kart is being
        // chosen.
        scores.store("CurrentKart", k);
    }
    save(scores);

    // Relies on the ownership flag set above; called earlier, it would still show the offer.
    showOfferOrOwned();
    if (storedFlag(scores, "SoundOn", true)) game_.app().audio().play(game_.sounds.chachingSound);
}

// Stores the choice and leaves by one of three ways, tested in this order: championship, online,
// then weekend or free practice. If both globals are set, the championship wins. Ownership is not
// tested here; the continue button is shown only on an owned page.
void Garage::carryOn() {
    stopTyres();
    const int k = pager_->current();
    engine::Box& scores = game_.scores();
    startup::Globals& globals = game_.globals;
    engine::Random& random = game_.app().random();
    const int rainSettings = static_cast<int>(storedWhole(scores, "RainSettings", kWeatherRandom));

    if (globals.ChampMode) {
        scores.store("Payout", false);
        scores.store("ChampMode", true);
        scores.store("ChampKart1", k);
        // Clears the points of every car, the player's included, so a new championship does not
        // start with those of the last one.
        for (int c = 1; c <= startup::kCars; ++c) scores.store(numbered("ChampPoints", c), 0);
        scores.store("ChampTrack", 1);
        scores.store("SessionChamp", 3);
        // The weather of the whole championship is rolled before its field.
        scores.store("IsRainingChamp", RollWeather(random, rainSettings));
        scores.store("RainSettingsChamp", rainSettings);
        save(scores);
        // Follows the weather's single draw with seven more. Swapping the two would give another
        // field and weather for the same random stream. field[0] goes to "ChampKart2" and field[6]
        // to "ChampKart8"; the player's team is car 1.
        const Opponents field = DrawOpponents(random, k);
        for (int c = 2; c <= startup::kCars; ++c)
            scores.store(numbered("ChampKart", c), field[static_cast<std::size_t>(c - 2)]);
        scores.store("ChampKart", k);
        save(scores);
        goTo(*context_, "trackstartx");
        return;
    }
    // Leaves without a random draw and without touching "IsRaining" or "CurrentKart", so the
    // weekend's choice survives picking an online kart.
    if (globals.MultiMode) {
        scores.store("MultiKart", k);
        save(scores);
        goTo(*context_, "multi");
        return;
    }
    // "JoyRide" is written in both branches, so that a true left by an earlier car choice does not
    // carry over into a team weekend. A car choice leaves "CurrentKart" alone.
    if (carMode_) {
        scores.store("CurrentCar", k);
        scores.store("JoyRide", true);
    } else {
        scores.store("CurrentKart", k);
        scores.store("JoyRide", false);
    }
    save(scores);
    // Only the weather is settled here, with one draw; the weekend's opponents are not drawn in
    // this method.
    scores.store("IsRaining", RollWeather(random, rainSettings));
    save(scores);
    goTo(*context_, "selecttrack");
}

void Garage::leaveBack() {
    stopTyres();
    // The garage goes back to where it was entered from, read now: the online hub or the menu.
    const bool toOnlineHub = mode_ == Mode::SelectCar && game_.globals.MultiMode;
    goTo(*context_, toOnlineHub ? "multi" : "menu");
}

// Zero stands for no listener, so a second call does nothing. Both ways out of the scene call this
// before goTo.
void Garage::stopTyres() {
    if (tyreListener_ != 0) context_->frameListeners.remove(tyreListener_);
    tyreListener_ = 0;
}

// Both scenes share one class and differ only in the mode bound here. The factories hold `game` by
// reference, so it must outlive their registration.
void registerGarageScreens(startup::GameState& game) {
    auto& scenes = game.app().scenes();
    scenes.registerScene(kShopScene,
                         [&game] { return std::make_unique<Garage>(game, Garage::Mode::Shop); });
    scenes.registerScene(kSelectCarScene, [&game] {
        return std::make_unique<Garage>(game, Garage::Mode::SelectCar);
    });
}

}  // namespace screens
