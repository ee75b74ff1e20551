// The race lists, one class with a mode: `downloadrace` lists the uploaded races of one track
// and number of laps, `searchrace` those uploaded under one user name; five to a page.
//
// A tap on a listed race sets `DownloadRace`, `OtherCar` and `SideID`, stores the race's track
// (and, when searched, its laps) and opens `download`. A request that changes the page first
// remembers the page and the paging buttons, so that a failure gives them back. Of two requests
// in flight only the latest is answered on screen: sending one cancels the one still out.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/loop/scene_manager.h"
#include "engine/ui/text_field.h"
#include "online/game_server.h"
#include "screens/screen_kit.h"
#include "startup/game_state.h"

namespace online {

// The list's time text of a race of `frames` frames: whole minutes, "m ", the seconds left over
// to one decimal (rounded down as the game's time lists are), "s": 2000 frames give "1m 6.6s".
std::string onlineTimeText(std::int64_t frames);

// The opponent's kart for a listed kart number: 1..13 as it stands, any other number 2.
int opponentKart(int kart);

class RaceLists : public engine::Scene {
  public:
    enum class Mode { ByTrack, ByUserName };

    static constexpr int kRows = 5;
    static constexpr double kActiveAlpha = 1, kInactiveAlpha = 0.5;
    static constexpr double kShownBoxAlpha = 0.7;

    RaceLists(startup::GameState& game, std::shared_ptr<GameServer> server, Mode mode)
        : game_(game), server_(std::move(server)), mode_(mode) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    enum PagingButton { kPrevious, kFirst, kNext, kLast, kPagingButtons };
    struct Row {
        std::array<std::shared_ptr<engine::Rect>, 3> boxes;  // number, name, time
        std::shared_ptr<engine::Text> number, name, time, laps;
        std::shared_ptr<engine::Sprite> kart;
        std::shared_ptr<engine::Image> flag;
        std::optional<RaceListRecord> record;  // while the row is shown
    };
    struct Remembered {
        int page = 1;
        std::array<bool, kPagingButtons> active{};
    };

    void buildTrackControls(engine::SceneContext& context, engine::Group& group);
    void buildSearchControls(engine::SceneContext& context, engine::Group& group);
    void buildPaging(engine::SceneContext& context, engine::Group& group);
    void buildRows(engine::SceneContext& context, engine::Group& group);

    void selectTrack(int track);
    void search();
    void page(PagingButton button);
    void remember();
    // Sends the list request for `page_`, cancelling one still out.
    void send();
    void onList(const std::optional<RaceList>& list);
    void fill(const RaceList& list);
    void hideRows();
    void hideRow(Row& row);
    void setActive(PagingButton button, bool active);
    void tapRow(int index);
    void leave(const std::string& scene);

    startup::GameState& game_;
    std::shared_ptr<GameServer> server_;
    Mode mode_;
    engine::SceneContext* context_ = nullptr;
    std::unique_ptr<screens::ScreenFrame> frame_;

    int track_ = 1;         // the selected track (ByTrack)
    int laps_ = 10;         // ByTrack
    std::string searched_;  // the cleaned name of the last search (ByUserName)
    int page_ = 1;
    std::int64_t total_ = 0;
    std::optional<Remembered> remembered_;
    std::array<bool, kPagingButtons> active_{};
    engine::RequestId request_ = engine::kNoRequest;
    std::uint64_t sent_ = 0;  // requests sent; only the latest one's answer is shown

    std::array<std::shared_ptr<engine::Image>, 11> trackIcons_, trackTitles_;  // [1..10]
    std::array<std::shared_ptr<engine::Rect>, 11> trackDims_;
    std::unique_ptr<screens::Toggle> lapsToggle_;
    std::shared_ptr<engine::TextField> field_;
    std::array<std::shared_ptr<engine::Image>, kPagingButtons> paging_;
    std::array<Row, kRows> rows_;
};

}  // namespace online
