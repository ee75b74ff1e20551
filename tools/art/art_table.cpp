// What every picture of the game shows. Sizes are the drawn sizes the screens use; where a
// screen leaves the size open, the size here is ours and the screens draw it at that size.
#include "tools/art/art_table.h"

#include <string>

namespace art {

namespace {

using namespace palette;

// Button colours by role, so a player learns them: go on, go back, change a setting, stop,
// spend or earn coins, online.
constexpr Rgb kGo = kGreen;
// The role names are plain aliases of palette colours, so changing one here recolours each button
// that uses the role and nothing else. Some entries below pass a palette colour directly, such as
// kOrange for SINGLE PLAYER or kGrey for a setting that is switched off, and those do not follow
// the roles.
constexpr Rgb kNav = kBlue;
constexpr Rgb kOption = kPurple;
constexpr Rgb kStop = kRed;
constexpr Rgb kSkip = kOrange;
constexpr Rgb kMoney = kGold;
// This shade is not in the shared palette; the hex form gives r 0, g 168/255 and b 232/255 with
// full alpha.
constexpr Rgb kOnline = Rgb::hex(0x00a8e8);

// Puts the folder in front of a bare file name, so "pause.png" becomes "images/pause.png". Calling
// it on a name that already has the folder would double it.
std::string image(const std::string& file) {
    return "images/" + file;
}

// Collects the specs in call order. The helpers differ in one way that matters: button, words and
// picture add the "images/" folder themselves, while add, icon, title and caption take the name as
// it stands, because a few pictures live outside that folder.
struct Table {
    std::vector<ArtSpec> specs;

    // Appends a spec with the four fields every picture needs and hands it back for the rest. The
    // reference points into the vector and dies when a later add makes the vector grow, so finish
    // setting fields before adding the next picture.
    ArtSpec& add(std::string name, double w, double h, Kind kind) {
        ArtSpec spec;
        spec.name = std::move(name);
        spec.width = w;
        spec.height = h;
        spec.kind = kind;
        // Fields left alone keep the ArtSpec defaults: blue, orange accent, number 0, no glyph,
        // and a lettering width of 0.
        specs.push_back(spec);
        return specs.back();
    }
    // The label reaches the button painter as plain text, not markup, which is why "START &
    // RECORD" can hold a bare ampersand.
    void button(const std::string& file, double w, double h, std::string label, Rgb colour) {
        ArtSpec& s = add(image(file), w, h, Kind::Button);
        s.label = std::move(label);
        s.colour = colour;
    }
    // Icon buttons are square, so one size serves as width and height. The optional label makes
    // the painter write small text under the glyph; an empty one draws none.
    void icon(const std::string& name, double size, Glyph glyph, Rgb colour,
              std::string label = {}) {
        ArtSpec& s = add(name, size, size, Kind::IconButton);
        s.glyph = glyph;
        s.colour = colour;
        s.label = std::move(label);
    }
    // The two colours are the top and bottom of the letter gradient, stored as colour and accent.
    // The accent also tints the speed streaks beside the words. The spec is returned so that a
    // caller can narrow the lettering.
    ArtSpec& title(const std::string& name, double w, double h, std::string label,
                   Rgb top = kYellow, Rgb bottom = kOrange) {
        ArtSpec& s = add(name, w, h, Kind::Title);
        s.label = std::move(label);
        s.colour = top;
        s.accent = bottom;
        return s;
    }
    // The text is Pango markup: a literal ampersand or less-than sign has to be escaped, and each
    // opened tag closed. The rim colours the panel's edge, not the words.
    void words(const std::string& file, double w, double h, std::string markup, Rgb rim = kCyan) {
        ArtSpec& s = add(image(file), w, h, Kind::Words);
        s.label = std::move(markup);
        s.colour = rim;
    }
    // One colour is enough here, since the painter derives the darker foot of the letters from it.
    void caption(const std::string& name, double w, double h, std::string label,
                 Rgb colour = kWhite) {
        ArtSpec& s = add(name, w, h, Kind::Caption);
        s.label = std::move(label);
        s.colour = colour;
    }
    // The general form for kinds whose look depends on a number. What the number means, such as
    // team, place, track, side or on/off, is decided by the kind's painter, and kinds that need
    // more set it on the returned spec.
    ArtSpec& picture(const std::string& file, double w, double h, Kind kind, int number = 0) {
        ArtSpec& s = add(image(file), w, h, kind);
        s.number = number;
        return s;
    }
};

// Both strings are built at program start-up, so artTable must not be called from another file's
// static initialiser, where they might not exist yet. Each kHi needs a matching kEnd, or the
// markup is malformed.
const std::string kHi = "<span foreground=\"#ffd21f\">";  // highlighted words in text pictures
const std::string kEnd = "</span>";

}  // namespace

// Builds the whole list afresh on each call, in the order written below. The file names are the
// contract with whatever loads the pictures, so a rename here has to be matched there.
std::vector<ArtSpec> artTable() {
    Table t;

    // --- Team art ---
    for (int k = 1; k <= 13; ++k) {
        // Teams count from 1 in file names and in the number field alike, as teamLook expects.
        // Team 7 gives kart7.png, car7.png and cars/7.png, all three painted in the same livery.
        const std::string n = std::to_string(k);
        // The sheet is three frames of 50 by 100 side by side, so its width must stay three times
        // the frame step used by the painter.
        t.picture("kart" + n + ".png", 150, 100, Kind::KartSheet, k);
        t.picture("car" + n + ".png", 150, 75, Kind::CarSide, k);
        t.picture("cars/" + n + ".png", 128, 240, Kind::CarTop, k);
    }
    // The 13 icons of 60 points take up 780 of the 800 points across and the top 80 of the 600
    // down; the rest stays transparent.
    t.picture("karts.png", 800, 600, Kind::KartIcons);

    // --- Race: world and particles ---
    t.picture("dirt.png", 32, 40, Kind::Particle).glyph = Glyph::Dirt;
    // The glyph picks the particle. It must be set, because the painter leaves the picture empty
    // for a glyph it does not know.
    t.picture("dirt2.png", 32, 40, Kind::Particle).glyph = Glyph::Sand;
    t.picture("smoke.png", 32, 40, Kind::Particle).glyph = Glyph::Smoke;
    t.picture("skidmark.png", 32, 40, Kind::Particle).glyph = Glyph::Skid;
    t.picture("spray.png", 32, 40, Kind::Particle).glyph = Glyph::Spray;
    t.picture("startfinish.png", 30, 160, Kind::StartLine);
    t.picture("start.png", 28, 8, Kind::StartMarker);
    t.picture("target.png", 70, 70, Kind::Target);

    // --- Race: controls and HUD ---
    t.picture("leftbut.png", 250, 250, Kind::SteerButton, -1);
    // The sign of the number is the steering direction: below zero the painter mirrors its
    // right-pointing chevron.
    t.picture("rightbut.png", 250, 250, Kind::SteerButton, 1);
    t.icon(image("pause.png"), 30, Glyph::Pause, kNav);
    // The painter picks the dot's rim from the brightness of this colour, so the yellow dot gets a
    // dark rim and the red one a white rim.
    t.picture("carmap.png", 10, 10, Kind::MapDot).colour = kYellow;
    t.picture("carmap2.png", 10, 10, Kind::MapDot).colour = kRed;
    t.picture("lightsbg2.png", 60, 130, Kind::LightsPanel);
    // Only the value 1 paints a lit lamp; 0 gives the grey one. Both share one size so that they
    // can replace each other in the same socket.
    t.picture("lightred.png", 15, 15, Kind::Lamp, 1);
    t.picture("lightgrey.png", 15, 15, Kind::Lamp, 0);
    {
        // The reference is used up inside this block, before the next picture is added, because
        // that addition may move the vector's contents.
        ArtSpec& s = t.picture("pitstop.png", 200, 25, Kind::Banner);
        s.label = "PIT STOP";
        s.colour = kYellow;
        // Hazard adds slanted warning stripes at both ends, where the Check used by the contract
        // banners draws a tick and moves the text aside.
        s.glyph = Glyph::Hazard;
    }

    // --- Pause menu (also the settings panel of the menu) ---
    t.button("butcontinue.png", 200, 40, "CONTINUE", kGo);
    // A setting has one picture for each of its states, all the same size, so that a screen can
    // swap one for another in place.
    t.button("butcam1.png", 200, 40, "CAMERA: DYNAMIC", kOption);
    t.button("butcam2.png", 200, 40, "CAMERA: NEAR", kOption);
    t.button("butcam3.png", 200, 40, "CAMERA: FAR", kOption);
    t.button("butsoundon.png", 200, 40, "SOUND: ON", kOption);
    t.button("butsoundoff.png", 200, 40, "SOUND: OFF", kGrey);
    t.button("butvibeon.png", 200, 40, "VIBRATION: ON", kOption);
    t.button("butvibeoff.png", 200, 40, "VIBRATION: OFF", kGrey);
    t.button("butendq.png", 200, 40, "END QUALIFYING", kStop);
    t.button("butendp.png", 200, 40, "END PRACTICE", kStop);
    t.button("butmenu.png", 200, 40, "MENU", kNav);

    // --- Loading screens, ad break, splash ---
    t.add("images/menubg.jpg", 480, 320, Kind::MenuBackground);
    t.picture("tyrebg.png", 32, 32, Kind::TyreGlow);
    t.picture("tyre.png", 30, 30, Kind::Tyre);
    t.caption(image("loading.png"), 200, 50, "LOADING...");
    t.caption(image("load.png"), 150, 50, "LOADING...");
    const char* tips[] = {
        "Your car speeds up by itself: just <b>steer</b> with the left and right controls.",
        "Worn tyres lose grip. When the crew calls you in, drive through the <b>pit lane</b> "
        "for fresh tyres.",
        "Keep off the <b>grass and dirt</b>: they slow you right down.",
        "Win races to earn <b>coins</b>, then sign a contract with a faster team in the shop.",
        "<b>Rain</b> makes the track slippery. Steer early and gently through the corners.",
        "Race <b>online</b>! Upload your fastest drive and challenge your friends to beat it.",
    };
    // The bound must equal the number of entries in tips, six, since tips[n - 1] is read
    // unchecked: tip1.png takes tips[0] and tip6.png takes tips[5]. A new tip needs a higher
    // bound.
    for (int n = 1; n <= 6; ++n)
        t.words("tip" + std::to_string(n) + ".png", 400, 150,
                kHi + "TIP " + std::to_string(n) + "</span>\n" + tips[n - 1]);
    // Nothing but name, size and kind is given because the tile painter reads no label, colour or
    // number. The painter works from the width alone, so the tile has to stay square.
    t.add("images/zunbg.jpg", 100, 100, Kind::MakerTile);
    t.add("images/zunder.png", 250, 70, Kind::MakerLogo).label = "ZUNDER";
    t.button("butstart.png", 200, 40, "START", kGo);
    t.caption(image("uploading.png"), 200, 60, "UPLOADING RACE...");

    // --- Main menu ---
    t.picture("stromel.png", 250, 225, Kind::LogoWord, 1).label = "DROVIK";
    // Both halves share one size and one coordinate system, so laying them exactly over each other
    // forms the full title. The number tells the painter which half to draw.
    t.picture("racing.png", 250, 225, Kind::LogoWord, 2).label = "RACING";
    t.button("butsingle.png", 200, 40, "SINGLE PLAYER", kOrange);
    t.button("butmulti.png", 200, 40, "ONLINE", kOnline);
    t.button("butshop.png", 200, 40, "SHOP", kMoney);
    t.icon(image("butsettings.png"), 40, Glyph::Gear, kOption);
    t.icon(image("butinfo.png"), 40, Glyph::Info, kNav);
    t.icon(image("butmore.png"), 40, Glyph::More, kGreen);
    t.icon(image("butrateit.png"), 40, Glyph::Star, kMoney);
    t.button("butchamp.png", 200, 40, "CHAMPIONSHIP", kOrange);
    t.button("butrace.png", 200, 40, "RACE WEEKEND", kGo);
    t.button("butpractice.png", 200, 40, "FREE PRACTICE", kCyan);
    t.button("butback.png", 200, 40, "BACK", kNav);
    t.button("butnames.png", 200, 40, "TEAM NAMES", kOption);
    t.add("images/coin.png", 30, 30, Kind::Coin);
    t.icon(image("butbacksmall.png"), 40, Glyph::Back, kNav);

    // --- Shop and garage ---
    t.title(image("titleshop.png"), 240, 40, "SHOP");
    t.title(image("titleshop2.png"), 240, 40, "CAR SHOP");
    t.title(image("selectteam.png"), 240, 40, "SELECT TEAM");
    t.button("butprev.png", 90, 40, "PREV", kNav);
    t.button("butnext.png", 90, 40, "NEXT", kNav);
    t.caption(image("contracttxt.png"), 120, 30, "CONTRACT:", kYellow);
    t.caption(image("contracttxt2.png"), 120, 30, "CAR PRICE:", kYellow);
    {
        ArtSpec& s = t.picture("contract.png", 200, 40, Kind::Banner);
        s.label = "CONTRACT SIGNED";
        s.colour = kGreen;
        s.glyph = Glyph::Check;
    }
    {
        ArtSpec& s = t.picture("contract2.png", 200, 40, Kind::Banner);
        s.label = "CAR OWNED";
        s.colour = kGreen;
        s.glyph = Glyph::Check;
    }
    t.button("butcontract.png", 200, 40, "SIGN CONTRACT", kMoney);
    t.button("butbuycar.png", 200, 40, "BUY CAR", kMoney);
    t.button("butswitch1.png", 90, 40, "TEAMS", kOption);
    t.button("butswitch2.png", 90, 40, "CARS", kOption);
    t.button("butweather1.png", 200, 40, "WEATHER: RANDOM", kOption);
    t.button("butweather2.png", 200, 40, "WEATHER: DRY", kOrange);
    t.button("butweather3.png", 200, 40, "WEATHER: RAIN", kBlue);

    // --- Track choice ---
    t.title(image("selecttrack.png"), 240, 40, "SELECT TRACK");
    t.button("butsolid.png", 90, 40, "GHOST OFF", kGrey);
    t.button("butghost.png", 90, 40, "GHOST ON", kOption);
    // The lap counts appear in both file name and label: 3 gives butlaps3.png with "3 LAPS".
    // Adding a count here only makes the picture.
    for (int laps : {3, 5, 7, 10})
        t.button("butlaps" + std::to_string(laps) + ".png", 90, 40, std::to_string(laps) + " LAPS",
                 kOption);
    t.button("butstartpractice.png", 200, 40, "START PRACTICE", kGo);

    // --- Weekend hub and session results ---
    t.title(image("titlesingle.png"), 240, 40, "RACE WEEKEND");
    // The file names carry true and false for rain, matching the numbers 1 and 0.
    t.picture("weathertrue.png", 50, 50, Kind::WeatherIcon, 1);
    t.picture("weatherfalse.png", 50, 50, Kind::WeatherIcon, 0);
    // The number selects the list of amounts in the painter; the label is merely its heading and
    // does not affect the amounts.
    t.picture("prizes.png", 150, 100, Kind::PrizeTable, 1).label = "RACE PRIZES";
    t.button("butstartpractice2.png", 200, 40, "START PRACTICE", kGo);
    t.button("butstartqualy.png", 200, 40, "START QUALIFYING", kGo);
    t.button("butstartrace.png", 200, 40, "START RACE", kGo);
    t.button("butskippractice.png", 200, 40, "SKIP PRACTICE", kSkip);
    t.button("butskipqualy.png", 200, 40, "SKIP QUALIFYING", kSkip);
    t.button("butpracticeresult.png", 200, 40, "PRACTICE RESULT", kNav);
    t.button("butqualyresult.png", 200, 40, "QUALIFYING RESULT", kNav);
    t.title(image("resultp.png"), 240, 40, "PRACTICE RESULT");
    t.title(image("resultq.png"), 240, 40, "QUALIFYING RESULT");

    // --- Race result ---
    // The result screens stand the track's flag and the place's cup 90 either side of the
    // banner's centre, over its ends: the words keep to the 130 points between them.
    t.title(image("result.png"), 240, 40, "RACE RESULT").letteringWidth = 120;
    // The flag painter has ten designs and wraps around beyond them, so an eleventh track would
    // repeat the first design with the number 11 on it.
    for (int track = 1; track <= 10; ++track)
        t.picture("flag" + std::to_string(track) + ".png", 50, 40, Kind::Flag, track);
    for (int place = 1; place <= 8; ++place)
        t.picture("cup" + std::to_string(place) + ".png", 50, 50, Kind::Cup, place);

    // --- Championship ---
    t.title(image("titlechamp.png"), 240, 45, "CHAMPIONSHIP");
    t.picture("prizec.png", 150, 100, Kind::PrizeTable, 2).label = "FINAL PRIZES";
    t.title(image("settings.png"), 120, 30, "SETTINGS", kWhite, kCyan);
    t.button("butchamp1.png", 200, 40, "NEW CHAMPIONSHIP", kOrange);
    t.button("butchamp2.png", 200, 40, "CONTINUE CHAMPIONSHIP", kGo);
    t.button("butnextrace.png", 200, 40, "NEXT RACE", kGo);
    t.title(image("champresult.png"), 240, 40, "CHAMPIONSHIP FINAL");
    t.picture("champion.png", 130, 160, Kind::ChampionFrame);
    // Standing 1 is painted as a complete picture with its own frame. Standings 2 to 8 hold only a
    // badge and a ribbon and are meant to lie over champion.png.
    for (int s = 1; s <= 8; ++s)
        t.picture("champion" + std::to_string(s) + ".png", 130, 160, Kind::ChampionPlace, s);
    t.picture("champ.png", 140, 140, Kind::StandingsPanel).label = "STANDINGS";
    t.title(image("final.png"), 200, 25, "FINAL STANDINGS");
    t.title(image("prize.png"), 90, 25, "PRIZES", kWhite, kYellow);
    // These names are bare numbers, "1.png" to "4.png", inside the images folder. The first three
    // places get gold, silver and bronze, the fourth blue.
    for (int place = 1; place <= 4; ++place)
        t.picture(std::to_string(place) + ".png", 25, 25, Kind::Medal, place);

    // --- Team names, info, more games, control layouts ---
    t.title(image("titlenames.png"), 240, 40, "TEAM NAMES");
    t.button("butupdatesmall.png", 80, 40, "UPDATE", kGo);
    t.title(image("info.png"), 240, 45, "INFO");
    // The blank line between the paragraphs is the double line break in the string; the painter
    // wraps everything else to the panel and shrinks the text until it fits.
    t.words("infotext.png", 300, 190,
            kHi + "DROVIK RACING" + kEnd +
                "\nSign a contract with one of 13 teams and take on seven rivals on ten tracks. "
                "Drive race weekends with practice, qualifying and race day, win the ten-round "
                "championship, and race other players' drives online.\n\nMade by " +
                kHi + "Zunder" + kEnd + ". Thanks for playing!");
    t.icon(image("butfacebook.png"), 40, Glyph::Social, kNav);
    // No image() here, so this file goes to the top of the resource directory, as do more.png,
    // moreclose.png and moreload.png. The label sits in the lower part of the disc, which is why
    // the painter raises this glyph.
    t.icon("privacy.png", 50, Glyph::Privacy, kGrey, "PRIVACY");
    t.title("more.png", 250, 50, "MORE GAMES");
    t.icon("moreclose.png", 50, Glyph::Close, kRed);
    t.caption("moreload.png", 50, 20, "LOADING");
    t.title(image("titlebut.png"), 240, 40, "CONTROLS");
    // The numbers match the branches of the preview painter, where 1, 5 and 6 have their own
    // pictures and 2, 3 and 4 share one.
    for (int layout = 1; layout <= 6; ++layout)
        t.picture("config" + std::to_string(layout) + ".png", 200, 140, Kind::ConfigPreview,
                  layout);

    // --- Online ---
    t.title(image("titlesetup.png"), 240, 40, "ONLINE NAME");
    t.words("updatetext.png", 300, 60,
            "Choose your online " + kHi + "username" + kEnd +
                ". Other players search for it to find and race the races you upload.");
    // lighter(0.5) moves the colour halfway to white, so the letters run from pale cyan at the top
    // to full cyan at the foot.
    t.title(image("titlemulti.png"), 240, 40, "ONLINE RACING", kCyan.lighter(0.5), kCyan);
    t.words("win.png", 320, 40,
            "Beat a downloaded race: " + kHi + "WIN 500 COINS" + kEnd +
                ". Upload your own: " + kHi + "+500" + kEnd + "!");
    t.button("butcreate.png", 120, 40, "CREATE", kOnline);
    t.button("butdownload.png", 120, 40, "DOWNLOAD", kOnline);
    t.button("butsearch.png", 120, 40, "SEARCH", kOnline);
    t.button("butcar.png", 120, 40, "CAR", kOption);
    t.button("butupdate.png", 120, 40, "USERNAME", kOption);
    t.button("butback2.png", 90, 40, "BACK", kNav);
    t.icon(image("butup.png"), 40, Glyph::Up, kNav);
    t.icon(image("butup2.png"), 40, Glyph::First, kNav);
    t.icon(image("butdown.png"), 40, Glyph::Down, kNav);
    t.icon(image("butdown2.png"), 40, Glyph::Last, kNav);
    t.title(image("search.png"), 240, 40, "SEARCH RACES", kCyan.lighter(0.5), kCyan);
    t.button("butsearcher.png", 90, 40, "SEARCH", kOnline);
    t.caption(image("downloading.png"), 240, 50, "DOWNLOADING RACE...");
    t.button("butstartcreate.png", 200, 40, "START & RECORD", kGo);
    t.title(image("titleresult.png"), 240, 40, "RACE RESULT");
    t.picture("multi1.png", 120, 140, Kind::OnlinePlace, 1);
    t.picture("multi2.png", 120, 140, Kind::OnlinePlace, 2);
    t.button("butraceagain.png", 200, 40, "RACE AGAIN", kGo);
    t.button("butupload.png", 200, 40, "UPLOAD RACE", kMoney);
    t.words("bonus.png", 200, 40, "New online best! Upload it for " + kHi + "+500 COINS" + kEnd,
            kYellow);
    t.title(image("upload.png"), 240, 40, "RACE UPLOADED!", kLime.lighter(0.4), kGreen);
    t.words("send.png", 300, 40, "Your race is online! Challenge a friend to beat your time.",
            kGreen);
    t.button("butemail.png", 200, 40, "CHALLENGE BY E-MAIL", kOnline);
    t.button("butsms.png", 200, 40, "CHALLENGE BY SMS", kOnline);
    t.words("error.png", 300, 70,
            kHi + "UPLOAD FAILED" + kEnd +
                "\nThe game server could not be reached. Check your connection and try again.",
            kRed);
    t.button("buttry.png", 200, 40, "TRY AGAIN", kGo);
    t.words("rule.png", 400, 150,
            kHi + "RACE TOO LONG" + kEnd +
                "\nOnly races of 300 seconds (5 minutes) or less can be uploaded. Try a faster "
                "drive!",
            kRed);

    // --- HD background pack ---
    t.picture("progress.png", 324, 34, Kind::Progress).label = "HD PACK";
    t.title(image("titledownload.png"), 240, 40, "DOWNLOADING");
    t.title(image("titledownload2.png"), 240, 40, "HD TRACK PACK");
    t.button("butdownloadnow.png", 200, 40, "DOWNLOAD NOW", kGo);

    // The order of the result is the order of the calls above. The caller gets its own vector, so
    // changing it leaves later calls unaffected.
    return t.specs;
}

// Turns a team number from 1 to 13 into its colours by indexing a constant table at team - 1. Rows
// must stay in team order, and the number in each row repeats its position because painters print
// it on the car.
TeamLook teamLook(int team) {
    // Body colours are `TeamColours`; the accents are ours, chosen to stand out on each body.
    static constexpr TeamLook kLooks[13] = {
        {Rgb::bytes(35, 80, 150), kYellow, 1},   {Rgb::bytes(250, 50, 130), kWhite, 2},
        {Rgb::bytes(100, 200, 200), kOrange, 3}, {Rgb::bytes(100, 190, 100), kWhite, 4},
        {Rgb::bytes(80, 150, 230), kRed, 5},     {Rgb::bytes(90, 200, 100), kInk, 6},
        {Rgb::bytes(250, 240, 50), kInk, 7},     {Rgb::bytes(50, 50, 90), kOrange, 8},
        {Rgb::bytes(200, 200, 200), kRed, 9},    {Rgb::bytes(228, 90, 80), kWhite, 10},
        {Rgb::bytes(145, 145, 145), kLime, 11},  {Rgb::bytes(50, 60, 110), kCyan, 12},
        {Rgb::bytes(30, 30, 30), kGold, 13},
    };
    // Any other number yields a plain grey look that still carries the number asked for, so 14
    // draws a grey car marked 14 and no entry outside the table is read.
    if (team < 1 || team > 13) return {kGrey, kWhite, team};
    return kLooks[team - 1];
}

}  // namespace art
