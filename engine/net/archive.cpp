// libarchive reads the archive and its disk writer creates the files, with its SECURE_SYMLINKS
// and SECURE_NODOTDOT guards on. The checks here come on top: the entry name is judged before
// libarchive sees it (it is then rewritten to a full path under the canonical destination,
// which is why libarchive's own absolute-path guard cannot be used and the check is done here),
// and the destination is looked at with lstat right before each write.
#include "engine/net/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

#include "engine/core/console.h"

namespace engine {

namespace {

using ReaderPtr = std::unique_ptr<archive, decltype(&archive_read_free)>;
using WriterPtr = std::unique_ptr<archive, decltype(&archive_write_free)>;

std::string archiveError(archive* a, const std::string& fallback) {
    const char* text = archive_error_string(a);
    return text && *text ? text : fallback;
}

ReaderPtr openReader(const std::filesystem::path& path, std::string& error) {
    ReaderPtr reader(archive_read_new(), &archive_read_free);
    if (!reader) {
        error = "out of memory";
        return reader;
    }
    // Only the two container formats the game uses, and no decompression filters: some of
    // libarchive's filters would start outside programs. A zip is read by its central
    // directory, so that one cut short is refused rather than read as far as it goes.
    archive_read_support_format_zip_seekable(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_filename(reader.get(), path.c_str(), 64 * 1024) != ARCHIVE_OK) {
        error = archiveError(reader.get(), "cannot open " + path.string());
        reader.reset();
    }
    return reader;
}

std::string entryName(archive_entry* entry) {
    const char* name = archive_entry_pathname(entry);
    if (!name) name = archive_entry_pathname_utf8(entry);
    return name ? name : "";
}

// The entry's name as a clean relative path, or why it is unsafe.
struct CleanName {
    std::string name;
    std::string unsafe;
};

CleanName cleanName(const std::string& raw) {
    if (raw.empty()) return {{}, "has no name"};
    if (raw.front() == '/') return {{}, "absolute path"};
    std::string clean;
    std::size_t at = 0;
    while (at <= raw.size()) {
        std::size_t end = raw.find('/', at);
        if (end == std::string::npos) end = raw.size();
        std::string_view part(raw.data() + at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return {{}, "leads out of the folder"};
        for (unsigned char c : part) {
            if (c == '\\') return {{}, "backslash in the name"};
            if (c < 0x20 || c == 0x7f) return {{}, "control character in the name"};
        }
        if (!clean.empty()) clean += '/';
        clean += part;
    }
    if (clean.empty()) return {{}, "has no name"};
    return {clean, {}};
}

// Why the file at `relative` under `root` must not be written now, or nothing: no part of the
// way may be a link, the folders on the way must be folders, and what already lies at the end
// must be a regular file.
std::optional<std::string> blockedInDestination(const std::filesystem::path& root,
                                                const std::string& relative) {
    std::filesystem::path path = root;
    std::filesystem::path parts(relative);
    auto last = std::prev(parts.end());
    for (auto it = parts.begin(); it != parts.end(); ++it) {
        path /= *it;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT) return std::nullopt;  // the rest is made fresh
            return "cannot look at " + path.string();
        }
        if (S_ISLNK(info.st_mode)) return "a link in the destination is in the way";
        if (it != last && !S_ISDIR(info.st_mode)) return "a file in the destination is in the way";
        if (it == last && !S_ISREG(info.st_mode))
            return "something other than a file is in the way";
    }
    return std::nullopt;
}

struct Planned {
    std::string raw;
    std::string name;  // empty: not written
};

}  // namespace

ArchiveResult extractArchive(const std::filesystem::path& archivePath,
                             const std::filesystem::path& destinationDir,
                             const std::function<bool(const std::string& name)>& accept,
                             std::uint64_t maxTotalBytes) {
    ArchiveResult result;
    const std::string label = "Archive " + archivePath.filename().string();
    auto fail = [&](std::string why) {
        result.ok = false;
        result.error = std::move(why);
        console(label + ": " + result.error);
        return result;
    };
    auto refuse = [&](const std::string& raw, std::string reason) {
        console(label + ": refused " + quote(raw) + " (" + reason + ")");
        result.refused.push_back({raw, std::move(reason)});
    };

    std::error_code code;
    std::filesystem::create_directories(destinationDir, code);
    std::filesystem::path root = std::filesystem::canonical(destinationDir, code);
    if (code) return fail("cannot use the folder " + destinationDir.string());

    // Pass 1: list everything and decide, before anything is written.
    std::vector<Planned> plan;
    {
        std::string error;
        ReaderPtr reader = openReader(archivePath, error);
        if (!reader) return fail(error);
        std::set<std::string> seen;
        archive_entry* entry = nullptr;
        for (;;) {
            int status = archive_read_next_header(reader.get(), &entry);
            if (status == ARCHIVE_EOF) break;
            if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
                return fail(archiveError(reader.get(), "broken archive"));
            Planned planned{entryName(entry), {}};
            CleanName clean = cleanName(planned.raw);
            mode_t type = archive_entry_filetype(entry);
            if (!clean.unsafe.empty()) {
                if (type != AE_IFDIR || clean.unsafe != "has no name")
                    refuse(planned.raw, clean.unsafe);
            } else if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) ||
                       type == AE_IFLNK) {
                refuse(planned.raw, "link entry");
            } else if (type == AE_IFDIR) {
                // Folders are made as the files in them need them.
            } else if (type != AE_IFREG) {
                refuse(planned.raw, "not a regular file");
            } else if (archive_entry_is_encrypted(entry)) {
                refuse(planned.raw, "encrypted entry");
            } else if (!seen.insert(clean.name).second) {
                refuse(planned.raw, "duplicate entry");
            } else if (!accept || accept(clean.name)) {
                planned.name = clean.name;
            }
            plan.push_back(std::move(planned));
            if (archive_read_data_skip(reader.get()) != ARCHIVE_OK)
                return fail(archiveError(reader.get(), "broken archive"));
        }
    }

    // Pass 2: write the planned entries.
    std::string error;
    ReaderPtr reader = openReader(archivePath, error);
    if (!reader) return fail(error);
    WriterPtr writer(archive_write_disk_new(), &archive_write_free);
    if (!writer) return fail("out of memory");
    archive_write_disk_set_options(
        writer.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    std::uint64_t written = 0;
    archive_entry* entry = nullptr;
    for (const Planned& planned : plan) {
        if (archive_read_next_header(reader.get(), &entry) < ARCHIVE_WARN ||
            entryName(entry) != planned.raw)
            return fail("the archive changed while it was read");
        if (planned.name.empty()) continue;
        if (auto blocked = blockedInDestination(root, planned.name)) {
            refuse(planned.raw, *blocked);
            continue;
        }
        std::filesystem::path target = root / planned.name;
        archive_entry_set_pathname(entry, target.c_str());
        archive_entry_set_perm(entry, 0644);
        int status = archive_write_header(writer.get(), entry);
        if (status == ARCHIVE_FAILED) {
            refuse(planned.raw, archiveError(writer.get(), "cannot be written"));
            continue;
        }
        if (status < ARCHIVE_WARN) return fail(archiveError(writer.get(), "cannot write"));

        std::string why;
        for (;;) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            int got = archive_read_data_block(reader.get(), &block, &size, &offset);
            if (got == ARCHIVE_EOF) break;
            if (got < ARCHIVE_WARN) {
                why = archiveError(reader.get(), "broken entry") + " in \"" + planned.raw + "\"";
                break;
            }
            written += size;
            if (written > maxTotalBytes) {
                why = "more than " + std::to_string(maxTotalBytes) + " bytes to unpack";
                break;
            }
            if (archive_write_data_block(writer.get(), block, size, offset) < ARCHIVE_WARN) {
                why = archiveError(writer.get(), "cannot write " + target.string());
                break;
            }
        }
        if (why.empty() && archive_write_finish_entry(writer.get()) < ARCHIVE_WARN)
            why = archiveError(writer.get(), "cannot write " + target.string());
        if (!why.empty()) {
            // No half-written file is left behind under the entry's name.
            archive_write_finish_entry(writer.get());
            ::unlink(target.c_str());
            return fail(why);
        }
        result.extracted.push_back(planned.name);
    }
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return fail(archiveError(writer.get(), "cannot finish writing"));
    result.ok = true;
    return result;
}

}  // namespace engine
