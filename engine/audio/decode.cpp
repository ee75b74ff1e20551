/*
 * Opens sound files through libsndfile and hands out interleaved 16-bit samples, either the whole
 * file at once or chunk by chunk. Both routes pass through openSndFile, which bounds the header's
 * rate and channel count before a buffer is sized from them. decodeFile then reads until the
 * library yields nothing more, while PcmReader keeps its file open between reads and rewinds it
 * while passes remain. A failure to open comes back as an empty result, with a short reason in the
 * caller's string if it gave one.
 */
#include "engine/audio/decode.h"

#include <sndfile.h>

namespace engine {

namespace {

// Sanity limits on what a header may claim before we trust it with memory.
constexpr int kMaxSampleRateHz = 384000;
constexpr int kMaxFileChannels = 16;

// Closes the handle on every way out, including when openSndFile refuses the header of a file it
// has already opened.
struct SndFile {
    SNDFILE* handle = nullptr;
    SF_INFO info{};
    ~SndFile() {
        if (handle) sf_close(handle);
    }
};

bool openSndFile(const std::filesystem::path& path, SndFile& file, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing; a directory is
    // turned away here too.
    if (!std::filesystem::is_regular_file(path, ec)) return fail("no such file");
    file.handle = sf_open(path.c_str(), SFM_READ, &file.info);
    if (!file.handle)
        return fail(std::string("not a sound file libsndfile reads (it says: ") +
                    sf_strerror(nullptr) + ")");
    if (file.info.samplerate <= 0 || file.info.samplerate > kMaxSampleRateHz)
        return fail("unusable sample rate " + std::to_string(file.info.samplerate));
    if (file.info.channels <= 0 || file.info.channels > kMaxFileChannels)
        return fail("unusable channel count " + std::to_string(file.info.channels));
    // Float files may hold peaks above 1; scale them into range instead of wrapping.
    sf_command(file.handle, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    return true;
}

}  // namespace

std::optional<PcmData> decodeFile(const std::filesystem::path& path, std::string* error) {
    SndFile file;
    if (!openSndFile(path, file, error)) return std::nullopt;
    const int channels = file.info.channels;
    PcmData pcm;
    pcm.sampleRate = file.info.samplerate;
    pcm.channels = channels;
    // The header's frame count is only a hint (MP3 lengths are estimated); read until the end.
    if (file.info.frames > 0 && file.info.frames * channels <= kMaxDecodedSamples)
        pcm.samples.reserve(static_cast<std::size_t>(file.info.frames * channels));
    constexpr sf_count_t kChunkFrames = 16384;
    std::vector<std::int16_t> chunk(static_cast<std::size_t>(kChunkFrames * channels));
    for (;;) {
        const sf_count_t got = sf_readf_short(file.handle, chunk.data(), kChunkFrames);
        if (got <= 0) break;
        // Counted in frames and checked before the insert, so the samples never pass the limit
        // whatever the header claimed: stereo stops at 67108864 / 2 = 33554432 frames.
        if (pcm.frames + got > kMaxDecodedSamples / channels) {
            if (error) *error = "too long to decode whole";
            return std::nullopt;
        }
        pcm.samples.insert(pcm.samples.end(), chunk.begin(), chunk.begin() + got * channels);
        pcm.frames += got;
    }
    if (pcm.frames == 0) {
        if (error) *error = "holds no sound";
        return std::nullopt;
    }
    return pcm;
}

struct PcmReader::File : SndFile {};

std::unique_ptr<PcmReader> PcmReader::open(const std::filesystem::path& path, std::string* error) {
    auto file = std::make_unique<File>();
    if (!openSndFile(path, *file, error)) return nullptr;
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<PcmReader> reader(new PcmReader());
    reader->sampleRate_ = file->info.samplerate;
    reader->channels_ = file->info.channels;
    reader->frames_ = file->info.frames > 0 ? file->info.frames : 0;
    reader->file_ = std::move(file);
    return reader;
}

// Defaulted here because File is incomplete in the header and unique_ptr needs the whole type to
// delete it.
PcmReader::~PcmReader() = default;

// The end of a pass shows only when a read yields nothing. With a 100-frame file, one extra loop
// and 250 frames asked for, the first pass gives 100, the empty read rewinds and takes loopsLeft_
// to 0, the second pass gives 100, and the next empty read sets finished_: 200 is returned, then 0
// on later calls.
std::int64_t PcmReader::read(std::int16_t* out, std::int64_t maxFrames) {
    std::int64_t total = 0;
    while (!finished_ && total < maxFrames) {
        const sf_count_t got =
            sf_readf_short(file_->handle, out + total * channels_, maxFrames - total);
        if (got > 0) {
            total += got;
            passHasFrames_ = true;
            continue;
        }
        // End of a pass. A file that yields nothing right after a rewind would loop for ever.
        if (loopsLeft_ == 0 || !passHasFrames_ || sf_seek(file_->handle, 0, SEEK_SET) < 0) {
            finished_ = true;
            break;
        }
        // A negative count is left as it is, so it never reaches 0 and the loop goes on for ever.
        if (loopsLeft_ > 0) --loopsLeft_;
        passHasFrames_ = false;
    }
    return total;
}

}  // namespace engine
