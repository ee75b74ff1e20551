/*
 * Builds the information page and opens its outside pages. A tap on the social or privacy picture
 * reads the address from the settings at that moment and checks it in webSetting, and open hands
 * it to the device unless it came back empty; the more picture changes scene instead. Nothing is
 * cached, so each tap on an unusable setting logs its line again.
 */
#include "screens/info.h"

#include "engine/app/app.h"
#include "engine/core/console.h"
#include "screens/menu.h"
#include "screens/more.h"
#include "startup/assets.h"
#include "startup/local_ad.h"
#include "startup/settings_table.h"

namespace screens {

namespace {

// The setting's address, or empty with a console line saying which setting to fill in.
std::string webSetting(const engine::Settings& settings, std::string_view key) {
    std::string url = settings.text(startup::setting::kMaker, key);
    std::string where = "settings: [maker] " + std::string(key);
    if (url.empty()) {
        engine::console(where + " is not set; nothing opens");
        return {};
    }
    // Tested after the empty case, so that an unset key and a malformed one log different lines.
    if (!startup::isWebAddress(url)) {
        engine::console(where + " is not an http or https address; nothing opens");
        return {};
    }
    return url;
}

}  // namespace

std::string privacyPageUrl(const engine::Settings& settings) {
    std::string site = webSetting(settings, startup::setting::kWebSite);
    // Without this return a missing site would become the bare path, which is not empty, and open
    // would pass it to the device.
    if (site.empty()) return {};
    while (site.ends_with('/')) site.pop_back();
    // kPrivacyPath brings its own leading slash, so the trailing ones are gone by now: a site
    // ending in two slashes still gets just one here.
    return site + std::string(Info::kPrivacyPath);
}

std::string socialPageUrl(const engine::Settings& settings) {
    return webSetting(settings, startup::setting::kSocialPage);
}

std::shared_ptr<engine::Group> Info::create(engine::SceneContext& context) {
    auto group = std::make_shared<engine::Group>();
    auto& stage = context.stage;

    FrameOptions options;
    options.title = std::string(assets::info::kTitleInfo);
    options.titleHeight = 45;
    frame_.emplace(context, game_, *group, options);
    frame_->setBackTo(kMenuScene);

    stage.newImage(*group, std::string(assets::info::kInfoText), 205, 190, 300, 190);
    auto social = stage.newImage(*group, std::string(assets::info::kSocial), 380, 130, 40, 40);
    auto more = stage.newImage(*group, std::string(assets::menu::kMore), 440, 130, 40, 40);
    auto privacy = stage.newImage(*group, std::string(assets::info::kPrivacy), 380, 250, 50, 50);
    social->name = "social";
    more->name = "more";
    privacy->name = "privacy";
    onTap(social, [this] { open(socialPageUrl(game_.app().settings())); });
    onTap(more, [this, &context] { goTo(context, kMoreScene); });
    onTap(privacy, [this] { open(privacyPageUrl(game_.app().settings())); });
    return group;
}

void Info::open(const std::string& url) {
    if (!url.empty()) game_.app().device().openUrl(url);
}

}  // namespace screens
