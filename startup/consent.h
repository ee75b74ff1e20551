// The advert consent look-up, made once at every launch: the advert network's consent
// configuration is downloaded into the documents directory as "is_eu.json" and its field
// `is_request_in_eea_or_unknown` decides the advert mode. Start-up does not wait for it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/event_queue.h"
#include "engine/net/http.h"
#include "engine/store/files.h"

namespace startup {

inline constexpr std::string_view kConsentFileName = "is_eu.json";

enum class ConsentOutcome {
    networkError,  // the download failed (no address set counts as failed): network mode
    networkMode,   // the file does not say "true": network mode
    houseMode,     // the device is inside the EEA or of unknown location: the house advert
    unreadable,    // the downloaded file could not be read: neither mode for this launch
};

// What the text of the consent file selects. The field, converted to text, must be "true" (a
// JSON true or the text "true") for house mode; anything else, a missing field, or a text that
// is not a JSON object, selects network mode.
ConsentOutcome consentModeOf(std::string_view fileText);

// Starts the look-up of `url`; `done` runs later on the event thread, never inside this call.
void lookUpConsent(engine::Http& http, const engine::Files& files, engine::EventQueue& events,
                   engine::OwnerId owner, const std::string& url,
                   std::function<void(ConsentOutcome)> done);

}  // namespace startup
