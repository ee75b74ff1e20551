/*
 * Builds the screen, asks for the list and turns the reply into icons. create() must make the
 * error text and scroll view before the request, because the callbacks work on them. onList()
 * parses the reply and, for each game, either shows a stored icon at once or starts a download
 * whose end reaches showIcon() through onIcon(). Both ways take the next free place from the
 * shared grid, so stored icons come first in list order and downloaded ones follow as they finish.
 * close() stops pending requests, and leave() then changes scene.
 */
#include "screens/more.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/app/app.h"
#include "engine/core/console.h"
#include "engine/loop/easing.h"
#include "screens/menu.h"
#include "screens/screen_kit.h"
#include "startup/assets.h"
#include "startup/local_ad.h"
#include "startup/server_url.h"
#include "startup/settings_table.h"
#include "startup/split.h"
#include "startup/startup.h"

namespace screens {

namespace {

constexpr std::string_view kRecordSeparator = "<SPLAT>";
constexpr std::string_view kFieldSeparator = "<SPLIT>";

// Servers and hand-edited lists end lines with "\r\n"; blanks around a field are never meant.
std::string trimmed(std::string_view text) {
    // Blank-only text gives an empty string. Otherwise the last search must succeed too, and the +
    // 1 keeps the last character: " ab " has begin 1 and end 2, so two characters are copied.
    const char* blanks = " \t\r\n";
    auto begin = text.find_first_not_of(blanks);
    if (begin == text.npos) return {};
    auto end = text.find_last_not_of(blanks);
    return std::string(text.substr(begin, end - begin + 1));
}

// Outside text as a console line may show it: control bytes escaped, long texts cut.
std::string printable(std::string_view text) {
    return engine::escape(text, 80);
}

// The transport's own message wins; without one the reply's status is all there is to report, as
// in "status 404".
std::string why(const std::string& error, long status) {
    return error.empty() ? "status " + std::to_string(status) : error;
}

std::string iconFileName(const std::string& id) {
    return id + ".png";
}

// Where an icon is downloaded. It becomes the icon's file only once it has arrived whole and
// within the size cap: a download cancelled at the cap may already have reached its destination.
std::string downloadFileName(const std::string& id) {
    return id + ".png.download";
}

}  // namespace

std::string moreGamesQuery(bool android) {
    return android ? "SHOWTYPE=2" : "OS=IOS&SHOWTYPE=2";
}

// Splitting leaves one piece more than there are separators, so fewer than two pieces means no
// separator was found. A list whose records are all refused is still a list: it gives an empty
// vector, not nullopt.
std::optional<std::vector<MoreGame>> parseMoreGamesList(std::string_view reply, bool android) {
    std::vector<std::string> records = startup::splitad(reply, kRecordSeparator);
    if (records.size() < 2) return std::nullopt;
    records.pop_back();  // what follows the last separator is not a record
    // Counted from zero. This must follow the same platform flag as moreGamesQuery(), since the
    // two kinds of reply hold the id in different fields.
    const std::size_t idField = android ? 2 : 3;
    std::vector<MoreGame> games;
    std::set<std::string> seen;
    for (std::size_t r = 0; r < records.size(); ++r) {
        std::vector<std::string> fields = startup::splitad(records[r], kFieldSeparator);
        std::string where = "more games: record " + std::to_string(r + 1);
        if (fields.size() > 1) engine::console(where + ": " + printable(trimmed(fields[1])));
        if (fields.size() <= idField) {
            engine::console(where + " has no store id; left out");
            continue;
        }
        std::string id = trimmed(fields[idField]);
        if (!startup::isSafeStoreSuffix(id)) {
            engine::console(where + ": refusing the store id \"" + printable(id) +
                            "\" (only letters, digits, \".\" and \"_\"); left out");
            continue;
        }
        // Two records with one id would share the same download and icon file names, so the first
        // one wins. Only ids that passed the check above enter the set.
        if (!seen.insert(id).second) {
            engine::console(where + ": " + id + " is listed already; left out");
            continue;
        }
        // Checked after the refusals, so only games that would really be added count towards the
        // cap, and a list of exactly kMaxGames gives no message.
        if (games.size() == More::kMaxGames) {
            engine::console("more games: the list holds more than " +
                            std::to_string(More::kMaxGames) + " games; the rest are left out");
            break;
        }
        games.push_back({trimmed(fields[0]), std::move(id)});
    }
    return games;
}

// From x = 90 the places run 190, 290, 390; the next step gives 490, which is past kLastX, so x
// returns to 90 and y goes from 65 to 185. That row needs 185 + 60 = 245, so the height stays 300;
// the third row, at y = 305, raises it to 365.
bool IconGrid::advance() {
    x += kStepX;
    if (x <= kLastX) return false;
    x = kFirstX;
    y += kStepY;
    // Down to the new row's bottom, so an icon that lands there can be scrolled into full view.
    scrollHeight = std::max(kStartScrollHeight, y + kStepY / 2);
    return true;
}

std::shared_ptr<engine::Group> More::create(engine::SceneContext& context) {
    context_ = &context;
    auto group = std::make_shared<engine::Group>();
    auto& stage = context.stage;
    engine::App& app = game_.app();

    // Remembered here so that close() brings the banner back only for a player who has adverts
    // switched on.
    showAds_ = storedFlag(game_.scores(), "ShowAds", true);
    game_.adverts().HideAds();

    auto backdrop = stage.newRect(*group, 240, 160, 800, 600);
    backdrop->fill = {0, 0, 0, 1};

    engine::TextOptions text;
    text.text = std::string(kErrorText);
    text.x = 240;
    text.y = 160;
    text.font = "bold";
    text.fontSize = 17;
    text.align = engine::TextAlign::Center;
    text.wrapWidth = 280;
    text.embossed = true;
    error_ = stage.newText(*group, text);
    error_->name = "error";
    error_->isVisible = false;

    // From 50 below the real screen's top edge to its bottom; the letterbox bars count.
    const engine::Letterbox screen = startup::screenLetterbox(app.options());
    const double top = screen.screenOriginY() + 50;
    const double bottom = screen.screenOriginY() + screen.screenHeight();
    // The view is placed by its centre, hence the mean of the two edges. With an origin of 0 and a
    // screen height of 320 it spans 50 to 320: centre 185, height 270.
    scroll_ =
        app.ui().newScrollView(context.owner, *group, 240, (top + bottom) / 2, 480, bottom - top);
    scroll_->background().fill = {0.1, 0.1, 0.1, 1};
    scroll_->setScrollHeight(IconGrid::kStartScrollHeight);
    scroll_->group().name = "grid";

    const double barY = screen.screenOriginY() + 25;
    auto title = stage.newImage(*group, std::string(assets::more::kTitle), 135, barY, 250, 50);
    title->name = "title";
    close_ = stage.newImage(*group, std::string(assets::more::kClose), 450, barY, 50, 50);
    close_->name = "close";
    // Taps are ignored until the timer below sets armed_ after kArmCloseMs. The back key calls
    // close() directly and does not wait for it.
    onTap(close_, [this] {
        if (armed_) close();
    });
    // It lies in the scrolled content, so hiding the scroll view in showError() hides it as well.
    loading_ = stage.newImage(scroll_->contentGroup(), std::string(assets::more::kLoading), 240,
                              160, 50, 20);
    loading_->name = "loading";

    auto url = startup::serverUrl(app.settings(), startup::setting::kListServer,
                                  startup::setting::kMoreGamesPath);
    if (url) {
        list_ =
            app.http().get(context.owner, *url + "?" + moreGamesQuery(startup::Globals::IsAndroid),
                           [this](const engine::HttpResponse& response) { onList(response); });
    } else {
        showError();
    }

    context.timers.performWithDelay(context.owner, kArmCloseMs,
                                    [this](const auto&) { armed_ = true; });
    if (startup::Globals::IsAndroid) {
        // The scene check uses only the captured scenes and owner, so `this` is not touched unless
        // this scene is the current one.
        game_.globals.backFunc = nullptr;
        // Only while this scene is on screen: the next one may keep the action.
        game_.globals.backFunc = [this, &scenes = context.scenes, owner = context.owner] {
            if (scenes.currentOwner() == owner) close();
        };
    }
    return group;
}

// The scroll view covers the place where the error text stands, so it has to go for the text to be
// seen.
void More::showError() {
    scroll_->group().isVisible = false;
    error_->isVisible = true;
}

void More::onList(const engine::HttpResponse& response) {
    // The request is over, so its id is dropped before anything else; close() would otherwise
    // cancel a finished request.
    list_ = engine::kNoRequest;
    if (!response.ok) {
        engine::console("more games: the list did not load: " +
                        printable(why(response.error, response.status)));
        showError();
        return;
    }
    auto games = parseMoreGamesList(response.body, startup::Globals::IsAndroid);
    if (!games) {
        engine::console("more games: the answer is not a list of games");
        showError();
        return;
    }
    const engine::Files& files = game_.app().files();
    for (const MoreGame& game : *games) {
        // A stored file that does not decode makes showIcon() return false after removing it, and
        // the loop then falls through to a fresh download in this same visit.
        if (files.doesFileExist(iconFileName(game.id), engine::Dir::Temporary) && showIcon(game.id))
            continue;
        download(game);
    }
}

void More::download(const MoreGame& game) {
    if (!startup::isWebAddress(game.iconUrl)) {
        engine::console("more games: not fetching the icon \"" + printable(game.iconUrl) +
                        "\" of " + game.id + " (only http and https addresses)");
        return;
    }
    auto destination = game_.app().files().path(downloadFileName(game.id), engine::Dir::Temporary);
    if (destination.empty()) return;
    // The callback needs its own id to stop an oversized icon; no callback runs before
    // download() returns.
    auto request = std::make_shared<engine::RequestId>(engine::kNoRequest);
    *request = game_.app().http().download(
        context_->owner, game.iconUrl, destination,
        [this, request, id = game.id](const engine::DownloadEvent& event) {
            onIcon(*request, id, event);
        });
    if (*request != engine::kNoRequest) downloads_.push_back(*request);
}

void More::forget(engine::RequestId request) {
    std::erase(downloads_, request);
}

void More::onIcon(engine::RequestId request, const std::string& id,
                  const engine::DownloadEvent& event) {
    using Phase = engine::DownloadEvent::Phase;
    if (event.phase != Phase::ended) {
        // The estimated total can stop an oversized icon before its bytes have arrived; the byte
        // count covers a total that is unknown or too low. Exactly 1048576 bytes is still
        // accepted.
        if (event.bytes > kMaxIconBytes || event.estimatedTotal > kMaxIconBytes) {
            game_.app().http().cancel(request);
            forget(request);
            game_.app().files().remove(downloadFileName(id), engine::Dir::Temporary);
            engine::console("more games: the icon of " + id + " is larger than " +
                            std::to_string(kMaxIconBytes) + " bytes; not shown");
        }
        return;
    }
    // Done for success and failure alike, so downloads_ holds only running requests for close() to
    // cancel and downloadsRunning() to count.
    forget(request);
    if (!event.ok) {
        engine::console("more games: the icon of " + id +
                        " did not download: " + printable(why(event.error, event.status)));
        return;
    }
    const engine::Files& files = game_.app().files();
    const auto downloaded = files.path(downloadFileName(id), engine::Dir::Temporary);
    std::error_code error;
    // The size on disk is what counts, whatever the progress events reported. The error_code form
    // does not throw, so a missing file ends in the branch below.
    const auto bytes = std::filesystem::file_size(downloaded, error);
    if (error || bytes > static_cast<std::uintmax_t>(kMaxIconBytes)) {
        files.remove(downloadFileName(id), engine::Dir::Temporary);
        engine::console("more games: the icon of " + id + " did not arrive whole; not shown");
        return;
    }
    // Both names are in the same directory, so the icon's name appears only with the finished file
    // behind it.
    std::filesystem::rename(downloaded, files.path(iconFileName(id), engine::Dir::Temporary),
                            error);
    if (error) {
        files.remove(downloadFileName(id), engine::Dir::Temporary);
        engine::console("more games: the icon of " + id + " cannot be kept: " + error.message());
        return;
    }
    showIcon(id);
}

bool More::showIcon(const std::string& id) {
    engine::App& app = game_.app();
    const std::string fileName = iconFileName(id);
    const std::string path = app.files().path(fileName, engine::Dir::Temporary).string();
    // Created at the current place, but the grid moves on only once the picture has loaded, so a
    // bad file leaves no gap.
    auto icon = context_->stage.newImageFromFile(scroll_->contentGroup(), path, grid_.x, grid_.y,
                                                 kIconSide, kIconSide);
    if (!icon->loaded) {
        icon->removeSelf();
        app.files().remove(fileName, engine::Dir::Temporary);
        engine::console("more games: the icon of " + id + " is not an image; removed");
        return false;
    }
    icon->name = id;  // its link
    icon->xScale = icon->yScale = 0.01;
    icon->alpha = 0;
    loading_->isVisible = false;
    engine::TweenParams pop;
    pop.alpha = 1;
    // The 150-unit picture grows from a hundredth of its size to half, 75 units, which fits the
    // 100-unit column step; outBack overshoots a little before it settles.
    pop.xScale = pop.yScale = 0.5;
    pop.timeMs = kPopMs;
    pop.easing = engine::easing::outBack;
    context_->transitions.to(context_->owner, icon, std::move(pop));
    if (grid_.advance()) scroll_->setScrollHeight(grid_.scrollHeight);
    onTap(icon, [this, id] {
        // Icons can still receive a tap while the screen closes, and that must not open the store.
        if (!closing_) game_.app().device().openUrl(std::string(startup::kStoreLinkPrefix) + id);
    });
    icons_.push_back(icon);
    return true;
}

void More::close() {
    // A second tap or back key during the wait would otherwise start another timer and leave
    // twice.
    if (closing_) return;
    closing_ = true;
    engine::Http& http = game_.app().http();
    if (list_ != engine::kNoRequest) http.cancel(list_);
    list_ = engine::kNoRequest;
    for (engine::RequestId request : downloads_) http.cancel(request);
    downloads_.clear();
    close_->isVisible = false;
    for (const auto& icon : icons_) icon->isVisible = false;
    loading_->isVisible = true;
    context_->timers.performWithDelay(context_->owner, kCloseWaitMs, [this](const auto&) {
        // The banner is asked for here rather than in leave(), which may run several times while
        // it waits for the fade.
        if (showAds_) game_.adverts().showAd("banner");
        leave();
    });
}

void More::leave() {
    // A change asked for during the cross-fade that brought this screen in would be ignored,
    // leaving the screen closed with no way out; so wait for the fade to end.
    if (context_->scenes.isChanging()) {
        // The check is repeated by a new timer rather than a loop, so the fade can progress in
        // between.
        context_->timers.performWithDelay(context_->owner, 0, [this](const auto&) { leave(); });
        return;
    }
    goTo(*context_, kMenuScene);
}

}  // namespace screens
