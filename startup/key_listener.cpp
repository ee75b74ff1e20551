#include "startup/key_listener.h"

namespace startup {

bool onKeyEvent(const engine::KeyEvent& event, Globals& globals) {
    if (event.name == "back") {
        if (event.phase == engine::KeyPhase::Down && globals.backFunc) {
            // A copy: the action usually opens a scene, whose build replaces backFunc while
            // this call is still running.
            auto action = globals.backFunc;
            action();
        }
        return true;
    }
    return event.name == "menu";
}

}  // namespace startup
