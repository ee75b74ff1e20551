// The shared sound handles: every sound of the game, loaded once at start-up and never released,
// so no scene loads audio. A file that is missing or does not decode gives a console line and the
// silent handle, which plays as nothing.
#pragma once

#include <array>
#include <filesystem>

#include "engine/audio/audio.h"

namespace startup {

struct Sounds {
    using Handle = engine::SoundHandle;
    Handle EngineSound;    // race engine loop, pitch follows the speed; channel of its own
    Handle bg1;            // background car engines, channel 7
    Handle startsound;     // the splash scene, channel 4
    Handle bgmusic;        // menu music, a stream, channel 3
    Handle SkidSound;      // channel 4
    Handle CrashSound;     // channel 6
    Handle HighSound;      // start sequence, channel 6
    Handle LowSound;       // start lights, channel 6
    Handle BeepSound;      // coin count-up, channel 4
    Handle chachingSound;  // a contract bought, next free channel
    Handle RainSound;      // channel 11
    // Lists are indexed from 1, as the game numbers them; [0] stays silent.
    std::array<Handle, 3> WellDoneSound;  // [1], [2]: new best lap, channel 5
    std::array<Handle, 3> PitSound;       // [1], [2]: pit call, channel 5
    Handle BlownTyreSound;                // channel 5
    Handle PitStopSound;                  // channel 9
    std::array<Handle, 4> EndSound;       // [1] unlucky, [2] good race, [3] winner; channel 5
};

// Loads every sound of assets::startupSounds(), in its order, from `resourceDir`.
Sounds loadSounds(engine::Audio& audio, const std::filesystem::path& resourceDir);

}  // namespace startup
