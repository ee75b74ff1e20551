// The race's loops and start beeps on their fixed channels.
//
// One object per race scene. Every request checks "SoundOn" as it stands at that moment (the
// pause menu may switch it), so a race started silent and switched on in the pause menu sounds
// from the resume on. The engine loop takes a free channel when it starts; that channel is
// remembered so its pitch can follow the engine rev every frame. Without an audio module (a loop
// run without the app) every request does nothing.
#pragma once

#include <functional>

namespace engine {
class Audio;
}
namespace startup {
struct Sounds;
}

namespace race {

// The race's channels, all in one place.
inline constexpr int kSkidChannel = 4;
inline constexpr float kSkidVolume = 0.5f;
inline constexpr int kVoiceChannel = 5;  // well done, pit call, blown tyre, end of race
inline constexpr int kVoiceFadeInMs = 10;
inline constexpr int kStartBeepChannel = 6;  // low and high beeps (the crash shares it)
inline constexpr int kCrashChannel = 6;
inline constexpr int kBackgroundEnginesChannel = 7;
inline constexpr int kPitStopChannel = 9;  // `PitStopSound`
inline constexpr int kRainChannel = 11;
inline constexpr float kRainVolume = 0.5f;
inline constexpr float kEngineVolume = 0.7f;
inline constexpr int kBeepFadeInMs = 10;
inline constexpr int kBackgroundEnginesFadeInMs = 2000;

class RaceSounds {
  public:
    // `soundOn` reads the live "SoundOn" setting. `audio` may be null.
    RaceSounds(engine::Audio* audio, const startup::Sounds& sounds, std::function<bool()> soundOn);

    bool soundOn() const { return soundOn_ && soundOn_(); }

    // Every channel (build, pause, race end), sound on or off.
    void stopAll();

    // `EngineSound` looping on a free channel at `pitch`, channel volume 0.7 (sound on only).
    void startEngineLoop(double pitch);
    // Pitch of the playing engine loop; nothing when it does not play.
    void setEnginePitch(double pitch);
    bool enginePlaying() const;
    int engineChannel() const { return engineChannel_; }  // 0 before the loop first started

    // `LowSound` / `HighSound` on channel 6, once, fade-in 10 ms.
    void lowBeep();
    void highBeep();
    // `bg1` on channel 7 looping, fade-in 2000 ms (race day, from GO).
    void startBackgroundEngines();
    // `RainSound` on channel 11 looping, channel volume 0.5.
    void startRainLoop();

  private:
    engine::Audio* audio_;
    const startup::Sounds& sounds_;
    std::function<bool()> soundOn_;
    int engineChannel_ = 0;
};

}  // namespace race
