// The advert layer: the advert mode, `showAd`, `HideAds` and `adListener`.
//
// Two modes, decided once a launch by the consent look-up:
//   network mode  banners and interstitials of the advert network, video adverts as fallback.
//                 This is the mode from the start; the network is initialised only when the
//                 look-up answers (failed, or not "true"). Until then, and for the whole launch
//                 when the downloaded consent file cannot be read, requests to the network do
//                 nothing.
//   house mode    the network is never initialised; the banner is the strip `LocalAd`, and
//                 interstitial requests show a video advert when one is loaded.
//
// The store key "ShowAds" is read each time it matters (a loaded banner, an ad break), never
// cached, so a change in the settings takes effect at once.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/app/app.h"
#include "startup/ad_network.h"
#include "startup/consent.h"
#include "startup/globals.h"
#include "startup/local_ad.h"

namespace startup {

// The advert services start-up uses; either left empty is replaced by the local one
// (local_ad_network.h).
struct AdServices {
    std::unique_ptr<AdNetwork> network;
    std::unique_ptr<VideoAdService> video;
};

// The advert settings of settings.ini.
struct AdSettings {
    std::string appId;           // advert network's app id
    std::string bannerId;        // banner unit id
    std::string interstitialId;  // interstitial unit id
    std::string videoAppId;      // video-advert service's game id
    std::string consentUrl;      // consent look-up; empty = no look-up (a network error)
    std::optional<std::string> houseListUrl;  // house-advert list with its query; none = refused
};
AdSettings readAdSettings(const engine::Settings& settings);

enum class AdMode { network, house };

class Adverts {
  public:
    // Advert set-up steps 1 to 4: the advert globals, the services, the strip `LocalAd` (above
    // everything already in the stage's root) and `HideAds`. `owner` lives for the launch.
    Adverts(engine::App& app, engine::OwnerId owner, Globals& globals, AdServices services,
            AdSettings settings);
    ~Adverts();
    Adverts(const Adverts&) = delete;
    Adverts& operator=(const Adverts&) = delete;

    // Step 5: the consent look-up; its answer comes later.
    void startConsentLookup();
    // Step 6: initialises the video-advert service.
    void startVideoService();

    // "banner" shows the banner of the mode; any other kind is an interstitial request.
    void showAd(std::string_view kind);
    // Hides the banner of the mode.
    void HideAds();
    // The advert network's listener.
    void adListener(const AdEvent& event);

    AdMode mode() const { return mode_; }
    bool networkInitialised() const { return networkInitialised_; }
    // The consent answer has come (whatever it was).
    bool consentAnswered() const { return consentAnswered_; }

    LocalAd& localAd() { return *localAd_; }
    AdNetwork& network() { return *network_; }
    VideoAdService& video() { return *video_; }

  private:
    void onConsent(ConsentOutcome outcome);
    void initialiseNetwork();
    bool showAdsIsOn() const;

    engine::App& app_;
    engine::OwnerId owner_;
    Globals& globals_;
    AdSettings settings_;
    std::unique_ptr<AdNetwork> network_;
    std::unique_ptr<VideoAdService> video_;
    std::unique_ptr<LocalAd> localAd_;
    AdMode mode_ = AdMode::network;
    bool networkInitialised_ = false;
    bool consentAnswered_ = false;
};

}  // namespace startup
