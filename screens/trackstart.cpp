#include "screens/trackstart.h"

#include <string>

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

constexpr int kPractice = 3, kQualifying = 2, kRaceDay = 1;

}  // namespace

std::shared_ptr<engine::Group> TrackStart::create(engine::SceneContext& context) {
    auto group = std::make_shared<engine::Group>();
    const engine::Box& scores = game_.scores();
    const int track = static_cast<int>(storedWhole(scores, "CurrentTrack", 1));
    const int session = static_cast<int>(storedWhole(scores, "Session", kPractice));
    const long long laps = storedWhole(scores, "NumLaps", 10);
    const bool raining = storedFlag(scores, "IsRaining", false);
    const std::string t = std::to_string(track);
    auto text = [&](const std::string& key) { return scores.retrieve(key).textOr("--.-"); };
    const std::string best = text((laps == 5 ? "MyTimesAText" : "MyTimesBText") + t);
    const std::string lap = text("FastestLapText" + t);

    FrameOptions frameOptions;
    frameOptions.title = std::string(assets::weekend::kTitleWeekend);
    frameOptions.titleY = kTitleY;
    frame_ = std::make_unique<ScreenFrame>(context, game_, *group, frameOptions);
    frame_->setBackTo("menu");

    engine::Stage& stage = context.stage;
    stage.newImage(*group, assets::trackTitle(track), kTrackTitleX, kTrackTitleY, kTrackTitleWidth,
                   kTrackTitleHeight);
    stage.newImage(*group, assets::trackIcon(track), kIconX, kIconY, kIconWidth, kIconHeight);
    auto weather = stage.newImage(*group, std::string(assets::weatherIcon(raining)), kWeatherX,
                                  kWeatherY, kWeatherSide, kWeatherSide);
    weather->name = "weather";

    auto line = [&](std::string words, double y, double size) {
        engine::TextOptions options;
        options.text = std::move(words);
        options.x = kLinesX;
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
    const int sessionOfLine[] = {kPractice, kQualifying, kRaceDay};
    for (int i = 0; i < 3; ++i) {
        auto made = line(sessions[i], kFirstSessionY + i * kSessionSpacing, kSessionFontSize);
        made->name = "session" + std::to_string(sessionOfLine[i]);
        if (sessionOfLine[i] == session) made->color = kCurrentSession;
    }
    line("Best Time: " + best + "   Fastest Lap: " + lap, kRecordsY, kRecordsFontSize)->name =
        "records";

    stage.newImage(*group, std::string(assets::weekend::kPrizes), kPrizesX, kPrizesY, kPrizesWidth,
                   kPrizesHeight);

    auto button = [&](std::string_view path, double x, double y, const char* name) {
        auto made = stage.newImage(*group, std::string(path), x, y, kButtonWidth, kButtonHeight);
        made->name = name;
        return made;
    };
    onTap(button(assets::hubStartButton(session), kLeftColumnX, kUpperRowY, "start"),
          [&context] { goTo(context, "loadrace"); });
    const std::string_view skip = assets::hubSkipButton(session);
    if (!skip.empty())
        onTap(button(skip, kLeftColumnX, kLowerRowY, "skip"),
              [&context] { goTo(context, "skipevent"); });

    // A result list can be shown once its session has been classified this weekend.
    struct ResultButton {
        std::string_view image;
        const char* name;
        const char* showType;
        bool made;
    };
    const ResultButton results[] = {
        {assets::weekend::kPracticeResult, "practiceResult", "Practice", session < kPractice},
        {assets::weekend::kQualifyingResult, "qualifyingResult", "Qualify", session < kQualifying},
    };
    double y = kUpperRowY;
    for (const ResultButton& result : results) {
        auto made = button(result.image, kRightColumnX, y, result.name);
        y = kLowerRowY;
        if (!result.made) {
            made->alpha = kInertAlpha;
            continue;
        }
        onTap(made, [this, &context, showType = std::string(result.showType)] {
            game_.globals.ShowType = showType;
            goTo(context, "practiceresult");
        });
    }
    return group;
}

}  // namespace screens
