// Extracting zip and tar (ustar) archives from outside (the HD pack) without trusting them.
//
// The archive is read twice: first every entry is listed, so that a broken or truncated archive
// is found before anything is written; then only the planned entries are written. An entry is
// written only when it is a regular file, its name is safe and the caller accepts it. Safe
// means: relative, no ".." part, no backslash or control character, so it lands inside the
// destination, flat or in a subfolder. Links, devices and the like are never written, and no
// link found in the destination is followed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// An entry that was not written because it is unsafe, with why.
struct RefusedEntry {
    std::string name;    // as the archive gives it
    std::string reason;  // e.g. "leads out of the folder"
};

struct ArchiveResult {
    // True when the archive was read to its end and every planned entry was written. Refused
    // entries do not make it false.
    bool ok = false;
    // Why not, when not ok.
    std::string error;
    // The names written, relative to the destination ("trax1_01.jpg", "sub/a.jpg"), in archive
    // order. After a failure, what was written before it.
    std::vector<std::string> extracted;
    // Unsafe entries, not written; each also gets a console line.
    std::vector<RefusedEntry> refused;
};

// Largest total of bytes that one extraction writes, in bytes; past it the extraction fails,
// so that a small archive cannot fill the disk. Default 1 GiB.
inline constexpr std::uint64_t kDefaultArchiveMaxBytes = std::uint64_t{1} << 30;

// Extracts the zip or tar archive `archivePath` into `destinationDir` (made when missing).
// `accept` gets each safe regular file's name (relative, "./" taken off) and says whether to
// write it; a null `accept` takes every one. Entries it declines are skipped without a note.
// A file of the same name in the destination is replaced. Blocks until done.
ArchiveResult extractArchive(const std::filesystem::path& archivePath,
                             const std::filesystem::path& destinationDir,
                             const std::function<bool(const std::string& name)>& accept,
                             std::uint64_t maxTotalBytes = kDefaultArchiveMaxBytes);

}  // namespace engine
