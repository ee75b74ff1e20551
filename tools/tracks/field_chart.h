// The lap charts of the field checker, drawn for a person to review: one picture a track, a
// panel a condition, every car's place lap by lap as one line in its team's colour.
#pragma once

#include <filesystem>
#include <vector>

#include "tools/tracks/field_check.h"

namespace tracktools {

// Writes dir/track<T>-laps.png for every track of `charts`; returns the pictures written.
int drawLapCharts(const std::vector<LapChart>& charts, const std::filesystem::path& dir);

}  // namespace tracktools
