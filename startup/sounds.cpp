/*
 * Loads the start-up sounds by walking the asset table and storing each handle in the matching
 * field of Sounds. slotFor turns a row's name and index into a pointer to that field, and
 * loadSounds assigns through it. A new sound needs a table row, a field and a line in slotFor;
 * without that line its row is skipped.
 */
#include "startup/sounds.h"

#include <string>

#include "engine/core/console.h"
#include "startup/assets.h"

namespace startup {

namespace {

// The handle a row of the sound table fills, or null for a name this struct does not know.
Sounds::Handle* slotFor(Sounds& s, std::string_view global, int index) {
    // Index 0 and anything past the end give null: WellDoneSound has three elements, so 1 and 2
    // find a handle and 3 does not.
    auto element = [&](auto& list) -> Sounds::Handle* {
        if (index < 1 || index >= static_cast<int>(list.size())) return nullptr;
        return &list[static_cast<std::size_t>(index)];
    };
    if (global == "WellDoneSound") return element(s.WellDoneSound);
    if (global == "PitSound") return element(s.PitSound);
    if (global == "EndSound") return element(s.EndSound);
    // The names below are single handles, so a row must use index 0; another index is refused
    // rather than overwriting the same field.
    if (index != 0) return nullptr;
    if (global == "EngineSound") return &s.EngineSound;
    if (global == "bg1") return &s.bg1;
    if (global == "startsound") return &s.startsound;
    if (global == "bgmusic") return &s.bgmusic;
    if (global == "SkidSound") return &s.SkidSound;
    if (global == "CrashSound") return &s.CrashSound;
    if (global == "HighSound") return &s.HighSound;
    if (global == "LowSound") return &s.LowSound;
    if (global == "BeepSound") return &s.BeepSound;
    if (global == "chachingSound") return &s.chachingSound;
    if (global == "RainSound") return &s.RainSound;
    if (global == "BlownTyreSound") return &s.BlownTyreSound;
    if (global == "PitStopSound") return &s.PitStopSound;
    return nullptr;
}

}  // namespace

Sounds loadSounds(engine::Audio& audio, const std::filesystem::path& resourceDir) {
    Sounds sounds;
    for (const auto& row : assets::startupSounds()) {
        Sounds::Handle* slot = slotFor(sounds, row.global, row.index);
        if (!slot) {
            engine::console("sounds: no handle named " + std::string(row.global) + " " +
                            std::to_string(row.index) + " for " + std::string(row.path));
            continue;
        }
        auto path = resourceDir / row.path;
        *slot = row.stream ? audio.loadStream(path) : audio.loadSound(path);
    }
    return sounds;
}

}  // namespace startup
