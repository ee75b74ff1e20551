/*
 * Runs a Files object over three directories inside a fresh temporary root and checks the result
 * on the real file system as well as through Files itself. At the start only resources exists;
 * docs and tmp are left for Files or the test to create. Tests that expect or forbid console
 * messages open a ConsoleCapture before the calls they watch. The last test stands apart: it
 * changes environment variables of the whole process and puts them back.
 */
#include "engine/store/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/console.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string, and
        // root can be taken from pattern only after the call.
        std::string pattern = (fs::temp_directory_path() / "files-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fs::create_directories(root / "resources");
    }
    void TearDown() override { fs::remove_all(root); }

    Files makeFiles() const { return Files(root / "docs", root / "resources", root / "tmp"); }
    // The name ends in the effective user id, which also owns new files, so two users sharing one
    // tmp get different directories.
    fs::path usualTemporary() const {
        return root / "tmp" / ("drovik-racing-" + std::to_string(geteuid()));
    }
    static void touch(const fs::path& path, const std::string& bytes = "x") {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    fs::path root;
};

TEST_F(FilesTest, TheTemporaryDirectoryIsPrivateToTheUser) {
    fs::create_directories(root / "tmp");
    Files files = makeFiles();
    EXPECT_EQ(files.dir(Dir::Temporary), usualTemporary());
    struct stat st {};
    ASSERT_EQ(lstat(usualTemporary().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_TRUE(fs::is_directory(root / "docs"));
}

TEST_F(FilesTest, ATemporaryDirectoryThatIsNotOursIsLeftAloneAndAnotherIsUsed) {
    struct Case {
        const char* name;
        std::function<bool(const fs::path&)> plant;  // false: cannot be set up here
    };
    const Case cases[] = {
        {"open to everyone",
         [](const fs::path& p) {
             fs::create_directory(p);
             // The explicit chmod is needed because the umask trims the mode at creation: with
             // 022, a directory asked for as 0777 comes out as 0755.
             return chmod(p.c_str(), 0777) == 0;
         }},
        {"a symlink to a directory",
         [this](const fs::path& p) {
             fs::create_directories(root / "elsewhere");
             fs::create_directory_symlink(root / "elsewhere", p);
             return true;
         }},
        {"a plain file", [](const fs::path& p) { return touch(p), true; }},
        {"owned by someone else",
         [](const fs::path& p) {
             fs::create_directory(p);
             // Mode 0700 is right, so the owner is the one thing that differs. For users other
             // than root the && below stops before chown and the case is skipped.
             chmod(p.c_str(), 0700);
             return geteuid() == 0 && chown(p.c_str(), 4242, 4242) == 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The planted entry and the replacement directory of the previous case would otherwise
        // still be there.
        fs::remove_all(root / "tmp");
        fs::create_directories(root / "tmp");
        if (!c.plant(usualTemporary())) continue;  // chown needs root
        // symlink_status looks at the link itself, so replacing the planted symlink with a
        // directory would show up as a changed type.
        const auto before = fs::symlink_status(usualTemporary()).type();

        ConsoleCapture capture;
        Files files = makeFiles();
        const fs::path used = files.dir(Dir::Temporary);
        EXPECT_TRUE(capture.contains("is not usable"));
        EXPECT_NE(used, usualTemporary());
        EXPECT_EQ(used.parent_path(), root / "tmp");
        struct stat st {};
        ASSERT_EQ(lstat(used.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(fs::symlink_status(usualTemporary()).type(), before);
        EXPECT_TRUE(files.write("banner.png", "png", Dir::Temporary));
        EXPECT_TRUE(fs::exists(used / "banner.png"));
    }
}

TEST_F(FilesTest, WritesReplaceTheWholeFileAndLeaveNothingBehind) {
    Files files = makeFiles();
    EXPECT_TRUE(files.write("data.txt", "a long first version", Dir::Documents));
    EXPECT_TRUE(files.write("data.txt", "short", Dir::Documents));
    EXPECT_EQ(files.read("data.txt", Dir::Documents), std::optional<std::string>("short"));
    // The length 5 counts the zero byte, 0x89 and PNG; without it the string would end at the
    // leading zero. The hd directory doesn't exist yet, so write has to create it.
    EXPECT_TRUE(files.write("hd/tile1.png", std::string("\0\x89PNG", 5), Dir::Documents));
    EXPECT_EQ(files.read("hd/tile1.png", Dir::Documents)->size(), 5u);

    int entries = 0;
    // The walk counts directories as well as files, so one leftover intermediate file would raise
    // the count to 4.
    for (const auto& entry : fs::recursive_directory_iterator(root / "docs")) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 3) << "data.txt, hd/ and hd/tile1.png only";

    ConsoleCapture capture;
    EXPECT_FALSE(files.write("images/car.png", "x", Dir::Resources));
    EXPECT_FALSE(files.read("missing.txt", Dir::Documents));
    EXPECT_FALSE(files.write("hd", "a directory is in the way", Dir::Documents));
    EXPECT_TRUE(fs::is_directory(root / "docs/hd"));
    EXPECT_EQ(capture.lines().size(), 3u);

    EXPECT_TRUE(files.remove("data.txt", Dir::Documents));
    EXPECT_TRUE(files.remove("data.txt", Dir::Documents));
    EXPECT_FALSE(fs::exists(root / "docs/data.txt"));
}

TEST_F(FilesTest, NamesReachingOutOfTheDirectoriesAreRefused) {
    Files files = makeFiles();
    // The target really exists, so a failed read of ../secret comes from the refusal and not from
    // a missing file.
    touch(root / "secret");
    for (const char* name : {"", "../secret", "/etc/passwd", "hd/../../secret", ".."}) {
        SCOPED_TRACE(name);
        ConsoleCapture capture;
        EXPECT_TRUE(files.path(name, Dir::Documents).empty());
        EXPECT_FALSE(files.read(name, Dir::Documents));
        EXPECT_FALSE(files.write(name, "x", Dir::Documents));
        EXPECT_TRUE(capture.contains("refused the file name"));
    }
    EXPECT_EQ(files.path("images/car.png", Dir::Resources), root / "resources/images/car.png");
    // For path(), two dots matter as a whole path component; inside a name they are ordinary
    // characters.
    EXPECT_EQ(files.path("a..b.png", Dir::Documents), root / "docs/a..b.png");
}

TEST_F(FilesTest, DoesFileExistOnlyForAReadableFileAndNeverReports) {
    Files files = makeFiles();
    const fs::path temporary = files.dir(Dir::Temporary);
    touch(temporary / "banner.png");
    touch(root / "docs/is_eu.json");
    fs::create_directories(temporary / "sub");
    touch(temporary / "sub/file");
    touch(temporary / "a..b");
    // Opening a pipe for reading normally blocks until a writer appears, so a check that simply
    // opened the file would hang here instead of answering false.
    ASSERT_EQ(mkfifo((temporary / "pipe").c_str(), 0600), 0);

    // Rows one and four show that the default directory is Temporary: banner.png is found there,
    // is_eu.json in docs isn't. Both sub/file and a..b exist on disk yet must give false, so this
    // call is stricter about names than path(), which accepts images/car.png and a..b.png.
    struct Case {
        const char* name;
        std::optional<Dir> dir;  // none: the default directory
        bool exists;
    } cases[] = {
        {"banner.png", std::nullopt, true},   {"banner.png", Dir::Temporary, true},
        {"is_eu.json", Dir::Documents, true}, {"is_eu.json", std::nullopt, false},
        {"missing.png", std::nullopt, false}, {"", std::nullopt, false},
        {"sub/file", std::nullopt, false},    {"sub", std::nullopt, false},
        {"..", std::nullopt, false},          {"a..b", std::nullopt, false},
        {"pipe", std::nullopt, false},
    };
    ConsoleCapture capture;
    for (const auto& c : cases) {
        bool exists = c.dir ? files.doesFileExist(c.name, *c.dir) : files.doesFileExist(c.name);
        EXPECT_EQ(exists, c.exists) << c.name;
    }
    EXPECT_TRUE(capture.lines().empty());
}

TEST(DefaultDocumentsDir, FollowsXdgDataHomeElseHome) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // The values are copied because setenv may invalidate what getenv returned. Afterwards the old
    // pointers serve just for their null check, which keeps an unset variable apart from an empty
    // one.
    const std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";

    setenv("HOME", "/home/player", 1);
    setenv("XDG_DATA_HOME", "/data/player", 1);
    EXPECT_EQ(defaultDocumentsDir(), fs::path("/data/player/drovik-racing"));
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(defaultDocumentsDir(), fs::path("/home/player/.local/share/drovik-racing"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(defaultDocumentsDir(), fs::path("/home/player/.local/share/drovik-racing"));

    oldXdg ? setenv("XDG_DATA_HOME", savedXdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
}  // namespace engine
