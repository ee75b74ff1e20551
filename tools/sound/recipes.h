// The synthesised sounds of the game. Each recipe returns a finished mono buffer at kRate;
// the ones that take a spoken line mix it in at their own moment.
#pragma once

#include "tools/sound/dsp.h"

namespace sound {

// Loops (seamless by construction, see dsp.h).
Buffer engineLoop();      // the player's engine, 1 s, firing at 180 Hz at pitch 1
Buffer crowdOfEngines();  // the field's engines in the distance, 8 s
Buffer rainLoop();        // rain on the track, 6 s
Buffer menuMusic();       // the menu music, 8 bars at 120 beats a minute, 16 s

// One-shots.
Buffer skid();
Buffer crash();
Buffer startBeep(double hz, double seconds);
Buffer coinBeep();  // short enough to loop as a ticking count
Buffer cashRegister();
Buffer passBy(const Buffer& voice);        // a car passing, then the maker's name
Buffer pitStop(const Buffer& voice);       // jack, wheel guns, jack, then the call to go
Buffer blownTyre(const Buffer& voice);     // the bang, then the radio call
Buffer radioCall(const Buffer& voice);     // a line over the team radio, with squelch
Buffer announcement(const Buffer& voice);  // a line of the announcer
Buffer winnerCall(const Buffer& voice);    // a fanfare under the winner's call

}  // namespace sound
