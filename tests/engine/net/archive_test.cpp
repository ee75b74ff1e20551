/*
 * Builds small zip and tar archives with libarchive and unpacks them again through
 * `extractArchive`, then compares its result and the folders on disk with what is expected.
 * Entries go through `writeArchive` into a temporary folder that holds both the destination and a
 * sibling folder which has to stay untouched. Hostile names, links and devices have to be refused
 * one by one while the other entries are still written. Damaged or oversized archives have to fail
 * as a whole.
 */
#include "engine/net/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

namespace engine {
namespace {

namespace fs = std::filesystem;

enum class Format { zip, tar };

struct Entry {
    std::string name;
    unsigned type = AE_IFREG;
    std::string data;  // regular files
    std::string link;  // symlink target, or the entry a hard link repeats
    bool hardlink = false;
};

Entry file(std::string name, std::string data) {
    return {std::move(name), AE_IFREG, std::move(data), {}, false};
}
Entry folder(std::string name) {
    return {std::move(name), AE_IFDIR, {}, {}, false};
}
Entry symlink(std::string name, std::string target) {
    return {std::move(name), AE_IFLNK, {}, std::move(target), false};
}
// A hard link has no file type of its own in libarchive: it is a regular entry with a link target
// set, so the flag has to tell it apart from `file`.
Entry hardlink(std::string name, std::string target) {
    return {std::move(name), AE_IFREG, {}, std::move(target), true};
}
Entry device(std::string name) {
    return {std::move(name), AE_IFCHR, {}, {}, false};
}

// Builds an archive the way an outside tool would, names taken as they stand.
void writeArchive(const fs::path& path, Format format, const std::vector<Entry>& entries) {
    // The assertions below end only this helper, not the test that called it. The caller then goes
    // on with an unfinished archive, so the first failure reported is the one to look at.
    archive* a = archive_write_new();
    ASSERT_EQ(
        format == Format::zip ? archive_write_set_format_zip(a) : archive_write_set_format_ustar(a),
        ARCHIVE_OK);
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, 0644);
        if (e.hardlink)
            archive_entry_set_hardlink(entry, e.link.c_str());
        else if (e.type == AE_IFLNK)
            archive_entry_set_symlink(entry, e.link.c_str());
        if (e.type == AE_IFCHR) archive_entry_set_rdev(entry, makedev(1, 3));
        // Only regular files announce a size. Folders, links and devices have no data after their
        // header, and a wrong size here would make a reader take the next header for file
        // contents.
        archive_entry_set_size(
            entry, e.type == AE_IFREG && !e.hardlink ? static_cast<la_int64_t>(e.data.size()) : 0);
        // libarchive's codes fall as they get worse (ok is 0, a warning is below it, failures
        // lower still), so this lets a warning about an odd name pass and stops at real failures.
        ASSERT_GE(archive_write_header(a, entry), ARCHIVE_WARN)
            << e.name << ": " << archive_error_string(a);
        if (!e.data.empty()) archive_write_data(a, e.data.data(), e.data.size());
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive, which for a zip includes its central directory, so it
    // has to happen before the file is read or cut.
    archive_write_close(a);
    archive_write_free(a);
}

// A file that cannot be opened gives an empty string rather than an error, so comparing with
// non-empty contents also proves that the file exists.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Everything under `dir`, as relative names, links not followed.
std::set<std::string> tree(const fs::path& dir) {
    // The iterator throws when `dir` does not exist, so a check for an empty tree also needs the
    // folder itself to be there.
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        names.insert(fs::relative(e.path(), dir).string());
    return names;
}

// `outside` sits beside `destination`, so the entry name "../outside/x" really leads there and an
// escape would show up as a file in it.
class ArchiveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/drovik-archive-XXXXXX";
        // `mkdtemp` writes the chosen name over the X's, which is why the pattern is a local array
        // and not a string literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        base = pattern;
        destination = base / "documents";
        outside = base / "outside";
        fs::create_directories(destination);
        fs::create_directories(outside);
    }
    void TearDown() override { fs::remove_all(base); }

    fs::path base, destination, outside;
};

// The links, devices and escaping names in the test also end in ".jpg", so they pass this filter
// and are refused for what they are, not for their names.
bool jpegOnly(const std::string& name) {
    return name.ends_with(".jpg");
}

TEST_F(ArchiveTest, WritesSafeAcceptedFilesAndRefusesTheRest) {
    for (Format format : {Format::zip, Format::tar}) {
        SCOPED_TRACE(format == Format::zip ? "zip" : "tar");
        // Removing the folder also makes `extractArchive` create it, and keeps the zip round from
        // leaving files that the tar round would trip over.
        fs::remove_all(destination);
        std::vector<Entry> entries = {
            file("trax1_01.jpg", "tile one"),
            folder("sub/"),
            file("sub/trax1_02.jpg", "tile two"),
            file("./trax1_03.jpg", "tile three"),
            file("readme.txt", "not wanted"),
            file("../outside/evil.jpg", "escaped"),
            file("sub/../../outside/evil2.jpg", "escaped"),
            file((outside / "absolute.jpg").string(), "absolute"),
            symlink("link.jpg", outside.string()),
            file("trax1_01.jpg", "second copy"),
        };
        // Refused entries are listed under the name stored in the archive. "trax1_01.jpg" is both
        // extracted and refused: the first copy is written, the second is turned down. From
        // `destination`, "sub/../../outside/evil2.jpg" climbs to `base` and ends in `outside`.
        std::set<std::string> expectRefused = {"../outside/evil.jpg", "sub/../../outside/evil2.jpg",
                                               (outside / "absolute.jpg").string(), "link.jpg",
                                               "trax1_01.jpg"};
        // The hard link is refused even though its target is a file that was just extracted into
        // the destination.
        if (format == Format::tar) {
            entries.push_back(hardlink("hard.jpg", "trax1_01.jpg"));
            entries.push_back(device("device.jpg"));
            expectRefused.insert({"hard.jpg", "device.jpg"});
        }
        const fs::path archivePath = base / "pack.archive";
        writeArchive(archivePath, format, entries);

        ArchiveResult result = extractArchive(archivePath, destination, jpegOnly);

        EXPECT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.extracted,
                  (std::vector<std::string>{"trax1_01.jpg", "sub/trax1_02.jpg", "trax1_03.jpg"}));
        // The set makes the order of refusals irrelevant. "readme.txt" is in neither list: a name
        // the filter turns down is skipped, not refused.
        std::set<std::string> refused;
        for (const auto& r : result.refused) {
            refused.insert(r.name);
            EXPECT_NE(r.reason, "") << r.name;
        }
        EXPECT_EQ(refused, expectRefused);
        EXPECT_EQ(tree(destination), (std::set<std::string>{"trax1_01.jpg", "sub",
                                                            "sub/trax1_02.jpg", "trax1_03.jpg"}));
        EXPECT_EQ(readFile(destination / "trax1_01.jpg"), "tile one");
        EXPECT_EQ(readFile(destination / "sub/trax1_02.jpg"), "tile two");
        EXPECT_TRUE(tree(outside).empty());
    }
}

// The entry names are harmless here; the danger lies in links already present in the destination.
// One stands for a parent folder, the other for the file itself, and both entries have to be
// refused while "b.jpg" is still written.
TEST_F(ArchiveTest, NeverWritesThroughALinkInTheDestination) {
    fs::create_directory_symlink(outside, destination / "sub");
    { std::ofstream(outside / "target.jpg") << "keep me"; }
    fs::create_symlink(outside / "target.jpg", destination / "pointer.jpg");
    const fs::path archivePath = base / "pack.tar";
    writeArchive(archivePath, Format::tar,
                 {file("sub/a.jpg", "through the folder link"),
                  file("pointer.jpg", "through the file link"), file("b.jpg", "fine")});

    ArchiveResult result = extractArchive(archivePath, destination, nullptr);

    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.extracted, std::vector<std::string>{"b.jpg"});
    ASSERT_EQ(result.refused.size(), 2u);
    EXPECT_EQ(tree(outside), std::set<std::string>{"target.jpg"});
    EXPECT_EQ(readFile(outside / "target.jpg"), "keep me");
}

TEST_F(ArchiveTest, BrokenArchiveFailsBeforeWritingAndOversizedOneStops) {
    // Incompressible, so that cutting the archive cuts into the entries.
    std::string big(64 * 1024, '\0');
    // The fixed seed gives the same bytes on every run, so the cuts below land in the same place.
    std::mt19937 draw(3);
    for (auto& b : big) b = static_cast<char>(draw());
    const std::vector<Entry> entries = {file("a.jpg", big), file("b.jpg", big)};
    struct Case {
        const char* what;
        Format format;
        bool truncate;
        std::uint64_t limitBytes;
    } cases[] = {
        {"truncated tar", Format::tar, true, kDefaultArchiveMaxBytes},
        {"truncated zip", Format::zip, true, kDefaultArchiveMaxBytes},
        {"more than the limit", Format::tar, false, 100 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(destination);
        const fs::path archivePath = base / "pack.archive";
        writeArchive(archivePath, c.format, entries);
        // The tar has two entries of 512 + 65,536 bytes and a 1,024 byte end, 133,120 in all.
        // Three quarters is 99,840, which keeps "a.jpg" whole and cuts into "b.jpg". The zip loses
        // the directory at its end.
        if (c.truncate) fs::resize_file(archivePath, fs::file_size(archivePath) * 3 / 4);

        ArchiveResult result = extractArchive(archivePath, destination, nullptr, c.limitBytes);

        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error, "");
        // With the limit of 102,400 bytes "a.jpg" (65,536) still fits and "b.jpg" would bring the
        // total to 131,072. Whether "a.jpg" stays behind is left open.
        EXPECT_FALSE(fs::exists(destination / "b.jpg"));
        // A broken archive is found while listing, before anything is written.
        if (c.truncate) {
            EXPECT_TRUE(tree(destination).empty());
        }
    }

    // Not an archive at all, and no file.
    { std::ofstream(base / "page.html") << "<html>404 Not Found</html>"; }
    for (const fs::path& path : {base / "page.html", base / "missing.zip"}) {
        ArchiveResult result = extractArchive(path, destination, nullptr);
        EXPECT_FALSE(result.ok) << path;
        EXPECT_NE(result.error, "") << path;
    }
}

}  // namespace
}  // namespace engine
