#include "engine/display/stage.h"

#include <unordered_set>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/core/console.h"
#include "engine/display/fonts.h"
#include "engine/display/image_cache.h"

namespace engine {

namespace {

bool listens(const DisplayObject& o) {
    return o.hasTouchListeners() || o.hasTapListeners();
}

// Appends the listening objects of `o`'s subtree that lie under the point, uppermost first, and
// says whether anything of the subtree lies under it (a group is under the point when one of its
// children is).
bool collectHits(const DisplayObject& o, double cx, double cy, std::vector<DisplayObject*>& out) {
    if (!o.isVisible || !(o.alpha > 0)) return false;
    bool hit = false;
    if (o.kind() == DisplayObject::Kind::Group) {
        const auto& group = static_cast<const Group&>(o);
        if (group.clip) {
            auto local = group.contentToLocal(cx, cy);
            if (!local || !group.clip->contains((*local)[0], (*local)[1])) return false;
        }
        const auto& kids = group.children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (collectHits(**it, cx, cy, out)) hit = true;
    } else {
        hit = o.hitTest(cx, cy);
    }
    if (hit && listens(o)) out.push_back(const_cast<DisplayObject*>(&o));
    return hit;
}

void advanceSprites(DisplayObject& o, int ms) {
    if (o.kind() == DisplayObject::Kind::Sprite) {
        static_cast<Sprite&>(o).advance(ms);
    } else if (o.kind() == DisplayObject::Kind::Group) {
        // By index: the tree does not change while sprites advance, but stay safe if it did.
        auto& group = static_cast<Group&>(o);
        for (int i = 0; i < group.numChildren(); ++i) advanceSprites(*group.children()[i], ms);
    }
}

// The image paths of an object and everything under it.
void collectImagePaths(const DisplayObject& o, std::unordered_set<std::string>& paths) {
    switch (o.kind()) {
        case DisplayObject::Kind::Image:
            paths.insert(static_cast<const Image&>(o).path);
            break;
        case DisplayObject::Kind::Sprite:
            paths.insert(static_cast<const Sprite&>(o).path);
            break;
        case DisplayObject::Kind::Rect:
            if (const auto& fill = static_cast<const Rect&>(o).fillImage; !fill.empty())
                paths.insert(fill);
            break;
        case DisplayObject::Kind::Circle:
            if (const auto& fill = static_cast<const Circle&>(o).fillImage; !fill.empty())
                paths.insert(fill);
            break;
        case DisplayObject::Kind::Group:
            for (const auto& child : static_cast<const Group&>(o).children())
                collectImagePaths(*child, paths);
            break;
        default:
            break;
    }
}

template <class T>
std::shared_ptr<T> placed(Group& parent, std::shared_ptr<T> object, double x, double y) {
    object->x = x;
    object->y = y;
    parent.insert(object);
    return object;
}

}  // namespace

Stage::Stage(std::string resourceDir, double contentWidth, double contentHeight)
    : resourceDir_(std::move(resourceDir)),
      contentWidth_(contentWidth),
      contentHeight_(contentHeight),
      root_(std::make_shared<Group>()),
      images_(std::make_unique<ImageCache>(resourceDir_)),
      measurer_(std::make_shared<SystemTextMeasurer>()) {
    root_->rootStage = this;
    root_->name = "stage";
    letterbox_ = Letterbox::fit(contentWidth_, contentHeight_, contentWidth_, contentHeight_);
}

Stage::~Stage() {
    // Objects a scene still holds outlive the stage; they must not point at it.
    root_->rootStage = nullptr;
}

std::shared_ptr<Group> Stage::newGroup(Group& parent) {
    return placed(parent, std::make_shared<Group>(), 0, 0);
}

std::shared_ptr<Rect> Stage::newRect(Group& parent, double x, double y, double w, double h) {
    return placed(parent, std::make_shared<Rect>(w, h), x, y);
}

std::shared_ptr<Circle> Stage::newCircle(Group& parent, double x, double y, double radius) {
    return placed(parent, std::make_shared<Circle>(radius), x, y);
}

std::shared_ptr<Line> Stage::newLine(Group& parent, std::vector<std::array<double, 2>> points) {
    auto line = std::make_shared<Line>();
    line->points = std::move(points);
    return placed(parent, line, 0, 0);
}

std::shared_ptr<Image> Stage::newImage(Group& parent, const std::string& path, double x, double y,
                                       double w, double h) {
    auto image = std::make_shared<Image>(path, w, h);
    image->loaded = images_->surface(path) != nullptr;
    return placed(parent, image, x, y);
}

std::shared_ptr<Image> Stage::newImageFromFile(Group& parent, const std::string& absolutePath,
                                               double x, double y, double w, double h) {
    auto image = std::make_shared<Image>(absolutePath, w, h);
    image->loaded = images_->loadFile(absolutePath);
    return placed(parent, image, x, y);
}

std::shared_ptr<Sprite> Stage::newSprite(Group& parent, const std::string& path, SheetOptions sheet,
                                         std::vector<SheetSequence> sequences, double x, double y) {
    auto sprite = std::make_shared<Sprite>(path, sheet.frameWidth, sheet.frameHeight,
                                           sheet.numFrames, std::move(sequences));
    sprite->sheetWidth = sheet.sheetWidth;
    sprite->sheetHeight = sheet.sheetHeight;
    if (sheet.frameWidth <= 0 || sheet.frameHeight <= 0 || sheet.numFrames <= 0) {
        console("sprite " + path + ": frame size and count must be positive");
    } else {
        sprite->loaded = images_->surface(path) != nullptr;
    }
    // Like a new sheet object elsewhere: the first sequence, standing on its first frame.
    if (!sprite->sequences.empty()) sprite->setSequence(sprite->sequences.front().name);
    return placed(parent, sprite, x, y);
}

std::shared_ptr<Text> Stage::newText(Group& parent, const TextOptions& options) {
    auto text = std::make_shared<Text>();
    text->text = options.text;
    text->font = options.font;
    text->fontSize = options.fontSize;
    text->color = options.color;
    text->align = options.align;
    text->wrapWidth = options.wrapWidth;
    text->embossed = options.embossed;
    text->measurer = measurer_;
    return placed(parent, text, options.x, options.y);
}

void Stage::stepAnimations(int ms) {
    if (ms > 0) advanceSprites(*root_, ms);
}

void Stage::forgetUnshownImages() {
    std::unordered_set<std::string> shown;
    collectImagePaths(*root_, shown);
    images_->keepOnly(shown);
#ifdef __GLIBC__
    // Pixels are the bulk of the heap: hand the pages they held back to the system now, or the
    // holes they leave keep the process as large as the biggest scene it has shown.
    malloc_trim(0);
#endif
}

std::vector<DisplayObject*> Stage::objectsAt(double cx, double cy) const {
    std::vector<DisplayObject*> out;
    collectHits(*root_, cx, cy, out);
    return out;
}

void Stage::setFocus(int finger, DisplayObject* object) {
    if (!object) {
        focus_.erase(finger);
        return;
    }
    std::weak_ptr<DisplayObject> weak = object->weak_from_this();
    if (weak.expired()) {
        // Only objects held by shared_ptr (everything the factories make) can be focused.
        console("focus: object is not shared; focus cleared");
        focus_.erase(finger);
        return;
    }
    focus_[finger] = std::move(weak);
}

DisplayObject* Stage::focus(int finger) const {
    auto it = focus_.find(finger);
    if (it == focus_.end()) return nullptr;
    // The caller uses it at once on this thread; the object lives while its owners hold it.
    return it->second.lock().get();
}

void Stage::setWindowSize(double windowW, double windowH) {
    letterbox_ = Letterbox::fit(windowW, windowH, contentWidth_, contentHeight_);
}

}  // namespace engine
