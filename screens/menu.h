// `menu`: the hub of the game. Two titles slide in, the main controls fade in, and two panels
// slide over the main column: the single panel (championship, race weekend, free practice) and
// the settings panel (sound, vibration, team names, race camera). The back key asks whether to
// exit, whatever the menu shows.
//
// Taps: every control gets one tap listener when it is built; "attaching" an action only turns
// it on. The main actions (Single, Online, Shop, Settings, Info) are off while a panel is open,
// so no way leads from one panel straight to the other. A slide is a move by a fixed distance,
// so a panel is neither opened nor closed while a slide is still running: the controls always
// come to rest where they belong.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/app/app.h"
#include "engine/loop/scene_manager.h"
#include "screens/screen_kit.h"
#include "startup/game_state.h"

namespace screens {

inline constexpr const char* kMenuScene = "menu";

// "Exit Game?": "OK" ends the app, "Cancel" only closes the alert. The alert belongs to the scene
// on screen.
void showExitPrompt(engine::App& app);

class Menu : public engine::Scene {
  public:
    // The game's own page in the store.
    static constexpr std::string_view kOwnStoreSuffix = "vavidorizere";
    static constexpr double kSlideMs = 1500;
    static constexpr double kColumnSlide = 400;  // content points to the left
    static constexpr double kPanelSlide = 320;   // content points up
    static constexpr double kToggleFadeMs = 300;

    explicit Menu(startup::GameState& game) : game_(game) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

    enum class Panel { none, single, settings };
    Panel panel() const { return panel_; }
    bool sliding() const { return sliding_; }

    // The exit prompt of the back key.
    void showExitPrompt();

    // Handlers that no control of the screen triggers.
    void toggleDifficulty();
    void toggleHd();
    void openButConfig();
    void openDownloadHd();
    void exitNow();

  private:
    using ImagePtr = std::shared_ptr<engine::Image>;

    ImagePtr button(const std::string& path, const char* name, double x, double y, double w,
                    double h);
    // One tap listener that runs `action` only while `live` says so; a tap on a control whose
    // action is detached falls through.
    void onLiveTap(const ImagePtr& image, std::function<bool()> live, std::function<void()> action);

    void AddMenuListeners() { mainLive_ = true; }
    void RemoveMenuListeners() { mainLive_ = false; }

    void openPanel(Panel panel);
    void closePanel();
    std::vector<ImagePtr> panelControls(Panel panel) const;
    void slide(const std::vector<ImagePtr>& objects, double dx, double dy, bool last);
    void fadeCorner(double alpha);

    void openOnline();
    void toggleSound();
    void toggleVibration();
    void onCamera(int mode);
    void leaveFor(const char* scene);

    startup::GameState& game_;
    engine::SceneContext* context_ = nullptr;
    engine::Group* group_ = nullptr;

    // Copies read from the box when the scene is built.
    bool soundOn_ = true, vibeOn_ = true, showHd_ = true, hd_ = false;
    long long userId_ = 0;

    Panel panel_ = Panel::none;
    bool sliding_ = false;
    bool mainLive_ = false, singleLive_ = false, backLive_ = false;

    ImagePtr single_, online_, shop_, settings_, info_, more_, rate_, coinPicture_;
    ImagePtr champ_, race_, practice_, back_;
    ImagePtr soundOnImage_, soundOffImage_, vibeOnImage_, vibeOffImage_, names_;
    std::optional<Toggle> camera_;
};

}  // namespace screens
