// Files of the game: the documents directory (kept between runs), a temporary directory private
// to the user, and the read-only resources the app ships.
//
// Names given by game code are checked before they touch the disk: a name is relative, not empty,
// and has no ".." part, so nothing outside the three directories is reached. Whole-file writes go
// to a temporary file beside the target that is renamed over it, so a crash leaves either the old
// file or the new one, never half of one.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class Dir { Documents, Temporary, Resources };

class Files {
  public:
    // `documentsDir` is created when missing. The temporary directory is
    // `<temporaryParent>/drovik-racing-<uid>`, made private to the user (mode 0700);
    // an empty `temporaryParent` means $TMPDIR, else /tmp.
    Files(std::filesystem::path documentsDir, std::filesystem::path resourceDir,
          std::filesystem::path temporaryParent = {});

    const std::filesystem::path& dir(Dir dir) const;

    // The full path of `name` in `dir`, or an empty path (and a console line) when the name is
    // empty, absolute or has a ".." part. Subfolders ("images/car.png") are allowed.
    std::filesystem::path path(std::string_view name, Dir dir) const;

    // The whole content of a regular file; nothing (and a console line) when it cannot be read.
    std::optional<std::string> read(std::string_view name, Dir dir) const;
    // Replaces the file whole, creating missing subfolders. Resources are read-only.
    // False (and a console line) on failure; the old file is then left as it was.
    bool write(std::string_view name, std::string_view bytes, Dir dir) const;
    // True when the file is gone afterwards (also when it never existed).
    bool remove(std::string_view name, Dir dir) const;

    // True when the named regular file in `dir` opens for reading; it is closed again at once.
    // A name that is empty or contains "/" or ".." is false. Never reports anything.
    bool doesFileExist(std::string_view name, Dir dir = Dir::Temporary) const;

  private:
    std::filesystem::path documents_;
    std::filesystem::path temporary_;
    std::filesystem::path resources_;
};

// $XDG_DATA_HOME/drovik-racing when XDG_DATA_HOME is an absolute path, else
// ~/.local/share/drovik-racing. Only computes the path; Files creates it.
std::filesystem::path defaultDocumentsDir();

// Returns `<parent>/drovik-racing-<uid>` after making sure it is a real directory owned by this
// user with no access for anyone else. An existing one that fails the check is left alone (it may
// be someone else's) and a fresh private directory `<parent>/drovik-racing-<uid>-XXXXXX` is made
// instead, with a console line.
std::filesystem::path privateTemporaryDir(const std::filesystem::path& parent);

// Whole-file helpers on full paths, shared with the store's settings file.
// Reads only regular files (a FIFO or a directory is refused, never waited on).
std::optional<std::string> readWholeFile(const std::filesystem::path& path);
// Writes `<path>.tmp-<pid>-<n>`, flushes it to disk, renames it over `path`, then flushes the
// directory. Missing parent directories are created.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);
// Opens `path` empty for writing and reading ("w+"), never through a symbolic link: a link in
// its place is removed first, so whatever it points to is left as it was. Null, with errno set,
// when it cannot be opened. For files written piece by piece, such as a recording.
std::FILE* openFreshFile(const std::filesystem::path& path);

}  // namespace engine
