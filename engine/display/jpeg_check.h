// Checking a JPEG that came from outside before it is kept: the whole picture is decoded, so a
// page of text or a picture that only begins like a JPEG is not taken for one.
#pragma once

#include <optional>
#include <string_view>

namespace engine {

struct PixelSize {
    int width = 0;
    int height = 0;
};

// The size in pixels of the JPEG picture `bytes`, or nothing when they do not decode as one.
// Needs no window; safe on a worker thread once SDL_image has been initialised (the image cache
// does that at start-up).
std::optional<PixelSize> decodedJpegSize(std::string_view bytes);

}  // namespace engine
