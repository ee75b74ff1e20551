/*
 * Keeps a single line of UTF-8 text with a caret and lays it out again whenever the text, style,
 * caret or focus changes. Edits change text_ and caret_ together, call relayout() and then emit an
 * event, in that order, so a listener sees a finished state. relayout() copies the state into the
 * display objects and works out the sideways scroll from measured text widths. A touch places the
 * caret and then asks NativeUi for keyboard focus. Once detach() has run, the setters and touches
 * are ignored.
 */
#include "engine/ui/text_field.h"

#include <algorithm>
#include <cmath>

#include "engine/core/console.h"
#include "engine/display/stage.h"
#include "engine/ui/native_ui.h"
#include "engine/ui/utf8.h"

namespace engine {

namespace {
const Color kBoxColor{1, 1, 1, 1};
const Color kBorderColor{0.6, 0.6, 0.6, 1};
const Color kPlaceholderColor{0.6, 0.6, 0.6, 1};
constexpr double kCaretWidthPoints = 2;
constexpr double kCaretHeightPerFontPoint = 1.2;
}  // namespace

TextField::TextField(NativeUi& ui, Stage& stage, OwnerId owner, Group& parent, double x, double y,
                     double width, double height)
    : ui_(&ui),
      stage_(&stage),
      owner_(owner),
      width_(std::max(0.0, width)),
      height_(std::max(0.0, height)) {
    // Capping the padding at a quarter of the width leaves at least half of it for text: a field
    // 16 wide gets padding 4 and an inner width of 8.
    paddingPoints_ = std::min(paddingPoints_, width_ / 4);
    group_ = stage.newGroup(parent);
    group_->name = "textField";
    group_->x = x;
    group_->y = y;

    box_ = stage.newRect(*group_, 0, 0, width_, height_);
    box_->name = "textFieldBox";
    box_->fill = kBoxColor;
    box_->stroke = kBorderColor;
    box_->strokeWidth = 1;
    box_->addTouchListener([this](const TouchEvent& event) { return onTouch(event); });
    // Taps made from these touches must not reach what lies below the field.
    box_->addTapListener([](const TapEvent&) { return true; });

    const double innerW = width_ - 2 * paddingPoints_;
    textArea_ = stage.newGroup(*group_);
    // The clip is centred on the origin, so the text's left edge is at -innerW / 2, which
    // caretToPoint() and relayout() rely on.
    textArea_->clip = Bounds{-innerW / 2, -height_ / 2, innerW / 2, height_ / 2};

    TextOptions options;
    options.fontSize = fontSize_;
    options.color = kPlaceholderColor;
    placeholderLabel_ = stage.newText(*textArea_, options);
    placeholderLabel_->name = "textFieldPlaceholder";
    options.color = textColor_;
    label_ = stage.newText(*textArea_, options);
    label_->name = "textFieldText";
    for (Text* t : {placeholderLabel_.get(), label_.get()}) {
        // With the anchor on the left edge, relayout() can place a label by where its text starts,
        // whatever its width.
        t->anchorX = 0;
        t->anchorY = 0.5;
    }
    caretMark_ =
        stage.newRect(*textArea_, 0, 0, kCaretWidthPoints, fontSize_ * kCaretHeightPerFontPoint);
    caretMark_->name = "textFieldCaret";
    caretMark_->fill = textColor_;
    caretMark_->isVisible = false;
    relayout();
}

TextField::~TextField() {
    detach();
}

void TextField::setText(std::string_view text) {
    if (removed_) return;
    bool changed = false;
    std::string cleaned = utf8::clean(text, true, &changed);
    if (changed)
        console("text field: removed line breaks or bytes that are not UTF-8 from the text");
    if (maxLengthBytes_ > 0) cleaned = std::string(utf8::truncateBytes(cleaned, maxLengthBytes_));
    text_ = std::move(cleaned);
    caret_ = text_.size();
    relayout();
}

void TextField::setPlaceholder(std::string_view placeholder) {
    if (removed_) return;
    placeholder_ = utf8::clean(placeholder, true);
    relayout();
}

void TextField::setFontSize(double points) {
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (removed_ || !(points > 0)) return;
    fontSize_ = points;
    relayout();
}

void TextField::setFont(std::string font) {
    if (removed_) return;
    font_ = std::move(font);
    relayout();
}

void TextField::setTextColor(Color color) {
    if (removed_) return;
    textColor_ = color;
    relayout();
}

void TextField::setMaxLengthBytes(std::size_t bytes) {
    if (removed_) return;
    maxLengthBytes_ = bytes;
    if (bytes > 0 && text_.size() > bytes) {
        text_ = std::string(utf8::truncateBytes(text_, bytes));
        // Both the old caret and the cut lie on character boundaries, so the smaller one does too.
        // Cutting "abcdef" to 4 bytes moves a caret at 6 to 4 and leaves one at 2.
        caret_ = std::min(caret_, text_.size());
    }
    relayout();
}

void TextField::insert(std::string_view utf8Text) {
    bool changed = false;
    std::string typed = utf8::clean(utf8Text, true, &changed);
    if (changed) console("text field: ignored typed bytes that are not single-line UTF-8 text");
    if (maxLengthBytes_ > 0) {
        // Sizes are unsigned, so the comparison keeps the subtraction from wrapping. With a limit
        // of 10 and 8 bytes present, typing "abc" keeps "ab"; a three-byte character would not fit
        // and is dropped whole.
        std::size_t room = maxLengthBytes_ > text_.size() ? maxLengthBytes_ - text_.size() : 0;
        typed = std::string(utf8::truncateBytes(typed, room));
    }
    // Nothing fitted or nothing was valid, so no Editing event is sent.
    if (typed.empty()) return;
    std::size_t start = caret_;
    text_.insert(start, typed);
    caret_ = start + typed.size();
    relayout();
    // Stays last, because the listener may remove the field. Typing "bc" at caret 1 in "ad"
    // reports "abcd" with start 1.
    emit({TextFieldPhase::Editing, text_, typed, start, 0, nullptr});
}

void TextField::deleteBackward() {
    if (caret_ == 0) return;
    // Steps back a whole character, not a byte: in "aé" with the caret at 3, start is 1 and two
    // bytes go.
    std::size_t start = utf8::previousBoundary(text_, caret_);
    std::size_t count = caret_ - start;
    text_.erase(start, count);
    caret_ = start;
    relayout();
    emit({TextFieldPhase::Editing, text_, {}, start, count, nullptr});
}

void TextField::deleteForward() {
    if (caret_ >= text_.size()) return;
    std::size_t end = utf8::nextBoundary(text_, caret_);
    std::size_t count = end - caret_;
    text_.erase(caret_, count);
    relayout();
    // The caret does not move, so it is also where the deletion began.
    emit({TextFieldPhase::Editing, text_, {}, caret_, count, nullptr});
}

void TextField::moveCaret(std::size_t position) {
    // Only the upper end is limited here; the caller must pass a character boundary.
    caret_ = std::min(position, text_.size());
    relayout();
}

void TextField::caretToPoint(double contentX) {
    auto local = textArea_->contentToLocal(contentX, 0);
    if (!local) return;
    const double innerW = width_ - 2 * paddingPoints_;
    // Turns a point measured from the box's centre into a distance from the start of the text.
    // With an inner width of 188 and a scroll of 20, a local x of -54 gives -54 + 94 + 20 = 60.
    const double offset = (*local)[0] + innerW / 2 + scrollX_;
    std::size_t best = 0;
    double bestDistance = std::fabs(offset);
    for (std::size_t p = utf8::nextBoundary(text_, 0); p > 0;) {
        double distance = std::fabs(measurePrefix(p) - offset);
        // The strict comparison keeps the earlier boundary on a tie.
        if (distance < bestDistance) {
            best = p;
            bestDistance = distance;
        }
        if (p >= text_.size()) break;
        p = utf8::nextBoundary(text_, p);
    }
    moveCaret(best);
}

void TextField::setFocused(bool focused) {
    // Set before setCaretVisible(), which shows the caret only in a focused field.
    focused_ = focused;
    setCaretVisible(focused);
    relayout();
}

void TextField::setCaretVisible(bool visible) {
    if (caretMark_) caretMark_->isVisible = visible && focused_;
}

void TextField::detach() {
    if (removed_) return;
    removed_ = true;
    focused_ = false;
    ui_ = nullptr;
    box_->clearListeners();
    caretMark_->isVisible = false;
    group_->removeSelf();
}

double TextField::measurePrefix(std::size_t bytes) const {
    if (bytes == 0) return 0;
    // Relies on label_ already holding the current text and font, which is why relayout() fills it
    // in before measuring.
    if (bytes >= text_.size()) return label_->width();
    Text probe;
    probe.text = text_.substr(0, bytes);
    probe.font = font_;
    probe.fontSize = fontSize_;
    probe.measurer = stage_->textMeasurer();
    return probe.width();
}

void TextField::relayout() {
    label_->text = text_;
    label_->font = font_;
    label_->fontSize = fontSize_;
    label_->color = textColor_;
    placeholderLabel_->text = placeholder_;
    placeholderLabel_->font = font_;
    placeholderLabel_->fontSize = fontSize_;
    placeholderLabel_->isVisible = text_.empty();
    caretMark_->fill = textColor_;
    caretMark_->height = fontSize_ * kCaretHeightPerFontPoint;

    // While editing, scroll the text left just far enough to keep the caret inside the box, and
    // no further than the end of the text needs; a field not being edited shows its beginning.
    const double innerW = width_ - 2 * paddingPoints_;
    const double caretX = measurePrefix(caret_);
    const double textW = label_->width();
    if (!focused_) {
        scrollX_ = 0;
    } else {
        // With an inner width of 188 and a caret at 250, the scroll becomes 250 + 2 - 188 = 64,
        // leaving room for the caret's own width.
        if (caretX + kCaretWidthPoints - scrollX_ > innerW)
            scrollX_ = caretX + kCaretWidthPoints - innerW;
        if (caretX < scrollX_) scrollX_ = caretX;
        // Takes up slack after a deletion: if the text shrinks to 200 wide with the scroll at 64,
        // the limit is 200 + 2 - 188 = 14.
        scrollX_ = std::clamp(scrollX_, 0.0, std::max(0.0, textW + kCaretWidthPoints - innerW));
    }

    const double left = -innerW / 2;
    label_->x = left - scrollX_;
    placeholderLabel_->x = left;
    // The mark is placed by its centre, so half its width puts its left edge at the caret
    // position.
    caretMark_->x = left - scrollX_ + caretX + kCaretWidthPoints / 2;
}

void TextField::emit(TextFieldEvent event) {
    event.field = this;
    if (!listener_) return;
    TextFieldListener listener = listener_;  // it may replace itself or remove the field
    listener(event);
}

bool TextField::onTouch(const TouchEvent& event) {
    if (removed_ || !ui_) return true;
    if (event.phase == TouchPhase::Began) {
        // Done before taking focus, while the text is still laid out as the player sees it.
        // Focusing first could scroll the text to the old caret, and the finger would then point
        // at another character.
        caretToPoint(event.x);
        ui_->setKeyboardFocus(this);
    }
    return true;
}

}  // namespace engine
