// Whether a file of the game's directories can be read: the check the race scenes make for the
// downloaded HD background tiles.
#pragma once

#include <string_view>

#include "engine/store/files.h"

namespace startup {

// True when `name` in `directory` (the temporary directory when not given) opens for reading;
// the file is closed again at once. False for anything else (missing, unreadable, a name with
// "/" or ".."); it never reports an error.
bool doesFileExist(const engine::Files& files, std::string_view name,
                   engine::Dir directory = engine::Dir::Temporary);

}  // namespace startup
