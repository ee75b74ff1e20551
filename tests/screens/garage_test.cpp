// The team pager of `shop` and `selectcar`: pages and their paging lock, the contract purchase,
// the car mode behind its off-screen switch, the weather button, and the garage's exits.
#include "screens/garage.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/ui/native_ui.h"
#include "screens/teams.h"
#include "tests/screens/screen_rig.h"

namespace screens {

namespace {

using Stores = std::map<std::string, engine::Value>;

// Adds readers for the pager's controls, alerts and stores to the screen rig. The tests act
// through taps and then compare what is on screen, what the score box holds and what reached the
// disk.
class GarageRig : public test::ScreenRig {
  public:
    // Fails early if either garage scene is not registered, before a test goes looking for its
    // controls.
    GarageRig() : ScreenRig(standIns()) {
        EXPECT_TRUE(app().scenes().hasScene(kShopScene) &&
                    app().scenes().hasScene(kSelectCarScene));
    }

    // The garage's exits land on stand-ins, so the next screen draws nothing of its own.
    static std::vector<std::string> standIns() {
        auto names = defaultStandIns();
        for (const char* name : {"menu", "selecttrack", "trackstartx"}) names.push_back(name);
        return names;
    }

    // Taps the middle of the object's own bounds, converted to screen position, so the tap has to
    // find its target as a finger would. A missing object ends only this helper; the calling test
    // carries on after the recorded failure.
    void tapOn(const std::string& name) {
        auto object = find(name);
        ASSERT_TRUE(object) << name;
        const engine::Bounds b = object->localBounds();
        auto [x, y] =
            object->contentTransform().apply((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
        tap(x, y);
    }
    // Needs both visibility and some opacity, so a dimmed arrow still counts as shown. It does not
    // look at position, which is why the weather button has its own check.
    bool shown(const std::string& name) {
        auto object = find(name);
        return object && object->effectivelyVisible() && object->effectiveAlpha() > 0;
    }
    // An absent object, or one that is not text, yields a marker containing its name, so the
    // failed comparison says which control was missing.
    std::string text(const std::string& name) {
        auto* t = dynamic_cast<engine::Text*>(find(name).get());
        return t ? t->text : "<no text " + name + ">";
    }
    engine::Color colour(const std::string& name) {
        auto* t = dynamic_cast<engine::Text*>(find(name).get());
        return t ? t->color : engine::Color{};
    }
    // The pager's page k (its fade), found through the team page it holds.
    double pageAlpha(int k) {
        // The fade is applied to the group around the team page, so the parent's alpha is read. A
        // page that cannot be found gives -1, which is neither shown nor hidden.
        auto page = find("teamPage" + std::to_string(k));
        return page && page->parent() ? page->parent()->alpha : -1;
    }
    // The page shown once the fades have ended; 0 when not exactly one is opaque.
    int shownPage() {
        // `shown` goes from 0 to the page number, and to -1 once a second opaque page turns up. A
        // half-faded or missing page returns 0 at once, so call this after the fades have settled.
        int shown = 0;
        for (int k = 1; k <= kTeamCount; ++k) {
            if (pageAlpha(k) == 1)
                shown = shown ? -1 : k;
            else if (pageAlpha(k) != 0)
                return 0;
        }
        return shown < 0 ? 0 : shown;
    }
    // The button leaves the view by moving sideways and not by fading; x is 0 when it is in place.
    bool weatherInView() {
        auto weather = find("weather");
        return weather && weather->x == 0;
    }
    // Alerts are drawn on the overlay, so the search goes there. An empty text also covers a label
    // or alert that does not exist, which is how a missing second button is detected.
    std::string alertText(const std::string& name) {
        auto* t = dynamic_cast<engine::Text*>(engine::findByName(app().ui().overlay(), name).get());
        return t ? t->text : "";
    }
    // Reads the score box in memory, so it sees changes that have not been saved yet; onDisk gives
    // the saved side for the same keys.
    Stores stored(const std::vector<std::string>& keys) {
        Stores out;
        for (const auto& key : keys) out[key] = scores().retrieve(key);
        return out;
    }
    Stores onDisk(const std::vector<std::string>& keys) {
        // Reads the saved scores afresh on each call. A key that is not on disk becomes an empty
        // value, keeping the result comparable key by key with stored().
        auto disk = startup().scoresOnDisk();
        Stores out;
        for (const auto& key : keys) out[key] = disk.count(key) ? disk[key] : engine::Value();
        return out;
    }
};

const engine::Color kGreen = engine::Color::rgb255(125, 255, 125);
const engine::Color kRed = engine::Color::rgb255(255, 125, 125);

// Opens the shop with no stores prepared, so it describes a fresh player: contracts with teams 1
// and 2 and offers for the others.
TEST(TeamPager, NewGameShowsTwoSeatsAndPricesForTheRest) {
    GarageRig rig;
    rig.open(kShopScene);
    // The two fallbacks differ, "?" here and the marker from text(), so a missing key and a
    // missing label cannot match each other.
    EXPECT_EQ(rig.text("name1"), rig.scores().retrieve("Kart1Name").textOr("?"));
    for (int k = 1; k <= kTeamCount; ++k) {
        SCOPED_TRACE(k);
        const std::string status = "status" + std::to_string(k);
        EXPECT_EQ(rig.text(status), k <= 2 ? "Seat Available" : "No Contract");
        EXPECT_EQ(rig.colour(status), k <= 2 ? kGreen : kRed);
    }
    EXPECT_EQ(rig.shownPage(), 1);
    EXPECT_EQ(rig.find("prev")->alpha, Pager::kDimmedAlpha);
    EXPECT_EQ(rig.find("next")->alpha, 1);
    EXPECT_TRUE(rig.shown("contractOwned"));
    EXPECT_FALSE(rig.shown("contractButton"));
    EXPECT_FALSE(rig.shown("price"));

    // One pair of tyres turns 5 degrees a frame over every page.
    const double turned = rig.find("tyreLeft")->rotation;
    rig.runFrames(3);
    EXPECT_EQ(rig.find("tyreLeft")->rotation, turned + 15);
    EXPECT_EQ(rig.find("tyreRight")->rotation, turned + 15);
}

// Walks the pager from the first page to the last and back to page 2, waiting for each fade, and
// checks at each step that arrows, price and controls belong to the page in view.
TEST(TeamPager, EndsDimTapsWithinTheFadeAreDroppedAndTheOfferFollowsThePage) {
    GarageRig rig;
    rig.open(kSelectCarScene);
    rig.tapOn("prev");
    rig.settle();
    EXPECT_EQ(rig.shownPage(), 1) << "prev on the first page does nothing";
    EXPECT_EQ(rig.find("prev")->alpha, Pager::kDimmedAlpha);

    rig.tapOn("next");
    // 400 ms is short of the 500 ms fade, so the second tap falls inside the lock. Had it been
    // queued, the pager would settle on page 3.
    rig.runMs(400);
    rig.tapOn("next");  // still within the 500 ms fade: not queued either
    rig.settle();
    EXPECT_EQ(rig.shownPage(), 2);
    EXPECT_EQ(rig.find("prev")->alpha, 1);

    for (int k = 3; k <= kTeamCount; ++k) {
        rig.tapOn("next");
        rig.settle();
        // The price and offer checks below only make sense on page k, so the test stops here if
        // paging went wrong.
        ASSERT_EQ(rig.shownPage(), k);
        EXPECT_EQ(rig.text("price"), commas(ContractPrices(k)));
        EXPECT_TRUE(rig.shown("contractButton") && rig.shown("contractText") &&
                    rig.shown("priceCoin") && rig.shown("price"));
        // Teams 3 and up have no contract in a new game, so there is nothing to continue with and
        // no weather to choose.
        EXPECT_FALSE(rig.shown("continue"));
        EXPECT_FALSE(rig.weatherInView());
    }
    EXPECT_EQ(rig.find("next")->alpha, Pager::kDimmedAlpha);
    rig.tapOn("next");
    rig.settle();
    EXPECT_EQ(rig.shownPage(), kTeamCount) << "next on the last page does nothing";
    EXPECT_EQ(rig.find("next")->alpha, Pager::kDimmedAlpha);

    // Back to a team with a contract: the owned controls return and the offer goes.
    for (int k = kTeamCount - 1; k >= 2; --k) {
        rig.tapOn("prev");
        rig.settle();
    }
    ASSERT_EQ(rig.shownPage(), 2);
    // Leaving the last page must also restore the arrow that was dimmed there.
    EXPECT_EQ(rig.find("next")->alpha, 1);
    EXPECT_TRUE(rig.shown("continue"));
    EXPECT_TRUE(rig.weatherInView());
    EXPECT_FALSE(rig.shown("contractButton") || rig.shown("price"));
}

// Each purchase is tried with exactly the price or with one coin less, so a wrong comparison at
// the limit shows up. With 11000 coins team 3 is bought and 0 remain; with 10999 nothing may
// change.
TEST(TeamPager, PurchaseWithTheExactPriceOrOneCoinShort) {
    struct Case {
        const char* scene;
        bool multiMode;
        int currentKart, multiKart;  // the start page is the second while `MultiMode` holds
        int team;
        long long coins;
        bool bought;
    };
    const Case cases[] = {
        {kShopScene, false, 3, 1, 3, 11000, true},
        {kShopScene, false, 3, 1, 3, 10999, false},
        {kSelectCarScene, false, 4, 1, 4, 17000, true},
        // Online kart choice: the page starts on "MultiKart"; a purchase still moves only the
        // weekend team, and the weather stays out of view.
        {kSelectCarScene, true, 1, 4, 4, 17000, true},
        {kShopScene, true, 1, 12, 12, 93299, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.scene << " team " << c.team << " coins " << c.coins);
        GarageRig rig;
        // The mode and karts are set before the scene opens, because they decide which page it
        // starts on.
        rig.globals().MultiMode = c.multiMode;
        rig.scores().store("CurrentKart", c.currentKart);
        rig.scores().store("MultiKart", c.multiKart);
        rig.scores().store("Coins", c.coins);
        // Saved now, so the box and the disk agree and `before` can be compared with either of
        // them after a refusal.
        rig.scores().save();
        const std::string kart = "Kart" + std::to_string(c.team);
        const std::vector<std::string> keys = {"Coins", kart, "CurrentKart", "MultiKart"};
        const Stores before = rig.stored(keys);
        engine::Audio& audio = rig.app().audio();
        // Noted before the purchase: this is the channel the sound is expected to take, and it is
        // checked for playing at the end.
        const int freeChannel = audio.freeChannel();

        rig.open(c.scene);
        // The button acts on the page in view, so the test must stop if another team is showing.
        ASSERT_EQ(rig.shownPage(), c.team);
        EXPECT_EQ(rig.text("price"), commas(ContractPrices(c.team)));
        rig.tapOn("contractButton");

        const std::string status = "status" + std::to_string(c.team);
        if (!c.bought) {
            EXPECT_EQ(rig.app().ui().alertCount(), 1);
            EXPECT_EQ(rig.alertText("alertTitle"), "OOPS! Not Enough Coins");
            EXPECT_EQ(rig.alertText("alertMessage"),
                      "OOPS! You do not have enough coins to purchase a contract with this team.");
            EXPECT_EQ(rig.alertText("alertButtonLabel1"), "OK");
            // An empty second label means the alert offers nothing but OK.
            EXPECT_EQ(rig.alertText("alertButtonLabel2"), "");
            auto ok = engine::findByName(rig.app().ui().overlay(), "alertButton1");
            ASSERT_TRUE(ok);
            // The button sits on the alert overlay, so it is looked up there and tapped at its own
            // origin instead of through tapOn.
            auto [x, y] = ok->contentTransform().apply(0, 0);
            rig.tap(x, y);
            // Gives the alert two frames to go away before it is counted.
            rig.runFrames(2);
            EXPECT_EQ(rig.app().ui().alertCount(), 0);
            // A refused purchase leaves memory and disk as they were, and the page and coin text
            // with them.
            EXPECT_EQ(rig.stored(keys), before);
            EXPECT_EQ(rig.onDisk(keys), before);
            EXPECT_EQ(rig.text(status), "No Contract");
            EXPECT_EQ(rig.text("coinText"), commas(c.coins));
            continue;
        }
        EXPECT_EQ(rig.app().ui().alertCount(), 0);
        // Starts from the old values and changes exactly three, so any other change among these
        // keys fails. In the online case "CurrentKart" goes from 1 to 4 while "MultiKart" keeps
        // its value.
        Stores after = before;
        after["Coins"] = 0;
        after[kart] = true;
        after["CurrentKart"] = c.team;
        EXPECT_EQ(rig.stored(keys), after);
        EXPECT_EQ(rig.onDisk(keys), after) << "saved at once";
        EXPECT_EQ(rig.text(status), "Seat Available");
        EXPECT_EQ(rig.colour(status), kGreen);
        EXPECT_EQ(rig.text("coinText"), "0");
        EXPECT_FALSE(rig.shown("contractButton") || rig.shown("price") ||
                     rig.shown("contractText") || rig.shown("priceCoin"));
        const bool garage = std::string(c.scene) == kSelectCarScene;
        // The two scenes show ownership differently: the garage offers to continue, the shop only
        // states that the contract is owned.
        EXPECT_EQ(rig.shown("continue"), garage);
        EXPECT_EQ(rig.shown("contractOwned"), !garage);
        if (garage) {
            EXPECT_EQ(rig.weatherInView(), !c.multiMode);
        }
        EXPECT_TRUE(freeChannel != 0 && audio.isPlaying(freeChannel)) << "the caching sound";
        // The tap lands where the button used to be, and the stores must stay as the purchase left
        // them.
        rig.tapOn("contractButton");  // hidden now: a contract is bought once
        EXPECT_EQ(rig.stored(keys), after);
    }
}

// Checks the destination, the stores and the draws of each branch together. Keys of the other
// branches are listed with their old values, so a branch writing too much is caught.
TEST(Garage, ContinueGoesByModeAndStoresOnlyItsBranch) {
    using Requests = std::vector<std::pair<int, int>>;
    struct Case {
        const char* label;
        bool champMode, multiMode, carMode;
        int rainSettings;
        std::vector<int> draws;
        const char* scene;
        Stores stores;      // after continue on page 2, in the box and on disk
        Requests requests;  // what was asked of the generator, in order
    };
    // Weather asks first for 1 to 3. The player's team 2 is out of the pool of twelve, leaving 11,
    // and each opponent taken shrinks it by one: seven requests from 11 down to 5.
    Requests championship = {{1, 3}};
    for (int n = 11; n >= 5; --n) championship.push_back({1, n});
    // Setting 1 with a 3 drawn gives rain. Setting 2 stays dry on the same 3 but still draws. The
    // online branch neither draws nor stores weather despite setting 3. In the championship the
    // first 1 goes to the weather and the other seven pick teams 1, 3, 4, 5, 6, 7 and 8.
    const Case cases[] = {
        {"weekend",
         false,
         false,
         false,
         1,
         {3},
         "selecttrack",
         {{"CurrentKart", 2},
          {"JoyRide", false},
          {"IsRaining", true},
          {"CurrentCar", 1},
          {"MultiKart", 1},
          {"ChampMode", false}},
         {{1, 3}}},
        {"free practice in a car",
         false,
         false,
         true,
         2,
         {3},
         "selecttrack",
         {{"CurrentKart", 1},
          {"JoyRide", true},
          {"IsRaining", false},
          {"CurrentCar", 2},
          {"MultiKart", 1}},
         {{1, 3}}},
        {"online kart",
         false,
         true,
         false,
         3,
         {},
         "multi",
         {{"MultiKart", 2}, {"CurrentKart", 1}, {"IsRaining", false}, {"JoyRide", false}},
         {}},
        // The championship wins over the online flag; weather first, then the field.
        {"championship",
         true,
         true,
         false,
         3,
         {1, 1, 1, 1, 1, 1, 1, 1},
         "trackstartx",
         {{"Payout", false},
          {"ChampMode", true},
          {"ChampKart1", 2},
          {"ChampKart2", 1},
          {"ChampKart3", 3},
          {"ChampKart4", 4},
          {"ChampKart5", 5},
          {"ChampKart6", 6},
          {"ChampKart7", 7},
          {"ChampKart8", 8},
          {"ChampKart", 2},
          {"ChampPoints1", 0},
          {"ChampPoints8", 0},
          {"ChampTrack", 1},
          {"SessionChamp", 3},
          {"IsRainingChamp", true},
          {"RainSettingsChamp", 3},
          {"CurrentKart", 1},
          {"MultiKart", 1}},
         championship},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GarageRig rig;
        rig.globals().ChampMode = c.champMode;
        rig.globals().MultiMode = c.multiMode;
        rig.scores().store("RainSettings", c.rainSettings);
        rig.scores().store("Car2", true);
        rig.scores().store("ChampPoints8", 12);  // a championship before: set afresh
        rig.scores().store("Payout", true);
        rig.scores().save();
        rig.open(kSelectCarScene);
        // The switch lies off screen, so the tap is sent straight to it. "Car2" was stored as
        // owned above, which makes continue available on page 2 in car mode too.
        if (c.carMode) rig.find("switch")->dispatchTap({});
        rig.tapOn("next");
        rig.settle();
        ASSERT_TRUE(rig.shown("continue"));

        // Recording starts after the scene is open and the page chosen, so only what continue asks
        // for is compared.
        rig.app().random().recordRequests();
        rig.app().random().scriptDraws(c.draws);
        rig.tapOn("continue");
        EXPECT_EQ(rig.current(), c.scene);
        EXPECT_EQ(rig.app().random().requests(), c.requests);
        std::vector<std::string> keys;
        // The keys come from the expected stores, so only keys named in a case are compared.
        for (const auto& [key, value] : c.stores) keys.push_back(key);
        EXPECT_EQ(rig.stored(keys), c.stores);
        EXPECT_EQ(rig.onDisk(keys), c.stores) << "saved before leaving";
    }
}

// The back button and the back key must lead to the same place, and leaving must not store
// anything.
TEST(Garage, BackGoesToTheOnlineHubOnlyFromTheOnlineGarage) {
    struct Case {
        const char* scene;
        bool multiMode, champMode, key;
        const char* target;
    };
    // The online flag alone is not enough: the shop returns to the menu even with it set, and only
    // the garage goes to the online hub.
    const Case cases[] = {
        {kShopScene, false, false, false, "menu"},
        {kShopScene, true, false, true, "menu"},
        {kSelectCarScene, true, false, false, "multi"},
        {kSelectCarScene, true, false, true, "multi"},
        {kSelectCarScene, false, true, true, "menu"},  // a championship set-up stores nothing
        {kSelectCarScene, false, false, false, "menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.scene << " multi " << c.multiMode << " champ "
                                          << c.champMode << (c.key ? " key" : " button"));
        GarageRig rig;
        rig.globals().MultiMode = c.multiMode;
        rig.globals().ChampMode = c.champMode;
        rig.open(c.scene);
        // Taken after opening and before leaving, so the comparison covers the exit alone.
        const auto disk = rig.startup().scoresOnDisk();
        if (c.key)
            rig.backKey();
        else
            rig.tapOn("back");
        EXPECT_EQ(rig.current(), c.target);
        EXPECT_EQ(rig.startup().scoresOnDisk(), disk);
        // Nothing may wait unsaved either, since the next save anywhere would then write it.
        EXPECT_EQ(rig.scores().unsavedCount(), 0u);
    }
}

TEST(Garage, WeatherButtonCyclesStoresAndIsShownOnTheNextVisit) {
    GarageRig rig;
    rig.open(kSelectCarScene);
    // Finds the setting from the opaque child of the group, the first child standing for setting
    // 1. Each other child must have the hidden alpha. Two opaque children give -1 and none gives
    // 0, so neither passes for a setting.
    auto shownSetting = [&rig] {
        auto weather = std::dynamic_pointer_cast<engine::Group>(rig.find("weather"));
        int shown = 0;
        for (int i = 0; i < weather->numChildren(); ++i) {
            const double alpha = weather->children()[static_cast<std::size_t>(i)]->alpha;
            if (alpha == 1)
                shown = shown ? -1 : i + 1;
            else
                EXPECT_EQ(alpha, Toggle::kHiddenAlpha);
        }
        return shown;
    };
    ASSERT_TRUE(rig.weatherInView());
    EXPECT_EQ(shownSetting(), 1);
    // Four taps go past 3 back to 1 and stop on 2, which differs from the starting value, so the
    // later visit cannot pass by showing the default.
    for (int expected : {2, 3, 1, 2}) {
        rig.tapOn("weather");
        rig.settle();
        EXPECT_EQ(shownSetting(), expected);
        // Each tap is saved at once, without waiting for continue.
        EXPECT_EQ(rig.onDisk({"RainSettings"}), (Stores{{"RainSettings", expected}}));
    }
    // Goes to the other scene and back, so the setting has to come from the stored value.
    rig.open(kShopScene);
    rig.open(kSelectCarScene);
    EXPECT_EQ(shownSetting(), 2);
}

// Follows one visit through both modes: into car mode, one purchase, one refusal on the next page,
// then back to the teams.
TEST(Garage, CarModeBehindTheOffScreenSwitch) {
    GarageRig rig;
    rig.scores().store("CurrentKart", 4);
    // Exactly the price of car 4, so the purchase leaves 0 and the next one must be refused.
    // "CurrentKart" makes the shop open on page 4.
    rig.scores().store("Coins", CarPrices(4));
    rig.open(kShopScene);
    auto switchControl = rig.find("switch");
    ASSERT_TRUE(switchControl);
    const engine::Bounds b = switchControl->localBounds();
    // The right edge is the part nearest the screen; if that lies left of 0, no part of the
    // control can be touched.
    EXPECT_LT(switchControl->contentTransform().apply(b.xMax, 0)[0], 0) << "out of reach";

    // Sent directly to the control, as a tap by position could not reach it. The page number
    // carries over: team page 4 becomes car page 4.
    switchControl->dispatchTap({});
    EXPECT_TRUE(rig.shown("carTitle"));
    EXPECT_FALSE(rig.shown("teamPage4"));
    EXPECT_TRUE(rig.shown("carPage4"));
    EXPECT_TRUE(rig.shown("switchOn"));
    EXPECT_EQ(rig.text("carStatus4"), "Not Owned");
    EXPECT_EQ(rig.text("price"), commas(CarPrices(4)));
    EXPECT_TRUE(rig.shown("buyCarButton") && rig.shown("carPriceText"));
    EXPECT_FALSE(rig.shown("contractButton") || rig.shown("contractText"));
    // Searched for inside car page 4 and not in the whole scene, so the width compared is that of
    // this page's bar.
    auto bar = std::dynamic_pointer_cast<engine::Rect>(engine::findByName(
        *std::dynamic_pointer_cast<engine::Group>(rig.find("carPage4")), "speedBar"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->width, TeamStats(4).speed - 5);

    // The exact price buys car 4 and touches only "Coins" and "Car4"; with nothing left, car 5
    // gets the car's own words.
    const std::vector<std::string> keys = {"Coins", "Car4", "Kart4", "CurrentKart", "CurrentCar"};
    // The coins and kart set above were not saved by the test, so the disk comparison after the
    // purchase also shows that those values were written along with the new car.
    const Stores before = rig.stored(keys);
    rig.tapOn("buyCarButton");
    EXPECT_EQ(rig.app().ui().alertCount(), 0);
    Stores after = before;
    after["Coins"] = 0;
    after["Car4"] = true;
    EXPECT_EQ(rig.onDisk(keys), after);
    EXPECT_EQ(rig.text("carStatus4"), "You own it!");
    EXPECT_TRUE(rig.shown("carOwned"));
    EXPECT_FALSE(rig.shown("buyCarButton") || rig.shown("price"));

    // On to car 5 with 0 coins left. The refusal has the same title as for a contract, but its
    // message speaks of a car.
    rig.tapOn("next");
    rig.settle();
    rig.tapOn("buyCarButton");
    EXPECT_EQ(rig.alertText("alertMessage"), "OOPS! You do not have enough coins to buy this car.");
    EXPECT_EQ(rig.alertText("alertTitle"), "OOPS! Not Enough Coins");
    EXPECT_EQ(rig.onDisk(keys), after);

    // Back to the teams: team 5's page, title and offer.
    rig.app().ui().cancelAlert(rig.app().ui().topAlert());
    // In car mode another control, "switchOn", leads back. Paging done among the cars is kept, so
    // the teams reappear on page 5 and not on page 4.
    rig.find("switchOn")->dispatchTap({});
    EXPECT_FALSE(rig.shown("carTitle") || rig.shown("carPage5") || rig.shown("switchOn"));
    EXPECT_TRUE(rig.shown("teamPage5"));
    // Owning car 4 does not bring a contract with team 4; the two purchases are kept apart.
    EXPECT_EQ(rig.text("status4"), "No Contract");
    EXPECT_EQ(rig.text("price"), commas(ContractPrices(5)));
    EXPECT_TRUE(rig.shown("contractButton"));
    EXPECT_FALSE(rig.shown("buyCarButton") || rig.shown("carOwned") || rig.shown("carPriceText"));
}

}  // namespace
}  // namespace screens
