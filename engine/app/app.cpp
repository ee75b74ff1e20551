#include "engine/app/app.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "engine/core/console.h"
#include "engine/display/letterbox.h"
#include "engine/display/renderer.h"
#include "engine/display/software_canvas.h"

namespace engine {

namespace {

constexpr int kLargeBlockBytes = 256 * 1024;

// Pictures are most of what the game allocates, and they come and go with scenes (and, for one
// frame at a time, inside SDL's software renderer). glibc would raise its threshold for taking
// large blocks from the system each time one is freed, until pixels land in the heap, where the
// holes they leave keep the process as large as the largest scene it ever showed. A fixed
// threshold keeps blocks of a quarter of a megabyte and up in their own mappings, given back the
// moment they are freed.
void keepLargeBlocksOutOfTheHeap() {
#ifdef __GLIBC__
    static const bool once = mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes) != 0;
    (void)once;
#endif
}

HttpConfig httpConfigFrom(const Settings& settings, std::span<const SettingDefault> table) {
    HttpConfig config;
    auto inTable = [&](std::string_view key) {
        for (const auto& row : table)
            if (row.section == App::kNetworkSection && row.key == key) return true;
        return false;
    };
    constexpr int kMaxMs = 600000;  // ten minutes
    if (inTable(App::kConnectTimeoutKey))
        config.connectTimeoutMs =
            settings.integer(App::kNetworkSection, App::kConnectTimeoutKey, 1, kMaxMs);
    if (inTable(App::kTransferTimeoutKey))
        config.transferTimeoutMs =
            settings.integer(App::kNetworkSection, App::kTransferTimeoutKey, 1, kMaxMs);
    return config;
}

AudioOptions audioOptionsFor(const AppOptions& options) {
    AudioOptions audio;
    if (options.headless) audio.output = AudioOutput::Silent;
    return audio;
}

Random randomFor(const AppOptions& options) {
    return options.seed ? Random(*options.seed) : Random::fromClock();
}

std::filesystem::path checkedResourceDir(const std::filesystem::path& dir) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        console("app: resource directory " + dir.string() +
                " does not exist; images and sounds will be missing");
    return dir;
}

// The scene the app opens while no game scene exists: a black content area.
class BlankScene : public Scene {
  public:
    std::shared_ptr<Group> create(SceneContext& context) override {
        auto group = std::make_shared<Group>();
        auto black = context.stage.newRect(
            *group, context.stage.contentWidth() / 2, context.stage.contentHeight() / 2,
            context.stage.contentWidth(), context.stage.contentHeight());
        black->fill = Color{0, 0, 0, 1};
        return group;
    }
};

// The name of the OpenGL renderer here (the GL_RENDERER string), or empty. Asked in a child
// process: loading a GL driver to ask it leaves it in memory for good (Mesa's software one holds
// some 50 MB), which the game, drawing in software then, must not carry.
std::string openGlRendererName() {
    int answer[2];
    if (::pipe(answer) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(answer[0]);
        std::string name;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            if (SDL_Window* probe =
                    SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN)) {
                if (SDL_GL_CreateContext(probe)) {  // left to the exit
                    using GetString = const unsigned char*(APIENTRY*)(unsigned);
                    auto getString =
                        reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
                    if (const unsigned char* got = getString ? getString(GL_RENDERER) : nullptr)
                        name = reinterpret_cast<const char*>(got);
                }
            }
        }
        const ssize_t written = ::write(answer[1], name.data(), name.size());
        ::_exit(written == static_cast<ssize_t>(name.size()) ? 0 : 1);
    }
    ::close(answer[1]);
    std::string name;
    if (child > 0) {
        char buffer[256];
        for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;)
            name.append(buffer, static_cast<std::size_t>(n));
        ::waitpid(child, nullptr, 0);
    }
    ::close(answer[0]);
    return name;
}

// Whether OpenGL here is drawn by a software rasteriser (Mesa's llvmpipe, softpipe or swrast): a
// machine without a graphics card, where the project's own software path into the window's
// framebuffer costs a fraction of it.
bool openGlIsSoftware() {
    const std::string renderer = openGlRendererName();
    for (std::string_view software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (renderer.find(software) != std::string::npos) {
            console("app: OpenGL is drawn in software (" + renderer +
                    "); drawing with the software renderer");
            return true;
        }
    return false;
}

}  // namespace

void selectHeadlessVideo() {
    // No display and no GPU: SDL draws into memory. The dummy driver loads no GPU library and
    // starts no driver threads; the environment may still ask for offscreen. Any driver that
    // needs a display is overridden.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    bool headlessDriver =
        asked && (std::string_view(asked) == "dummy" || std::string_view(asked) == "offscreen");
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, headlessDriver ? asked : "dummy",
                            SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
}

App::App(AppOptions options, std::span<const SettingDefault> settingsTable)
    : options_((keepLargeBlocksOutOfTheHeap(), std::move(options))),
      files_(options_.dataDir, checkedResourceDir(options_.resourceDir)),
      settings_(Settings::load(files_.dir(Dir::Documents) / kSettingsFileName, settingsTable)),
      store_(files_.dir(Dir::Documents)),
      random_(randomFor(options_)),
      audio_(audioOptionsFor(options_)),
      http_(events_, httpConfigFrom(settings_, settingsTable)),
      stage_(options_.resourceDir.string()),
      ui_(stage_, events_, [this](const std::string& url) { return device_.openUrl(url); }),
      scenes_(owners_, stage_, timers_, transitions_, frameListeners_, input_, events_, clock_),
      loop_(clock_, input_, events_, timers_, frameListeners_, transitions_, stage_, scenes_) {
    scenes_.setApp(this);
    stage_.root().insert(scenes_.view());
    ui_.raise();  // alerts and the activity indicator lie above every scene

    // Leaving a scene releases what it made in every module; changes a busy store refused go
    // with it.
    scenes_.onRelease([this](OwnerId owner) {
        http_.cancelOwner(owner);
        physics_.removeOwner(owner);
        ui_.releaseOwner(owner);
        if (!closing_) store_.saveAll();
    });

    // The window's text and editing keys reach a focused text field first; an open alert takes
    // the back key before any key listener, and the release of a press that closed one too.
    input_.addRawListener(kAppOwner, [this](const SDL_Event& e) {
        if (e.type == SDL_TEXTINPUT) return ui_.onTextInput(e.text.text);
        if (e.type == SDL_KEYDOWN) return ui_.onKey(e.key.keysym.sym);
        return false;
    });
    input_.setKeyInterceptor([this](const KeyEvent& key) {
        return key.name == "back" && ui_.handleBack(key.phase == KeyPhase::Down);
    });
    device_.setExitHandler([this] { input_.requestQuit(); });

    loop_.hooks.physicsStep = [this] { physics_.step(); };
    loop_.hooks.audioUpdate = [this] { audio_.update(); };
    loop_.hooks.upkeep = [this] {
        ui_.update(clock_.frame());
        device_.update();
    };

    if (!options_.inputPath.empty()) input_.setScript(loadInputScript(options_.inputPath.string()));

    scenes_.registerScene(kBlankScene, [] { return std::make_unique<BlankScene>(); });
}

App::~App() {
    // The scene goes first, while every module its release reaches still stands.
    closing_ = true;  // the store is saved once, last
    scenes_.leaveCurrent();
    scenes_.collectRetired();
    http_.shutdown();
    store_.saveAll();  // what is still unsaved, waiting for a busy file once more
}

void App::runFrames(FrameNumber count) {
    loop_.runFrames(count);
}

// The window and what draws into it; lives for one run().
struct App::Window {
    SDL_Window* window = nullptr;
    // What a headless run draws into, or the window's framebuffer where GL is drawn in software.
    std::unique_ptr<SoftwareCanvas> canvas;
    bool canvasOnWindow = false;
    SDL_Renderer* renderer = nullptr;  // the window's, when there is no canvas
    std::unique_ptr<Renderer> stageRenderer;
    bool videoStarted = false;

    // The window's framebuffer changes with its size: the canvas follows it.
    bool drawIntoWindow() {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (!surface) {
            console(std::string("app: no window framebuffer: ") + SDL_GetError());
            return false;
        }
        if (canvas && canvas->surface() == surface) return true;
        canvas.reset();
        canvas = std::make_unique<SoftwareCanvas>(surface);
        canvasOnWindow = true;
        return canvas->ok();
    }

    void render(Stage& stage) {
        if (canvasOnWindow) {
            if (!drawIntoWindow()) return;
            canvas->render(stage);
            SDL_UpdateWindowSurface(window);
            return;
        }
        if (canvas) {
            canvas->render(stage);
            return;
        }
        stageRenderer->render(stage);
        SDL_RenderPresent(renderer);
    }
    ~Window() {
        canvas.reset();
        stageRenderer.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
};

int App::run() {
    auto window = std::make_unique<Window>();
    if (options_.headless) selectHeadlessVideo();
    // Asked before video starts here (the question is put to a child process).
    const bool softwareGl = !options_.headless && openGlIsSoftware();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        console(std::string("app: video could not start: ") + SDL_GetError());
        return 1;
    }
    window->videoStarted = true;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.headless) flags = SDL_WINDOW_HIDDEN;
    window->window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      options_.windowWidth, options_.windowHeight, flags);
    if (!window->window) {
        console(std::string("app: the window could not open: ") + SDL_GetError());
        return 1;
    }
    if (options_.headless) {
        // No one sees a headless frame: the software renderer draws into a surface of our own,
        // so the window's framebuffer (which some drivers back with a GL texture) is never made.
        window->canvas =
            std::make_unique<SoftwareCanvas>(options_.windowWidth, options_.windowHeight);
        if (!window->canvas->ok()) return 1;
    } else if (softwareGl) {
        // The framebuffer of the window system itself, not one SDL would make with GL.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!window->drawIntoWindow()) return 1;
    } else {
        window->renderer = SDL_CreateRenderer(window->window, -1,
                                              SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!window->renderer)
            window->renderer = SDL_CreateRenderer(window->window, -1, SDL_RENDERER_SOFTWARE);
        if (!window->renderer) {
            console(std::string("app: no renderer: ") + SDL_GetError());
            return 1;
        }
        window->stageRenderer = std::make_unique<Renderer>(window->renderer);
    }
    window_ = std::move(window);

    Window& w = *window_;
    bool drawThisFrame = true;  // frames caught up after a stall are not drawn, only the last
    loop_.hooks.render = [this, &w, &drawThisFrame] {
        if (drawThisFrame) w.render(stage_);
    };
    // Mouse and touch positions come in window units; the letterbox of the window's size now
    // maps them into content points.
    Letterbox box;
    auto toContent = [&box](double wx, double wy) { return box.windowToContent(wx, wy); };

    FrameNumber framesRun = 0;
    auto limitReached = [&] { return options_.frames && framesRun >= *options_.frames; };
    RealTimePacer pacer;
    while (!input_.quitRequested() && !limitReached()) {
        int windowW = 0, windowH = 0;
        SDL_GetWindowSize(w.window, &windowW, &windowH);
        box = Letterbox::fit(windowW, windowH, stage_.contentWidth(), stage_.contentHeight());
        SDL_Event event;
        while (SDL_PollEvent(&event)) input_.handleSdlEvent(event, toContent);
        if (input_.quitRequested()) break;
        // A headless run has no one to pace for: its frames run back to back.
        int due = options_.headless ? 1 : pacer.framesDue();
        for (int i = 0; i < due && !limitReached() && !input_.quitRequested(); ++i) {
            drawThisFrame = i == due - 1 || (options_.frames && framesRun + 1 == *options_.frames);
            loop_.runFrame();
            ++framesRun;
        }
        if (due == 0)
            SDL_Delay(static_cast<Uint32>(std::max<std::uint64_t>(1, pacer.msUntilNextFrame())));
    }

    int status = 0;
    if (!options_.screenshotPath.empty()) {
        if (framesRun < options_.frames.value_or(0))
            console("app: the run ended after " + std::to_string(framesRun) +
                    " frames; the screenshot shows that frame");
        if (!saveContentPng(stage_, options_.screenshotPath.string())) status = 1;
    }
    loop_.hooks.render = nullptr;
    scenes_.leaveCurrent();
    scenes_.collectRetired();
    window_.reset();
    return status;
}

}  // namespace engine
