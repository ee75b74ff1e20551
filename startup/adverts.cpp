/*
 * Decides where advert requests go: to the advert network, the house strip or the video service.
 * The consent answer comes first and either initialises the network or switches to house mode.
 * From then on the network drives itself through adListener: its init event requests both adverts,
 * a loaded event shows the banner or sets ShowInter, and closing an interstitial requests the
 * next. Scenes only call showAd and HideAds, which pick the service from the mode and the
 * initialised flag.
 */
#include "startup/adverts.h"

#include "engine/core/console.h"
#include "startup/local_ad_network.h"
#include "startup/score_defaults.h"
#include "startup/server_url.h"
#include "startup/settings_table.h"
#include "startup/startup.h"

namespace startup {

AdSettings readAdSettings(const engine::Settings& settings) {
    using namespace setting;
    AdSettings s;
    s.appId = settings.text(kAdverts, kAppId);
    s.bannerId = settings.text(kAdverts, kBannerId);
    s.interstitialId = settings.text(kAdverts, kInterstitialId);
    s.videoAppId = settings.text(kAdverts, kVideoAppId);
    s.consentUrl = settings.text(kAdverts, kConsentUrl);
    // Without an address houseListUrl stays empty, and onConsent then skips the fetch.
    if (auto list = serverUrl(settings, kListServer, kLocalAdPath))
        s.houseListUrl =
            *list + "?game=" + engine::urlEncode(settings.text(kListServer, kLocalAdGame));
    return s;
}

Adverts::Adverts(engine::App& app, engine::OwnerId owner, Globals& globals, AdServices services,
                 AdSettings settings)
    : app_(app),
      owner_(owner),
      globals_(globals),
      settings_(std::move(settings)),
      network_(std::move(services.network)),
      video_(std::move(services.video)) {
    // Until the first ad break names a target, SceneToGo already holds a scene to open.
    globals_.SceneToGo = "menu";
    globals_.ShowInter = false;

    LocalAdHost host{app.stage(), app.timers(), app.events(), owner,
                     screenLetterbox(app.options())};
    LocalAdConfig config{
        app.settings().integer(setting::kAdverts, setting::kLocalFillPercent, 0, 100),
        static_cast<double>(
            app.settings().integer(setting::kAdverts, setting::kLoadDelayMs, 0, 600000))};
    if (!network_) network_ = std::make_unique<LocalAdNetwork>(host, config);
    if (!video_) video_ = std::make_unique<LocalVideoAds>(host, config);

    // The strip starts visible for any ShowAds value other than false, while showAdsIsOn accepts
    // only true; a value that is neither passes here and fails there.
    localAd_ = std::make_unique<LocalAd>(
        LocalAdHooks{app.stage(), app.device(), app.http(), app.files(), owner},
        screenLetterbox(app.options()),
        /*visible=*/app.store().box(kScoresBox).retrieve("ShowAds") != engine::Value(false));
}

Adverts::~Adverts() = default;

bool Adverts::showAdsIsOn() const {
    return app_.store().box(kScoresBox).retrieve("ShowAds") == engine::Value(true);
}

void Adverts::startConsentLookup() {
    lookUpConsent(app_.http(), app_.files(), app_.events(), owner_, settings_.consentUrl,
                  [this](ConsentOutcome outcome) { onConsent(outcome); });
}

void Adverts::onConsent(ConsentOutcome outcome) {
    if (consentAnswered_) return;  // the mode is decided once a launch
    consentAnswered_ = true;
    switch (outcome) {
        case ConsentOutcome::networkError:
        case ConsentOutcome::networkMode:
            initialiseNetwork();
            break;
        case ConsentOutcome::houseMode:
            // The mode changes even when there is no list to fetch, so banner requests still go to
            // the strip and not to the network.
            if (settings_.houseListUrl) localAd_->fetch(*settings_.houseListUrl);
            mode_ = AdMode::house;
            break;
        case ConsentOutcome::unreadable:
            break;  // no adverts of either kind for this launch
    }
}

void Adverts::initialiseNetwork() {
    // The flag means that init was called, not that the network is ready; its init event comes
    // later.
    if (networkInitialised_) return;
    networkInitialised_ = true;
    network_->init(settings_.appId, /*testMode=*/false,
                   [this](const AdEvent& event) { adListener(event); });
}

void Adverts::startVideoService() {
    // Later video events need no handling, because showAd asks isLoaded at the moment of each
    // request.
    video_->init(settings_.videoAppId, [this](const VideoEvent& event) {
        if (event.phase == VideoEvent::Phase::init) engine::console(video_->name());
    });
}

void Adverts::showAd(std::string_view kind) {
    if (kind == "banner") {
        if (mode_ == AdMode::house)
            localAd_->show();
        else if (networkInitialised_)
            network_->showBanner();
        return;
    }
    // The network's interstitial has priority and a loaded video is the fallback, also in network
    // mode. With neither loaded the request ends without showing anything.
    if (mode_ == AdMode::network && networkInitialised_ && network_->isInterstitialLoaded()) {
        network_->showInterstitial();
        return;
    }
    if (video_->isLoaded(kVideoPlacement)) video_->show(kVideoPlacement);
}

void Adverts::HideAds() {
    // A mode change cannot leave a network banner behind: house mode is entered only by the one
    // consent answer that skips initialisation.
    if (mode_ == AdMode::house)
        localAd_->hide();
    else if (networkInitialised_)
        network_->hideBanner();
}

void Adverts::adListener(const AdEvent& event) {
    using Phase = AdEvent::Phase;
    switch (event.phase) {
        case Phase::init:
            // Both loads wait for this event because the network ignores requests made before it
            // is initialised.
            network_->load(AdKind::banner, settings_.bannerId, /*userConsent=*/true);
            network_->load(AdKind::interstitial, settings_.interstitialId, /*userConsent=*/true);
            break;
        case Phase::loaded:
            // An interstitial is only noted here and shown by a later ad break, while a banner
            // goes up at once.
            if (event.type == AdKind::interstitial)
                globals_.ShowInter = true;
            else if (showAdsIsOn())
                network_->showBanner();
            break;
        case Phase::failed:
            break;  // nothing is retried
        case Phase::closed:
            // A shown interstitial is used up, so the next one is requested here. ShowInter stays
            // true meanwhile, which is why showAd checks isInterstitialLoaded itself.
            if (event.type == AdKind::interstitial)
                network_->load(AdKind::interstitial, settings_.interstitialId, true);
            app_.device().setImmersive(true);
            break;
    }
}

}  // namespace startup
