/*
 * Both constructors settle who owns the surface, then share start(), which builds the SDL renderer
 * on it and the Renderer on top. A failed step leaves renderer_ null, so ok() is false and
 * render() does nothing.
 */
#include "engine/display/software_canvas.h"

#include "engine/core/console.h"

namespace engine {

SoftwareCanvas::SoftwareCanvas(int w, int h, std::string fontDir, Renderer::SoftwareCopies copies)
    : surface_(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)) {
    start(std::move(fontDir), copies);
}

SoftwareCanvas::SoftwareCanvas(SDL_Surface* target, std::string fontDir)
    : surface_(target), ownsSurface_(false) {
    start(std::move(fontDir), Renderer::SoftwareCopies::Prepared);
}

void SoftwareCanvas::start(std::string fontDir, Renderer::SoftwareCopies copies) {
    // Catches a failed allocation as well as a null target from the caller.
    if (!surface_) {
        console(std::string("canvas: no surface to draw into (") + SDL_GetError() + ")");
        return;
    }
    sdl_ = SDL_CreateSoftwareRenderer(surface_);
    if (!sdl_) {
        console(std::string("canvas: no software renderer (") + SDL_GetError() + ")");
        return;
    }
    renderer_ = std::make_unique<Renderer>(sdl_, std::move(fontDir), copies);
}

SoftwareCanvas::~SoftwareCanvas() {
    renderer_.reset();  // textures go before their SDL renderer
    // The SDL renderer draws into the surface, so it must go before the pixels are freed; a
    // borrowed target stays with its caller.
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (surface_ && ownsSurface_) SDL_FreeSurface(surface_);
}

void SoftwareCanvas::render(Stage& stage) {
    if (!renderer_) return;
    renderer_->render(stage);
    SDL_RenderPresent(sdl_);  // the software renderer carries out what it queued
}

}  // namespace engine
