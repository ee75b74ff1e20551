// The one key listener of the app, registered at start-up for the app's whole life.
//
//   "back" down   calls `backFunc` when one is set; consumed
//   "back" up     consumed
//   "menu"        consumed
//   anything else (the volume keys) is not consumed, so the platform's own action runs
//
// So the back key never leaves the app by itself; only a scene's back action can.
#pragma once

#include "engine/loop/input.h"
#include "startup/globals.h"

namespace startup {

// True when the key is consumed.
bool onKeyEvent(const engine::KeyEvent& event, Globals& globals);

}  // namespace startup
