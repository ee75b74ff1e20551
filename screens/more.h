// `more`: the maker's other games. The list comes from the list server (settings.ini,
// [list_server] host, port and more_games_path); each game's icon is shown on a scrolling grid,
// from the temporary directory when it is there already, else once its download has ended. A
// tap on an icon opens the game's page in the store. Closing always leads to `menu`.
//
// The list is outside input: a game's id becomes a file name and a store link only when it is
// made of letters, digits, "." and "_"; icons are fetched only from http or https addresses,
// stop at kMaxIconBytes, and are downloaded under a name of their own that is renamed to the
// icon's file name only once the download has ended whole and within the cap, so a failed or
// stopped download is never taken for a cached icon. A file that does not decode is removed, so
// the next visit fetches it again.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/loop/scene_manager.h"
#include "engine/net/http.h"
#include "engine/ui/scroll_view.h"
#include "startup/game_state.h"

namespace screens {

inline constexpr const char* kMoreScene = "more";

struct MoreGame {
    std::string iconUrl;  // field 1, as sent (checked when it is fetched)
    std::string id;       // the store id: field 3 on Android, field 4 elsewhere
};

// The query of the list request.
std::string moreGamesQuery(bool android);
// The list server's reply: records each followed by "<SPLAT>", fields split by "<SPLIT>".
// Nothing when the reply holds no "<SPLAT>" (it is not a list). A record whose id is missing,
// unsafe or already listed is left out with a console line; at most kMaxGames are kept.
std::optional<std::vector<MoreGame>> parseMoreGamesList(std::string_view reply, bool android);

// Where the icons go on the grid, in the scroll view's content coordinates: four to a row,
// 100 apart, rows 120 apart; the scrollable height reaches the bottom of the newest row.
struct IconGrid {
    static constexpr double kFirstX = 90, kFirstY = 65, kStepX = 100, kStepY = 120;
    static constexpr double kLastX = 390;
    static constexpr double kStartScrollHeight = 300;

    double x = kFirstX, y = kFirstY;
    double scrollHeight = kStartScrollHeight;
    // Moves on to the next place; true when that started a new row.
    bool advance();
};

class More : public engine::Scene {
  public:
    static constexpr std::size_t kMaxGames = 100;
    static constexpr std::int64_t kMaxIconBytes = 1 << 20;
    static constexpr double kIconSide = 150;  // drawn at half this size once it has popped up
    static constexpr double kArmCloseMs = 500, kCloseWaitMs = 100, kPopMs = 500;
    static constexpr std::string_view kErrorText =
        "Oops! There was an error trying to load. Please make sure you have a active data "
        "connection";

    explicit More(startup::GameState& game) : game_(game) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

    // The close button (once armed) and the back key.
    void close();
    bool closing() const { return closing_; }
    std::size_t downloadsRunning() const { return downloads_.size(); }

  private:
    void onList(const engine::HttpResponse& response);
    void download(const MoreGame& game);
    void onIcon(engine::RequestId request, const std::string& id, const engine::DownloadEvent& e);
    // False when the file does not decode (it is removed then).
    bool showIcon(const std::string& id);
    void showError();
    void leave();
    void forget(engine::RequestId request);

    startup::GameState& game_;
    engine::SceneContext* context_ = nullptr;
    bool showAds_ = true;
    bool armed_ = false, closing_ = false;
    std::shared_ptr<engine::Text> error_;
    std::shared_ptr<engine::ScrollView> scroll_;
    std::shared_ptr<engine::Image> loading_, close_;
    engine::RequestId list_ = engine::kNoRequest;
    std::vector<engine::RequestId> downloads_;
    std::vector<std::shared_ptr<engine::Image>> icons_;
    IconGrid grid_;
};

}  // namespace screens
