/*
 * Starts the race's loops and beeps on the audio module and steers the engine loop while it runs.
 * Starting a sound depends on the live sound setting, but stopAll() and setEnginePitch() do not
 * look at it, so they also work on what is already playing. The engine loop's channel is known
 * only once it has started; startEngineLoop() stores it, and the pitch and playing checks work
 * from that number.
 */
#include "race/race_sounds.h"

#include "engine/audio/audio.h"
#include "startup/sounds.h"

namespace race {

namespace {

// A loops value of 0 plays the sound once and -1 repeats it until it is stopped; channel 0 asks
// for a free channel.
engine::PlayOptions onChannel(int channel, int loops, int fadeInMs = 0) {
    engine::PlayOptions options;
    options.channel = channel;
    options.loops = loops;
    options.fadeInMs = fadeInMs;
    return options;
}

}  // namespace

RaceSounds::RaceSounds(engine::Audio* audio, const startup::Sounds& sounds,
                       std::function<bool()> soundOn)
    : audio_(audio), sounds_(sounds), soundOn_(std::move(soundOn)) {}

void RaceSounds::stopAll() {
    if (audio_) audio_->stopAll();
}

void RaceSounds::startEngineLoop(double pitch) {
    if (!audio_ || !soundOn()) return;
    const int channel = audio_->play(sounds_.EngineSound, onChannel(0, -1));
    if (channel == 0) return;  // silent handle or no free channel: the race runs without it
    engineChannel_ = channel;
    audio_->setPitch(channel, static_cast<float>(pitch));
    audio_->setVolume(channel, kEngineVolume);
}

void RaceSounds::setEnginePitch(double pitch) {
    if (enginePlaying()) audio_->setPitch(engineChannel_, static_cast<float>(pitch));
}

bool RaceSounds::enginePlaying() const {
    // stopAll() leaves engineChannel_ as it was, so a nonzero number alone does not prove that the
    // loop still plays.
    return audio_ && engineChannel_ != 0 && audio_->isPlaying(engineChannel_);
}

void RaceSounds::lowBeep() {
    if (audio_ && soundOn())
        audio_->play(sounds_.LowSound, onChannel(kStartBeepChannel, 0, kBeepFadeInMs));
}

void RaceSounds::highBeep() {
    if (audio_ && soundOn())
        audio_->play(sounds_.HighSound, onChannel(kStartBeepChannel, 0, kBeepFadeInMs));
}

void RaceSounds::startBackgroundEngines() {
    if (audio_ && soundOn())
        audio_->play(sounds_.bg1,
                     onChannel(kBackgroundEnginesChannel, -1, kBackgroundEnginesFadeInMs));
}

void RaceSounds::startRainLoop() {
    if (!audio_ || !soundOn()) return;
    // The rain's channel is fixed, so its volume can be set before the loop starts; the engine has
    // to wait for its channel number.
    audio_->setVolume(kRainChannel, kRainVolume);
    audio_->play(sounds_.RainSound, onChannel(kRainChannel, -1));
}

}  // namespace race
