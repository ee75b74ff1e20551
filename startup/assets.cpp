/*
 * Builds the resource names of pictures and gathers them, with the fixed names, into sorted lists;
 * nothing here touches the disk. Names with a number go through one helper that does not check the
 * range, while the others are chosen by case from fixed names. allAssetNames calls the same
 * functions over their ranges, so a new numbered name also needs a loop there or the list will
 * lack it. Both lists take their track art from one helper and so cannot disagree about it.
 */
#include "startup/assets.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace assets {

namespace {

// Joins the parts without padding or a range check: "images/kart", 7 and ".png" give
// "images/kart7.png".
std::string numbered(std::string_view prefix, int n, std::string_view suffix) {
    std::string name(prefix);
    name += std::to_string(n);
    name += suffix;
    return name;
}

// Start-up loads these in this order; lists give one entry per element.
constexpr std::array kStartupSounds{
    SoundAsset{"EngineSound", 0, audio::kEngine, false},
    SoundAsset{"bg1", 0, audio::kCarEngines, false},
    SoundAsset{"startsound", 0, audio::kPass, false},
    SoundAsset{"bgmusic", 0, audio::kMusic, true},
    SoundAsset{"SkidSound", 0, audio::kSkid, false},
    SoundAsset{"CrashSound", 0, audio::kCrash, false},
    SoundAsset{"HighSound", 0, audio::kHighBeep, false},
    SoundAsset{"LowSound", 0, audio::kLowBeep, false},
    SoundAsset{"BeepSound", 0, audio::kBeep, false},
    SoundAsset{"chachingSound", 0, audio::kCashRegister, false},
    SoundAsset{"RainSound", 0, audio::kRain, false},
    SoundAsset{"WellDoneSound", 1, audio::kWellDone1, false},
    SoundAsset{"WellDoneSound", 2, audio::kWellDone2, false},
    SoundAsset{"PitSound", 1, audio::kPit1, false},
    SoundAsset{"PitSound", 2, audio::kPit2, false},
    SoundAsset{"BlownTyreSound", 0, audio::kBlownTyre, false},
    SoundAsset{"PitStopSound", 0, audio::kPitStop, false},
    SoundAsset{"EndSound", 1, audio::kUnlucky, false},
    SoundAsset{"EndSound", 2, audio::kGoodRace, false},
    SoundAsset{"EndSound", 3, audio::kWinner, false},
};

void sortUnique(std::vector<std::string>& names) {
    // std::unique drops only neighbouring duplicates, so the sort must come first. The order is by
    // character, not by number: "trax10_01.jpg" comes before "trax1_01.jpg", because '0' sorts
    // before '_'.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

// Appends without sorting, so callers run sortUnique afterwards. Each track adds 16 tiles and 5
// other pictures; with 10 tracks and the 2 bridges that makes 212 names.
void addTrackArt(std::vector<std::string>& names) {
    names.emplace_back(track::kBridge);
    names.emplace_back(track::kBridge2);
    for (int t = 1; t <= kTracks; ++t) {
        for (int piece = 1; piece <= kTrackPieces; ++piece) names.push_back(trackTile(t, piece));
        names.push_back(grassStrip(t));
        names.push_back(grassCorner(t));
        names.push_back(minimap(t));
        names.push_back(trackIcon(t));
        names.push_back(trackTitle(t));
    }
}

}  // namespace

std::string kartSheet(int team) {
    return numbered("images/kart", team, ".png");
}
std::string carPicture(int team) {
    return numbered("images/car", team, ".png");
}
std::string carSheet(int car) {
    return numbered("images/cars/", car, ".png");
}

std::string dirtImage(int track) {
    // These names are constants of the asset list, so allAssetNames needs no loop over dirtImage.
    const bool sandy = track == 3 || track == 7 || track == 9;
    return std::string(sandy ? race::kDirt2 : race::kDirt);
}

std::string cameraButton(int mode) {
    return numbered("images/butcam", mode, ".png");
}

std::string_view pauseEndButton(int session) {
    if (session == 2) return race::kEndQualifying;
    if (session == 3) return race::kEndPractice;
    return common::kMenu;
}

std::string tip(int n) {
    return numbered("images/tip", n, ".png");
}
std::string lapsButton(int laps) {
    return numbered("images/butlaps", laps, ".png");
}
std::string weatherButton(int setting) {
    return numbered("images/butweather", setting, ".png");
}

std::string_view weatherIcon(bool raining) {
    return raining ? "images/weathertrue.png" : "images/weatherfalse.png";
}

std::string_view hubStartButton(int session) {
    if (session == 3) return "images/butstartpractice2.png";
    if (session == 2) return "images/butstartqualy.png";
    return "images/butstartrace.png";
}

std::string_view hubSkipButton(int session) {
    // Must agree with hubStartButton on the session numbers, since the hub shows the two buttons
    // for the same session.
    if (session == 3) return "images/butskippractice.png";
    // Callers have to test for this empty name before using it as a picture, as allAssetNames
    // does.
    if (session == 2) return "images/butskipqualy.png";
    return {};
}

std::string_view sessionResultHeader(std::string_view showType) {
    // The comparison is exact and case-sensitive; "qualify" would get the practice header.
    return showType == "Qualify" ? weekend::kQualifyingResultHeader
                                 : weekend::kPracticeResultHeader;
}

std::string trackFlag(int track) {
    return numbered("images/flag", track, ".png");
}
std::string cup(int place) {
    return numbered("images/cup", place, ".png");
}
std::string championPicture(int standing) {
    return numbered("images/champion", standing, ".png");
}
std::string onlinePlacePicture(int finalPosition) {
    return numbered("images/multi", finalPosition, ".png");
}
std::string placePicture(int place) {
    // The number directly follows the folder, so place 3 gives "images/3.png".
    return numbered("images/", place, ".png");
}
std::string configPreview(int layout) {
    return numbered("images/config", layout, ".png");
}

std::string trackTile(int track, int piece) {
    char pieceText[16];
    // Pads the piece to two digits, so track 3, piece 7 gives "images/tracks/trax3_07.jpg"; the
    // track number itself is not padded. The buffer has room for any 32-bit value with its sign.
    std::snprintf(pieceText, sizeof pieceText, "%02d", piece);
    return numbered("images/tracks/trax", track, "_") + pieceText + ".jpg";
}
std::string grassStrip(int track) {
    // Here the number is part of a folder name: track 4 gives "images/track4/images/grass.jpg".
    return numbered("images/track", track, "/images/grass.jpg");
}
std::string grassCorner(int track) {
    return numbered("images/track", track, "/images/grass2.jpg");
}
std::string minimap(int track) {
    return numbered("images/track", track, "map.png");
}
std::string trackIcon(int track) {
    return numbered("images/track", track, "icon.png");
}
std::string trackTitle(int track) {
    return numbered("images/track", track, "title.png");
}

std::span<const SoundAsset> startupSounds() {
    // The span views a constant array with static lifetime, so callers may keep it.
    return kStartupSounds;
}

std::vector<std::string> allAssetNames() {
    std::vector<std::string> names;
// The header expands the same list into constants; this second expansion appends each of them, so
// a line added to the list file reaches both.
#define DROVIK_ASSET(group, constant, path) names.emplace_back(group::constant);
#include "startup/asset_list.inc"
#undef DROVIK_ASSET
    for (int k = 1; k <= kTeams; ++k) {
        names.push_back(kartSheet(k));
        names.push_back(carPicture(k));
    }
    for (int n = 1; n <= kCarVariants; ++n) names.push_back(carSheet(n));
    for (int mode = 1; mode <= 3; ++mode) names.push_back(cameraButton(mode));
    for (int n = 1; n <= kTips; ++n) names.push_back(tip(n));
    // The lap choices are not consecutive, so they are listed one by one; a new choice must be
    // added here too.
    for (int laps : {3, 5, 7, 10}) names.push_back(lapsButton(laps));
    for (int setting = 1; setting <= 3; ++setting) names.push_back(weatherButton(setting));
    for (bool raining : {false, true}) names.emplace_back(weatherIcon(raining));
    // Sessions 1 to 3 reach every branch of both hub functions; 1 stands for race day, which has a
    // start button but no skip button.
    for (int session = 1; session <= 3; ++session) {
        names.emplace_back(hubStartButton(session));
        if (!hubSkipButton(session).empty()) names.emplace_back(hubSkipButton(session));
    }
    for (int t = 1; t <= kTracks; ++t) names.push_back(trackFlag(t));
    for (int p = 1; p <= kPlaces; ++p) {
        names.push_back(cup(p));
        names.push_back(championPicture(p));
    }
    for (int p = 1; p <= 2; ++p) names.push_back(onlinePlacePicture(p));
    for (int p = 1; p <= kOldChampPlaces; ++p) names.push_back(placePicture(p));
    for (int n = 1; n <= kLayouts; ++n) names.push_back(configPreview(n));
    // The bridge names are list constants too, so they are now in twice; sortUnique leaves one of
    // each.
    addTrackArt(names);
    sortUnique(names);
    return names;
}

std::vector<std::string> trackArtNames() {
    std::vector<std::string> names;
    addTrackArt(names);
    sortUnique(names);
    return names;
}

}  // namespace assets
