/*
 * Exercises text fields through taps, typed UTF-8 text and keys, and checks the text, the caret
 * and the events a listener receives. The ui holds at most one focused field and sends text and
 * keys there; gaining and losing focus produce Began and Ended and switch the platform's text
 * input. Positions and length limits count bytes, yet editing moves by whole characters. All
 * fields made by the fixture report into one event list, so the order of events across fields can
 * be checked.
 */
#include <gtest/gtest.h>

#include "engine/core/console.h"
#include "ui_fixture.h"

namespace engine::testing {
namespace {

class TextFieldTest : public UiTest {
  protected:
    std::shared_ptr<Group> scene = stage.newGroup(stage.root());
    std::vector<TextFieldEvent> events;

    // Fields made with the default arguments share one place and size, so tests that need two at
    // once pass positions of their own. The recording listener is attached before the field is
    // handed back, so events caused by the test are not missed.
    std::shared_ptr<TextField> field(OwnerId owner = kAppOwner, double x = 160, double y = 280,
                                     double width = 240, double height = 50) {
        auto f = ui.newTextField(owner, *scene, x, y, width, height);
        f->setListener([this](const TextFieldEvent& e) { events.push_back(e); });
        return f;
    }
    // Goes through the input layer like a player's tap, unlike setKeyboardFocus, which other tests
    // use when the tap itself is not the point.
    void tapField(TextField& f) { tapObject(f.group()); }
    std::vector<TextFieldPhase> phases() const {
        std::vector<TextFieldPhase> out;
        for (const auto& e : events) out.push_back(e.phase);
        return out;
    }
};

TEST_F(TextFieldTest, TapFocusesAndTypedTextArrivesAsEditingEvents) {
    auto name = field();
    EXPECT_FALSE(ui.onTextInput("x")) << "nothing has focus yet";
    tapField(*name);
    ASSERT_EQ(ui.keyboardFocus(), name.get());
    EXPECT_EQ(textInputSwitches, std::vector<bool>{true});

    EXPECT_TRUE(ui.onTextInput("Hé"));
    EXPECT_TRUE(ui.onTextInput("llo"));
    EXPECT_EQ(name->text(), "Héllo");
    // One Began from the tap and one Editing for each of the two text inputs, however many
    // characters each brought.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].phase, TextFieldPhase::Began);
    EXPECT_EQ(events[2].phase, TextFieldPhase::Editing);
    EXPECT_EQ(events[2].newCharacters, "llo");
    EXPECT_EQ(events[2].startPosition, 3u);  // after "H" and the two bytes of "é"
    EXPECT_EQ(events[2].text, "Héllo");
    EXPECT_EQ(named<Text>("textFieldText")->text, "Héllo");

    // Return submits without giving up focus: Ended comes only when the focus is taken away below.
    EXPECT_TRUE(ui.onKey(SDLK_RETURN));
    EXPECT_EQ(events.back().phase, TextFieldPhase::Submitted);
    EXPECT_EQ(events.back().text, "Héllo");
    EXPECT_FALSE(ui.onKey(SDLK_ESCAPE)) << "Escape is the app's back key";

    ui.setKeyboardFocus(nullptr);
    EXPECT_EQ(events.back().phase, TextFieldPhase::Ended);
    EXPECT_EQ(textInputSwitches, (std::vector<bool>{true, false}));
    EXPECT_FALSE(ui.onTextInput("!"));
}

TEST_F(TextFieldTest, BackspaceDeletesWholeCharacters) {
    auto f = field();
    ui.setKeyboardFocus(f.get());
    // Ten bytes in all, with the caret at 10. The first backspace removes the four-byte character,
    // so the deletion starts at 6; the next ones start at 3, 1 and 0.
    ui.onTextInput("Aé€😀");  // 1, 2, 3 and 4 bytes
    events.clear();
    struct Step {
        std::string text;
        std::size_t start, deleted;
    };
    for (const Step& step :
         {Step{"Aé€", 6, 4}, Step{"Aé", 3, 3}, Step{"A", 1, 2}, Step{"", 0, 1}}) {
        EXPECT_TRUE(ui.onKey(SDLK_BACKSPACE));
        EXPECT_EQ(f->text(), step.text);
        EXPECT_EQ(events.back().startPosition, step.start);
        EXPECT_EQ(events.back().deletedBytes, step.deleted);
    }
    EXPECT_EQ(events.size(), 4u);
    ui.onKey(SDLK_BACKSPACE);
    EXPECT_EQ(events.size(), 4u) << "backspace on an empty field changes nothing";

    // Editing in the middle: the caret moves by characters too.
    ui.onTextInput("aé€b");
    ui.onKey(SDLK_LEFT);
    ui.onKey(SDLK_LEFT);
    ui.onKey(SDLK_BACKSPACE);
    EXPECT_EQ(f->text(), "a€b");
    ui.onKey(SDLK_DELETE);
    EXPECT_EQ(f->text(), "ab");
    ui.onTextInput("ü");
    EXPECT_EQ(f->text(), "aüb");
}

TEST_F(TextFieldTest, MaxLengthIsInBytesAndNeverSplitsACharacter) {
    struct Case {
        std::size_t maxBytes;
        std::vector<std::string> typed;
        std::string expected;
    };
    // A limit of 0 means none. Input that does not fit is cut, not refused whole: with "ab"
    // present and a limit of 5, "€x" brings in the three bytes of "€" and loses the "x".
    const std::vector<Case> cases = {
        {5, {"abcdef"}, "abcde"},
        {5, {"abcd", "é"}, "abcd"},  // é would take bytes 5 and 6
        {5, {"ab", "€"}, "ab€"},     // exactly 5
        {5, {"ab", "€x"}, "ab€"},
        {14, {"ÄÄÄÄÄÄÄ", "x"}, "ÄÄÄÄÄÄÄ"},  // seven 2-byte letters fill it
        {0, {"no limit at all here"}, "no limit at all here"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        auto f = field();
        f->setMaxLengthBytes(c.maxBytes);
        ui.setKeyboardFocus(f.get());
        for (const auto& t : c.typed) ui.onTextInput(t);
        EXPECT_EQ(f->text(), c.expected);
        // Each round's field sits at the same place, so the old one is removed before the next is
        // made.
        ui.removeTextField(f.get());
    }
    auto f = field();
    f->setMaxLengthBytes(5);
    // The limit holds for text set by code as well: "ééé" is six bytes, and the cut falls back to
    // four because the fifth is half a character.
    f->setText("ééé");
    EXPECT_EQ(f->text(), "éé");
    f->setText("ab");
    // Lowering the limit shortens text that is already there.
    f->setMaxLengthBytes(1);
    EXPECT_EQ(f->text(), "a");
}

TEST_F(TextFieldTest, BadBytesAndLineBreaksAreDroppedWithAConsoleLine) {
    auto f = field();
    ui.setKeyboardFocus(f.get());
    ConsoleCapture console;
    ui.onTextInput("a\xff\xc3");  // a stray byte and a cut-off character
    // The field holds just "a" by now, and the line break is removed without a space in its place,
    // giving "abc".
    f->setText(f->text() + "b\nc");
    EXPECT_EQ(f->text(), "abc");
    EXPECT_TRUE(console.contains("text field"));
}

TEST_F(TextFieldTest, LongTextScrollsToKeepTheCaretInTheBox) {
    // Centred on 240 and 80 wide, the box spans x 200 to 280, the bounds the caret is checked
    // against below.
    auto f = field(kAppOwner, 240, 160, 80, 30);
    ui.setKeyboardFocus(f.get());
    // Sets the frame before typing, as the blink is measured in frames: the caret shows at 0, is
    // hidden at 15 and shows again at 30.
    ui.update(0);
    for (int i = 0; i < 30; ++i) ui.onTextInput("W");
    EXPECT_GT(f->scrollX(), 0);
    auto caret = named<Rect>("textFieldCaret");
    auto [caretX, caretY] = contentPosition(*caret);
    EXPECT_GT(caretX, 200);
    EXPECT_LT(caretX, 280) << "the caret stays inside the box";
    EXPECT_TRUE(caret->isVisible);
    ui.update(15);
    EXPECT_FALSE(caret->isVisible) << "the caret blinks";
    ui.update(30);
    EXPECT_TRUE(caret->isVisible);

    ui.onKey(SDLK_HOME);
    EXPECT_EQ(f->scrollX(), 0);
    EXPECT_EQ(f->caretPosition(), 0u);
    ui.onKey(SDLK_END);
    EXPECT_GT(f->scrollX(), 0);
    ui.setKeyboardFocus(nullptr);
    EXPECT_EQ(f->scrollX(), 0) << "a field not being edited shows the beginning of its text";
}

TEST_F(TextFieldTest, FocusMovesBetweenFieldsWithEndedThenBegan) {
    auto first = field(kAppOwner, 160, 100);
    auto second = field(kAppOwner, 160, 200);
    tapField(*first);
    // Drops the first field's Began so that only the events of the change of focus remain.
    events.clear();
    tapField(*second);
    EXPECT_EQ(phases(),
              (std::vector<TextFieldPhase>{TextFieldPhase::Ended, TextFieldPhase::Began}));
    EXPECT_EQ(events[0].field, first.get());
    EXPECT_EQ(events[1].field, second.get());
    // A single "on" and nothing after it: moving between fields must not switch text input off and
    // on again.
    EXPECT_EQ(textInputSwitches, std::vector<bool>{true}) << "the keyboard stays up";
    ui.onTextInput("z");
    EXPECT_EQ(second->text(), "z");
    EXPECT_EQ(first->text(), "");
}

TEST_F(TextFieldTest, ReleaseOwnerRemovesItsFieldsAndEndsTextInput) {
    OwnerId leaving = owners.create(), staying = owners.create();
    auto gone = field(leaving, 160, 100);
    auto kept = field(staying, 160, 200);
    tapField(*gone);
    // The field is released while it has the focus, so removal must also clear the focus and
    // switch text input off.
    ui.releaseOwner(leaving);
    EXPECT_TRUE(gone->removed());
    EXPECT_EQ(gone->group().parent(), nullptr);
    EXPECT_EQ(ui.keyboardFocus(), nullptr);
    EXPECT_EQ(textInputSwitches, (std::vector<bool>{true, false}));
    EXPECT_FALSE(ui.onTextInput("x"));
    EXPECT_FALSE(kept->removed());
    EXPECT_EQ(kept->group().parent(), scene.get());

    // The handle outlives the field harmlessly, and a tap where it stood does nothing.
    gone->setText("late");
    tap(input, 160, 100);
    EXPECT_EQ(ui.keyboardFocus(), nullptr);
}

TEST_F(TextFieldTest, AlertsTakeTheKeyboardWhileUp) {
    auto f = field();
    ui.setKeyboardFocus(f.get());
    ui.showAlert(kAppOwner, "Invalid Team Name", "Please ensure the field is not blank", {"OK"},
                 {});
    // Text and keys are refused although a field was focused before the alert. Closing the alert
    // is enough to let typing reach that field again, without a new tap or setKeyboardFocus.
    EXPECT_FALSE(ui.onTextInput("x"));
    EXPECT_FALSE(ui.onKey(SDLK_RETURN));
    ui.handleBack();
    EXPECT_TRUE(ui.onTextInput("x"));
    EXPECT_EQ(f->text(), "x");
}

TEST_F(TextFieldTest, PlaceholderShowsOnlyWhileEmpty) {
    auto f = field();
    f->setPlaceholder("Username");
    // The object is fetched once and stays the same; setting text only changes its visibility.
    auto placeholder = named<Text>("textFieldPlaceholder");
    EXPECT_EQ(placeholder->text, "Username");
    EXPECT_TRUE(placeholder->isVisible);
    f->setText("Kim");
    EXPECT_FALSE(placeholder->isVisible);
}

}  // namespace
}  // namespace engine::testing
