// A surface in memory with SDL's software renderer drawing into it: what a headless run draws
// into (no GPU, no window framebuffer), and what screenshots and tests read back.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/display/renderer.h"

namespace engine {

class Stage;

class SoftwareCanvas {
  public:
    // A w x h ARGB8888 canvas; check ok() (a console line says what failed).
    SoftwareCanvas(int w, int h, std::string fontDir = kSystemFontDir,
                   Renderer::SoftwareCopies copies = Renderer::SoftwareCopies::Prepared);
    ~SoftwareCanvas();
    SoftwareCanvas(const SoftwareCanvas&) = delete;
    SoftwareCanvas& operator=(const SoftwareCanvas&) = delete;

    bool ok() const { return renderer_ != nullptr; }
    // Draws the stage letterboxed into the whole canvas and finishes every pending copy.
    void render(Stage& stage);

    SDL_Surface* surface() const { return surface_; }
    SDL_Renderer* sdl() const { return sdl_; }
    Renderer& renderer() { return *renderer_; }

  private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
};

}  // namespace engine
