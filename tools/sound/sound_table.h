// The one table of the game's sounds: the file, the recipe that makes it, the line spoken in
// it (if any) and whether it must loop seamlessly.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/sound/dsp.h"
#include "tools/sound/voice.h"

namespace sound {

struct SoundSpec {
    std::string name;                // path under the resource directory, e.g. "audio/skid.mp3"
    std::optional<VoiceLine> voice;  // spoken first, then handed to `make`
    std::function<Buffer(const Buffer& voice)> make;  // `voice` is empty without a line
    bool loop = false;  // played looped by the game: must join without a click
};

std::vector<SoundSpec> soundTable();

}  // namespace sound
