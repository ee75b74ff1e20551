/*
 * Turns the command line into an AppOptions and finds the directories a run needs. parseOptions()
 * drops the program name and hands the rest to parseArguments(), which reads option by option,
 * stops at the first bad one with its reason in `error`, and fills in the default directories once
 * the whole line has been accepted. The default resource directory depends on where the binary
 * lies, which executableDirectory() reads from /proc.
 */
#include "engine/app/options.h"

#include <charconv>
#include <system_error>

#include "engine/store/files.h"

#ifndef DROVIK_RESOURCE_DIR
// With no directory given by the build, the fallback is the working directory.
#define DROVIK_RESOURCE_DIR "."
#endif

namespace engine {

namespace {

// The text must be a number from end to end. A leading sign, trailing characters ("12x") or a
// value too large for T gives nullopt, not a partial or wrapped number.
template <typename T>
std::optional<T> wholeNumber(const std::string& text) {
    T value{};
    if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Splits at the first 'x', so "960x640" gives 960 and 640, while "960x640x2" fails because "640x2"
// is not a number. The outputs are written after both sides pass, so a refused text leaves them as
// they were.
bool parseWindow(const std::string& text, int& width, int& height) {
    auto x = text.find('x');
    if (x == std::string::npos) return false;
    auto w = wholeNumber<int>(text.substr(0, x));
    auto h = wholeNumber<int>(text.substr(x + 1));
    constexpr int kMaxSide = 16384;
    if (!w || !h || *w < 1 || *h < 1 || *w > kMaxSide || *h > kMaxSide) return false;
    width = *w;
    height = *h;
    return true;
}

}  // namespace

// /proc/self/exe is a link to the running binary. A failed read gives an empty path, which
// defaultResourceDir() takes as unknown.
std::filesystem::path executableDirectory() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

std::filesystem::path defaultResourceDir(const std::filesystem::path& executableDir) {
    std::error_code ec;
    // Without the empty check, an unknown binary directory would turn into "resources" under the
    // working directory.
    if (!executableDir.empty() && std::filesystem::is_directory(executableDir / "resources", ec))
        return executableDir / "resources";
    return DROVIK_RESOURCE_DIR;
}

// The defaults quoted here are plain text, so a changed default or a new option must be edited
// here too.
std::string usageText() {
    return "usage: drovik-racing [options]\n"
           "  --data-dir DIR      documents directory (default $XDG_DATA_HOME/drovik-racing,\n"
           "                      else ~/.local/share/drovik-racing)\n"
           "  --window WxH        window size (default 960x640)\n"
           "  --headless          no window: software drawing in memory, no audio device\n"
           "  --frames N          quit cleanly after N frames\n"
           "  --screenshot FILE   with --frames: save the 480x320 content area as PNG at the end\n"
           "  --seed S            seed the random generator instead of the clock\n"
           "  --input FILE        scripted input: `FRAME touch PHASE X Y [FINGER]` or\n"
           "                      `FRAME key NAME PHASE`, one event a line\n"
           "  --resources DIR     where images/ and audio/ are\n"
           "  --help              this text\n";
}

// A later repeat of an option replaces the earlier value. A refused command line returns early, so
// its directories may still be empty.
AppOptions parseArguments(const std::vector<std::string>& args,
                          const std::filesystem::path& executableDir) {
    AppOptions o;
    auto fail = [&](std::string why) {
        if (o.error.empty()) o.error = std::move(why);
        return o;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        // The split is at the first '=', so "--data-dir=a=b" has the value "a=b".
        if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        // Taking the next argument moves the loop's own index, so the value is not read again as
        // an option; call this once per option. "--seed=" yields an empty value and leaves the
        // next argument alone.
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) return inlineValue;
            if (i + 1 < args.size()) return args[++i];
            return std::nullopt;
        };
        auto needsNoValue = [&] { return !inlineValue; };

        if (name == "--headless" || name == "--help" || name == "-h") {
            if (!needsNoValue()) return fail(name + " takes no value");
            (name == "--headless" ? o.headless : o.help) = true;
            continue;
        }
        // Unknown names are refused before value() runs, while args[i] is still the option itself
        // and can be quoted in the message.
        if (name != "--data-dir" && name != "--window" && name != "--frames" &&
            name != "--screenshot" && name != "--seed" && name != "--input" &&
            name != "--resources")
            return fail("unknown option \"" + args[i] + "\"");
        auto v = value();
        if (!v) return fail(name + " needs a value");
        if (name == "--window") {
            if (!parseWindow(*v, o.windowWidth, o.windowHeight))
                return fail("--window: \"" + *v +
                            "\" is not WIDTHxHEIGHT with sides from 1 to 16384, e.g. 960x640");
        } else if (name == "--frames") {
            auto n = wholeNumber<std::int64_t>(*v);
            if (!n || *n < 1)
                return fail("--frames: \"" + *v + "\" is not a whole number of 1 or more");
            o.frames = *n;
        } else if (name == "--seed") {
            auto s = wholeNumber<std::uint64_t>(*v);
            if (!s)
                return fail("--seed: \"" + *v +
                            "\" is not a whole number from 0 to 18446744073709551615");
            o.seed = *s;
        } else {
            // In AppOptions an empty path stands for "not given", so an empty value would be
            // silently lost.
            if (v->empty()) return fail(name + " needs a non-empty value");
            if (name == "--data-dir") o.dataDir = *v;
            if (name == "--screenshot") o.screenshotPath = *v;
            if (name == "--input") o.inputPath = *v;
            if (name == "--resources") o.resourceDir = *v;
        }
    }
    // Checked after the loop, so the two options may come in either order.
    if (!o.screenshotPath.empty() && !o.frames)
        return fail("--screenshot needs --frames: the picture is taken after the last frame");
    if (o.dataDir.empty()) o.dataDir = defaultDocumentsDir();
    if (o.resourceDir.empty()) o.resourceDir = defaultResourceDir(executableDir);
    return o;
}

AppOptions parseOptions(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parseArguments(args, executableDirectory());
}

}  // namespace engine
