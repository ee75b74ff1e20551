/*
 * Puts native-style alerts and the activity indicator over a scene and checks who gets the touches
 * and when the answers arrive. Pressing a button closes the alert at once but only queues the
 * answer; the callback runs when the queue is drained, so a test has to call queue.drain() before
 * it looks for one. An alert belongs to an owner, and releasing that owner must silence it. Where
 * the scene must not be touched, a counting rectangle over the full 480 by 320 area records what
 * gets through.
 */
#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace engine::testing {
namespace {

using AlertTest = UiTest;

TEST_F(AlertTest, ButtonAnswerArrivesThroughTheQueueWithItsIndex) {
    auto scene = stage.newGroup(stage.root());
    auto below = counterRect(*scene, 240, 160, 480, 320);
    ui.raise();
    for (int pressed = 1; pressed <= 3; ++pressed) {
        SCOPED_TRACE(pressed);
        // Hides the scene group of the same name outside the loop; from here on the name means the
        // alert's owner.
        OwnerId scene = owners.create();
        int answer = -1;
        ui.showAlert(scene, "Exit Game?", "Are you sure you would like to exit this game?",
                     {"OK", "Cancel", "Later"}, [&](int index) { answer = index; });
        tapObject(*named("alertButton" + std::to_string(pressed)));
        EXPECT_EQ(ui.alertCount(), 0);
        EXPECT_EQ(answer, -1) << "the answer must wait for the queued-answers step";
        // The callback writes to answer by reference, so the queue is drained in the same pass,
        // while that variable still exists. Indexes start at 1: the first button, OK, answers 1.
        queue.drain();
        EXPECT_EQ(answer, pressed);
        EXPECT_EQ(below->touches + below->taps, 0) << "the tap that closed the alert stops there";
    }
}

TEST_F(AlertTest, NoAnswerOnceTheOwnerIsReleased) {
    // Pressed just before the scene was left: the queued answer is dropped.
    OwnerId scene = owners.create();
    int answers = 0;
    ui.showAlert(scene, "Network Error", "Error trying to connect.", {"OK"},
                 [&](int) { ++answers; });
    tapObject(*named("alertButton1"));
    // The tap has already closed the alert and queued its answer. Both releases come before the
    // drain, as when a scene is left in the same step.
    owners.release(scene);
    ui.releaseOwner(scene);
    queue.drain();
    EXPECT_EQ(answers, 0);

    // Still open when the scene is left: it closes without an answer; others stay.
    OwnerId leaving = owners.create(), staying = owners.create();
    ui.showAlert(leaving, "A", "", {"OK"}, [&](int) { ++answers; });
    AlertId kept = ui.showAlert(staying, "B", "", {"OK"}, [&](int) { ++answers; });
    owners.release(leaving);
    // Closes the alert of the released owner only. Both alerts share one counter, so an answer
    // from either would show.
    ui.releaseOwner(leaving);
    queue.drain();
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(ui.alertCount(), 1);
    EXPECT_EQ(ui.topAlert(), kept);
}

TEST_F(AlertTest, DimmerTakesEveryTouchWhileTheAlertIsUp) {
    auto scene = stage.newGroup(stage.root());
    auto below = counterRect(*scene, 240, 160, 480, 320);
    ui.raise();
    AlertId id = ui.showAlert(kAppOwner, "Team Name Updated",
                              "You have updated this teams name to ABC", {"OK"}, {});
    auto panel = named("alertPanel");
    auto [px, py] = contentPosition(*panel);
    // Two points near opposite corners, outside the panel, and the centre of the panel itself.
    // Each gets a drag and a tap, since either could slip through on its own.
    for (auto [x, y] : {std::array<double, 2>{5, 5}, {475, 315}, {px, py}}) {
        Finger finger(input);
        finger.down(x, y);
        finger.move(x + 20, y + 10);
        finger.up(x + 20, y + 10);
        tap(input, x, y);
    }
    EXPECT_EQ(below->touches, 0);
    EXPECT_EQ(below->taps, 0);

    ui.cancelAlert(id);
    tap(input, 5, 5);
    // One tap is two touches, began and ended, so exactly 2 also shows that nothing from the time
    // of the alert was kept back and delivered late.
    EXPECT_EQ(below->touches, 2) << "with the alert gone the scene gets its touches again";
}

TEST_F(AlertTest, StackedAlertsAnswerNewestFirst) {
    std::vector<std::string> answered;
    ui.showAlert(kAppOwner, "First", "", {"OK"}, [&](int) { answered.push_back("first"); });
    AlertId second =
        ui.showAlert(kAppOwner, "Second", "", {"OK"}, [&](int) { answered.push_back("second"); });
    EXPECT_EQ(ui.topAlert(), second);

    // Both alerts have their button at the same place: the newer one is hit.
    auto button = named("alertButton1");
    auto [x, y] = contentPosition(*button);
    tap(input, x, y);
    queue.drain();
    EXPECT_EQ(answered, std::vector<std::string>{"second"});
    // Uses the same coordinates again: with the newer alert gone, the tap now lands on the button
    // of the older one.
    tap(input, x, y);
    queue.drain();
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(answered, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(ui.alertCount(), 0);
}

TEST_F(AlertTest, BackKeyDismissesTheTopAlertWithoutAButton) {
    std::vector<std::pair<std::string, int>> answered;
    ui.showAlert(kAppOwner, "Exit Game?", "", {"OK", "Cancel"}, [&](int i) {
        answered.push_back({"exit", i});
    });
    ui.showAlert(kAppOwner, "Network Error", "", {"OK"}, [&](int i) {
        answered.push_back({"net", i});
    });
    EXPECT_TRUE(ui.handleBack());
    EXPECT_EQ(ui.alertCount(), 1);
    EXPECT_TRUE(ui.handleBack());
    // The press before this has closed the last alert, so the count is already 0 when the release
    // comes. It must still be taken, or the scene would see a release without its press.
    EXPECT_TRUE(ui.handleBack(false)) << "the release of that press is the alert's too";
    EXPECT_FALSE(ui.handleBack()) << "no alert left: the scene's back action runs";
    EXPECT_FALSE(ui.handleBack(false));
    queue.drain();
    using Answer = std::pair<std::string, int>;
    // Newest first, and each with kAlertDismissed in place of a button index.
    EXPECT_EQ(answered, (std::vector<Answer>{{"net", kAlertDismissed}, {"exit", kAlertDismissed}}));
}

TEST_F(AlertTest, PressThatSlidesOffTheButtonDoesNotAnswer) {
    int answers = 0;
    ui.showAlert(kAppOwner, "Exit Game?", "", {"OK", "Cancel"}, [&](int) { ++answers; });
    auto [x, y] = contentPosition(*named("alertButton1"));
    Finger finger(input);
    finger.down(x, y);
    // Lifts the finger 100 points above the button where it went down; a press counts only if it
    // ends on the button.
    finger.move(x, y - 100);
    finger.up(x, y - 100);
    queue.drain();
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(ui.alertCount(), 1);
}

TEST_F(AlertTest, LongMessageStillFitsOnScreen) {
    std::string message;
    // 1000 characters, far more than a normal alert holds.
    for (int i = 0; i < 200; ++i) message += "word ";
    ui.showAlert(kAppOwner, "Oops", message, {"OK"}, {});
    auto panel = named<Rect>("alertPanel");
    auto [cx, cy] = contentPosition(*panel);
    // The position is the panel's centre, so half the height goes to each side of it.
    EXPECT_GE(cy - panel->height / 2, 0);
    EXPECT_LE(cy + panel->height / 2, stage.contentHeight());
    auto [bx, by] = contentPosition(*named("alertButton1"));
    EXPECT_LT(by, stage.contentHeight()) << "the button must stay reachable";
}

TEST_F(AlertTest, OverlayStaysAboveWhatScenesInsertLater) {
    ui.showAlert(kAppOwner, "Title", "", {"OK"}, {});
    auto scene = stage.newGroup(stage.root());
    auto sceneButton = counterRect(*scene, 240, 160, 480, 320);
    // The scene was added after the alert and would be drawn above it. The update must move the
    // overlay back to the end of the root's children, where it is on top and is hit first.
    ui.update(1);
    EXPECT_EQ(stage.root().children().back().get(), &ui.overlay());
    tap(input, 5, 5);
    EXPECT_EQ(sceneButton->touches, 0);
}

TEST_F(AlertTest, ActivityIndicatorSpinsAndBlocksTouches) {
    auto scene = stage.newGroup(stage.root());
    auto below = counterRect(*scene, 240, 160, 480, 320);
    ui.setActivityIndicator(true);
    ui.update(10);
    auto spinner = named("activitySpinner");
    double before = spinner->rotation;
    // The rotation is compared across two updates, so the spinner must turn as updates come in and
    // not merely start at an angle.
    ui.update(12);
    EXPECT_NE(spinner->rotation, before);
    tap(input, 240, 160);
    tap(input, 5, 5);
    EXPECT_EQ(below->touches + below->taps, 0);

    ui.setActivityIndicator(false);
    // Checked without another update: switching the indicator off removes the spinner at once.
    EXPECT_FALSE(findByName(stage.root(), "activitySpinner"));
    tap(input, 240, 160);
    EXPECT_EQ(below->touches, 2) << "began and ended reach the scene again";
}

TEST_F(AlertTest, APassiveActivityIndicatorLeavesTheScreenItsTaps) {
    auto scene = stage.newGroup(stage.root());
    auto below = counterRect(*scene, 240, 160, 480, 320);
    // The passive kind only shows the spinner. Both taps must reach the scene, including the one
    // at the centre where the spinner is drawn.
    ui.setActivityIndicator(true, NativeUi::Indicator::Passive);
    ASSERT_TRUE(named("activitySpinner"));
    tap(input, 240, 160);  // through the spinner itself
    tap(input, 5, 5);
    EXPECT_EQ(below->taps, 2);

    // Shown again as the platform's modal wait, it blocks once more.
    ui.setActivityIndicator(true);
    tap(input, 5, 5);
    EXPECT_EQ(below->taps, 2);
    // The kind can change while the indicator is already up: the count stays at 2 under the
    // blocking kind and goes to 3 once it is passive again.
    ui.setActivityIndicator(true, NativeUi::Indicator::Passive);
    tap(input, 5, 5);
    EXPECT_EQ(below->taps, 3);
}

}  // namespace
}  // namespace engine::testing
