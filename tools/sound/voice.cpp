/*
 * Turns a line of text into samples by running two programs in turn. espeak-ng writes the raw
 * speech to a working file, sox resamples and shapes it into a second one, and readSound loads
 * that. Each step needs the file of the one before, so the first failure ends the chain with its
 * message in `error`.
 */
#include "tools/sound/voice.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/sound/sound_io.h"

extern char** environ;

namespace sound {

bool runProgram(const std::vector<std::string>& args, std::string* error) {
    if (args.empty()) return false;
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // posix_spawnp wants mutable pointers; they borrow the strings of `args`, which outlive the
    // call.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself and does not report through errno.
    if (spawned != 0) {
        if (error) *error = "cannot start " + args[0] + ": " + std::strerror(spawned);
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait, so EINTR just waits again.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            if (error) *error = "lost " + args[0] + ": " + std::strerror(errno);
            return false;
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (error) *error = args[0] + " failed (status " + std::to_string(status) + ")";
        return false;
    }
    return true;
}

std::optional<Buffer> speak(const VoiceLine& line, const std::filesystem::path& workDir,
                            const std::string& tag, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(workDir, ec);
    // Concurrent calls sharing a work directory need different tags, or they overwrite each
    // other's files.
    const std::string spoken = (workDir / (tag + ".spoken.wav")).string();
    const std::string shaped = (workDir / (tag + ".wav")).string();
    // "--" ends the options, so a text starting with a dash is still spoken.
    if (!runProgram({"espeak-ng", "-v", line.voice, "-s", std::to_string(line.wordsPerMinute), "-p",
                     std::to_string(line.pitch), "-w", spoken, "--", line.text},
                    error))
        return std::nullopt;
    // No dither, so the same line gives the same samples on every run.
    std::vector<std::string> sox{
        "sox", "-D", "-V1",  spoken, "-r", std::to_string(kRate), "-c", "1",
        "-b",  "16", shaped, "rate", "-v", std::to_string(kRate)};
    // The line's effects run after the resampling, and norm comes last so that the peak lands at
    // -1 dB whatever gain they added.
    sox.insert(sox.end(), line.effects.begin(), line.effects.end());
    for (const char* a : {"norm", "-1"}) sox.emplace_back(a);
    if (!runProgram(sox, error)) return std::nullopt;
    return readSound(shaped, error);
}

}  // namespace sound
