// Settings the user may edit: an ini file of `[section]` and `key = value` lines, with `#`
// comment lines, read once at start-up.
//
// The app gives the table of every known setting with its default; the file only overrides.
// When the file is missing it is written with every default and its comment, so the user sees
// what can be set. An existing file is never rewritten: a value it lacks, cannot be understood
// or is out of range falls back to its default with a console line.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

struct SettingDefault {
    std::string_view section;
    std::string_view key;
    std::string_view defaultText;
    std::string_view comment;  // one line, written above the key in a new file
};

class Settings {
  public:
    // Reads `path`, or writes it with the defaults when it does not exist. An unreadable file,
    // an unparsable line or an unknown key gives a console line; nothing of it is fatal.
    static Settings load(const std::filesystem::path& path,
                         std::span<const SettingDefault> defaults);

    // The file's text for the key, else its default. A key missing from the table gives a
    // console line and empty text.
    std::string text(std::string_view section, std::string_view key) const;
    // The value as a whole number in [minValue, maxValue], else the default (console line).
    int integer(std::string_view section, std::string_view key, int minValue, int maxValue) const;

    // True when the file set this key (as opposed to its default).
    bool isSetInFile(std::string_view section, std::string_view key) const;
    const std::filesystem::path& path() const { return path_; }

    // The file written when none exists.
    static std::string defaultFileText(std::span<const SettingDefault> defaults);

  private:
    using Key = std::pair<std::string, std::string>;  // section, key
    // The default text of a known key, else null.
    const std::string* findDefault(std::string_view section, std::string_view key) const;
    void warnOnce(const Key& key, const std::string& line) const;

    std::filesystem::path path_;
    std::map<Key, std::string> defaults_;  // copied: the table may be a temporary
    std::map<Key, std::string> fromFile_;
    mutable std::set<Key> warned_;  // one console line per bad setting, however often it is read
};

}  // namespace engine
