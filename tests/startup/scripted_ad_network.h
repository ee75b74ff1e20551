// Advert services for tests: they record every call and send events only when the test fires
// them, so a test decides exactly when the network answers.
//
//   auto network = std::make_unique<ScriptedAdNetwork>();
//   ScriptedAdNetwork* seen = network.get();       // keep a pointer; start-up owns it
//   ... start-up with {std::move(network), ...} ...
//   seen->fire({AdEvent::Phase::init});            // the listener runs now, as the event thread
//   EXPECT_THAT(seen->calls, Contains("load banner drovik-banner-0001 consent"));
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "startup/ad_network.h"

namespace startup::test {

class ScriptedAdNetwork : public AdNetwork {
  public:
    // "init <app id>[ test]", "load <kind> <unit id>[ consent]", "showBanner", "hideBanner",
    // "showInterstitial" (only when one is loaded).
    std::vector<std::string> calls;
    // What isInterstitialLoaded() answers; a shown interstitial is used up.
    bool interstitialLoaded = false;

    void init(const std::string& appId, bool testMode, AdListener listener) override {
        calls.push_back("init " + appId + (testMode ? " test" : ""));
        listener_ = std::move(listener);
    }
    void load(AdKind kind, const std::string& unitId, bool userConsent) override {
        calls.push_back(std::string("load ") + adKindName(kind) + " " + unitId +
                        (userConsent ? " consent" : ""));
    }
    void showBanner() override { calls.push_back("showBanner"); }
    void hideBanner() override { calls.push_back("hideBanner"); }
    void showInterstitial() override {
        if (!interstitialLoaded) return;
        interstitialLoaded = false;
        calls.push_back("showInterstitial");
    }
    bool isInterstitialLoaded() const override { return interstitialLoaded; }

    bool initialised() const { return static_cast<bool>(listener_); }
    bool called(const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    // Delivers an event to the listener now. Does nothing before init.
    void fire(AdEvent event) {
        if (listener_) listener_(event);
    }

  private:
    AdListener listener_;
};

class ScriptedVideoAds : public VideoAdService {
  public:
    // "init <game id>", "show <placement>" (only when it is loaded).
    std::vector<std::string> calls;
    bool loaded = false;  // the placement "video"

    std::string name() const override { return "scripted video adverts"; }
    void init(const std::string& gameId, VideoListener listener) override {
        calls.push_back("init " + gameId);
        listener_ = std::move(listener);
    }
    bool isLoaded(std::string_view placement) const override {
        return loaded && placement == kVideoPlacement;
    }
    void show(std::string_view placement) override {
        if (!isLoaded(placement)) return;
        loaded = false;
        calls.push_back("show " + std::string(placement));
    }
    bool called(const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    void fire(VideoEvent event) {
        if (listener_) listener_(event);
    }

  private:
    VideoListener listener_;
};

}  // namespace startup::test
