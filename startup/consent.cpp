/*
 * Turns one download into one ConsentOutcome. lookUpConsent starts the request, waits for its
 * ended event, reads the saved file back and hands the text to consentModeOf. Failures known at
 * once, an empty address or a refused request, are posted to the event queue instead of answered
 * in place, because done must not run before the call returns.
 */
#include "startup/consent.h"

#include "engine/core/console.h"
#include "engine/net/json.h"

namespace startup {

namespace {

constexpr const char* kField = "is_request_in_eea_or_unknown";

void networkError(const std::string& why) {
    engine::console("GDPR\tNetwork error - IP lookup failed");
    if (!why.empty()) engine::console("GDPR\t" + why);
}

}  // namespace

ConsentOutcome consentModeOf(std::string_view fileText) {
    auto json = engine::parseJson(fileText, kConsentFileName);
    if (!json) return ConsentOutcome::networkMode;
    if (!json->is_object()) {
        engine::console("GDPR\tis_eu.json holds no JSON object; using the advert network");
        return ConsentOutcome::networkMode;
    }
    auto field = json->find(kField);
    if (field == json->end()) return ConsentOutcome::networkMode;
    // dump() would keep the quotes of a JSON string, so strings are taken with get: true and
    // "true" both compare equal, while 1 becomes "1" and selects network mode.
    std::string text = field->is_string() ? field->get<std::string>() : field->dump();
    return text == "true" ? ConsentOutcome::houseMode : ConsentOutcome::networkMode;
}

void lookUpConsent(engine::Http& http, const engine::Files& files, engine::EventQueue& events,
                   engine::OwnerId owner, const std::string& url,
                   std::function<void(ConsentOutcome)> done) {
    if (url.empty()) {
        events.post(owner, [done] {
            networkError("no consent address is set");
            done(ConsentOutcome::networkError);
        });
        return;
    }
    auto destination = files.path(kConsentFileName, engine::Dir::Documents);
    // files is captured by reference and must outlive the download; done is copied into the
    // handler.
    auto onEvent = [&files, done](const engine::DownloadEvent& event) {
        // Skipping the earlier phases keeps done to one call per download.
        if (event.phase != engine::DownloadEvent::Phase::ended) return;
        if (!event.ok) {
            networkError(event.error.empty() ? "status " + std::to_string(event.status)
                                             : event.error);
            done(ConsentOutcome::networkError);
            return;
        }
        engine::console("GDPR\tIP lookup file downloaded");
        auto text = files.read(kConsentFileName, engine::Dir::Documents);
        if (!text) {
            done(ConsentOutcome::unreadable);
            return;
        }
        done(consentModeOf(*text));
    };
    if (http.download(owner, url, destination, onEvent) == engine::kNoRequest) {
        events.post(owner, [done] {
            networkError("the request could not be made");
            done(ConsentOutcome::networkError);
        });
    }
}

}  // namespace startup
