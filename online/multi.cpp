/*
 * Builds the online menu: a title frame, a banner and five rows of an image button with text
 * beside it. A table pairs each row's picture and wording with its tap action, and one loop lays
 * them out. Creating, downloading and searching go through startOnline, which stores the session
 * number before changing scene; the car and username rows change scene directly.
 */
#include "online/multi.h"

#include <string>

#include "engine/app/app.h"
#include "online/register.h"
#include "startup/assets.h"

namespace online {

namespace {

constexpr double kTitleY = 25;
constexpr double kCoinsY = 17, kBackX = 30, kBackY = 30;
constexpr double kWinX = 240, kWinY = 65, kWinWidth = 320, kWinHeight = 40;

// Five rows, each an image button with its text to the right.
constexpr double kFirstRowY = 110, kRowSpacing = 46;
constexpr double kButtonX = 80, kButtonWidth = 120, kButtonHeight = 40;
constexpr double kTextX = 155, kTextFontSize = 11;
// The online kart's picture stands beside the car button, its text after it.
constexpr double kKartX = 180, kKartWidth = 50, kKartHeight = 25, kKartTextX = 215;

// Stored under "Session" by startOnline. The download and search rows share a number and differ
// only in the scene they open.
constexpr int kSessionRaceDownload = 3, kSessionCreate = 4;
constexpr int kMusicChannel = 3;  // the menu music's channel

}  // namespace

std::shared_ptr<engine::Group> Multi::create(engine::SceneContext& context) {
    auto group = std::make_shared<engine::Group>();
    engine::Box& scores = game_.scores();
    // Read once while the scene is built, so the name and kart shown are those stored at that
    // moment.
    const std::string userName = scores.retrieve("UserName").textOr("");
    const int multiKart = static_cast<int>(screens::storedWhole(scores, "MultiKart", 1));

    game_.app().audio().setVolume(kMusicChannel, 1);
    game_.adverts().HideAds();
    screens::playMenuMusic(game_, false);

    screens::FrameOptions frameOptions;
    frameOptions.title = std::string(assets::online::kTitleOnline);
    frameOptions.titleY = kTitleY;
    frameOptions.coinsY = kCoinsY;
    frameOptions.backX = kBackX;
    frameOptions.backY = kBackY;
    frame_ = std::make_unique<screens::ScreenFrame>(context, game_, *group, frameOptions);
    frame_->setBackTo(kMenuScene);

    engine::Stage& stage = context.stage;
    stage.newImage(*group, std::string(assets::online::kWin), kWinX, kWinY, kWinWidth, kWinHeight)
        ->name = "win";

    struct Row {
        std::string_view image;
        const char* name;
        std::string text;
        std::function<void()> tap;
    };
    // The actions capture the context by reference and most also capture this screen, so both must
    // outlive the buttons. The table itself is local: onTap is given the action of each row during
    // the loop.
    const Row rows[] = {
        {assets::online::kCreate, "create",
         "Create a race to send to a friend\n& the leaderboards for others to\ndownload and race "
         "against!",
         [this, &context] { startOnline(context, kSessionCreate, kCreateTrackScene); }},
        {assets::online::kDownload, "download",
         "Download a race from the leaderboards\n& test your skills against\nthe best head to "
         "head!",
         [this, &context] { startOnline(context, kSessionRaceDownload, kDownloadRaceScene); }},
        {assets::online::kSearch, "search",
         "Search for your friends username to\ndownload and challenge them in the\nraces they "
         "have uploaded!",
         [this, &context] { startOnline(context, kSessionRaceDownload, kSearchRaceScene); }},
        {assets::online::kCar, "car", "Select the car you would\nlike to use in online races",
         [this, &context] {
             // Both flags are set before the scene change, so the garage finds them already in
             // place.
             game_.globals.ChampMode = false;
             game_.globals.MultiMode = true;
             screens::goTo(context, kGarageScene);
         }},
        {assets::online::kUsername, "username", "Username: " + userName,
         [&context] { screens::goTo(context, kUpdateScene); }},
    };
    // Rows are centred on 110, 156, 202, 248 and 294. A sixth would land on 340.
    double y = kFirstRowY;
    for (const Row& row : rows) {
        auto button = stage.newImage(*group, std::string(row.image), kButtonX, y, kButtonWidth,
                                     kButtonHeight);
        button->name = row.name;
        screens::onTap(button, row.tap);
        // Compared as a string_view, because == on two char pointers would compare addresses and
        // not text.
        const bool carRow = std::string_view(row.name) == "car";
        if (carRow)
            stage
                .newImage(*group, assets::carPicture(multiKart), kKartX, y, kKartWidth, kKartHeight)
                ->name = "multiKart";
        engine::TextOptions text;
        text.text = row.text;
        text.x = carRow ? kKartTextX : kTextX;
        text.y = y;
        text.fontSize = kTextFontSize;
        auto label = stage.newText(*group, text);
        // The anchor moves to the left edge, so labels of different lengths line up at the same x.
        label->anchorX = 0;
        label->name = std::string(row.name) + "Text";
        y += kRowSpacing;
    }
    return group;
}

// Stores and saves the session first and changes scene last, so the number is already in the score
// box when the next scene is opened.
void Multi::startOnline(engine::SceneContext& context, int session, const char* scene) {
    // A tap during the fade in would open nothing: store nothing either.
    if (context.scenes.isChanging()) return;
    engine::Box& scores = game_.scores();
    scores.store("Session", static_cast<double>(session));
    scores.save();  // a failed save says so on the console and goes with the next one
    screens::goTo(context, scene);
}

}  // namespace online
