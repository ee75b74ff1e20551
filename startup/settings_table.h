// The game's settings.ini: every outside address and id, with its default. Read once at
// start-up with engine::Settings::load(documents / kSettingsFileName, settingsDefaults()).
//
// To add a setting, add its row to the table in settings_table.cpp and, when code reads it, its
// names below, so the reader and the table cannot drift apart.
#pragma once

#include <span>
#include <string_view>

#include "engine/store/settings.h"

namespace startup {

inline constexpr std::string_view kSettingsFileName = "settings.ini";

// Sections and keys, as they appear in the file.
namespace setting {

inline constexpr std::string_view kGameServer = "game_server";
inline constexpr std::string_view kListServer = "list_server";
inline constexpr std::string_view kAdverts = "adverts";
inline constexpr std::string_view kNetwork = "network";
inline constexpr std::string_view kMaker = "maker";

inline constexpr std::string_view kHost = "host";  // game_server, list_server
inline constexpr std::string_view kPort = "port";  // game_server, list_server: 1 .. 65535
inline constexpr std::string_view kPath = "path";  // game_server: folder of the game's requests
inline constexpr std::string_view kHdPath = "hd_path";  // game_server: folder of the HD pack
inline constexpr std::string_view kMoreGamesPath = "more_games_path";  // list_server
inline constexpr std::string_view kLocalAdPath = "local_ad_path";      // list_server
inline constexpr std::string_view kLocalAdGame = "local_ad_game";      // list_server

inline constexpr std::string_view kConsentUrl = "consent_url";  // adverts: empty = no look-up
inline constexpr std::string_view kAppId = "app_id";  // adverts: the advert network's app id
inline constexpr std::string_view kBannerId = "banner_id";
inline constexpr std::string_view kInterstitialId = "interstitial_id";
inline constexpr std::string_view kVideoAppId = "video_app_id";
inline constexpr std::string_view kLocalFillPercent = "local_fill_percent";  // 0 .. 100
inline constexpr std::string_view kLoadDelayMs = "load_delay_ms";

inline constexpr std::string_view kWebSite = "web_site";        // maker: http(s), empty = none
inline constexpr std::string_view kSocialPage = "social_page";  // maker: http(s), empty = none

inline constexpr std::string_view kConnectTimeoutMs = "connect_timeout_ms";    // network
inline constexpr std::string_view kTransferTimeoutMs = "transfer_timeout_ms";  // network

}  // namespace setting

// Every setting of the game, grouped by section in file order.
std::span<const engine::SettingDefault> settingsDefaults();

}  // namespace startup
