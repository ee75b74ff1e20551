// `LocalAd`: the house-advert strip, the game's own banner for the advert mode in which the
// advert network is not used.
//
// The strip is a rectangle 320x40 with a transparent fill, centred across the content area with
// its top edge 4 points below the top of the screen. It lies in the stage's root above the
// scenes, so it is drawn over every scene for the app's whole life; only its alpha, outline and
// fill change. It stays invisible until the house image has arrived, which happens only in house
// mode: fetch() asks the list server for the advert ("<image URL><SPLIT><store id suffix>"),
// downloads the image into the temporary directory as "banner.png" and then gives the strip a
// white outline and the image as its fill.
//
// Everything from the list server is outside input and is checked before use: the suffix only
// becomes part of a store link when it is made of letters, digits, "." and "_"; the image is only
// fetched from an http or https address and only ever written as "banner.png"; an image that does
// not decode is never shown, and then a tap does nothing.
//
// A tap on the strip is never consumed: whatever lies below receives it too.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/owner.h"
#include "engine/device/device.h"
#include "engine/display/letterbox.h"
#include "engine/display/stage.h"
#include "engine/net/http.h"
#include "engine/store/files.h"

namespace startup {

// The store page of one of the maker's games.
inline constexpr std::string_view kStoreLinkPrefix = "market://details?id=com.zunder.";

// Letters, digits, "." and "_" only, 1 to 100 of them.
bool isSafeStoreSuffix(std::string_view suffix);
// "http://" or "https://" (any case) and a host, with no blank or control character.
bool isWebAddress(std::string_view url);

struct LocalAdHooks {
    engine::Stage& stage;
    engine::Device& device;
    engine::Http& http;
    const engine::Files& files;
    engine::OwnerId owner;  // the launch's owner: answers are never dropped by a scene change
};

class LocalAd {
  public:
    static constexpr std::string_view kImageName = "banner.png";  // in the temporary directory
    static constexpr std::string_view kListSeparator = "<SPLIT>";
    static constexpr double kWidth = 320, kHeight = 40;  // content points
    static constexpr double kTopMargin = 4;  // content points below the screen's top edge

    // Creates the strip, above everything already in the stage's root; alpha 1 when `visible`.
    LocalAd(LocalAdHooks hooks, const engine::Letterbox& screen, bool visible);
    ~LocalAd();
    LocalAd(const LocalAd&) = delete;
    LocalAd& operator=(const LocalAd&) = delete;

    void show() { strip_->alpha = 1; }
    void hide() { strip_->alpha = 0; }

    // Fetches the house-advert list from `listUrl`, then its image. Once a launch.
    void fetch(const std::string& listUrl);

    const std::shared_ptr<engine::Rect>& strip() const { return strip_; }
    bool imageLoaded() const { return imageLoaded_; }
    const std::string& storeSuffix() const { return suffix_; }

  private:
    void onList(const engine::HttpResponse& response);
    void onImage(const engine::DownloadEvent& event);
    void onTap();

    LocalAdHooks hooks_;
    std::shared_ptr<engine::Rect> strip_;
    std::string suffix_;
    bool imageLoaded_ = false;
    bool fetched_ = false;
};

}  // namespace startup
