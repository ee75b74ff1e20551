/*
 * Forwards the check to engine::Files and holds no state.
 */
#include "startup/does_file_exist.h"

namespace startup {

bool doesFileExist(const engine::Files& files, std::string_view name, engine::Dir directory) {
    return files.doesFileExist(name, directory);
}

}  // namespace startup
