/*
 * Checks how parseArguments turns a list of arguments and a directory into options. Accepted lists
 * are compared field by field, missing arguments by their defaults, and refused ones by ok() being
 * false and by what the error text mentions. The directory matters for the resources folder looked
 * up in it.
 */
#include "engine/app/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace engine {
namespace {

TEST(Options, GoodValues) {
    // The seed comes as one "--seed=42" argument and the other values as separate ones, so both
    // spellings are covered.
    auto o = parseArguments(
        {"--data-dir", "/tmp/docs", "--window", "1280x720", "--headless", "--frames", "90",
         "--screenshot", "shot.png", "--seed=42", "--input", "in.txt", "--resources", "/opt/res"},
        "/nowhere");
    ASSERT_TRUE(o.ok()) << o.error;
    EXPECT_EQ(o.dataDir, "/tmp/docs");
    EXPECT_EQ(o.windowWidth, 1280);
    EXPECT_EQ(o.windowHeight, 720);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 90);
    EXPECT_EQ(o.screenshotPath, "shot.png");
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.inputPath, "in.txt");
    EXPECT_EQ(o.resourceDir, "/opt/res");

    auto defaults = parseArguments({}, "/nowhere");
    ASSERT_TRUE(defaults.ok());
    EXPECT_EQ(defaults.windowWidth, 960);
    EXPECT_EQ(defaults.windowHeight, 640);
    EXPECT_FALSE(defaults.headless || defaults.frames || defaults.seed);
    // Only checked for being non-empty, since the default depends on the environment; the next
    // test pins that down.
    EXPECT_FALSE(defaults.dataDir.empty());
    EXPECT_EQ(defaults.resourceDir, DROVIK_RESOURCE_DIR);  // no resources/ beside the binary

    // The largest 64-bit value, 2^64 - 1, still fits; one more is among the refused cases below.
    EXPECT_EQ(parseArguments({"--seed", "18446744073709551615"}, "").seed, UINT64_MAX);
}

TEST(Options, DefaultDirectories) {
    auto dir = std::filesystem::temp_directory_path() / "drovik-options-test";
    // The folder must exist before the call, since its presence decides between it and the
    // built-in DROVIK_RESOURCE_DIR.
    std::filesystem::create_directories(dir / "resources");
    EXPECT_EQ(parseArguments({}, dir).resourceDir, dir / "resources");
    std::filesystem::remove_all(dir);

    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied before setenv, which may invalidate the pointer from getenv; after that, saved only
    // tells whether the variable was set.
    std::string keep = saved ? saved : "";
    setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(parseArguments({}, "").dataDir, "/data/home/drovik-racing");
    if (saved)
        setenv("XDG_DATA_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST(Options, BadValuesAreRefusedWithAReason) {
    struct Case {
        std::vector<std::string> args;
        // A part of the error text that must appear, at least the offending argument, so a refusal
        // for some other reason doesn't pass.
        const char* mentions;
    } cases[] = {
        {{"--window", "960"}, "--window"},
        {{"--window", "0x640"}, "--window"},
        {{"--window", "960x-1"}, "--window"},
        {{"--window", "99999x640"}, "--window"},
        {{"--window", "axb"}, "--window"},
        {{"--frames", "0"}, "--frames"},
        {{"--frames", "-5"}, "--frames"},
        {{"--frames", "12abc"}, "--frames"},
        {{"--frames"}, "--frames needs a value"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "18446744073709551616"}, "--seed"},
        {{"--seed", "1.5"}, "--seed"},
        {{"--screenshot", "a.png"}, "--screenshot needs --frames"},
        {{"--data-dir", ""}, "--data-dir"},
        {{"--headless=yes"}, "--headless"},
        {{"--fullscreen"}, "--fullscreen"},
        {{"stray"}, "stray"},
    };
    for (const auto& c : cases) {
        auto o = parseArguments(c.args, "");
        EXPECT_FALSE(o.ok()) << c.args[0];
        EXPECT_NE(o.error.find(c.mentions), std::string::npos) << o.error;
    }
}

}  // namespace
}  // namespace engine
