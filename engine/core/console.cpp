/*
 * Writes diagnostic lines to stderr and copies each to the innermost live capture; captures chain
 * through outer_, so they must be destroyed in reverse order of creation.
 */
#include "engine/core/console.h"

#include <cstdio>

namespace engine {

namespace {
ConsoleCapture* innermost = nullptr;
}

void console(std::string_view line) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    if (innermost) innermost->lines_.emplace_back(line);
}

ConsoleCapture::ConsoleCapture() : outer_(innermost) { innermost = this; }

ConsoleCapture::~ConsoleCapture() { innermost = outer_; }

bool ConsoleCapture::contains(std::string_view fragment) const {
    for (const auto& line : lines_)
        if (line.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace engine
