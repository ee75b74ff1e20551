// A stage, an event queue and a NativeUi with a recording URL opener and text-input switch.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/event_queue.h"
#include "engine/display/stage.h"
#include "engine/loop/input.h"
#include "engine/ui/native_ui.h"
#include "touch.h"

namespace engine::testing {

class UiTest : public ::testing::Test {
  protected:
    Owners owners;
    EventQueue queue{owners};
    Stage stage{DROVIK_SOURCE_DIR};
    Input input{stage};
    std::vector<std::string> openedUrls;
    bool openerWorks = true;
    std::vector<bool> textInputSwitches;  // every on/off the platform was asked for
    NativeUi ui{stage, queue,
                [this](const std::string& url) {
                    openedUrls.push_back(url);
                    return openerWorks;
                },
                [this](bool on) { textInputSwitches.push_back(on); }};

    // A named object anywhere on the stage (fails the test when missing).
    template <class T = DisplayObject>
    std::shared_ptr<T> named(const std::string& name) {
        auto found = findByName(stage.root(), name);
        EXPECT_TRUE(found) << "no object named " << name;
        return std::dynamic_pointer_cast<T>(found);
    }
    void tapObject(const DisplayObject& object) {
        auto [x, y] = contentPosition(object);
        tap(input, x, y);
    }
    // A scene-like rect that counts the touches and taps it is offered.
    struct Counter {
        std::shared_ptr<Rect> rect;
        int touches = 0, taps = 0;
    };
    std::unique_ptr<Counter> counterRect(Group& parent, double x, double y, double w, double h) {
        auto counter = std::make_unique<Counter>();
        counter->rect = stage.newRect(parent, x, y, w, h);
        Counter* c = counter.get();
        c->rect->addTouchListener([c](const TouchEvent&) {
            ++c->touches;
            return true;
        });
        c->rect->addTapListener([c](const TapEvent&) {
            ++c->taps;
            return true;
        });
        return counter;
    }
};

}  // namespace engine::testing
