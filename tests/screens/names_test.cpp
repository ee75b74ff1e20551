// Team names: CleanName, what Update stores (and the alert it shows), the pager's list after a
// refused name, the first page by mode, the pager's ends and the back key's clean exit.
#include "screens/names.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "screens/clean_name.h"
#include "tests/screens/screen_rig.h"

namespace screens {
namespace {

using test::ScreenRig;

// The tests work the controls by position, so moving a button or the field on the screen means
// changing these numbers too.
constexpr double kPrevX = 60, kNextX = 420, kPagerY = 170;
constexpr double kFieldX = 160, kFieldY = 280, kUpdateX = 360, kUpdateY = 275;

// Four characters go wherever they stand and every other byte passes: "A/B,C" loses two of its
// five bytes and becomes "ABC". A name made up of nothing else comes out empty, which is the case
// Update answers with "Invalid Team Name" below.
TEST(CleanName, DropsApostrophesCommasSlashesAndDoubleQuotesOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"A/B,C", "ABC"},
        {"O'Neil \"Ace\"", "ONeil Ace"},
        {"',/\"", ""},
        {"", ""},
        {" ", " "},  // blanks are not trimmed
        {"  Two  Spaces ", "  Two  Spaces "},
        {"MiXeD cAsE", "MiXeD cAsE"},  // no change of case
        {"Équipe/Ünï", "ÉquipeÜnï"},   // multi-byte letters pass whole
        {"back\\slash;semi", "back\\slash;semi"},
        {"a very long team name, far beyond fourteen", "a very long team name far beyond fourteen"},
    };
    for (const auto& [typed, cleaned] : cases) EXPECT_EQ(CleanName(typed), cleaned) << typed;
}

struct NamesRig : ScreenRig {
    NamesRig() : ScreenRig(standIns()) {}
    // Static because it supplies the argument of the base constructor, which runs before any part
    // of this rig exists.
    static std::vector<std::string> standIns() {
        auto names = defaultStandIns();
        names.push_back("menu");
        return names;
    }

    // Types `text` into the field in place of what it holds.
    void type(const std::string& text) {
        // The tap has to come first, as it gives the field the keyboard focus that the next line
        // reads. The ASSERT returns from this helper only, so the calling test carries on after a
        // failure. Clearing the field first keeps the old name from standing in front of the new
        // text.
        tap(kFieldX, kFieldY);
        engine::TextField* field = app().ui().keyboardFocus();
        ASSERT_NE(field, nullptr);
        field->setText("");
        app().ui().onTextInput(text);
    }
    // Texts of the alerts on screen.
    std::vector<std::string> alertTexts() {
        std::vector<std::string> out;
        collect(app().ui().overlay(), out);
        return out;
    }

  private:
    // Walks the tree depth first in child order, so the texts come out in the order the alert
    // holds them: the title at index 0, the message at index 1.
    static void collect(const engine::Group& group, std::vector<std::string>& out) {
        for (const auto& child : group.children()) {
            if (auto* text = dynamic_cast<const engine::Text*>(child.get()))
                out.push_back(text->text);
            if (auto* sub = dynamic_cast<const engine::Group*>(child.get())) collect(*sub, out);
        }
    }
};

TEST(Names, UpdateStoresTheCleanedNameOfOneToFourteenBytesAndSaysSo) {
    struct Case {
        std::string typed;
        const char* stored;  // null: refused, the old name stays
        const char* alertTitle;
    };
    const Case cases[] = {
        {"A/B,C", "ABC", "Team Name Updated"},
        {" ", " ", "Team Name Updated"},
        {"ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN", "Team Name Updated"},   // 14 bytes
        {"AB/CDEFGHIJKLMN", "ABCDEFGHIJKLMN", "Team Name Updated"},  // 14 once cleaned
        {"ABCDEFGHIJKLMNO", nullptr, "Team Name Too Long"},          // 15 bytes
        {"ABCDEFGHIJKLM\xC3\x89", nullptr, "Team Name Too Long"},    // 14 letters, 15 bytes
        {"',/\"", nullptr, "Invalid Team Name"},
        {"", nullptr, "Invalid Team Name"},
    };
    // A fresh rig for each row keeps a stored name or an open alert from reaching the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        NamesRig rig;
        // CurrentKart 3 makes "Kart3Name" the key that Update writes. The old name is saved before
        // the screen opens, so that a refused row has "Old Name" to find on disk as well as in
        // memory.
        rig.scores().store("CurrentKart", 3);
        rig.scores().store("Kart3Name", "Old Name");
        rig.scores().save();
        rig.open(kNamesScene);
        rig.type(c.typed);
        rig.tap(kUpdateX, kUpdateY);
        rig.runFrames(1);

        EXPECT_EQ(rig.app().ui().keyboardFocus(), nullptr);  // Update hides the keyboard
        const std::string expected = c.stored ? c.stored : "Old Name";
        EXPECT_EQ(rig.scores().retrieve("Kart3Name"), engine::Value(expected));
        // Checked on disk too: an accepted name has to be saved by Update itself, not just stored
        // in memory.
        EXPECT_EQ(rig.startup().scoresOnDisk()["Kart3Name"], engine::Value(expected));
        ASSERT_EQ(rig.app().ui().alertCount(), 1);
        auto alert = rig.alertTexts();
        ASSERT_FALSE(alert.empty());
        EXPECT_EQ(alert[0], c.alertTitle);
        if (c.stored) {
            EXPECT_EQ(alert[1], std::string("You have updated this teams name to ") + c.stored);
        }
        // The field keeps the text as typed.
        auto texts = rig.texts();
        if (!c.typed.empty()) {
            EXPECT_NE(std::find(texts.begin(), texts.end(), c.typed), texts.end());
        }
    }
}

// The 22 typed characters clean to the 20 of "FarTooLong Name Here", still over fourteen, so the
// store keeps "Keep Me". The pager's own list takes the cleaned text all the same, and paging away
// and back shows it.
TEST(Names, ARefusedNameStaysInThePagersListButNotInTheBox) {
    NamesRig rig;
    rig.scores().store("CurrentKart", 4);
    rig.scores().store("Kart4Name", "Keep Me");
    rig.scores().store("Kart5Name", "Five");
    rig.open(kNamesScene);
    rig.type("Far/Too,Long Name Here");
    rig.tap(kUpdateX, kUpdateY);
    rig.runFrames(1);
    rig.app().ui().handleBack();  // closes the alert, as its OK would
    rig.runFrames(1);

    rig.tap(kNextX, kPagerY);
    rig.settle();
    EXPECT_EQ(rig.find("team5")->alpha, 1);
    // Update took the focus away, so the field needs a tap before its text can be read. Paging
    // keeps the focus, which is why the read after the step back needs no second tap.
    rig.tap(kFieldX, kFieldY);
    EXPECT_EQ(rig.app().ui().keyboardFocus()->text(), "Five");
    rig.tap(kPrevX, kPagerY);
    rig.settle();
    EXPECT_EQ(rig.app().ui().keyboardFocus()->text(), "FarTooLong Name Here");
    EXPECT_EQ(rig.scores().retrieve("Kart4Name"), engine::Value("Keep Me"));
}

// MultiMode chooses the key that gives the first page: CurrentKart when false, MultiKart when
// true. The stored names T1 to T13 let the field's text tell which team is shown.
TEST(Names, OpensOnTheModesTeamAndThePagerStopsAtItsEnds) {
    struct Case {
        bool multiMode;
        int first;  // CurrentKart 1, MultiKart 13
    };
    for (const Case c : {Case{false, 1}, Case{true, 13}}) {
        SCOPED_TRACE(c.multiMode);
        NamesRig rig;
        rig.scores().store("CurrentKart", 1);
        rig.scores().store("MultiKart", 13);
        for (int k = 1; k <= 13; ++k)
            rig.scores().store("Kart" + std::to_string(k) + "Name", "T" + std::to_string(k));
        rig.globals().MultiMode = c.multiMode;
        rig.open(kNamesScene);
        // A page's alpha tells whether it is the one shown: 1 for the current team, 0 once it has
        // faded out.
        auto team = [&rig](int k) { return rig.find("team" + std::to_string(k))->alpha; };
        EXPECT_EQ(team(c.first), 1);
        rig.tap(kFieldX, kFieldY);
        EXPECT_EQ(rig.app().ui().keyboardFocus()->text(), "T" + std::to_string(c.first));

        // Towards the end the screen opened at: nothing moves.
        const double endX = c.first == 1 ? kPrevX : kNextX, awayX = c.first == 1 ? kNextX : kPrevX;
        EXPECT_EQ(rig.find(c.first == 1 ? "prev" : "next")->alpha, Pager::kDimmedAlpha);
        rig.tap(endX, kPagerY);
        rig.settle();
        EXPECT_EQ(team(c.first), 1);
        // Away from it: one page, and a second tap inside 500 ms is not counted.
        const int second = c.first == 1 ? 2 : 12;
        rig.tap(awayX, kPagerY);
        // With 200 ms between the taps the second falls inside the lock, so the screen goes from 1
        // to 2 and not to 3, or from 13 to 12 and not to 11.
        rig.runMs(200);
        rig.tap(awayX, kPagerY);
        rig.settle();
        EXPECT_EQ(team(second), 1);
        EXPECT_EQ(team(c.first), 0);
        EXPECT_EQ(rig.app().ui().keyboardFocus()->text(), "T" + std::to_string(second));
        // Paging is for looking and renaming only; neither stored choice of team may follow it.
        EXPECT_EQ(rig.scores().retrieve("CurrentKart"), engine::Value(1));
        EXPECT_EQ(rig.scores().retrieve("MultiKart"), engine::Value(13));
    }
}

TEST(Names, TheBackKeyWithTheKeyboardOpenRemovesTheFieldAndOpensTheMenu) {
    NamesRig rig;
    // The menu is built once here, so the count of 2 further down proves that the back key built
    // it anew.
    rig.open("menu");
    rig.app().scenes().gotoScene(kNamesScene);
    rig.runFrames(1);
    rig.backKey();  // during the cross-fade in: refused, and the field stays
    EXPECT_EQ(rig.current(), kNamesScene);
    EXPECT_NE(rig.find("nameField"), nullptr);
    rig.settle();
    // Taken while the names screen is still current, because after the back key the current owner
    // is another scene. The count for this owner must then be zero, or a frame listener would
    // outlive its screen.
    const engine::OwnerId owner = rig.app().scenes().currentOwner();
    rig.tap(kFieldX, kFieldY);
    ASSERT_NE(rig.app().ui().keyboardFocus(), nullptr);
    rig.backKey();
    EXPECT_EQ(rig.builds("menu"), 2);
    EXPECT_EQ(rig.app().ui().keyboardFocus(), nullptr);
    EXPECT_EQ(rig.app().frameListeners().count(owner), 0);
    rig.settle();
    // Searched from the stage root once the fade has ended, so that a field left behind by the old
    // scene would still be found.
    EXPECT_EQ(engine::findByName(rig.app().stage().root(), "nameField"), nullptr);
}

}  // namespace
}  // namespace screens
