// What the race benchmarks share: a documents directory of their own for one run, and the
// options of a headless, seeded app on the built resources.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "engine/app/options.h"

namespace bench {

class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "drovik-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline engine::AppOptions headlessOptions(const ScratchDir& dir) {
    engine::AppOptions options;
    options.dataDir = dir.path();
    options.resourceDir = DROVIK_RESOURCE_DIR;
    options.headless = true;
    options.seed = 1;
    return options;
}

}  // namespace bench
