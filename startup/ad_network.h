// The two advert services the game talks to: an advert network (banners and interstitials) and a
// video-advert service. Both are outside services; the game only uses the calls below.
//
// Rules every implementation keeps:
//   - A call never calls the listener back from inside itself. Events are delivered later, on
//     the event thread, through the EventQueue.
//   - Before init() the network does nothing: loads, shows and hides are ignored.
//   - A shown interstitial or video is used up: it is not loaded any more until loaded again.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace startup {

enum class AdKind { banner, interstitial };
const char* adKindName(AdKind kind);  // "banner", "interstitial"

struct AdEvent {
    enum class Phase { init, loaded, failed, closed };
    Phase phase = Phase::init;
    AdKind type = AdKind::banner;  // loaded, failed, closed: which advert
};
const char* adPhaseName(AdEvent::Phase phase);  // "init", "loaded", "failed", "closed"
using AdListener = std::function<void(const AdEvent&)>;

class AdNetwork {
  public:
    virtual ~AdNetwork() = default;
    // Starts the network with the game's app id; "init" follows once it is ready.
    virtual void init(const std::string& appId, bool testMode, AdListener listener) = 0;
    // Asks for a banner or an interstitial; "loaded" or "failed" of that type follows.
    virtual void load(AdKind kind, const std::string& unitId, bool userConsent) = 0;
    // Shows the loaded banner along the top edge of the screen, over every scene.
    virtual void showBanner() = 0;
    virtual void hideBanner() = 0;
    // Shows the loaded interstitial full screen; "closed" follows when the player closes it.
    virtual void showInterstitial() = 0;
    virtual bool isInterstitialLoaded() const = 0;
};

struct VideoEvent {
    enum class Phase { init, loaded, failed, closed };
    Phase phase = Phase::init;
    std::string placement;  // loaded, failed, closed: e.g. "video"
};
using VideoListener = std::function<void(const VideoEvent&)>;

class VideoAdService {
  public:
    virtual ~VideoAdService() = default;
    // The service's name, for the console.
    virtual std::string name() const = 0;
    // Starts the service with the game's id; "init" follows, then it loads its placements.
    virtual void init(const std::string& gameId, VideoListener listener) = 0;
    virtual bool isLoaded(std::string_view placement) const = 0;
    // Shows a loaded placement full screen; "closed" follows when the player closes it.
    virtual void show(std::string_view placement) = 0;
};

// The placement the game shows.
inline constexpr std::string_view kVideoPlacement = "video";

}  // namespace startup
