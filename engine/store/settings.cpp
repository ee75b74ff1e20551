/*
 * Reads an ini-style file over a table of defaults and answers lookups by section and key. load()
 * copies the table, then fills a second map with the lines it accepts from the file; when the file
 * is missing or unreadable it returns early with that second map empty. The lookups try the file's
 * map first and the defaults after it. Values stay text until integer() parses them, because the
 * allowed range comes from its caller, so a bad number is reported when it is first read and not
 * at load.
 */
#include "engine/store/settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "engine/core/console.h"
#include "engine/store/files.h"

namespace engine {

namespace {

// The set has no line feed because load() has already cut the text there. The carriage return is
// in it so that files with CRLF line ends read the same. The result is a view into the argument's
// text and must not outlive it.
std::string_view trim(std::string_view text) {
    const char* space = " \t\r\f\v";
    std::size_t begin = text.find_first_not_of(space);
    if (begin == std::string_view::npos) return {};
    std::size_t end = text.find_last_not_of(space);
    return text.substr(begin, end - begin + 1);
}

// The whole text has to be a number: from_chars stops at the first character it cannot use, so
// "12px" leaves `end` short of the text's end and gives null. A leading plus sign or a number too
// large for int gives null too.
std::optional<int> parseInt(std::string_view text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

std::string Settings::defaultFileText(std::span<const SettingDefault> defaults) {
    std::string out =
        "# Settings of the game. Each line is `key = value` under its [section].\n"
        "# A line left out, or a value that cannot be used, takes its default.\n"
        "# Delete this file to get every default back.\n";
    std::string_view section;
    bool first = true;
    for (const auto& d : defaults) {
        // Rows of one section must be adjacent in the table, or its header is written again.
        // `first` covers a table that begins with an empty section name, which would equal the
        // initial `section`.
        if (first || d.section != section) {
            out += "\n[" + std::string(d.section) + "]\n";
            section = d.section;
            first = false;
        }
        if (!d.comment.empty()) out += "# " + std::string(d.comment) + "\n";
        out += std::string(d.key) + " =";
        if (!d.defaultText.empty()) out += " " + std::string(d.defaultText);
        out += "\n";
    }
    return out;
}

Settings Settings::load(const std::filesystem::path& path,
                        std::span<const SettingDefault> defaults) {
    Settings settings;
    settings.path_ = path;
    for (const auto& d : defaults)
        settings.defaults_.emplace(Key{std::string(d.section), std::string(d.key)},
                                   std::string(d.defaultText));
    const std::string name = path.filename().string();

    struct stat st {};
    // Only a missing file is created. Any other stat failure goes on to the read below, so a file
    // that exists but cannot be reached is not overwritten.
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        if (writeFileAtomically(path, defaultFileText(defaults)))
            console(name + ": not found; wrote " + path.string() + " with the defaults");
        else
            console(name + ": cannot write " + path.string() + " (" + std::strerror(errno) +
                    "); using the defaults");
        // fromFile_ is still empty, so isSetInFile() answers false for the whole table in this
        // run, even though the new file names those keys.
        return settings;
    }
    auto text = readWholeFile(path);
    if (!text) {
        console(name + ": cannot read " + path.string() + " (" + std::strerror(errno) +
                "); using the defaults");
        return settings;
    }

    std::string section;
    int lineNumber = 0;
    std::string_view rest = *text;
    // Some editors begin a UTF-8 file with a byte-order mark.
    if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
    ConsoleTally complaints(name);
    while (!rest.empty()) {
        std::size_t newline = rest.find('\n');
        std::string_view raw = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
        // Counted before blank and comment lines are skipped, so the number matches the one an
        // editor shows.
        ++lineNumber;
        std::string_view line = trim(raw);
        if (line.empty() || line.front() == '#') continue;
        const std::string where = name + " line " + std::to_string(lineNumber) + ": ";

        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 3) {
                complaints.complain(where + "cannot read " + quote(line) + "; ignored");
                section.clear();  // the keys below it belong to no known section
                continue;
            }
            section = std::string(trim(line.substr(1, line.size() - 2)));
            continue;
        }
        // The first equals sign splits the line: `a = b=c` has the value `b=c`. A # after a value
        // belongs to it, so `width = 5 # wide` is no whole number to integer().
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            complaints.complain(where + "not a `key = value` line; ignored");
            continue;
        }
        std::string key(trim(line.substr(0, equals)));
        std::string value(trim(line.substr(equals + 1)));
        if (!settings.findDefault(section, key)) {
            complaints.complain(where + "unknown setting [" + escape(section) + "] " + escape(key) +
                                "; ignored");
            continue;
        }
        auto [it, inserted] = settings.fromFile_.insert_or_assign({section, key}, value);
        if (!inserted)
            complaints.complain(where + "[" + section + "] " + key +
                                " set again; the last one counts");
    }
    return settings;
}

const std::string* Settings::findDefault(std::string_view section, std::string_view key) const {
    auto it = defaults_.find(Key{std::string(section), std::string(key)});
    return it == defaults_.end() ? nullptr : &it->second;
}

void Settings::warnOnce(const Key& key, const std::string& line) const {
    // The key alone decides, not the message: once text() has reported an unknown key, integer()
    // stays silent about it.
    if (warned_.insert(key).second) console(line);
}

bool Settings::isSetInFile(std::string_view section, std::string_view key) const {
    return fromFile_.count({std::string(section), std::string(key)}) > 0;
}

std::string Settings::text(std::string_view section, std::string_view key) const {
    Key id{std::string(section), std::string(key)};
    // An empty value counts as set: `name =` in the file gives empty text, not the default.
    if (auto it = fromFile_.find(id); it != fromFile_.end()) return it->second;
    if (const std::string* d = findDefault(section, key)) return *d;
    warnOnce(id, "settings: no setting [" + id.first + "] " + id.second + " is known");
    return {};
}

int Settings::integer(std::string_view section, std::string_view key, int minValue,
                      int maxValue) const {
    Key id{std::string(section), std::string(key)};
    const std::string* d = findDefault(section, key);
    if (!d) {
        warnOnce(id, "settings: no setting [" + id.first + "] " + id.second + " is known");
        return minValue;
    }
    auto fallback = parseInt(*d);
    // The table's own default must pass the same range. With 30 to 240 and a default of "60", a
    // file value of 500 gives 60; were the default "20", it would give 30, the minimum.
    int defaultValue =
        fallback && *fallback >= minValue && *fallback <= maxValue ? *fallback : minValue;
    auto it = fromFile_.find(id);
    if (it == fromFile_.end()) return defaultValue;
    auto value = parseInt(it->second);
    if (value && *value >= minValue && *value <= maxValue) return *value;
    warnOnce(id, path_.filename().string() + ": [" + id.first + "] " + id.second + " = " +
                     quote(it->second) + " is not a whole number from " + std::to_string(minValue) +
                     " to " + std::to_string(maxValue) + "; using " + std::to_string(defaultValue));
    return defaultValue;
}

}  // namespace engine
