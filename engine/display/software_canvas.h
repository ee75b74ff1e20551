// A surface in memory with SDL's software renderer drawing into it: what a headless run draws
// into (no GPU, no window framebuffer), and what screenshots and tests read back. It can also draw
// into a surface it does not own: a window's framebuffer, where the only GPU is a software one.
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
    // Draws into `target`, which the caller owns and keeps alive longer than this canvas.
    explicit SoftwareCanvas(SDL_Surface* target, std::string fontDir = kSystemFontDir);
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
    void start(std::string fontDir, Renderer::SoftwareCopies copies);

    SDL_Surface* surface_ = nullptr;
    bool ownsSurface_ = true;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
};

}  // namespace engine
