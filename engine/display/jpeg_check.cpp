/*
 * Accepts bytes as a JPEG only after a signature test and a full decode, keeping the picture's
 * size.
 */
#include "engine/display/jpeg_check.h"

#include <SDL.h>
#include <SDL_image.h>

#include <climits>

namespace engine {

std::optional<PixelSize> decodedJpegSize(std::string_view bytes) {
    // SDL takes the length as an int, so longer input is refused before the cast.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!source) return std::nullopt;
    std::optional<PixelSize> size;
    if (IMG_isJPG(source)) {
        if (SDL_Surface* picture = IMG_LoadJPG_RW(source)) {
            size = PixelSize{picture->w, picture->h};
            SDL_FreeSurface(picture);
        }
    }
    SDL_RWclose(source);
    return size;
}

}  // namespace engine
