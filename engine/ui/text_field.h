// A single-line text field drawn in the display list: a white box with a grey border, the text
// (or a grey placeholder while it is empty) clipped to the box, and a blinking caret while the
// field has keyboard focus. Typing reaches it through NativeUi, which knows which field has focus.
//
// Text is UTF-8. Positions in events and the caret are byte offsets that always fall on a
// character boundary. While the field is edited its text scrolls left inside the box so that the
// caret stays in view; otherwise it shows the beginning of the text.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/owner.h"
#include "engine/display/display.h"

namespace engine {

class NativeUi;
class Stage;
class TextField;

enum class TextFieldPhase {
    Began,      // the field took keyboard focus
    Editing,    // the text changed by typing or deleting
    Submitted,  // the return key was pressed (focus stays; the listener may release it)
    Ended,      // the field lost keyboard focus
};

struct TextFieldEvent {
    TextFieldPhase phase = TextFieldPhase::Began;
    std::string text;               // the whole text after the event
    std::string newCharacters;      // Editing: what was inserted; empty for a deletion
    std::size_t startPosition = 0;  // Editing: byte offset where the change begins
    std::size_t deletedBytes = 0;   // Editing: bytes removed at startPosition
    TextField* field = nullptr;
};
using TextFieldListener = std::function<void(const TextFieldEvent&)>;

class TextField {
  public:
    TextField(const TextField&) = delete;
    TextField& operator=(const TextField&) = delete;
    ~TextField();

    const std::string& text() const { return text_; }
    // Replaces the text (cleaned of invalid UTF-8 and control characters, cut to the maximum
    // length) without an Editing event; the caret moves to the end.
    void setText(std::string_view text);

    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string_view placeholder);

    double fontSize() const { return fontSize_; }
    void setFontSize(double points);  // content points, default 17
    const std::string& font() const { return font_; }
    void setFont(std::string font);  // "" = system font (default), "bold" = system bold
    const Color& textColor() const { return textColor_; }
    void setTextColor(Color color);  // default black

    // Longest text in bytes; 0 (the default) = no limit. Typing past it keeps the characters that
    // fit whole; a shorter limit cuts the present text.
    std::size_t maxLengthBytes() const { return maxLengthBytes_; }
    void setMaxLengthBytes(std::size_t bytes);

    void setListener(TextFieldListener listener) { listener_ = std::move(listener); }

    // Byte offset of the caret in the text.
    std::size_t caretPosition() const { return caret_; }
    bool hasFocus() const { return focused_; }
    // True once the field has been removed (its NativeUi calls do nothing any more).
    bool removed() const { return removed_; }
    OwnerId owner() const { return owner_; }

    // The field's display group, centred at the (x, y) given at creation, in the parent group.
    Group& group() { return *group_; }
    const std::shared_ptr<Group>& groupPtr() const { return group_; }
    double width() const { return width_; }    // content points
    double height() const { return height_; }  // content points
    // How far the text is scrolled left to keep the caret in view, content points (>= 0; 0
    // while the field has no focus).
    double scrollX() const { return scrollX_; }

  private:
    friend class NativeUi;
    TextField(NativeUi& ui, Stage& stage, OwnerId owner, Group& parent, double x, double y,
              double width, double height);

    // Edits at the caret, each followed by an Editing event when the text changed.
    void insert(std::string_view utf8);
    void deleteBackward();
    void deleteForward();
    void moveCaret(std::size_t position);
    void caretToPoint(double contentX);
    void setFocused(bool focused);
    void setCaretVisible(bool visible);
    void detach();
    void relayout();
    double measurePrefix(std::size_t bytes) const;
    void emit(TextFieldEvent event);
    bool onTouch(const TouchEvent& event);

    NativeUi* ui_;
    Stage* stage_;
    OwnerId owner_;
    double width_, height_;
    double paddingPoints_ = 6;
    std::string text_;
    std::string placeholder_;
    std::string font_;
    double fontSize_ = 17;
    Color textColor_{0, 0, 0, 1};
    std::size_t maxLengthBytes_ = 0;
    std::size_t caret_ = 0;
    double scrollX_ = 0;
    bool focused_ = false;
    bool removed_ = false;
    TextFieldListener listener_;

    std::shared_ptr<Group> group_;
    std::shared_ptr<Rect> box_;
    std::shared_ptr<Group> textArea_;  // clipped to the inside of the box
    std::shared_ptr<Text> label_;
    std::shared_ptr<Text> placeholderLabel_;
    std::shared_ptr<Rect> caretMark_;
};

}  // namespace engine
