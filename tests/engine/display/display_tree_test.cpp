// The display tree without drawing: order, transforms, hits, touch lists, focus, sprite clocks.
#include <gtest/gtest.h>

#include "display_support.h"
#include "engine/core/console.h"

namespace engine::testing {
namespace {

class TreeTest : public ::testing::Test {
  protected:
    TempDir dir;
    Stage stage{dir.str()};

    std::vector<std::string> names(const Group& g) {
        std::vector<std::string> out;
        for (const auto& c : g.children()) out.push_back(c->name);
        return out;
    }
    std::shared_ptr<Rect> namedRect(Group& parent, const std::string& name, double x = 100,
                                    double y = 100, double w = 50, double h = 50) {
        auto r = stage.newRect(parent, x, y, w, h);
        r->name = name;
        return r;
    }
    static void listen(DisplayObject& o) {
        o.addTouchListener([](const TouchEvent&) { return false; });
    }
    std::vector<std::string> namesAt(double x, double y) {
        std::vector<std::string> out;
        for (DisplayObject* o : stage.objectsAt(x, y)) out.push_back(o->name);
        return out;
    }
};

TEST_F(TreeTest, InsertMoveReorderAndRemove) {
    auto a = namedRect(stage.root(), "a");
    auto b = namedRect(stage.root(), "b");
    auto c = namedRect(stage.root(), "c");
    EXPECT_EQ(names(stage.root()), (std::vector<std::string>{"a", "b", "c"}));

    stage.root().insert(c, 0);
    EXPECT_EQ(names(stage.root()), (std::vector<std::string>{"c", "a", "b"}));
    c->toFront();
    EXPECT_EQ(names(stage.root()), (std::vector<std::string>{"a", "b", "c"}));
    c->toBack();
    EXPECT_EQ(names(stage.root()), (std::vector<std::string>{"c", "a", "b"}));

    // Moving into another group takes the object out of the first.
    auto g = stage.newGroup(stage.root());
    g->name = "g";
    g->insert(a);
    EXPECT_EQ(names(stage.root()), (std::vector<std::string>{"c", "b", "g"}));
    EXPECT_EQ(a->parent(), g.get());
    EXPECT_EQ(a->stage(), &stage);

    // Removed objects live on while a handle holds them, and belong to no stage.
    a->removeSelf();
    EXPECT_EQ(g->numChildren(), 0);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(a->stage(), nullptr);
    a->removeSelf();  // no-op when detached

    // A group cannot go into its own subtree.
    auto inner = stage.newGroup(*g);
    ConsoleCapture console;
    inner->insert(g);
    EXPECT_EQ(g->parent(), &stage.root());
    EXPECT_EQ(inner->numChildren(), 0);
    EXPECT_TRUE(console.contains("own subtree"));
}

struct TransformCase {
    const char* what;
    std::function<std::shared_ptr<DisplayObject>(Stage&)> build;
    double cx, cy;  // content point
    double lx, ly;  // expected local point
};

TEST_F(TreeTest, ContentToLocalThroughRotationScaleAndAnchors) {
    const std::vector<TransformCase> cases = {
        {"rotation is clockwise: local +x points down after 90 degrees",
         [](Stage& s) {
             auto r = s.newRect(s.root(), 100, 100, 40, 10);
             r->rotation = 90;
             return r;
         },
         100, 110, 10, 0},
        {"rotation 270 turns the nose (-y) towards -x",
         [](Stage& s) {
             auto r = s.newRect(s.root(), 100, 100, 10, 40);
             r->rotation = 270;
             return r;
         },
         90, 100, 0, -10},
        {"scales multiply through nested groups",
         [](Stage& s) {
             auto outer = s.newGroup(s.root());
             outer->x = 50;
             outer->y = 50;
             outer->xScale = outer->yScale = 2;
             auto r = s.newRect(*outer, 10, 0, 4, 4);
             r->xScale = 3;
             return r;
         },
         50 + 2 * (10 + 3 * 1), 50 + 2 * 1, 1, 1},
        {"a rotated group rotates its children about its origin",
         [](Stage& s) {
             auto g = s.newGroup(s.root());
             g->x = 200;
             g->y = 200;
             g->rotation = 90;
             return s.newRect(*g, 10, 0, 4, 4);
         },
         200, 210, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto object = c.build(stage);
        auto local = object->contentToLocal(c.cx, c.cy);
        ASSERT_TRUE(local);
        EXPECT_NEAR((*local)[0], c.lx, 1e-9);
        EXPECT_NEAR((*local)[1], c.ly, 1e-9);
        object->removeSelf();
    }

    // Anchors place that point of the bounds at (x, y).
    auto r = stage.newRect(stage.root(), 20, 30, 100, 50);
    r->anchorX = 0;
    r->anchorY = 0;
    EXPECT_TRUE(r->hitTest(21, 31));
    EXPECT_TRUE(r->hitTest(119, 79));
    EXPECT_FALSE(r->hitTest(19, 29));
    r->anchorX = 1;
    r->anchorY = 1;
    EXPECT_TRUE(r->hitTest(-79, -19));
    EXPECT_FALSE(r->hitTest(21, 31));

    r->xScale = 0;
    EXPECT_FALSE(r->contentToLocal(20, 30)) << "a zero scale has no inverse";
    EXPECT_FALSE(r->hitTest(20, 30));
}

TEST_F(TreeTest, HitsFollowAlphaVisibilityAndShape) {
    auto parent = stage.newGroup(stage.root());
    auto zone = namedRect(*parent, "zone", 100, 100, 50, 50);
    listen(*zone);

    // Alpha 0 takes no touches; the faintest alpha above it does (invisible touch zones).
    zone->alpha = 0;
    EXPECT_TRUE(stage.objectsAt(100, 100).empty());
    zone->alpha = 0.01;
    EXPECT_EQ(namesAt(100, 100), (std::vector<std::string>{"zone"}));

    // Through the parents: alpha multiplies, visibility hides the subtree.
    parent->alpha = 0.5;
    EXPECT_EQ(namesAt(100, 100), (std::vector<std::string>{"zone"}));
    EXPECT_NEAR(zone->effectiveAlpha(), 0.005, 1e-12);
    parent->alpha = 0;
    EXPECT_TRUE(stage.objectsAt(100, 100).empty());
    parent->alpha = 1;
    parent->isVisible = false;
    EXPECT_TRUE(stage.objectsAt(100, 100).empty());
    EXPECT_FALSE(zone->effectivelyVisible());
    parent->isVisible = true;

    // A long thin rect turned 45 degrees: on the diagonal, not at the unturned corner.
    auto bar = namedRect(stage.root(), "bar", 300, 200, 100, 20);
    listen(*bar);
    bar->rotation = 45;
    EXPECT_EQ(namesAt(300 + 30, 200 + 30), (std::vector<std::string>{"bar"}));
    EXPECT_TRUE(stage.objectsAt(300 + 30, 200 - 30).empty());
    EXPECT_TRUE(stage.objectsAt(300 + 48, 200 + 9).empty());

    // A circle is round: a point inside its box but beyond the radius misses.
    auto dot = stage.newCircle(stage.root(), 400, 100, 20);
    dot->name = "dot";
    listen(*dot);
    EXPECT_EQ(namesAt(414, 114), (std::vector<std::string>{"dot"}));
    EXPECT_TRUE(stage.objectsAt(415, 115).empty());

    // A clipping group delivers nothing outside its clip.
    auto view = stage.newGroup(stage.root());
    view->clip = Bounds{0, 0, 50, 50};
    auto row = namedRect(*view, "row", 40, 25, 40, 10);
    listen(*row);
    EXPECT_EQ(namesAt(45, 25), (std::vector<std::string>{"row"}));
    EXPECT_TRUE(stage.objectsAt(55, 25).empty());
}

TEST_F(TreeTest, ObjectsAtListsListenersUppermostFirst) {
    auto lower = stage.newGroup(stage.root());
    lower->name = "lower";
    auto upper = stage.newGroup(stage.root());
    upper->name = "upper";
    auto r1 = namedRect(*lower, "r1");
    auto r2 = namedRect(*lower, "r2");
    auto quiet = namedRect(*lower, "quiet");  // no listener: not listed, blocks nothing
    auto r3 = namedRect(*upper, "r3");
    for (auto* o : std::initializer_list<DisplayObject*>{r1.get(), r2.get(), r3.get(), lower.get()})
        listen(*o);
    r2->addTapListener([](const TapEvent&) { return true; });

    EXPECT_EQ(namesAt(100, 100), (std::vector<std::string>{"r3", "r2", "r1", "lower"}));
    lower->toFront();
    EXPECT_EQ(namesAt(100, 100), (std::vector<std::string>{"r2", "r1", "lower", "r3"}));
    // A group is under the point only where one of its children is.
    r1->x = r2->x = quiet->x = 300;
    EXPECT_EQ(namesAt(100, 100), (std::vector<std::string>{"r3"}));
}

TEST_F(TreeTest, FocusIsHeldWeakly) {
    auto button = namedRect(stage.root(), "button");
    auto other = namedRect(stage.root(), "other");
    stage.setFocus(1, button.get());
    stage.setFocus(2, other.get());
    EXPECT_EQ(stage.focus(1), button.get());
    EXPECT_EQ(stage.focus(2), other.get());
    EXPECT_EQ(stage.focus(3), nullptr);

    stage.setFocus(2, nullptr);
    EXPECT_EQ(stage.focus(2), nullptr);

    // The scene lets go of the button: the focus does not keep it alive.
    button->removeSelf();
    button.reset();
    EXPECT_EQ(stage.focus(1), nullptr);
}

TEST_F(TreeTest, SpriteSequencesAdvanceOnMilliseconds) {
    auto holder = stage.newGroup(stage.root());
    auto sprite =
        stage.newSprite(*holder, "images/none.png", SheetOptions{10, 10, 8},
                        {{"still", 1, 1, 0, 0}, {"run", 2, 4, 400, 2}, {"spin", 6, 3, 1000, 0}});
    EXPECT_EQ(sprite->sequence(), "still") << "a new sprite shows its first sequence";
    EXPECT_EQ(sprite->sheetFrame(), 1);

    sprite->setSequence("run");
    sprite->play();
    stage.stepAnimations(99);
    EXPECT_EQ(sprite->sheetFrame(), 2);
    stage.stepAnimations(1);
    EXPECT_EQ(sprite->sheetFrame(), 3);
    stage.stepAnimations(300);
    EXPECT_EQ(sprite->sheetFrame(), 2) << "after 400 ms the second loop begins";
    stage.stepAnimations(399);
    EXPECT_EQ(sprite->sheetFrame(), 5);
    EXPECT_TRUE(sprite->isPlaying());
    stage.stepAnimations(1);
    EXPECT_EQ(sprite->sheetFrame(), 5) << "two loops done: it stops on the last frame";
    EXPECT_FALSE(sprite->isPlaying());

    // 30 frames of the frame clock (33 or 34 ms) make one second: a 1000 ms loop of three
    // frames comes round exactly then, not a frame early.
    sprite->setSequence("spin");
    sprite->play();
    int elapsed = 0;
    for (int frame = 1; frame <= 29; ++frame) {
        int ms = frame * 1000 / 30 - (frame - 1) * 1000 / 30;
        stage.stepAnimations(ms);
        elapsed += ms;
    }
    EXPECT_EQ(elapsed, 966);
    EXPECT_EQ(sprite->sheetFrame(), 8);
    stage.stepAnimations(33);
    EXPECT_EQ(sprite->sheetFrame(), 8) << "999 ms: still the last frame";
    stage.stepAnimations(1);
    EXPECT_EQ(sprite->sheetFrame(), 6);

    // A paused sprite stands; an unknown sequence is reported and changes nothing.
    sprite->pause();
    stage.stepAnimations(5000);
    EXPECT_EQ(sprite->sheetFrame(), 6);
    ConsoleCapture console;
    sprite->setSequence("fly");
    EXPECT_EQ(sprite->sequence(), "spin");
    EXPECT_TRUE(console.contains("fly"));
}

}  // namespace
}  // namespace engine::testing
