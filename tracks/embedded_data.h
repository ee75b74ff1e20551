// The data modules built into the program: each file of tracks/data/ by its module name.
// The list is made at build time from the files (embed_data.cmake).
#pragma once

#include <cstddef>
#include <string_view>

namespace tracks::embedded {

struct ModuleText {
    std::string_view name;  // the file name without ".txt", e.g. "track3mask"
    std::string_view text;  // the file's contents
};

extern const ModuleText kModules[];
extern const std::size_t kModuleCount;

}  // namespace tracks::embedded
