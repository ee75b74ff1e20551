// The names of every image and sound the game loads, relative to the resource directory.
//
// Scenes take their asset names from here and nowhere else, so that allAssetNames() is the
// complete list the content checks walk. Fixed names are constants, one per line of
// asset_list.inc (`assets::menu::kSingle`); names that carry a number are functions below.
// Numbers outside their range still give a name (for example "images/kart99.png"): the image
// loader reports the missing file and draws nothing, which is the safe fallback for bad data.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace assets {

#define DROVIK_ASSET(group, constant, path)            \
    namespace group {                                  \
    inline constexpr std::string_view constant = path; \
    }
#include "startup/asset_list.inc"
#undef DROVIK_ASSET

inline constexpr int kTeams = 13;          // teams and their karts, 1..13
inline constexpr int kCarVariants = 13;    // free-practice car variants ("CurrentCar"), 1..13
inline constexpr int kTracks = 10;         // tracks 1..10
inline constexpr int kTrackPieces = 16;    // background tiles of one track, 01..16
inline constexpr int kTips = 6;            // loading-screen tips 1..6
inline constexpr int kLayouts = 6;         // control layouts ("ButConfig") 1..6
inline constexpr int kPlaces = 8;          // race places 1..8 (cups, champion pictures)
inline constexpr int kOldChampPlaces = 4;  // place pictures of the older championship screen

// --- Team art ---
// Top-down kart sheet, 150x100: frames "driving", "turnleft", "turnright" of 50x100, nose up.
std::string kartSheet(int team);
// Side view of the team's car, 150x75 ("images/car<team>.png"); also the small list icon.
std::string carPicture(int team);
// One-frame top-down sheet of a free-practice car, 128x240 ("images/cars/<car>.png").
std::string carSheet(int car);

// --- Race scenes ---
// Off-track marks: "images/dirt2.png" on tracks 3, 7 and 9, "images/dirt.png" elsewhere.
std::string dirtImage(int track);
// Pause-menu camera button of mode 1..3 ("images/butcam<mode>.png").
std::string cameraButton(int mode);
// Pause-menu end button by session: 2 qualifying, 3 practice, anything else the menu button.
std::string_view pauseEndButton(int session);
// Loading-screen tip 1..6 ("images/tip<n>.png").
std::string tip(int n);

// --- Screens ---
// Laps toggle picture for 3, 5, 7 or 10 laps ("images/butlaps<laps>.png").
std::string lapsButton(int laps);
// Garage weather button of setting 1 random, 2 dry, 3 rain ("images/butweather<setting>.png").
std::string weatherButton(int setting);
// Weekend hub weather icon.
std::string_view weatherIcon(bool raining);
// Hub start button by session counter: 3 practice, 2 qualifying, anything else race day.
std::string_view hubStartButton(int session);
// Hub skip button by session counter: 3 practice, 2 qualifying; empty on race day (no button).
std::string_view hubSkipButton(int session);
// Session list header for `ShowType` "Qualify", else the practice header.
std::string_view sessionResultHeader(std::string_view showType);
// The track's flag, 50x40 ("images/flag<track>.png").
std::string trackFlag(int track);
// Cup of a race place 1..8, 50x50 ("images/cup<place>.png").
std::string cup(int place);
// Final-standing picture 1..8 of the championship final, 130x160 ("images/champion<s>.png").
std::string championPicture(int standing);
// Online result picture for `FinalPosition` 1 or 2, 120x140 ("images/multi<p>.png").
std::string onlinePlacePicture(int finalPosition);
// Place picture 1..4 of the older championship screen, 25x25 ("images/<place>.png").
std::string placePicture(int place);
// Preview of control layout 1..6, 200x140 ("images/config<layout>.png").
std::string configPreview(int layout);

// --- Track art (drawn from the track designs by the track renderer) ---
// Background tile, 500x500 ("images/tracks/trax<track>_<piece, two digits>.jpg").
std::string trackTile(int track, int piece);
// Grass border strip 500x300 and corner 300x300 of the track's own folder.
std::string grassStrip(int track);
std::string grassCorner(int track);
// Minimap 50x50, icon and title image of a track.
std::string minimap(int track);
std::string trackIcon(int track);
std::string trackTitle(int track);

// --- Sounds ---
// One entry of start-up's sound table. Lists (`WellDoneSound`, `PitSound`, `EndSound`) have one
// entry per element with its 1-based index; single sounds have index 0.
struct SoundAsset {
    std::string_view global;  // the shared handle's name, e.g. "EngineSound"
    int index;                // 1-based element of a list global, 0 for a single sound
    std::string_view path;    // e.g. "audio/engine.wav"
    bool stream;              // opened as a stream instead of decoded whole
};
// Start-up's sounds in load order.
std::span<const SoundAsset> startupSounds();

// --- Enumeration ---
// Every asset name the game can load, sorted, each once.
std::vector<std::string> allAssetNames();
// The part of allAssetNames() that the track renderer draws (tiles, grass, bridges, minimaps,
// track icons and titles), sorted.
std::vector<std::string> trackArtNames();

}  // namespace assets
