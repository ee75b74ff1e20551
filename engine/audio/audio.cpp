/*
 * Plays sounds and streams on a fixed set of numbered channels, through OpenAL or, when there is
 * no usable device, as a countdown of frames with no output. Loading puts a Sound into sounds_ and
 * returns a handle; play() picks or checks a channel, resets it and starts it with startSound() or
 * startStream(). From then on update() must be called once a frame: it tops up queues, notices
 * ends and steps fade-ins. The presence of device_, tested through makeCurrent(), decides between
 * the two kinds of output.
 */
#include "engine/audio/audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>

#include "engine/core/console.h"

namespace engine {

namespace {

// Stream queue: kStreamBuffers chunks of about kStreamChunkMs each, so about a second is queued
// ahead of the mixer; a late frame or two never starves it.
constexpr int kStreamBuffers = 4;
// At 44100 Hz a chunk is 44100 * 250 / 1000 = 11025 sample frames.
constexpr int kStreamChunkMs = 250;
// This floor takes over for rates below 4096 Hz: at 4000 Hz, 250 ms would be 1000 frames, so 1024
// are read.
constexpr int kMinStreamChunkFrames = 1024;

// A whole sound with a counted number of passes is queued as repeats of its one buffer, topped
// up by update(); enough repeats to cover about a second, and at least two so a pass never waits.
constexpr int kMaxQueuedPasses = 64;

// Sample formats the mixer takes; anything with more channels is mixed down to mono.
ALenum formatFor(int channels) {
    // Takes the played channel count, not the file's: the samples must already have been mixed
    // down.
    return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}
int playedChannels(int fileChannels) {
    return fileChannels == 2 ? 2 : 1;
}

// In place: frame f is read before it is written, and it is written at or before where it was.
void downmixToMono(std::int16_t* samples, std::int64_t frames, int channels) {
    // The average keeps the sum within 16 bits: four channels of 100, 200, 300 and 400 become 250.
    for (std::int64_t f = 0; f < frames; ++f) {
        int sum = 0;
        for (int c = 0; c < channels; ++c) sum += samples[f * channels + c];
        samples[f] = static_cast<std::int16_t>(sum / channels);
    }
}

// Frames of update() a pass lasts in silent output (at pitch 1); at least one.
std::int64_t passUpdateFrames(std::int64_t sampleFrames, int sampleRate) {
    if (sampleRate <= 0) return 1;
    const std::int64_t scaled = sampleFrames * Audio::kFramesPerSecond;
    // Rounds up, so a pass that ends partway through an update() still counts that whole update.
    return std::max<std::int64_t>(1, (scaled + sampleRate - 1) / sampleRate);
}

// Milliseconds to whole frames at the edge, rounded to the nearest frame.
int fadeFrames(int fadeMs) {
    if (fadeMs <= 0) return 0;
    // The product is taken in 64 bits and capped at 2^30 before the cast, so a huge fade time
    // cannot overflow the int. A fade shorter than half a frame rounds to 0, which means no fade.
    const std::int64_t frames = (std::int64_t{fadeMs} * Audio::kFramesPerSecond + 500) / 1000;
    return static_cast<int>(std::min<std::int64_t>(frames, 1 << 30));
}

std::string quoted(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}

}  // namespace

// Owns the OpenAL device and context. Either may be null, because the constructor fills this in
// step by step and drops it when a step fails.
struct Audio::Device {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;  // loopback output only
    int loopbackRateHz = 0;

    // The order matters: a context must not be current when it is destroyed, and a device cannot
    // be closed while it still has a context.
    ~Device() {
        if (context) {
            if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
    }
};

// What a handle refers to. A stream keeps its path and length but no samples, so its file is
// opened again on each play. Sounds are held by pointer, so a Channel's `sound` stays valid when
// sounds_ grows.
struct Audio::Sound {
    std::filesystem::path path;
    bool stream = false;
    ALuint buffer = 0;  // a whole sound's samples, when there is a device
    int sampleRate = 0;
    std::int64_t frames = 0;        // one pass, in sample frames
    std::int64_t updateFrames = 1;  // one pass, in frames of update() (silent output)
};

// State of one channel. reset() clears what belongs to a single play but keeps the volume and the
// stream buffers, which carry over to the next one.
struct Audio::Channel {
    ALuint source = 0;  // 0 in silent output
    float volume = 1.0f;
    float pitch = 1.0f;
    bool active = false;  // started by play and not yet stopped or noticed as ended
    const Sound* sound = nullptr;
    int fadeFrames = 0;                 // length of the fade-in; 0 = none
    int fadeStep = 0;                   // frames of the fade-in done
    std::int64_t silentFramesLeft = 0;  // silent output: update() frames to go; negative = forever

    // A whole sound played a counted number of times: passes not yet queued.
    std::int64_t passesToQueue = 0;
    int queuedPasses = 0;  // passes queued at the start (the queue's length)

    // A stream: its reader and this channel's buffers, made on the first stream it plays.
    std::unique_ptr<PcmReader> reader;
    std::array<ALuint, kStreamBuffers> streamBuffers{};
    bool streamBuffersMade = false;
    // Set by a read that comes up short. It tells a stream that has really ended from one whose
    // queue merely ran dry.
    bool readerDone = false;  // the reader has given its last frame
    int streamChannels = 1;
    std::int64_t chunkFrames = kMinStreamChunkFrames;
};

// A failure on the way leaves device_ null and the object usable in silent output. The local
// `device` then closes whatever had been opened.
Audio::Audio(AudioOptions options) {
    // Made before the early returns, since the channels are used in silent output as well.
    for (auto& channel : channels_) channel = std::make_unique<Channel>();
    if (options.output == AudioOutput::Silent) {
        console("Audio: no sound output (headless run); sounds play silently");
        return;
    }

    auto device = std::make_unique<Device>();
    if (options.output == AudioOutput::Loopback) {
        if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
            auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
                alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
            device->renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
                alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
            // Both entry points are needed. Without them the device stays null and the context
            // check below falls back to silent output.
            if (openLoopback && device->renderSamples) device->device = openLoopback(nullptr);
        }
        device->loopbackRateHz = std::clamp(options.loopbackRateHz, 8000, 192000);
        // A loopback device has no hardware to take a format from, so it is spelled out here.
        // mixLoopback() relies on it being stereo with 16-bit samples.
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                     ALC_STEREO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT,
                                     ALC_SHORT_SOFT,
                                     ALC_FREQUENCY,
                                     device->loopbackRateHz,
                                     0};
        if (device->device) device->context = alcCreateContext(device->device, attributes);
    } else {
        device->device =
            alcOpenDevice(options.deviceName.empty() ? nullptr : options.deviceName.c_str());
        if (device->device) device->context = alcCreateContext(device->device, nullptr);
    }
    if (!device->context || !alcMakeContextCurrent(device->context)) {
        console("Audio: no sound device could be opened; sounds play silently");
        return;
    }

    // OpenAL keeps the first error until it is read, so this clears old ones and later checks
    // report just the calls after it. The other bare alGetError() calls do the same.
    alGetError();
    for (auto& channel : channels_) {
        alGenSources(1, &channel->source);
        if (alGetError() != AL_NO_ERROR) {
            channel->source = 0;
            break;
        }
        // Everything plays centred and unattenuated: the game has no positional sound.
        alSourcei(channel->source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(channel->source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(channel->source, AL_ROLLOFF_FACTOR, 0.0f);
    }
    // The loop stops at the first failure and leaves later sources at 0, so the last channel alone
    // tells whether all of them got one. A partial set is given back while the context is still
    // current.
    if (!channels_.back()->source) {
        for (auto& channel : channels_) {
            if (channel->source) alDeleteSources(1, &channel->source);
            channel->source = 0;
        }
        console("Audio: the sound device has too few voices; sounds play silently");
        return;
    }
    // Handed over last: from here on makeCurrent() succeeds and the device paths are taken.
    device_ = std::move(device);
}

Audio::~Audio() {
    // OpenAL refuses to delete a buffer that a source still holds, so each channel is reset and
    // its source deleted before the buffers go.
    if (!makeCurrent()) return;
    for (auto& channel : channels_) {
        reset(*channel);
        alDeleteSources(1, &channel->source);
        if (channel->streamBuffersMade)
            alDeleteBuffers(kStreamBuffers, channel->streamBuffers.data());
    }
    for (auto& sound : sounds_)
        if (sound->buffer) alDeleteBuffers(1, &sound->buffer);
}

// False means silent output. The current context is shared by the whole process, so it is set
// again when something else, such as a second Audio, has changed it.
bool Audio::makeCurrent() const {
    if (!device_) return false;
    if (alcGetCurrentContext() != device_->context) alcMakeContextCurrent(device_->context);
    return true;
}

int Audio::loopbackRateHz() const {
    return device_ ? device_->loopbackRateHz : 0;
}

// Ids count from 1, so id 1 is sounds_[0], and 0 is the handle a failed load returns.
const Audio::Sound* Audio::find(SoundHandle sound) const {
    if (sound.id == 0 || sound.id > sounds_.size()) return nullptr;
    return sounds_[sound.id - 1].get();
}

SoundHandle Audio::add(std::unique_ptr<Sound> sound) {
    sounds_.push_back(std::move(sound));
    return SoundHandle{static_cast<std::uint32_t>(sounds_.size())};
}

// Decodes the whole file up front. Silent output decodes it too, because the length sets how long
// the sound counts as playing, but the samples are then dropped.
SoundHandle Audio::loadSound(const std::filesystem::path& path) {
    std::string error;
    auto pcm = decodeFile(path, &error);
    if (!pcm) {
        console("Audio: cannot load sound " + quoted(path) + ": " + error);
        return {};
    }
    auto sound = std::make_unique<Sound>();
    sound->path = path;
    sound->sampleRate = pcm->sampleRate;
    sound->frames = pcm->frames;
    sound->updateFrames = passUpdateFrames(pcm->frames, pcm->sampleRate);
    if (makeCurrent()) {
        const int channels = playedChannels(pcm->channels);
        if (channels != pcm->channels)
            downmixToMono(pcm->samples.data(), pcm->frames, pcm->channels);
        alGetError();
        alGenBuffers(1, &sound->buffer);
        alBufferData(sound->buffer, formatFor(channels), pcm->samples.data(),
                     static_cast<ALsizei>(pcm->frames * channels * sizeof(std::int16_t)),
                     pcm->sampleRate);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &sound->buffer);
            console("Audio: cannot load sound " + quoted(path) + ": the sound device refused it");
            return {};
        }
    }
    return add(std::move(sound));
}

// Opens the file just to check it and read its rate and length; this reader is closed on return,
// and startStream() opens one for the channel.
SoundHandle Audio::loadStream(const std::filesystem::path& path) {
    std::string error;
    auto reader = PcmReader::open(path, &error);
    if (!reader) {
        console("Audio: cannot open stream " + quoted(path) + ": " + error);
        return {};
    }
    auto sound = std::make_unique<Sound>();
    sound->path = path;
    sound->stream = true;
    sound->sampleRate = reader->sampleRate();
    sound->frames = reader->frames();
    sound->updateFrames = passUpdateFrames(reader->frames(), reader->sampleRate());
    return add(std::move(sound));
}

// Returns the channel number, or 0 when nothing was started. A channel asked for by name is
// refused while busy, not cut off; channel 0 asks for a free one past the reserved range.
int Audio::play(SoundHandle handle, const PlayOptions& options) {
    const Sound* sound = find(handle);
    if (!sound) return 0;
    const int number = options.channel == 0 ? freeChannel() : options.channel;
    if (!validChannel(number) || isPlaying(number)) return 0;

    Channel& channel = at(number);
    reset(channel);
    const int loops = options.loops < 0 ? -1 : options.loops;
    // Must come after reset(), which clears it, and before the start, where applyGain() uses it to
    // begin at gain 0.
    channel.fadeFrames = fadeFrames(options.fadeInMs);
    if (makeCurrent()) {
        const bool started = sound->stream ? startStream(channel, *sound, loops)
                                           : startSound(channel, *sound, loops);
        if (!started) {
            reset(channel);
            return 0;
        }
    } else {
        // `loops` counts the repeats after the first pass: a sound of 30 update frames with 2
        // loops lasts 30 * 3 = 90 updates.
        channel.silentFramesLeft = loops < 0 ? -1 : sound->updateFrames * (std::int64_t{loops} + 1);
    }
    channel.active = true;
    channel.sound = sound;
    return number;
}

bool Audio::startSound(Channel& channel, const Sound& sound, int loops) {
    const ALuint source = channel.source;
    alGetError();
    alSourcef(source, AL_PITCH, 1.0f);
    applyGain(channel);
    // One pass or endless looping needs no queue: the buffer is attached directly and AL_LOOPING
    // does the rest.
    if (loops <= 0) {
        alSourcei(source, AL_BUFFER, static_cast<ALint>(sound.buffer));
        alSourcei(source, AL_LOOPING, loops < 0 ? AL_TRUE : AL_FALSE);
    } else {
        const std::int64_t passes = std::int64_t{loops} + 1;
        // Passes that fill a second, rounded up. A sound of 4410 frames at 44100 Hz gives 10, so
        // with 19 loops (20 passes) 10 are queued now and 10 are left to refill(); with 2 loops
        // all 3 are queued at once.
        const std::int64_t perSecond = sound.frames > 0
                                           ? (sound.sampleRate + sound.frames - 1) / sound.frames
                                           : kMaxQueuedPasses;
        const int queued = static_cast<int>(
            std::min({passes, std::clamp<std::int64_t>(perSecond, 2, kMaxQueuedPasses)}));
        std::array<ALuint, kMaxQueuedPasses> repeats;
        repeats.fill(sound.buffer);
        alSourceQueueBuffers(source, queued, repeats.data());
        channel.queuedPasses = queued;
        channel.passesToQueue = passes - queued;
    }
    alSourcePlay(source);
    if (alGetError() != AL_NO_ERROR) {
        console("Audio: cannot play sound " + quoted(sound.path));
        return false;
    }
    return true;
}

// Each channel has its own reader, so one stream can play on two channels at different places. The
// reader does the looping, and the source just sees a run of chunks. On failure play() resets the
// channel.
bool Audio::startStream(Channel& channel, const Sound& sound, int loops) {
    std::string error;
    channel.reader = PcmReader::open(sound.path, &error);
    if (!channel.reader) {
        console("Audio: cannot open stream " + quoted(sound.path) + ": " + error);
        return false;
    }
    channel.reader->setLoops(loops);
    channel.streamChannels = channel.reader->channels();
    channel.chunkFrames = std::max<std::int64_t>(
        kMinStreamChunkFrames, std::int64_t{channel.reader->sampleRate()} * kStreamChunkMs / 1000);
    alGetError();
    // Made on the channel's first stream and kept until the destructor.
    if (!channel.streamBuffersMade) {
        alGenBuffers(kStreamBuffers, channel.streamBuffers.data());
        if (alGetError() != AL_NO_ERROR) {
            console("Audio: cannot play stream " + quoted(sound.path) + ": no buffers");
            return false;
        }
        channel.streamBuffersMade = true;
    }
    alSourcef(channel.source, AL_PITCH, 1.0f);
    applyGain(channel);
    int queued = 0;
    // A short stream may fill fewer than all the buffers, which is fine as long as one holds
    // sound.
    for (ALuint buffer : channel.streamBuffers) {
        if (!queueStreamChunk(channel, buffer)) break;
        ++queued;
    }
    if (queued == 0) {
        console("Audio: cannot play stream " + quoted(sound.path) + ": it holds no sound");
        return false;
    }
    alSourcePlay(channel.source);
    if (alGetError() != AL_NO_ERROR) {
        console("Audio: cannot play stream " + quoted(sound.path));
        return false;
    }
    return true;
}

// Reads the next chunk into `buffer` and queues it. False means nothing was queued, because the
// stream has ended.
bool Audio::queueStreamChunk(Channel& channel, unsigned buffer) {
    if (channel.readerDone) return false;
    const int fileChannels = channel.streamChannels;
    // scratch_ is shared by the channels. alBufferData() copies the samples, so it can be reused
    // at once.
    scratch_.resize(static_cast<std::size_t>(channel.chunkFrames * fileChannels));
    const std::int64_t got = channel.reader->read(scratch_.data(), channel.chunkFrames);
    // A short read marks the end but its samples are still queued. If the length is an exact
    // multiple of the chunk, the end shows up one call later as a read of 0.
    if (got < channel.chunkFrames) channel.readerDone = true;
    if (got <= 0) return false;
    const int channels = playedChannels(fileChannels);
    if (channels != fileChannels) downmixToMono(scratch_.data(), got, fileChannels);
    alBufferData(buffer, formatFor(channels), scratch_.data(),
                 static_cast<ALsizei>(got * channels * sizeof(std::int16_t)),
                 channel.reader->sampleRate());
    ALuint id = buffer;
    alSourceQueueBuffers(channel.source, 1, &id);
    return true;
}

// Stops the channel and returns it to idle; also works on an idle channel and in silent output.
// The source must be stopped first, since OpenAL does not allow its buffer to be changed while it
// plays.
void Audio::reset(Channel& channel) {
    if (channel.source && makeCurrent()) {
        alSourceStop(channel.source);
        alSourcei(channel.source, AL_BUFFER, 0);  // also empties the queue
        alSourcei(channel.source, AL_LOOPING, AL_FALSE);
    }
    channel.active = false;
    channel.sound = nullptr;
    channel.pitch = 1.0f;
    channel.fadeFrames = 0;
    channel.fadeStep = 0;
    channel.silentFramesLeft = 0;
    channel.passesToQueue = 0;
    channel.queuedPasses = 0;
    channel.reader.reset();
    channel.readerDone = false;
}

// Answers from the source's state and changes nothing; update() does the clean-up.
bool Audio::finished(const Channel& channel) const {
    if (!channel.active) return true;
    if (!channel.source) return false;  // silent output: update() counts the frames down
    ALint state = AL_STOPPED;
    alGetSourcei(channel.source, AL_SOURCE_STATE, &state);
    if (state != AL_STOPPED) return false;
    // Stopped with more to give is an underrun, which update() restarts: still playing.
    if (channel.sound && channel.sound->stream) return channel.readerDone;
    return channel.passesToQueue == 0;
}

bool Audio::isPlaying(int channel) const {
    if (!validChannel(channel)) return false;
    const Channel& c = at(channel);
    if (!c.active) return false;
    // An ended sound reads as not playing at once, even before update() has reset its channel. In
    // silent output `active` alone decides.
    return !makeCurrent() || !finished(c);
}

int Audio::freeChannel() const {
    // Reserved channels are the lowest numbers. They are skipped here but can still be named in
    // play().
    for (int number = reservedChannels_ + 1; number <= kChannels; ++number)
        if (!isPlaying(number)) return number;
    return 0;
}

void Audio::reserveChannels(int count) {
    reservedChannels_ = std::clamp(count, 0, kChannels);
}

void Audio::stop(int channel) {
    if (validChannel(channel)) reset(at(channel));
}

void Audio::stopAll() {
    for (auto& channel : channels_) reset(*channel);
}

void Audio::setVolume(int channel, float volume) {
    // NaN is refused because std::clamp() would let it through.
    if (!validChannel(channel) || std::isnan(volume)) return;
    Channel& c = at(channel);
    c.volume = std::clamp(volume, 0.0f, 1.0f);
    // Goes through applyGain(), so a change during a fade-in scales the fade instead of cutting it
    // short.
    if (makeCurrent()) applyGain(c);
}

float Audio::volume(int channel) const {
    return validChannel(channel) ? at(channel).volume : 0.0f;
}

void Audio::setMasterVolume(float volume) {
    if (std::isnan(volume)) return;
    masterVolume_ = std::clamp(volume, 0.0f, 1.0f);
    // The listener gain multiplies every source's gain, so the channels' own volumes stay
    // untouched.
    if (makeCurrent()) alListenerf(AL_GAIN, masterVolume_);
}

// Takes effect on a playing channel only, and each play starts again at 1. In silent output the
// value is stored but does not shorten the countdown.
void Audio::setPitch(int channel, float pitch) {
    if (!validChannel(channel) || std::isnan(pitch) || !isPlaying(channel)) return;
    Channel& c = at(channel);
    c.pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
    if (makeCurrent()) alSourcef(c.source, AL_PITCH, c.pitch);
}

float Audio::pitch(int channel) const {
    return validChannel(channel) ? at(channel).pitch : 1.0f;
}

// During a fade-in the volume is scaled by the share done: volume 0.8 at step 1 of 4 gives 0.2,
// and at step 4 the full 0.8.
void Audio::applyGain(const Channel& channel) {
    float gain = channel.volume;
    if (channel.fadeFrames > 0 && channel.fadeStep < channel.fadeFrames)
        gain *= static_cast<float>(channel.fadeStep) / static_cast<float>(channel.fadeFrames);
    alSourcef(channel.source, AL_GAIN, gain);
}

void Audio::refill(Channel& channel) {
    const bool stream = channel.sound->stream;
    // Also returns for looping sounds, whose attached buffer must not be unqueued.
    if (!stream && channel.passesToQueue == 0) return;
    ALint processed = 0;
    alGetSourcei(channel.source, AL_BUFFERS_PROCESSED, &processed);
    if (processed <= 0) return;
    // Unqueue one, refill it, queue it at the back: the head of the queue is always the oldest,
    // so `processed` rounds take off exactly the buffers that were done.
    bool queuedAny = false;
    for (ALint i = 0; i < processed; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(channel.source, 1, &buffer);
        if (stream) {
            queuedAny |= queueStreamChunk(channel, buffer);
        } else if (channel.passesToQueue > 0) {
            alSourceQueueBuffers(channel.source, 1, &buffer);
            --channel.passesToQueue;
            queuedAny = true;
        }
    }
    ALint state = AL_PLAYING;
    alGetSourcei(channel.source, AL_SOURCE_STATE, &state);
    // A stopped source has finished its whole queue, so the loop above removed every old buffer
    // and playing again starts at the new ones.
    if (queuedAny && state == AL_STOPPED) {
        // The mixer ran dry before this frame came round; carry on from the fresh data.
        ++underruns_;
        alSourcePlay(channel.source);
    }
}

// Steps every active channel by one frame.
void Audio::update() {
    const bool device = makeCurrent();
    for (auto& owned : channels_) {
        Channel& channel = *owned;
        if (!channel.active) continue;
        if (device) {
            // refill() must run before finished(): a stream that ran dry may have just queued its
            // last chunk, and without the restart it would be taken as ended.
            refill(channel);
            if (finished(channel)) {
                reset(channel);
                continue;
            }
        } else if (channel.silentFramesLeft > 0 && --channel.silentFramesLeft == 0) {
            reset(channel);
            continue;
        }
        // The fade also steps in silent output, though there is no gain to set.
        if (channel.fadeStep < channel.fadeFrames) {
            ++channel.fadeStep;
            if (device) applyGain(channel);
        }
    }
}

// Renders the next `frames` frames of the mix, left and right samples in turn, so 100 frames give
// 200 values. The result is empty unless the output is a loopback device.
std::vector<std::int16_t> Audio::mixLoopback(int frames) {
    if (frames <= 0 || !makeCurrent() || !device_->renderSamples) return {};
    std::vector<std::int16_t> mixed(static_cast<std::size_t>(frames) * 2);
    device_->renderSamples(device_->device, mixed.data(), frames);
    return mixed;
}

}  // namespace engine
