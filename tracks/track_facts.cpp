/*
 * Answers questions about a track's fixed layout from constants built into the program. The
 * functions share no changing state and can be called in any order. For an unknown track number
 * the start height, pit sensor and pit module fall back to those of track 1, while the bridge list
 * is empty.
 */
#include "tracks/track_facts.h"

#include <array>

namespace tracks {

namespace {

// Indexed by track - 1, so track 7 reads 180.
constexpr std::array<double, kTrackCount> kStartFinishHeights{310, 330, 310, 270, 280,
                                                              270, 180, 240, 310, 310};

constexpr std::array kBridges2{BridgePlacement{"images/bridge.png", {150, 910}, 90}};
constexpr std::array kBridges3{BridgePlacement{"images/bridge2.png", {1530, 460}, 255},
                               BridgePlacement{"images/bridge2.png", {1680, 850}, 255}};
constexpr std::array kBridges6{BridgePlacement{"images/bridge.png", {880, 187}, 180},
                               BridgePlacement{"images/bridge.png", {1100, 1023}, 180}};
constexpr std::array kBridges8{BridgePlacement{"images/bridge2.png", {385, 1440}, 0},
                               BridgePlacement{"images/bridge2.png", {900, 187}, 180}};
constexpr std::array kBridges10{BridgePlacement{"images/bridge.png", {410, 540}, 45}};

}  // namespace

Point gridSlot(int slot) {
    // Odd slots take the row at y 1395, even ones 1475: slot 1 is (1390, 1395), slot 2 (1430,
    // 1475). The slot is not range-checked.
    return {1390.0 + 40.0 * (slot - 1), slot % 2 == 0 ? 1475.0 : 1395.0};
}

double startFinishHeight(int track) {
    if (track < 1 || track > kTrackCount) return kStartFinishHeights[0];
    return kStartFinishHeights[static_cast<std::size_t>(track - 1)];
}

Point pitSensorCentre(int track) {
    if (track == 4) return {880, 1585};
    if (track == 7) return {870, 1585};
    return {880, 1280};
}

// Singles out the same tracks as pitSensorCentre; keep the two in step when a track changes its
// pit lane.
std::string_view pitModuleName(int track) {
    if (track == 4) return "track4pit";
    if (track == 7) return "track7pit";
    return "track1pit";
}

// The spans refer to constants that last as long as the program, so callers may keep them.
std::span<const BridgePlacement> bridges(int track) {
    switch (track) {
        case 2:
            return kBridges2;
        case 3:
            return kBridges3;
        case 6:
            return kBridges6;
        case 8:
            return kBridges8;
        case 10:
            return kBridges10;
        default:
            return {};
    }
}

}  // namespace tracks
