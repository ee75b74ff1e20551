/*
 * Runs Settings::load() on a real file in a fresh temporary directory and checks two things side
 * by side: the values it hands back and the lines it prints. The fixture only names the file; a
 * test then writes bytes to it, puts a directory in its place or leaves it absent before loading.
 * Defaults come from one shared table. A ConsoleCapture has to be alive before load() runs,
 * because complaints about the file are printed while it is read.
 */
#include "engine/store/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/console.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// The last column is written to a new file as a `#` line above the key. Edge cases the tests lean
// on: consent_url has empty text as its default, and the default of host is no whole number.
constexpr SettingDefault kTable[] = {
    {"server", "host", "127.0.0.1", "Where the server is."},
    {"server", "port", "80", "Its port."},
    {"server", "path", "/drovik/", ""},
    {"adverts", "consent_url", "", "Empty: no look-up."},
    {"adverts", "fill_percent", "100", "0 to 100."},
};

class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "settings-test-XXXXXX").string();
        // mkdtemp() replaces the X's in the buffer it is given, so pattern must be writable and
        // holds the real name only after the call. A failed ASSERT here makes GoogleTest skip the
        // test body.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "settings.ini";
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string readFile() const {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir, file;
};

TEST_F(SettingsTest, AMissingFileIsWrittenWithEveryDefaultAndReadsBackClean) {
    {
        // The block ends this capture before the second load, so the "wrote" line cannot turn up
        // among the lines checked there.
        ConsoleCapture capture;
        Settings settings = Settings::load(file, kTable);
        EXPECT_EQ(settings.text("server", "host"), "127.0.0.1");
        EXPECT_TRUE(capture.contains("wrote"));
    }
    const std::string written = readFile();
    EXPECT_NE(written.find("[server]\n# Where the server is.\nhost = 127.0.0.1\n"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("consent_url =\n"), std::string::npos);

    ConsoleCapture capture;
    Settings again = Settings::load(file, kTable);
    // front() is evaluated only when the check fails, so it is not called on an empty list.
    EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();
    for (const auto& d : kTable) {
        // Comparing text() alone would also pass on plain defaults; isSetInFile() shows that the
        // key was really read back, even the empty consent_url.
        EXPECT_TRUE(again.isSetInFile(d.section, d.key)) << d.key;
        EXPECT_EQ(again.text(d.section, d.key), d.defaultText) << d.key;
    }
    EXPECT_EQ(again.integer("server", "port", 1, 65535), 80);
    EXPECT_EQ(readFile(), written);
}

TEST_F(SettingsTest, TheFileOverridesAndEachFaultFallsBackToItsDefault) {
    const std::string text =
        "# my settings\n"
        "stray = before any section\n"
        "[server]\n"
        "  host =  games.example.org  \r\n"
        "port = eighty\n"
        "this line means nothing\n"
        "colour = red\n"
        "[adverts]\n"
        "fill_percent = 250\n"
        "consent_url = http://example.org/consent?a=1#frag\n"
        "consent_url = http://example.org/second\n"
        "[broken\n"
        "path = /elsewhere/\n";
    // The temporary stream is flushed and closed at the end of this statement, before load() opens
    // the file.
    std::ofstream(file, std::ios::binary) << text;

    ConsoleCapture capture;
    Settings settings = Settings::load(file, kTable);
    EXPECT_EQ(settings.text("server", "host"), "games.example.org");
    EXPECT_EQ(settings.integer("server", "port", 1, 65535), 80);
    // The range comes with the call, not from the table: 250 lies outside 0 to 100, so the default
    // 100 is returned.
    EXPECT_EQ(settings.integer("adverts", "fill_percent", 0, 100), 100);
    EXPECT_EQ(settings.text("adverts", "consent_url"), "http://example.org/second");
    EXPECT_EQ(settings.text("server", "path"), "/drovik/") << "missing from the file";
    EXPECT_FALSE(settings.isSetInFile("server", "path"));

    for (const char* fragment :
         {"line 2: unknown setting [] stray", "line 6: not a `key = value` line",
          "line 7: unknown setting [server] colour", "\"eighty\" is not a whole number",
          "\"250\" is not a whole number from 0 to 100", "line 11: [adverts] consent_url set again",
          "line 12: cannot read \"[broken\"", "line 13: unknown setting [] path"})
        EXPECT_TRUE(capture.contains(fragment)) << fragment;

    // Asking again does not repeat the line; the user's file is left as it was.
    capture.clear();
    settings.integer("server", "port", 1, 65535);
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(readFile(), text);
}

// What the file says is escaped and cut on the console, and a flood of bad lines is summed up.
TEST_F(SettingsTest, AHostileFileGivesShortEscapedLinesAndABomIsSkipped) {
    std::string text = "\xEF\xBB\xBF[server]\nport = 8080\n";
    text += std::string(1 << 20, 'k') + " = 1\n";
    text += "\x1b[2J = 2\n";
    text += "host = \x1b]0;gone\x07\n";
    for (int n = 0; n < 200000; ++n) text += "nonsense\n";
    std::ofstream(file, std::ios::binary) << text;

    ConsoleCapture capture;
    Settings settings = Settings::load(file, kTable);
    EXPECT_EQ(settings.integer("server", "port", 1, 65535), 8080) << "after the byte-order mark";
    EXPECT_EQ(settings.integer("server", "host", 1, 65535), 1);
    // kShown complaints from load(), one line summing up the rest and one for host read as a
    // number make kShown + 2. The 200002 below are two unknown keys plus 200000 nonsense lines.
    ASSERT_EQ(capture.lines().size(), ConsoleTally::kShown + 2u);
    EXPECT_NE(capture.lines()[0].find("line 3: unknown setting [server] kkk"), std::string::npos);
    EXPECT_NE(capture.lines()[0].find("... (1048576 bytes)"), std::string::npos);
    EXPECT_LT(capture.lines()[0].size(), 200u);
    EXPECT_TRUE(capture.contains("line 4: unknown setting [server] \\x1b[2J; ignored"));
    EXPECT_TRUE(capture.contains("more complaints not shown (200002 in all)"));
    EXPECT_TRUE(capture.contains("host = \"\\x1b]0;gone\\x07\" is not a whole number"));
    for (const auto& line : capture.lines())
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
}

TEST_F(SettingsTest, AnUnreadableFileGivesTheDefaultsAndIsNotReplaced) {
    // A directory under the file's name exists but cannot be read as a file, so load() must not
    // take it for a missing file and write the defaults there.
    fs::create_directory(file);
    ConsoleCapture capture;
    Settings settings = Settings::load(file, kTable);
    EXPECT_TRUE(capture.contains("cannot read"));
    EXPECT_EQ(settings.integer("server", "port", 1, 65535), 80);
    EXPECT_TRUE(fs::is_directory(file));

    capture.clear();
    // A key outside the table has no default to fall back on, hence empty text and a line on the
    // console.
    EXPECT_EQ(settings.text("server", "nonsense"), "");
    EXPECT_TRUE(capture.contains("no setting [server] nonsense"));
}

}  // namespace
}  // namespace engine
