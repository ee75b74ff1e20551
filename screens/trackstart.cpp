#include "screens/trackstart.h"

#include <string>

#include "screens/standings.h"
#include "startup/assets.h"

namespace screens {

namespace {

constexpr double kTitleY = 60;

// The track, top left.
constexpr double kTrackTitleX = 85, kTrackTitleY = 112, kTrackTitleWidth = 144,
                 kTrackTitleHeight = 40;
constexpr double kIconX = 60, kIconY = 165, kIconWidth = 84, kIconHeight = 60;
constexpr double kWeatherX = 135, kWeatherY = 165, kWeatherSide = 40;

// The sessions and the records, beside it.
constexpr double kLinesX = 180, kFirstSessionY = 112, kSessionSpacing = 22;
constexpr double kSessionFontSize = 13;
constexpr double kRecordsY = 182, kRecordsFontSize = 11;
const engine::Color kCurrentSession = engine::Color::rgb255(125, 255, 125);

// The buttons, two columns of two, and the prizes beside them.
constexpr double kButtonWidth = 150, kButtonHeight = 30;
constexpr double kLeftColumnX = 90, kRightColumnX = 250, kUpperRowY = 235, kLowerRowY = 275;
constexpr double kInertAlpha = 0.5;
constexpr double kPrizesX = 405, kPrizesY = 255, kPrizesWidth = 120, kPrizesHeight = 80;

// Sessions count down through the weekend, so a smaller number is a later session and "session <
// kPractice" means practice is over.
constexpr int kPractice = 3, kQualifying = 2, kRaceDay = 1;
constexpr int kLastTrack = 10;

// The championship keeps the weekend's layout but needs the right-hand column for the prizes and
// the standings below them: its session lines stand a little narrower and its records line
// under the track's icon.
constexpr double kChampLinesX = 162, kChampSessionFontSize = 12;
constexpr double kChampRecordsX = 20, kChampRecordsY = 207, kChampRecordsFontSize = 10;
constexpr double kChampPrizesX = 410, kChampPrizesY = 117;
// The standings panel stands clear of the screen's edge and its rows inside its rim.
constexpr double kPanelX = 403, kPanelY = 238, kPanelSide = 140;
constexpr StandingsLayout kChampStandings{.carX = 351,
                                          .nameX = 366,
                                          .pointsRightX = 467,
                                          .firstRowY = 196,
                                          .rowSpacing = 15,
                                          .fontSize = 7};

// What differs between the two hubs.
struct HubRules {
    // These four are keys in the scores box; the scene names further down are where the start,
    // skip and result buttons lead.
    const char* trackKey;
    const char* sessionKey;
    const char* lapsKey;
    const char* rainingKey;
    std::string_view title;
    const char* startScene;
    const char* skipScene;
    const char* resultScene;
    bool menuMusic;
    // Adds the panel with its rows and also moves the prizes to their championship place, which
    // makes room for it.
    bool standings;
};

// The entries are positional, so a field added to or moved in HubRules must change in both tables,
// or a key ends up in another key's role.
const HubRules kWeekendRules{
    "CurrentTrack", "Session",   "NumLaps",        "IsRaining", assets::weekend::kTitleWeekend,
    "loadrace",     "skipevent", "practiceresult", false,       false};
const HubRules kChampionshipRules{"ChampTrack",
                                  "SessionChamp",
                                  "NumLapsChamp",
                                  "IsRainingChamp",
                                  assets::champ::kTitleChampionship,
                                  "loadracex",
                                  "skipeventx",
                                  "practiceresultx",
                                  true,
                                  true};

}  // namespace

std::shared_ptr<engine::Group> TrackStart::create(engine::SceneContext& context) {
    auto group = std::make_shared<engine::Group>();
    const HubRules& rules = mode_ == SeasonMode::Championship ? kChampionshipRules : kWeekendRules;
    const bool champ = mode_ == SeasonMode::Championship;
    const engine::Box& scores = game_.scores();
    // The last arguments describe a fresh weekend: track 1, practice, 10 laps and no rain.
    const int track = static_cast<int>(storedWhole(scores, rules.trackKey, 1));
    const int session = static_cast<int>(storedWhole(scores, rules.sessionKey, kPractice));
    const long long laps = storedWhole(scores, rules.lapsKey, 10);
    const bool raining = storedFlag(scores, rules.rainingKey, false);
    // Tested before the frame and the images, because a stored round of 11 has no track to draw.
    // The weekend hub skips this test.
    if (champ && track > kLastTrack) {
        // Round 10 is over: there is no round left to hold, the championship's final stands in
        // for its hub (no fade, so no second fade is asked for during this one).
        context.scenes.gotoScene("champfinal", {engine::SceneEffect::None, 0});
        // An empty group, not a null one, is handed back; frame_ is not set on this path.
        return group;
    }
    const std::string t = std::to_string(track);
    auto text = [&](const std::string& key) { return scores.retrieve(key).textOr("--.-"); };
    // Best times are kept per race length: on track 3, 5 laps read "MyTimesAText3" and any other
    // count "MyTimesBText3". The fastest lap has one key per track, whatever the length.
    const std::string best = text((laps == 5 ? "MyTimesAText" : "MyTimesBText") + t);
    const std::string lap = text("FastestLapText" + t);

    FrameOptions frameOptions;
    frameOptions.title = std::string(rules.title);
    frameOptions.titleY = kTitleY;
    // Held in a member because the frame has to outlive this call, together with the scene.
    frame_ = std::make_unique<ScreenFrame>(context, game_, *group, frameOptions);
    frame_->setBackTo("menu");
    if (rules.menuMusic) playMenuMusic(game_, false);

    engine::Stage& stage = context.stage;
    stage.newImage(*group, assets::trackTitle(track), kTrackTitleX, kTrackTitleY, kTrackTitleWidth,
                   kTrackTitleHeight);
    stage.newImage(*group, assets::trackIcon(track), kIconX, kIconY, kIconWidth, kIconHeight);
    auto weather = stage.newImage(*group, std::string(assets::weatherIcon(raining)), kWeatherX,
                                  kWeatherY, kWeatherSide, kWeatherSide);
    weather->name = "weather";

    auto line = [&](std::string words, double x, double y, double size) {
        engine::TextOptions options;
        options.text = std::move(words);
        options.x = x;
        options.y = y;
        options.fontSize = size;
        auto made = stage.newText(*group, options);
        made->anchorX = 0;
        return made;
    };
    const std::string sessions[] = {
        "Session: Practice (3 Laps)",
        "Session: Qualifying (3 Laps)",
        "Session: Race Day (" + std::to_string(laps) + " Laps)",
    };
    // Runs parallel to sessions[]: entry i gives the session number of text i, so the two arrays
    // must keep the same order.
    const int sessionOfLine[] = {kPractice, kQualifying, kRaceDay};
    for (int i = 0; i < 3; ++i) {
        auto made =
            line(sessions[i], champ ? kChampLinesX : kLinesX, kFirstSessionY + i * kSessionSpacing,
                 champ ? kChampSessionFontSize : kSessionFontSize);
        // The name carries the session number, not the row: from top to bottom "session3",
        // "session2", "session1".
        made->name = "session" + std::to_string(sessionOfLine[i]);
        // A stored number outside 1..3 matches no line, and then none is tinted.
        if (sessionOfLine[i] == session) made->color = kCurrentSession;
    }
    const std::string records = "Best Time: " + best + "   Fastest Lap: " + lap;
    if (champ)
        line(records, kChampRecordsX, kChampRecordsY, kChampRecordsFontSize)->name = "records";
    else
        line(records, kLinesX, kRecordsY, kRecordsFontSize)->name = "records";

    // The same race prizes in both: a championship race pays as a weekend race does.
    stage.newImage(*group, std::string(assets::weekend::kPrizes),
                   rules.standings ? kChampPrizesX : kPrizesX,
                   rules.standings ? kChampPrizesY : kPrizesY, kPrizesWidth, kPrizesHeight);
    if (rules.standings) {
        stage
            .newImage(*group, std::string(assets::champ::kStandingsPanel), kPanelX, kPanelY,
                      kPanelSide, kPanelSide)
            ->name = "standings";
        // The rows are added after the panel image so that they are drawn over it.
        addStandingsRows(stage, *group, scores, storedChampionship(scores), kChampStandings);
    }

    // Makes the picture only. The tap is attached by the caller, which is how a result button can
    // be shown without reacting.
    auto button = [&](std::string_view path, double x, double y, const char* name) {
        auto made = stage.newImage(*group, std::string(path), x, y, kButtonWidth, kButtonHeight);
        made->name = name;
        return made;
    };
    // The callback runs long after create() has returned. It copies the scene name's pointer,
    // which points to a string literal, but holds context by reference, so the context must
    // outlive the buttons.
    onTap(button(assets::hubStartButton(session), kLeftColumnX, kUpperRowY, "start"),
          [&context, scene = rules.startScene] { goTo(context, scene); });
    const std::string_view skip = assets::hubSkipButton(session);
    // An empty image path means this session cannot be skipped, so neither a picture nor a tap is
    // made.
    if (!skip.empty())
        onTap(button(skip, kLeftColumnX, kLowerRowY, "skip"),
              [&context, scene = rules.skipScene] { goTo(context, scene); });

    // A result list can be shown once its session has been classified this weekend.
    struct ResultButton {
        std::string_view image;
        const char* name;
        const char* showType;
        bool made;
    };
    // In session 3 neither list is made, in session 2 only practice (2 < 3), and in session 1 both
    // (1 < 3 and 1 < 2).
    const ResultButton results[] = {
        {assets::weekend::kPracticeResult, "practiceResult", "Practice", session < kPractice},
        {assets::weekend::kQualifyingResult, "qualifyingResult", "Qualify", session < kQualifying},
    };
    double y = kUpperRowY;
    for (const ResultButton& result : results) {
        auto made = button(result.image, kRightColumnX, y, result.name);
        // The first button takes the upper row and whatever follows the lower one; a third result
        // would land on top of the second.
        y = kLowerRowY;
        // A list not made yet keeps its place, dimmed and without a tap.
        if (!result.made) {
            made->alpha = kInertAlpha;
            continue;
        }
        // showType is copied into the callback, since result refers to an array that is gone when
        // create() returns.
        onTap(made,
              [this, &context, scene = rules.resultScene, showType = std::string(result.showType)] {
                  // Set before the scene change, so the value is in place when the next scene is
                  // created.
                  game_.globals.ShowType = showType;
                  goTo(context, scene);
              });
    }
    return group;
}

}  // namespace screens
