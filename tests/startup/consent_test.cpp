/*
 * Checks how the answer of the consent look-up picks the source of adverts: house adverts from the
 * list server, or the advert network. A loopback server plays the consent page and the list
 * server, settings written before the launch point the game at it, and frames are run until the
 * answer has been handled. Start-up itself must not wait for the look-up. Every outcome but a
 * clear "true" ends in network mode, including a failed request.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>

#include "engine/core/console.h"
#include "tests/startup/startup_rig.h"
#include "tests/support/loopback_server.h"

namespace startup::test {
namespace {

using drovik::test::LoopbackServer;

TEST(Consent, AnswersDecideTheAdvertMode) {
    struct Case {
        const char* name;
        std::optional<std::string> body;  // none: the look-up fails (nothing listens)
        AdMode mode;
    };
    // House mode needs the JSON value true or exactly the text "true". Other capitals, a lacking
    // field, broken JSON, an array or an empty body all lead to network mode.
    const Case cases[] = {
        {"JSON true", R"({"is_request_in_eea_or_unknown": true})", AdMode::house},
        {"text true", R"({"is_request_in_eea_or_unknown": "true", "other": 1})", AdMode::house},
        {"JSON false", R"({"is_request_in_eea_or_unknown": false})", AdMode::network},
        {"text other than true", R"({"is_request_in_eea_or_unknown": "TRUE"})", AdMode::network},
        {"missing field", R"({"is_eea": true})", AdMode::network},
        {"broken JSON", R"({"is_request_in_eea_or_unknown": tr)", AdMode::network},
        {"not an object", R"([true])", AdMode::network},
        {"empty file", "", AdMode::network},
        {"network error", std::nullopt, AdMode::network},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted in a handler that runs outside the test's own thread, hence atomic. The counter
        // and the name are declared before the server, so they outlive it and its handlers.
        std::atomic<int> listRequests{0};
        std::string listGame;
        LoopbackServer server;
        server.http().Get("/consent", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(c.body.value_or(""), "application/json");
        });
        server.http().Get("/apps/localad.asp",
                          [&](const httplib::Request& req, httplib::Response& res) {
                              listGame = req.get_param_value("game");
                              // Raised after the name is stored, so once the test sees a count
                              // above 0 it can read listGame without a lock.
                              ++listRequests;
                              res.set_content("", "text/plain");
                          });
        server.start();
        // For the failing look-up the address is a port where nothing listens. The list server
        // stays reachable, so a wrong request for house adverts would still be counted.
        int port = c.body ? server.port() : drovik::test::closedLoopbackPort();

        engine::ConsoleCapture console;
        StartupRig rig;
        rig.writeSettings("[adverts]\nconsent_url = http://127.0.0.1:" + std::to_string(port) +
                          "/consent\n[list_server]\nport = " + std::to_string(server.port()) +
                          "\n");
        rig.launch();
        EXPECT_FALSE(rig.game().adverts().consentAnswered());  // start-up never waits
        // Runs the game until the answer is in, since it arrives some time after start-up.
        ASSERT_TRUE(rig.runUntil([&] { return rig.game().adverts().consentAnswered(); }));

        auto& adverts = rig.game().adverts();
        EXPECT_EQ(adverts.mode(), c.mode);
        if (c.mode == AdMode::network) {
            EXPECT_EQ(rig.network().calls.front(), "init drovik-app-0001");
            EXPECT_EQ(listRequests, 0);
        } else {
            EXPECT_FALSE(rig.network().initialised());
            // The request for the house advert follows the consent answer, so it needs a wait of
            // its own.
            ASSERT_TRUE(rig.runUntil([&] { return listRequests > 0; }));
            EXPECT_EQ(listGame, "vavidorizere");
        }
        // The message tells whether the download worked, not whether its content made sense:
        // broken JSON and an empty file are logged as downloaded too.
        EXPECT_TRUE(console.contains(c.body ? "GDPR\tIP lookup file downloaded"
                                            : "GDPR\tNetwork error - IP lookup failed"));
        if (c.body) {
            // The body is saved exactly as received, even when it cannot be parsed.
            EXPECT_EQ(rig.app().files().read("is_eu.json", engine::Dir::Documents), *c.body);
        }
    }
}

TEST(Consent, NoAddressSetMeansNetworkMode) {
    engine::ConsoleCapture console;
    StartupRig rig;
    rig.launch();
    EXPECT_FALSE(rig.network().initialised());  // not inside start-up
    // Without an address there is nothing to wait for, so one frame is enough to decide. The log
    // line is the same as for a failed look-up.
    rig.app().runFrames(1);
    EXPECT_EQ(rig.game().adverts().mode(), AdMode::network);
    EXPECT_TRUE(rig.network().initialised());
    EXPECT_TRUE(console.contains("GDPR\tNetwork error - IP lookup failed"));
}

TEST(Consent, HouseModeNeverUsesTheNetwork) {
    LoopbackServer server;
    server.http().Get("/consent", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"is_request_in_eea_or_unknown": true})", "application/json");
    });
    server.start();
    StartupRig rig;
    rig.writeSettings("[adverts]\nconsent_url = " + server.url("/consent") + "\n");
    rig.launch();
    ASSERT_TRUE(rig.runUntil([&] { return rig.game().adverts().consentAnswered(); }));
    auto& adverts = rig.game().adverts();
    // The strip is dereferenced without a check, so it may be fetched only after the answer has
    // put the game in house mode.
    auto& strip = *adverts.localAd().strip();

    adverts.HideAds();
    // Hiding and showing the house advert works through the strip's alpha: 0 is hidden and 1 is
    // shown.
    EXPECT_EQ(strip.alpha, 0);
    adverts.showAd("banner");
    EXPECT_EQ(strip.alpha, 1);
    adverts.showAd("interstitial");  // no video loaded: nothing
    rig.video().loaded = true;
    adverts.showAd("interstitial");
    EXPECT_TRUE(rig.video().called("show video"));
    // Covers the whole run from launch onwards: hiding, the banner and both interstitial requests
    // made no network call, not even init.
    EXPECT_TRUE(rig.network().calls.empty());
}

}  // namespace
}  // namespace startup::test
