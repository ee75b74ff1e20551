// The stage: the root of the display list, the factories that make display objects with their
// resources (image pixels, text measurement), touch focus, and the hit list that touch delivery
// walks. One stage per app; tests build their own.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/display/letterbox.h"

namespace engine {

class ImageCache;

struct TextOptions {
    std::string text;
    double x = 0, y = 0;   // content points
    std::string font;      // empty = system font, "bold" = system bold
    double fontSize = 14;  // content points
    Color color{1, 1, 1, 1};
    TextAlign align = TextAlign::Left;
    double wrapWidth = 0;  // 0 = one line
    bool embossed = false;
};

struct SheetOptions {
    int frameWidth = 0, frameHeight = 0;  // one frame in the sheet, pixels at 1x
    int numFrames = 1;
    int sheetWidth = 0, sheetHeight = 0;  // the whole sheet at 1x, pixels; 0 = the image's size
};

class Stage {
  public:
    // `resourceDir` holds images/ and audio/; image paths are relative to it.
    explicit Stage(std::string resourceDir, double contentWidth = 480, double contentHeight = 320);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    Group& root() { return *root_; }
    const std::shared_ptr<Group>& rootPtr() const { return root_; }
    double contentWidth() const { return contentWidth_; }
    double contentHeight() const { return contentHeight_; }
    const std::string& resourceDir() const { return resourceDir_; }
    ImageCache& images() { return *images_; }
    const std::shared_ptr<const TextMeasurer>& textMeasurer() const { return measurer_; }

    // Factories: each makes the object, inserts it at the top of `parent` and returns it.
    // A missing or undecodable image gives a console line and an object with loaded = false that
    // draws nothing but still takes part in layout and touches.
    std::shared_ptr<Group> newGroup(Group& parent);
    std::shared_ptr<Rect> newRect(Group& parent, double x, double y, double w, double h);
    std::shared_ptr<Circle> newCircle(Group& parent, double x, double y, double radius);
    std::shared_ptr<Line> newLine(Group& parent, std::vector<std::array<double, 2>> points);
    std::shared_ptr<Image> newImage(Group& parent, const std::string& path, double x, double y,
                                    double w, double h);
    // An image from a file outside the resources (a download), by absolute path; the file is
    // decoded afresh (ImageCache::loadFile).
    std::shared_ptr<Image> newImageFromFile(Group& parent, const std::string& absolutePath,
                                            double x, double y, double w, double h);
    std::shared_ptr<Sprite> newSprite(Group& parent, const std::string& path, SheetOptions sheet,
                                      std::vector<SheetSequence> sequences, double x = 0,
                                      double y = 0);
    std::shared_ptr<Text> newText(Group& parent, const TextOptions& options);

    // Lets the image cache go of the images no object on the stage shows (a scene that has left
    // took them with it); an object put back later decodes its image again when drawn.
    void forgetUnshownImages();

    // Advances every playing sprite on the stage by `ms` (once a frame, from the frame loop).
    void stepAnimations(int ms);

    // Every object under the content point that has touch or tap listeners, uppermost first
    // (drawing order reversed, children above their group). Invisible objects, objects whose
    // effective alpha is 0 and their subtrees are skipped.
    std::vector<DisplayObject*> objectsAt(double cx, double cy) const;

    // Touch focus: while a finger has focus, its events go to that object only. Held weakly: an
    // object that is destroyed loses the focus.
    void setFocus(int finger, DisplayObject* object);  // null clears
    DisplayObject* focus(int finger) const;

    // The window the content is shown in, for edge pinning (pinToEdge(object, letterbox(), ...)).
    // Until the app reports a window, the window is the content area itself.
    void setWindowSize(double windowW, double windowH);
    const Letterbox& letterbox() const { return letterbox_; }

  private:
    std::string resourceDir_;
    double contentWidth_, contentHeight_;
    std::shared_ptr<Group> root_;
    std::unique_ptr<ImageCache> images_;
    std::shared_ptr<const TextMeasurer> measurer_;
    std::map<int, std::weak_ptr<DisplayObject>> focus_;
    Letterbox letterbox_;
};

}  // namespace engine
