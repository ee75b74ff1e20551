// The one table of the game's pictures: what each file shows, its drawn size, its label and its
// colours. The generator walks it; nothing else decides what a picture looks like.
#pragma once

#include <string>
#include <vector>

#include "tools/art/artlib.h"

namespace art {

enum class Kind {
    Button,       // glossy rounded button, `label` centred, `colour` its body
    IconButton,   // glossy round button with `glyph`
    Title,        // title lettering, `label`, gradient `colour` -> `accent`
    Words,        // a panel of wrapped text; `label` is Pango markup
    Caption,      // bold lettering without a panel (loading, uploading ...)
    KartSheet,    // three top-down frames of team `number`: straight, left, right
    KartIcons,    // every team's kart in 60x80 frames along the top row
    CarSide,      // side view of team `number`'s car
    CarTop,       // one top-down car-variant frame in team `number`'s colours
    Particle,     // `glyph` says which: dirt, sand, smoke, skid, spray
    StartLine,    // chequered strip
    StartMarker,  // white grid-slot bracket
    Target,       // spinning marker over the player's car
    SteerButton,  // big steering control, `number` -1 left, +1 right
    MapDot,       // minimap dot in `colour`
    LightsPanel,  // back plate of the start lights
    Lamp,         // one start lamp in `colour` (lit) or grey
    Banner,       // striped strip with `label` (pit stop)
    Tyre,         // wheel seen from the side
    TyreGlow,     // spinner backdrop
    Coin,
    Cup,             // trophy of place `number`
    Medal,           // round place picture of place `number`
    Flag,            // flag of track `number`
    ChampionFrame,   // frame and helmet laid over the team colour
    ChampionPlace,   // standing `number` of the final (1 is the whole champion picture)
    OnlinePlace,     // online result picture of place `number`
    StandingsPanel,  // backdrop of the standings rows
    PrizeTable,      // prize list; `number` 1 weekend, 2 championship
    WeatherIcon,     // `number` 1 rain, 0 dry
    ConfigPreview,   // control layout `number` on a miniature race screen
    Progress,        // glass over the download bar
    MenuBackground,
    MakerTile,  // tiling backdrop of the maker's splash
    MakerLogo,
    LogoWord,  // one half of the game's title: `number` 1 DROVIK, 2 RACING
};

// The mark a picture carries: icon-button glyphs, particle kinds and banner marks.
enum class Glyph {
    None,
    // Icon buttons.
    Gear,
    Info,
    More,
    Star,
    Social,
    Back,
    Pause,
    Close,
    Privacy,
    Up,
    First,
    Down,
    Last,
    // Particles.
    Dirt,
    Sand,
    Smoke,
    Skid,
    Spray,
    // Banners.
    Hazard,
    Check,
};

struct ArtSpec {
    std::string name;  // path under the resource directory, e.g. "images/butsingle.png"
    double width = 0;  // drawn size in content points; the file is twice as large
    double height = 0;
    Kind kind = Kind::Button;
    std::string label;  // text the picture carries
    Rgb colour = palette::kBlue;
    Rgb accent = palette::kOrange;
    int number = 0;  // team, place, track, layout ... as the kind says
    // Title lettering: the width it may take, centred; 0: four fifths of the picture.
    double letteringWidth = 0;
    Glyph glyph = Glyph::None;
};

// Every picture this generator makes (track art is the track renderer's).
std::vector<ArtSpec> artTable();

// The team's livery: `TeamColours` as the body and a second colour for stripes and wings.
struct TeamLook {
    Rgb body;
    Rgb accent;
    int number;
};
TeamLook teamLook(int team);

// Draws one picture onto a canvas of its drawn size.
void paint(Canvas& canvas, const ArtSpec& spec);

}  // namespace art
