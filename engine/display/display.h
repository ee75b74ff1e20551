// The display list: a tree of groups and drawable objects in content coordinates.
//
// Positions are doubles in content points (the content area is 480x320), rotations are degrees
// clockwise, alpha multiplies down the tree. A parent owns its children through shared_ptr; the
// handles a scene keeps are shared_ptr too, so an object removed from the tree lives on only while
// someone still holds it. Groups have their origin at (x, y) and no anchor; every other object
// places the point (anchorX, anchorY) of its bounds at (x, y).
//
// Touch: handlers are attached to objects. Hit testing ignores objects that are invisible or whose
// alpha, multiplied down from the root, is 0; any alpha above 0 takes touches.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Group;
class Stage;

struct Color {
    double r = 1, g = 1, b = 1, a = 1;  // each 0..1
    static Color rgb255(int r, int g, int b, double a = 1) {
        return {r / 255.0, g / 255.0, b / 255.0, a};
    }
    bool operator==(const Color&) const = default;
};

// A 2D affine map: (x, y) -> (a x + c y + e, b x + d y + f).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    Affine then(const Affine& outer) const;  // this map, followed by `outer`
    std::array<double, 2> apply(double x, double y) const;
    std::optional<Affine> inverse() const;
};

struct Bounds {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool contains(double x, double y) const {
        return x >= xMin && x <= xMax && y >= yMin && y <= yMax;
    }
    double width() const { return xMax - xMin; }
    double height() const { return yMax - yMin; }
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class DisplayObject;

struct TouchEvent {
    TouchPhase phase = TouchPhase::Began;
    int finger = 0;                   // 0 is the mouse; real touches are 1 and up
    double x = 0, y = 0;              // content coordinates
    double xStart = 0, yStart = 0;    // where this finger began
    DisplayObject* target = nullptr;  // the object being offered the event
};
// Returns true when the handler consumes the event: objects below it are not offered it.
using TouchHandler = std::function<bool(const TouchEvent&)>;

struct TapEvent {
    double x = 0, y = 0;  // content coordinates
    int numTaps = 1;
    DisplayObject* target = nullptr;
};
using TapHandler = std::function<bool(const TapEvent&)>;

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
  public:
    enum class Kind { Group, Rect, Circle, Image, Sprite, Text, Line };

    virtual ~DisplayObject();
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    Kind kind() const { return kind_; }

    // Transform relative to the parent.
    double x = 0, y = 0;            // content points
    double rotation = 0;            // degrees clockwise
    double xScale = 1, yScale = 1;  // 1 = drawn size
    double alpha = 1;               // 0..1
    bool isVisible = true;
    double anchorX = 0.5, anchorY = 0.5;  // 0..1 across the bounds; ignored by groups
    std::string name;                     // free label, for look-ups and tests

    Group* parent() const { return parent_; }
    // Detaches from the parent (no-op when detached).
    void removeSelf();
    // Moves to the top or the bottom of the parent's drawing order.
    void toFront();
    void toBack();

    // Local bounds before this object's own transform (anchor applied). Groups: the union of
    // their visible children's transformed bounds, or empty at the origin.
    virtual Bounds localBounds() const = 0;
    // Map from this object's local coordinates into its parent's.
    Affine localTransform() const;
    // Map from local coordinates into content coordinates (through every ancestor).
    Affine contentTransform() const;
    // Content coordinates to local coordinates; nullopt when a scale of 0 makes it singular.
    std::optional<std::array<double, 2>> contentToLocal(double cx, double cy) const;
    // Alpha multiplied down from the root, and visibility of the whole chain.
    double effectiveAlpha() const;
    bool effectivelyVisible() const;
    // Whether the content point lies on this object (its own shape; groups: any child's).
    virtual bool hitTest(double cx, double cy) const;
    // The stage this object is attached to, or null.
    Stage* stage() const;

    void addTouchListener(TouchHandler handler) { touchHandlers_.push_back(std::move(handler)); }
    void addTapListener(TapHandler handler) { tapHandlers_.push_back(std::move(handler)); }
    void clearListeners() {
        touchHandlers_.clear();
        tapHandlers_.clear();
    }
    bool hasTouchListeners() const { return !touchHandlers_.empty(); }
    bool hasTapListeners() const { return !tapHandlers_.empty(); }
    // Offers the event to this object's handlers in the order they were added; true if one
    // consumed it.
    bool dispatchTouch(const TouchEvent& event);
    bool dispatchTap(const TapEvent& event);

  protected:
    explicit DisplayObject(Kind kind) : kind_(kind) {}
    Bounds anchoredBounds(double w, double h) const;

  private:
    friend class Group;
    Kind kind_;
    Group* parent_ = nullptr;
    std::vector<TouchHandler> touchHandlers_;
    std::vector<TapHandler> tapHandlers_;
};

using DisplayPtr = std::shared_ptr<DisplayObject>;

class Group : public DisplayObject {
  public:
    Group() : DisplayObject(Kind::Group) {}

    // Inserts at the top (index < 0) or at `index` (0 = bottom). An object already in another
    // group is moved.
    void insert(const DisplayPtr& child, int index = -1);
    void remove(DisplayObject* child);
    const std::vector<DisplayPtr>& children() const { return children_; }
    int numChildren() const { return static_cast<int>(children_.size()); }
    int indexOf(const DisplayObject* child) const;
    // Depth-first search by name (this group excluded).
    DisplayPtr find(const std::string& name) const;

    Bounds localBounds() const override;
    bool hitTest(double cx, double cy) const override;

    // Set on the stage's root only.
    Stage* rootStage = nullptr;
    // When set, children are drawn only inside this rectangle of the group's own coordinates
    // (scroll views). Touches outside it are not delivered to the children.
    std::optional<Bounds> clip;

  private:
    friend class DisplayObject;
    std::vector<DisplayPtr> children_;
};

class Rect : public DisplayObject {
  public:
    Rect(double w, double h) : DisplayObject(Kind::Rect), width(w), height(h) {}
    double width, height;  // content points
    Color fill{1, 1, 1, 1};
    std::string fillImage;  // image path drawn over the rectangle instead of `fill`, if set
    Color stroke{0, 0, 0, 0};
    double strokeWidth = 0;  // content points, drawn inside the edge
    Bounds localBounds() const override { return anchoredBounds(width, height); }
};

class Circle : public DisplayObject {
  public:
    explicit Circle(double r) : DisplayObject(Kind::Circle), radius(r) {}
    double radius;  // content points
    Color fill{1, 1, 1, 1};
    std::string fillImage;
    Color stroke{0, 0, 0, 0};
    double strokeWidth = 0;
    Bounds localBounds() const override { return anchoredBounds(2 * radius, 2 * radius); }
    bool hitTest(double cx, double cy) const override;
};

// A line strip in local coordinates (no anchor).
class Line : public DisplayObject {
  public:
    Line() : DisplayObject(Kind::Line) {}
    std::vector<std::array<double, 2>> points;
    Color color{1, 1, 1, 1};
    double strokeWidth = 1;
    Bounds localBounds() const override;
};

// An image file drawn at a given size. The pixels are loaded through the stage's image cache
// when the object is made; `loaded` says whether they decoded.
class Image : public DisplayObject {
  public:
    Image(std::string path, double w, double h)
        : DisplayObject(Kind::Image), path(std::move(path)), width(w), height(h) {}
    std::string path;      // relative to the resource directory, e.g. "images/kart1.png"
    double width, height;  // drawn size in content points
    bool loaded = false;
    Color tint{1, 1, 1, 1};
    Bounds localBounds() const override { return anchoredBounds(width, height); }
};

// An image sheet of equal frames laid out left to right, top to bottom, with named sequences.
struct SheetSequence {
    std::string name;
    int start = 1;      // first frame, 1-based
    int count = 1;      // frames in the sequence
    int timeMs = 0;     // time for the whole sequence; 0 = frames change only on demand
    int loopCount = 0;  // 0 = forever
};

class Sprite : public DisplayObject {
  public:
    Sprite(std::string path, int frameWidth, int frameHeight, int numFrames,
           std::vector<SheetSequence> sequences)
        : DisplayObject(Kind::Sprite),
          path(std::move(path)),
          frameWidth(frameWidth),
          frameHeight(frameHeight),
          numFrames(numFrames),
          sequences(std::move(sequences)) {}
    std::string path;
    int frameWidth, frameHeight;  // pixels of one frame in the sheet (at 1x)
    int numFrames;
    std::vector<SheetSequence> sequences;
    // Size of the whole sheet at 1x, pixels; 0 = the image's own pixel size (art made at 1x).
    // Art made at 2x sets the 1x size so frames are cut from the larger image.
    int sheetWidth = 0, sheetHeight = 0;
    double width = 0, height = 0;  // drawn size; 0 = frame size
    bool loaded = false;

    // Selects a sequence by name and shows its first frame (unknown name: console line, no change).
    void setSequence(const std::string& sequenceName);
    const std::string& sequence() const { return sequence_; }
    // Sets the frame within the current sequence, 1-based.
    void setFrame(int frameInSequence);
    void play();
    void pause();
    bool isPlaying() const { return playing_; }
    // The sheet frame shown now, 1-based.
    int sheetFrame() const { return sheetFrame_; }
    // Advances a playing sequence by `ms` (called by the stage once a frame).
    void advance(int ms);

    Bounds localBounds() const override {
        return anchoredBounds(width > 0 ? width : frameWidth, height > 0 ? height : frameHeight);
    }

  private:
    const SheetSequence* current() const;
    std::string sequence_;
    int frameInSequence_ = 1;
    int sheetFrame_ = 1;
    bool playing_ = false;
    int elapsedMs_ = 0;
    int loopsDone_ = 0;
};

enum class TextAlign { Left, Center, Right };

class Text;

// Measures text; the stage provides one backed by the system font.
class TextMeasurer {
  public:
    virtual ~TextMeasurer() = default;
    // Width and height in content points of the text as it would be drawn.
    virtual std::array<double, 2> measure(const Text& text) const = 0;
};

class Text : public DisplayObject {
  public:
    Text() : DisplayObject(Kind::Text) {}
    std::string text;
    std::string font;      // empty = the system font (DejaVu Sans); "bold" = DejaVu Sans Bold
    double fontSize = 14;  // content points
    Color color{1, 1, 1, 1};
    TextAlign align = TextAlign::Left;  // within `wrapWidth` when it is set
    double wrapWidth = 0;               // content points; 0 = one line
    bool embossed = false;  // a light highlight below and a dark shadow above the glyphs
    std::shared_ptr<const TextMeasurer> measurer;  // set by the stage's factory

    // Measured size in content points (re-measured when text, font, size or wrap changed).
    double width() const;
    double height() const;
    Bounds localBounds() const override { return anchoredBounds(width(), height()); }

  private:
    void remeasure() const;
    mutable std::string measuredText_, measuredFont_;
    mutable double measuredSize_ = -1, measuredWrap_ = -1;
    mutable double width_ = 0, height_ = 0;
};

// Look-up by name through the whole subtree of `root`, or null.
DisplayPtr findByName(const Group& root, const std::string& name);

}  // namespace engine
