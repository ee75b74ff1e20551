// What every sound of the game is. The voices are espeak-ng's English voices; the effect
// chains are sox's (see sox(1)): the announcer gets presence and a little room, the pit wall
// the narrow, driven sound of a team radio.
#include "tools/sound/sound_table.h"

#include "tools/sound/recipes.h"

namespace sound {

namespace {

// Effect names and their arguments, one word per element because no shell splits them. sox applies
// them in order, so the closing pad adds its quarter second of silence after the reverb. Both
// lists are built during static initialisation; soundTable() must not be called from another
// file's static initialiser.
const std::vector<std::string> kAnnouncer{
    "highpass", "90",  "compand", "0.01,0.2", "-70,-70,-40,-20,0,-6",
    "0",        "-20", "0.02",    "treble",   "3",
    "reverb",   "18",  "50",      "30",       "pad",
    "0",        "0.25"};
// The two filters keep roughly 380 to 3200 Hz. Overdrive follows them, so the harmonics it adds
// are not filtered away again.
const std::vector<std::string> kRadio{
    "highpass", "380", "lowpass", "3200",      "overdrive",
    "12",       "10",  "compand", "0.005,0.1", "-60,-60,-30,-12,0,-5",
    "0",        "-20", "0.01"};

VoiceLine announcer(std::string text) {
    return VoiceLine{std::move(text), "en-gb+m3", 155, 42, kAnnouncer};
}
VoiceLine engineer(std::string text) {
    return VoiceLine{std::move(text), "en-us+m1", 175, 38, kRadio};
}

// Wraps a recipe without a voice in the common signature and drops the empty buffer it is given.
// `loop` is only recorded: the recipe itself has to make the ends meet.
SoundSpec synth(std::string name, std::function<Buffer()> make, bool loop = false) {
    return SoundSpec{std::move(name), std::nullopt, [make](const Buffer&) { return make(); }, loop};
}
SoundSpec spoken(std::string name, VoiceLine line, std::function<Buffer(const Buffer&)> make) {
    return SoundSpec{std::move(name), std::move(line), std::move(make), false};
}

}  // namespace

// Builds a fresh table on each call, so pointers into it last only as long as the caller's copy.
// The extension in a name selects the file format, and the stem names the voice's working files,
// so spoken entries need distinct stems. With --only, "audio/pit" picks pit1, pit2 and pitstop.
std::vector<SoundSpec> soundTable() {
    return {
        synth("audio/engine.wav", engineLoop, true),
        synth("audio/carengines.mp3", crowdOfEngines, true),
        spoken("audio/pass.mp3", VoiceLine{"Zunder!", "en-gb+m3", 130, 35, kAnnouncer}, passBy),
        synth("audio/music.wav", menuMusic, true),
        synth("audio/skid.mp3", skid),
        synth("audio/crash.mp3", crash),
        synth("audio/highbeep.mp3", [] { return startBeep(1175, 0.7); }),
        synth("audio/lowbeep.mp3", [] { return startBeep(587, 0.3); }),
        synth("audio/beep.mp3", coinBeep, true),
        synth("audio/caching.mp3", cashRegister),
        synth("audio/rain.mp3", rainLoop, true),
        spoken("audio/welldone1.mp3", announcer("Well done! New fastest lap!"), announcement),
        spoken("audio/welldone2.mp3", announcer("Well done!"), announcement),
        spoken("audio/pit1.mp3", engineer("Box, box! Pit this lap for new tyres."), radioCall),
        spoken("audio/pit2.mp3", engineer("Your tyres are worn out. Come into the pits."),
               radioCall),
        spoken("audio/tyre.mp3", engineer("Puncture! Your tyre is gone!"), blownTyre),
        spoken("audio/pitstop.mp3", engineer("Go, go, go!"), pitStop),
        spoken("audio/unlucky.mp3", announcer("Unlucky. Better luck next time."), announcement),
        spoken("audio/goodrace.mp3", announcer("Good race!"), announcement),
        spoken("audio/winner.mp3", announcer("Winner! You won the race!"), winnerCall),
    };
}

}  // namespace sound
