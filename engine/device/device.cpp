/*
 * Provides phone-like services on a Linux desktop: vibration is a counter and a console line, the
 * idle timer drives SDL's screen saver, and links go to an external program. openUrl filters a
 * link by its characters and scheme, then passes an argument vector to the installed opener or,
 * without one, to spawn. spawn records the child's pid, and update later collects the children
 * that have ended. update also retries an idle-timer state that was set before SDL video was up,
 * so it has to be called regularly.
 */
#include "engine/device/device.h"

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "engine/core/console.h"

extern char** environ;

namespace engine {

namespace {

// Links end up in console lines: keep them one short line.
std::string shown(std::string_view url) {
    std::string out;
    // Control characters become '?', so a refused link cannot break up the console line that
    // reports it.
    for (unsigned char c : url.substr(0, 200)) out += (c < 0x20 || c == 0x7f) ? '?' : char(c);
    if (url.size() > 200) out += "...";
    return out;
}

// The scheme in lower case ("http"), or empty when the link does not begin with one.
std::string schemeOf(std::string_view url) {
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return {};
    std::string scheme;
    for (unsigned char c : url.substr(0, colon)) {
        // One character outside letters, digits, '+', '-' and '.' before the colon means no scheme
        // at all. Lower-casing lets "HTTPS:" match "https" in openUrl.
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
        scheme += static_cast<char>(std::tolower(c));
    }
    return scheme;
}

}  // namespace

Device::Device(std::string openerProgram) : openerProgram_(std::move(openerProgram)) {}

Device::~Device() {
    // One last pass that does not wait: an opener still running is left to run on.
    update();
}

void Device::vibrate() {
    ++vibrations_;
    console("vibrate");
}

void Device::setIdleTimer(bool on) {
    idleTimerOn_ = on;
    idleTimerApplied_ = false;
    applyIdleTimer();
}

void Device::applyIdleTimer() {
    // The applied flag starts out false, so the default state is also handed to SDL on the first
    // call with video up.
    if (idleTimerApplied_ || SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    if (idleTimerOn_)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
    idleTimerApplied_ = true;
}

bool Device::openUrl(std::string_view url) {
    if (url.empty()) {
        console("device: not opening an empty link");
        return false;
    }
    for (unsigned char c : url) {
        if (c < 0x20 || c == 0x7f) {
            console("device: not opening a link with a control character: " + shown(url));
            return false;
        }
    }
    const std::string scheme = schemeOf(url);
    const std::string_view rest = url.substr(scheme.empty() ? 0 : scheme.size() + 1);
    if (scheme == "market") {
        console("device: no app store on this desktop; not opening " + shown(url));
        return false;
    }
    bool web = (scheme == "http" || scheme == "https") && rest.size() > 2 &&
               rest.substr(0, 2) == "//" && rest[2] != '/';
    bool mail = scheme == "mailto" && !rest.empty();
    if (!web && !mail) {
        console("device: not opening " + shown(url) + " (only http, https and mailto links)");
        return false;
    }
    // The link stays one argument, and since it begins with an accepted scheme the opener cannot
    // take it for an option.
    const std::vector<std::string> argv{openerProgram_, std::string(url)};
    return opener_ ? opener_(argv) : spawn(argv);
}

bool Device::spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    // posix_spawnp wants non-const pointers but does not change the strings; they point into argv,
    // which outlives the call.
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    // The opener starts clean: no signal the game blocks or ignores, its own process group so
    // a Ctrl-C meant for the game does not reach the browser.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The action of SIGKILL and SIGSTOP cannot be changed, so both are left out of the set to
    // reset.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // Group 0 makes the child the leader of a new group numbered by its own pid. Each attribute
    // set here takes effect only through its flag below.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // The error number is the return value, not errno, hence strerror(rc).
    if (rc != 0) {
        console("device: cannot start " + argv[0] + ": " + std::strerror(rc));
        return false;
    }
    children_.push_back(pid);
    return true;
}

void Device::update() {
    applyIdleTimer();
    // Only our own children, by pid: a wildcard wait would steal other parts' children.
    for (auto it = children_.begin(); it != children_.end();) {
        int status = 0;
        pid_t done = ::waitpid(*it, &status, WNOHANG);
        // With WNOHANG, 0 means the child is still running; an interrupted call is tried again on
        // the next update.
        if (done == 0 || (done < 0 && errno == EINTR)) {
            ++it;
            continue;
        }
        if (done == *it && WIFEXITED(status) && WEXITSTATUS(status) != 0)
            console("device: " + openerProgram_ + " ended with status " +
                    std::to_string(WEXITSTATUS(status)));
        it = children_.erase(it);  // reaped, or not ours to wait for any more (ECHILD)
    }
}

void Device::requestExit() {
    if (exitRequested_) return;
    // Set before the handler runs, so a handler that calls requestExit again returns at once
    // instead of recursing.
    exitRequested_ = true;
    if (exitHandler_) exitHandler_();
}

std::string Device::platformName() {
    return "Linux";
}

std::string Device::modelName() {
    utsname names{};
    if (::uname(&names) != 0 || names.machine[0] == '\0') return "unknown";
    return names.machine;
}

}  // namespace engine
