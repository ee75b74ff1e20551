/*
 * Plays the part of an advert network and a video service on the local stage. Loads are answered
 * from a FillPattern, immediately or after a timer, and deliver posts each result to the event
 * queue, where the loaded flags change just before the listener hears of it. Showing a full-screen
 * advert uses up its load, and closing it is reported as a closed event. The full-screen adverts
 * and the banner are built on first use and then put on and off the stage.
 */
#include "startup/local_ad_network.h"

#include <functional>

#include "engine/core/console.h"

namespace startup {

// Spreads successes evenly without chance by carrying a remainder. From a remainder of 0, 40
// percent gives 40 (false), 80 (false), 120 (true, 20 kept), 60 (false), 100 (true, 0 kept): two
// in five. At 100 percent each call succeeds.
bool FillPattern::next() {
    if (percent_ == 0) return false;
    accumulated_ += percent_;
    if (accumulated_ < 100) return false;
    accumulated_ -= 100;
    return true;
}

// A full-screen placeholder advert over everything. It takes every touch while it is up and
// closes on a tap. Built once and reused, so closing from its own tap handler never destroys
// the handler that is running.
class FullScreenAdvert {
  public:
    // Builds the whole advert in a group that is not yet on the stage, so show() only has to
    // insert it.
    FullScreenAdvert(engine::Stage& stage, const engine::Letterbox& screen, std::string title,
                     std::function<void()> onClosed)
        : stage_(stage), group_(std::make_shared<engine::Group>()), onClosed_(std::move(onClosed)) {
        group_->name = "fullScreenAdvert";
        // The backdrop uses the screen's bounds, not the content area, so letterbox margins are
        // covered too. With x from -20 to 340 it is centred at 160 and 360 wide.
        engine::Bounds whole = screen.screenBounds();
        auto back = stage.newRect(*group_, (whole.xMin + whole.xMax) / 2,
                                  (whole.yMin + whole.yMax) / 2, whole.width(), whole.height());
        back->fill = engine::Color::rgb255(24, 26, 34);
        back->addTouchListener([](const engine::TouchEvent&) { return true; });
        back->addTapListener([this](const engine::TapEvent&) {
            close();
            return true;
        });
        double cx = stage.contentWidth() / 2, cy = stage.contentHeight() / 2;
        engine::TextOptions heading;
        heading.text = std::move(title);
        heading.x = cx;
        heading.y = cy - 20;
        heading.font = "bold";
        heading.fontSize = 28;
        stage.newText(*group_, heading);
        engine::TextOptions hint;
        hint.text = "Tap to close";
        hint.x = cx;
        hint.y = cy + 30;
        hint.color = engine::Color{0.7, 0.7, 0.7, 1};
        stage.newText(*group_, hint);
    }
    // The stage may share the group, whose tap handler holds a bare this, so it must leave the
    // stage together with this object.
    ~FullScreenAdvert() { group_->removeSelf(); }

    void show() { stage_.root().insert(group_); }
    bool isShowing() const { return group_->parent() != nullptr; }

  private:
    void close() {
        // A further tap after the advert has gone must not report a second close.
        if (!isShowing()) return;
        // Taken down before the callback, so onClosed_ already sees isShowing() as false.
        group_->removeSelf();
        onClosed_();
    }

    engine::Stage& stage_;
    std::shared_ptr<engine::Group> group_;
    std::function<void()> onClosed_;
};

// --- LocalAdNetwork ---

LocalAdNetwork::LocalAdNetwork(LocalAdHost host, LocalAdConfig config)
    : host_(host), config_(config), fill_(config.fillPercent) {}

LocalAdNetwork::~LocalAdNetwork() {
    if (banner_) banner_->removeSelf();
}

// The flag is set inside the posted call, ahead of the listener, so a listener told of a loaded
// banner can call showBanner straight away. Init and closed events leave both flags alone.
void LocalAdNetwork::deliver(AdEvent event) {
    host_.events.post(host_.owner, [this, event] {
        if (event.phase == AdEvent::Phase::loaded || event.phase == AdEvent::Phase::failed) {
            bool loaded = event.phase == AdEvent::Phase::loaded;
            (event.type == AdKind::banner ? bannerLoaded_ : interstitialLoaded_) = loaded;
        }
        if (listener_) listener_(event);
    });
}

void LocalAdNetwork::init(const std::string& appId, bool testMode, AdListener listener) {
    if (initialised_) {
        engine::console("local adverts: already initialised; ignoring a second init");
        return;
    }
    initialised_ = true;
    listener_ = std::move(listener);
    engine::console("local adverts: app " + appId + (testMode ? " (test mode)" : ""));
    // The kind is only a filler here, since init concerns no particular advert.
    deliver({AdEvent::Phase::init, AdKind::banner});
}

void LocalAdNetwork::load(AdKind kind, const std::string& unitId, bool userConsent) {
    (void)unitId;
    (void)userConsent;
    if (!initialised_) return;
    if (kind == AdKind::banner && !bannerAsked_) {
        // The first banner of a launch is answered at once, as a network that holds one ready
        // would: it is up before anything is opened after start-up, so a scene that hides
        // adverts when it is built (a race opened from the command line) keeps them hidden.
        bannerAsked_ = true;
        deliver({fill_.next() ? AdEvent::Phase::loaded : AdEvent::Phase::failed, kind});
        return;
    }
    // The pattern advances when the timer fires, not when the load is asked for. Banners and
    // interstitials share it, so each load of one kind shifts the outcomes of the other.
    host_.timers.performWithDelay(host_.owner, config_.loadDelayMs, [this, kind](const auto&) {
        deliver({fill_.next() ? AdEvent::Phase::loaded : AdEvent::Phase::failed, kind});
    });
}

void LocalAdNetwork::showBanner() {
    // The flag is not used up by showing, so one loaded banner can be hidden and shown repeatedly.
    // A later failed load clears it but does not take down a banner already up.
    if (!initialised_ || !bannerLoaded_) return;
    if (!banner_) {
        banner_ = std::make_shared<engine::Group>();
        banner_->name = "networkBanner";
        constexpr double kWidth = 320, kHeight = 50;
        // Strip and label are both drawn around the group's origin, so placing the group moves
        // them together.
        auto strip = host_.stage.newRect(*banner_, 0, 0, kWidth, kHeight);
        strip->fill = engine::Color::rgb255(70, 74, 84);
        strip->stroke = engine::Color::rgb255(150, 150, 150);
        strip->strokeWidth = 1;
        engine::TextOptions label;
        label.text = "Advert";
        label.fontSize = 16;
        host_.stage.newText(*banner_, label);
        banner_->x = host_.stage.contentWidth() / 2;
        engine::pinToEdge(*banner_, host_.screen, engine::Edge::Top);
    }
    host_.stage.root().insert(banner_);  // to the top: above every scene
}

void LocalAdNetwork::hideBanner() {
    if (banner_) banner_->removeSelf();
}

bool LocalAdNetwork::isBannerShowing() const {
    return banner_ && banner_->parent() != nullptr;
}

void LocalAdNetwork::showInterstitial() {
    if (!initialised_ || !interstitialLoaded_) return;
    // One load pays for one showing; another needs a new load to succeed first.
    interstitialLoaded_ = false;
    if (!interstitial_) {
        interstitial_ =
            std::make_unique<FullScreenAdvert>(host_.stage, host_.screen, "Advert", [this] {
                // Only the close is reported; loading the next interstitial is left to whoever
                // calls load.
                deliver({AdEvent::Phase::closed, AdKind::interstitial});
            });
    }
    interstitial_->show();
}

bool LocalAdNetwork::isInterstitialShowing() const {
    return interstitial_ && interstitial_->isShowing();
}

// --- LocalVideoAds ---

LocalVideoAds::LocalVideoAds(LocalAdHost host, LocalAdConfig config)
    : host_(host), config_(config), fill_(config.fillPercent) {}

// Defined here because destroying video_ needs the complete FullScreenAdvert type.
LocalVideoAds::~LocalVideoAds() = default;

void LocalVideoAds::deliver(VideoEvent event) {
    host_.events.post(host_.owner, [this, event] {
        // Kept apart from the listener call so that isLoaded() is already right when the listener
        // asks.
        if (event.phase == VideoEvent::Phase::loaded) loaded_ = true;
        if (event.phase == VideoEvent::Phase::failed) loaded_ = false;
        if (listener_) listener_(event);
    });
}

void LocalVideoAds::loadPlacement() {
    host_.timers.performWithDelay(host_.owner, config_.loadDelayMs, [this](const auto&) {
        deliver({fill_.next() ? VideoEvent::Phase::loaded : VideoEvent::Phase::failed,
                 std::string(kVideoPlacement)});
    });
}

void LocalVideoAds::init(const std::string& gameId, VideoListener listener) {
    if (initialised_) {
        engine::console("local video adverts: already initialised; ignoring a second init");
        return;
    }
    initialised_ = true;
    listener_ = std::move(listener);
    engine::console("local video adverts: game " + gameId);
    // Queued before the load timer starts, so the listener hears of init ahead of the first load
    // result.
    deliver({VideoEvent::Phase::init, ""});
    loadPlacement();
}

bool LocalVideoAds::isLoaded(std::string_view placement) const {
    // Only one placement exists, so another name is reported as not loaded and show() ignores it.
    return loaded_ && placement == kVideoPlacement;
}

void LocalVideoAds::show(std::string_view placement) {
    if (!isLoaded(placement)) return;
    // Cleared before the video goes up, so a second show() does nothing until the reload that
    // follows closing has succeeded.
    loaded_ = false;
    if (!video_) {
        video_ =
            std::make_unique<FullScreenAdvert>(host_.stage, host_.screen, "Video advert", [this] {
                deliver({VideoEvent::Phase::closed, std::string(kVideoPlacement)});
                loadPlacement();  // the service keeps its placement filled
            });
    }
    video_->show();
}

bool LocalVideoAds::isShowing() const {
    return video_ && video_->isShowing();
}

}  // namespace startup
