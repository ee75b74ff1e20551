/*
 * Holds the game's settings as one constant table and hands out a view of it. Section and key
 * names come from the constants in the header, so the table and the code that reads a setting
 * share one spelling. Defaults are written as text, numbers included; the reader asks for a number
 * and gives the limits, as serverUrl does for the port.
 */
#include "startup/settings_table.h"

namespace startup {

namespace {

using namespace setting;

// Keep the rows of a section together, as the header promises file order. host and port occur
// under two sections, so a key identifies a row only along with its section.
constexpr engine::SettingDefault kDefaults[] = {
    {kGameServer, kHost, "127.0.0.1", "Host name or address of the game server."},
    {kGameServer, kPort, "80", "Port of the game server; the upload check connects here too."},
    {kGameServer, kPath, "/drovik/", "Folder of the account, race list and race requests."},
    {kGameServer, kHdPath, "/quenly/", "Folder of the HD background pack."},

    {kListServer, kHost, "127.0.0.1", "Host name or address of the list server."},
    {kListServer, kPort, "80", "Port of the list server."},
    {kListServer, kMoreGamesPath, "/apps/android.asp", "The more-games list."},
    {kListServer, kLocalAdPath, "/apps/localad.asp", "The house-advert list."},
    {kListServer, kLocalAdGame, "vavidorizere",
     "Value of the query key `game` of the house-advert list."},

    {kAdverts, kConsentUrl, "", "Address of the advert consent look-up; empty: no look-up."},
    {kAdverts, kAppId, "drovik-app-0001", "App id at the advert network."},
    {kAdverts, kBannerId, "drovik-banner-0001", "Banner unit id at the advert network."},
    {kAdverts, kInterstitialId, "drovik-interstitial-0001",
     "Interstitial unit id at the advert network."},
    {kAdverts, kVideoAppId, "drovik-video-app-0001", "Game id at the video-advert service."},
    {kAdverts, kLocalFillPercent, "100",
     "Share of advert places the house advert fills, in percent (0 to 100)."},
    {kAdverts, kLoadDelayMs, "500", "Wait before an advert is loaded, in milliseconds."},

    {kMaker, kWebSite, "",
     "The maker's web site (http or https); its /privacy/ page is the privacy page. Empty: "
     "the info screen's privacy button opens nothing."},
    {kMaker, kSocialPage, "",
     "The maker's page on the social network (http or https). Empty: the info screen's social "
     "button opens nothing."},

    {kNetwork, kConnectTimeoutMs, "10000", "Time allowed to connect, in milliseconds."},
    {kNetwork, kTransferTimeoutMs, "30000",
     "Time allowed for a whole request, connecting included, in milliseconds."},
};

}  // namespace

// The span points into a constexpr array with static storage, so it stays valid for the whole run.
std::span<const engine::SettingDefault> settingsDefaults() {
    return kDefaults;
}

}  // namespace startup
