// The advert network and video-advert service of this desktop build. There is no real advert
// network here, so these stand in for one: they keep every rule of ad_network.h and draw plain
// placeholders, a grey banner strip along the top of the screen and a full-screen advert that
// closes on a tap.
//
// Fill decides which loads succeed, without touching the game's random generator (whose draws
// the game's own rules own): out of every 100 loads, `fillPercent` succeed, spread evenly
// (50 gives failed, loaded, failed, loaded, ...). A load answers `loadDelayMs` after it was asked
// for, through the EventQueue; only the launch's first banner load is answered at once (still
// through the queue, never inside the call), so the banner that start-up asks for is settled
// within the first frames and cannot land on a scene that hid adverts when it was built.
#pragma once

#include <memory>
#include <string>

#include "engine/core/event_queue.h"
#include "engine/display/letterbox.h"
#include "engine/display/stage.h"
#include "engine/loop/timers.h"
#include "startup/ad_network.h"

namespace startup {

struct LocalAdConfig {
    int fillPercent = 100;     // share of loads that succeed, 0..100. Default 100.
    double loadDelayMs = 500;  // from a load to its answer, ms. Default 500.
};

// Even spread of successes at a given percentage.
class FillPattern {
  public:
    explicit FillPattern(int percent) : percent_(percent < 0 ? 0 : percent > 100 ? 100 : percent) {}
    bool next();

  private:
    int percent_;
    int accumulated_ = 0;
};

class FullScreenAdvert;

// Everything the local services need from the app. `owner` is the owner of what lives for the
// whole launch; `screen` the letterbox used to place the drawings.
struct LocalAdHost {
    engine::Stage& stage;
    engine::Timers& timers;
    engine::EventQueue& events;
    engine::OwnerId owner;
    engine::Letterbox screen;
};

class LocalAdNetwork : public AdNetwork {
  public:
    LocalAdNetwork(LocalAdHost host, LocalAdConfig config);
    ~LocalAdNetwork() override;

    void init(const std::string& appId, bool testMode, AdListener listener) override;
    void load(AdKind kind, const std::string& unitId, bool userConsent) override;
    void showBanner() override;
    void hideBanner() override;
    void showInterstitial() override;
    bool isInterstitialLoaded() const override { return interstitialLoaded_; }

    // What is drawn (tests): null until first shown.
    const std::shared_ptr<engine::Group>& bannerStrip() const { return banner_; }
    bool isBannerShowing() const;
    bool isInterstitialShowing() const;

  private:
    void deliver(AdEvent event);

    LocalAdHost host_;
    LocalAdConfig config_;
    FillPattern fill_;
    AdListener listener_;
    bool initialised_ = false;
    bool bannerAsked_ = false;  // the first banner load has been answered
    bool bannerLoaded_ = false;
    bool interstitialLoaded_ = false;
    std::shared_ptr<engine::Group> banner_;
    std::unique_ptr<FullScreenAdvert> interstitial_;
};

class LocalVideoAds : public VideoAdService {
  public:
    LocalVideoAds(LocalAdHost host, LocalAdConfig config);
    ~LocalVideoAds() override;

    std::string name() const override { return "local video adverts"; }
    void init(const std::string& gameId, VideoListener listener) override;
    bool isLoaded(std::string_view placement) const override;
    void show(std::string_view placement) override;

    bool isShowing() const;

  private:
    void loadPlacement();
    void deliver(VideoEvent event);

    LocalAdHost host_;
    LocalAdConfig config_;
    FillPattern fill_;
    VideoListener listener_;
    bool initialised_ = false;
    bool loaded_ = false;
    std::unique_ptr<FullScreenAdvert> video_;
};

}  // namespace startup
