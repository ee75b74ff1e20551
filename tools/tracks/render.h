// The track renderer: the pictures of a track drawn from its design and from the very outline
// pieces the race feels, so that road, kerbs, walls and pit lane line up with the physics.
//
// A track is drawn once as one 2000x2000 picture of the background (world x -50..1950,
// y 0..2000, one pixel a point) and cut into the 16 tiles the race lays out. The small pictures
// (minimap, icon, title, bridges) are drawn at the art pipeline's density of 2.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/art/artlib.h"
#include "tools/tracks/layout.h"
#include "tools/tracks/outlines.h"

namespace tracktools {

inline constexpr int kTileQuality = 82;    // JPEG quality of the game's tiles
inline constexpr int kHdTileQuality = 95;  // ... and of the HD pack's

// Draws the whole background of a track onto a 2000x2000 canvas of density 1.
void paintBackground(art::Canvas& canvas, const TrackLayout& layout, const TrackOutlines& outlines);
// The grass border pictures in the track's colours: strip 500x300, corner 300x300 (density 1).
void paintGrassStrip(art::Canvas& canvas, const TrackLayout& layout);
void paintGrassCorner(art::Canvas& canvas, const TrackLayout& layout);
// The 50x50 minimap: world (x, y) lies at ((x + 10) / 40, (y + 5) / 40), so that the race's
// map dots, which move a fortieth of the car's motion from (40, 90) for grid slot 1, follow it.
void paintMinimap(art::Canvas& canvas, const TrackLayout& layout);
// The 70x50 track icon of the menus and the 90x25 title.
void paintIcon(art::Canvas& canvas, const TrackLayout& layout);
void paintTitle(art::Canvas& canvas, const TrackLayout& layout);
// The two bridge images, 140x300, x across and y along the deck, the end walls where the
// bridge outline has them. `style` 1: "images/bridge.png", 2: "images/bridge2.png".
void paintBridge(art::Canvas& canvas, int style);

}  // namespace tracktools
