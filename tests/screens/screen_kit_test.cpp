// The shared parts of the screens: number texts, the lap record update, the coin count-up, the
// pager, the toggle, the frame's back control and the refusal of a second scene change during a
// cross-fade.
#include "screens/screen_kit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "tests/screens/screen_rig.h"

namespace screens {
namespace {

// The sign stays outside the grouping, so -2500 reads "-2,500". numberText gives whole values no
// decimal point and cuts 1/3 off after 14 digits.
TEST(NumberTexts, CommasAndTheShortestNumberForm) {
    const std::pair<long long, const char*> coins[] = {
        {0, "0"},        {25, "25"},        {999, "999"},           {1000, "1,000"},
        {1025, "1,025"}, {99900, "99,900"}, {1234567, "1,234,567"}, {-2500, "-2,500"},
    };
    for (const auto& [amount, text] : coins) EXPECT_EQ(commas(amount), text) << amount;
    const std::pair<double, const char*> numbers[] = {
        {11, "11"},           {10.9, "10.9"},   {0, "0"}, {-3, "-3"}, {1.0 / 3, "0.33333333333333"},
        {1000000, "1000000"}, {12.25, "12.25"},
    };
    for (const auto& [value, text] : numbers) EXPECT_EQ(numberText(value), text) << value;
    // The result lies below the input even when that is already an exact tenth: 11.15 gives 11.1,
    // but 11.0 gives 10.9.
    EXPECT_DOUBLE_EQ(roundDown(11.15, 1), 11.1);
    EXPECT_DOUBLE_EQ(roundDown(11.0, 1), 10.9);  // the rule as it stands: an exact tenth reads low
}

// A lap of 1000000 counts as no lap at all. It is smaller than the stored 10000000 and would win a
// plain comparison, yet it must be refused, just like an empty optional.
TEST(LapRecord, OnlyACompletedFasterLapReplacesTheRecord) {
    struct Case {
        std::optional<int> lap;
        long long stored;
        bool replaced;
    };
    const Case cases[] = {
        {330, 10000000, true}, {330, 331, true},           {330, 330, false},
        {330, 300, false},     {1000000, 10000000, false}, {std::nullopt, 10000000, false},
    };
    for (const Case& c : cases) {
        test::ScreenRig rig;
        rig.scores().store("FastestLap4", static_cast<double>(c.stored));
        rig.scores().store("FastestLapText4", "old");
        rig.globals().FastestLap = c.lap;
        rig.globals().FastestLapText = c.lap ? "0m 11.0s" : "";
        EXPECT_EQ(UpdateLapRecord(rig.game(), 4), c.replaced) << c.stored;
        // The optional is read only in rows marked as replaced, and each of those has a lap.
        EXPECT_EQ(storedWhole(rig.scores(), "FastestLap4", 0), c.replaced ? *c.lap : c.stored);
        EXPECT_EQ(rig.scores().retrieve("FastestLapText4"),
                  engine::Value(std::string(c.replaced ? "0m 11.0s" : "old")));
    }
}

// A scene that builds whatever the test asks for inside its own context.
class KitScene : public engine::Scene {
  public:
    using Build = std::function<void(engine::SceneContext&, engine::Group&)>;
    explicit KitScene(Build build) : build_(std::move(build)) {}
    // Runs the test's function while the scene is being created, so the parts under test get a
    // live context and a group that belongs to the scene.
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override {
        auto group = std::make_shared<engine::Group>();
        build_(context, *group);
        return group;
    }

  private:
    Build build_;
};

struct KitRig : test::ScreenRig {
    void build(KitScene::Build b) {
        // The factory holds its own copy of the function because it is called later, when the
        // scene opens, after which each call makes a new scene from it.
        app().scenes().registerScene("kit", [b] { return std::make_unique<KitScene>(b); });
        open("kit");
    }
};

// 1500 coins at 25 a frame take 60 frames. The first leaves 1475 and shows 1,025, the sixtieth
// reaches 0 and 2,500, and only the sixty-first ends the count, puts the full award back in the
// label and stops the beep.
TEST(CoinCountUp, CountsTwentyFiveAFrameWithOneBeepAndEndsOnTheFullAward) {
    for (bool soundOn : {true, false}) {
        KitRig rig;
        rig.scores().store("SoundOn", soundOn);
        // Declared after the rig and so destroyed before it, while the context the count was given
        // still exists.
        std::unique_ptr<CoinCountUp> count;
        std::shared_ptr<engine::Text> label, balance;
        rig.build([&](engine::SceneContext& context, engine::Group& group) {
            label = context.stage.newText(group, {});
            balance = context.stage.newText(group, {});
            count = std::make_unique<CoinCountUp>(context, rig.game(), 1500, label,
                                                  "Total: ", balance, 1000, false);
        });
        EXPECT_EQ(label->text, "Total: 1500");
        count->start();
        rig.runFrames(1);
        EXPECT_EQ(label->text, "Total: 1475");
        EXPECT_EQ(balance->text, "1,025");
        // With the sound off the count runs just the same, only without the beep.
        EXPECT_EQ(rig.app().audio().isPlaying(CoinCountUp::kBeepChannel), soundOn);
        rig.runFrames(59);
        EXPECT_EQ(label->text, "Total: 0");
        EXPECT_EQ(balance->text, "2,500");
        EXPECT_FALSE(count->done());
        rig.runFrames(1);
        EXPECT_TRUE(count->done());
        EXPECT_EQ(label->text, "Total: 1500");
        EXPECT_FALSE(rig.app().audio().isPlaying(CoinCountUp::kBeepChannel));
        // More frames after the end must not push the balance past 2,500.
        rig.runFrames(10);
        EXPECT_EQ(balance->text, "2,500");
    }
}

// The callback reports completed page changes only: not the starting page, not the refused prev()
// on page 1, not the second tap and not next() on the last page. That leaves 2 and 3.
TEST(Pager, EndsAreDimmedAndASecondTapWithinTheFadeIsIgnored) {
    KitRig rig;
    std::unique_ptr<Pager> pager;
    std::vector<int> shown;
    rig.build([&](engine::SceneContext& context, engine::Group& group) {
        Pager::Options options;
        options.pages = 3;
        options.start = 1;
        options.onPage = [&](int page) { shown.push_back(page); };
        pager = std::make_unique<Pager>(context, group, options);
    });
    EXPECT_EQ(pager->prevButton->alpha, Pager::kDimmedAlpha);
    EXPECT_EQ(pager->nextButton->alpha, 1);
    EXPECT_FALSE(pager->prev());
    rig.tap(pager->nextButton->x, pager->nextButton->y);
    rig.tap(pager->nextButton->x, pager->nextButton->y);
    EXPECT_EQ(pager->current(), 2);
    EXPECT_EQ(pager->prevButton->alpha, 1);
    // The 40 ms on top carry the clock past the end of the fade, after which the next change is
    // accepted again.
    rig.runMs(Pager::kFadeMs + 40);
    EXPECT_EQ(pager->page(2)->alpha, 1);
    EXPECT_EQ(pager->page(1)->alpha, 0);
    EXPECT_TRUE(pager->next());
    EXPECT_EQ(pager->nextButton->alpha, Pager::kDimmedAlpha);
    rig.runMs(Pager::kFadeMs + 40);
    EXPECT_FALSE(pager->next());
    EXPECT_EQ(shown, (std::vector<int>{2, 3}));
}

// The toggle starts in state 3, so the first tap wraps round to 1 and the fourth comes back to it.
// States count from 1 and images from 0, so state 1 shows images()[0]. The others rest at
// kHiddenAlpha, and the repeated taps at one point show that they still react.
TEST(Toggle, CyclesItsStatesAndKeepsTheHiddenOnesTappable) {
    KitRig rig;
    std::unique_ptr<Toggle> toggle;
    std::vector<int> changes;
    rig.build([&](engine::SceneContext& context, engine::Group& group) {
        toggle = std::make_unique<Toggle>(
            context, group,
            std::vector<std::string>{"images/butcam1.png", "images/butcam2.png",
                                     "images/butcam3.png"},
            340, 220, 200, 40, 3, [&](int state) { changes.push_back(state); });
    });
    for (int k = 0; k < 4; ++k) rig.tap(340, 220);
    EXPECT_EQ(changes, (std::vector<int>{1, 2, 3, 1}));
    EXPECT_EQ(toggle->images()[0]->alpha, 1);
    EXPECT_EQ(toggle->images()[1]->alpha, Toggle::kHiddenAlpha);
}

// Both taps fall within one cross-fade. The count of 0 for "b" shows that the second request is
// dropped for good: its scene is never built, not even after the first change has settled.
TEST(SceneChanges, ASecondCrossFadeAskedForDuringOneIsIgnored) {
    KitRig rig;
    int aBuilds = 0, bBuilds = 0;
    rig.app().scenes().registerScene("a",
                                     [&] { return std::make_unique<test::Placeholder>(aBuilds); });
    rig.app().scenes().registerScene("b",
                                     [&] { return std::make_unique<test::Placeholder>(bBuilds); });
    rig.build([&](engine::SceneContext& context, engine::Group& group) {
        auto button = context.stage.newRect(group, 240, 160, 100, 100);
        // The context is captured by reference and used when the tap comes, long after the build
        // function has returned, so it has to live as long as the scene does.
        onTap(button, [&context] { goTo(context, "a"); });
        auto other = context.stage.newRect(group, 100, 100, 50, 50);
        onTap(other, [&context] { goTo(context, "b"); });
    });
    rig.tap(240, 160);
    rig.tap(100, 100);
    rig.settle();
    EXPECT_EQ(aBuilds, 1);
    EXPECT_EQ(bBuilds, 0);
    EXPECT_EQ(rig.current(), "a");
}

}  // namespace
}  // namespace screens
