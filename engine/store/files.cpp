/*
 * Reads, writes, finds and removes the game's files below three base directories, using POSIX
 * calls so that each failure leaves its cause in errno. A Files method first turns a directory and
 * a name into a full path, with an empty path as the sign of refusal, then hands that path to a
 * free helper and prints the errno text if the helper fails. Helpers therefore restore errno after
 * any clean-up call that could overwrite it. The constructor settles the base directories once; an
 * empty temporary directory means temporary files are off for the life of the object.
 */
#include "engine/store/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/console.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

std::string errnoText(int err) {
    return std::strerror(err);
}

// Relative, not empty, no NUL and no ".." part. "." and empty parts are harmless.
bool isSafeRelativeName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    // The system calls take C strings, so a NUL would cut the path short and the file opened would
    // not be the name that was checked.
    if (name.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    // The bound includes size() so that the part after a last slash is tested too. For "a/.." the
    // parts are "a" (0 to 1) and ".." (2 to 4), which is refused; for "a/" the last part starts at
    // 2, is empty, and passes.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

const char* dirLabel(Dir dir) {
    switch (dir) {
        case Dir::Documents:
            return "documents";
        case Dir::Temporary:
            return "temporary";
        case Dir::Resources:
            return "resources";
    }
    return "?";
}

// Opens for reading without ever waiting (a FIFO would block a plain open) and keeps the
// descriptor only for a regular file. Returns -1 otherwise, with errno set.
int openRegularForReading(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        // Set after close(), which may change errno itself.
        errno = err;
        return -1;
    }
    return fd;
}

// write() may take fewer bytes than offered, so the loop drops what was taken and offers the rest.
// Empty input succeeds without a call.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Makes a finished rename durable. Failures are ignored, because the new file is already in place
// by then. An empty path is the parent of a bare file name, so it stands for the current
// directory.
void syncDirectory(const fs::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

fs::path defaultTemporaryParent() {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp && tmp[0] == '/') return tmp;
    return "/tmp";
}

}  // namespace

// An empty file gives an empty string, which is distinct from nullopt. On nullopt errno holds the
// cause, which Files::read prints.
std::optional<std::string> readWholeFile(const fs::path& path) {
    int fd = openRegularForReading(path);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buf[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            errno = err;
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

std::FILE* openFreshFile(const fs::path& path) {
    // O_NOFOLLOW makes open() fail with ELOOP when the last part of the path is a symbolic link;
    // links in the directories before it are still followed.
    const int flags = O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0 && errno == ELOOP) {
        // A link where the file goes: the link goes, the file takes its place.
        if (::unlink(path.c_str()) != 0) return nullptr;
        // O_EXCL makes this fail if something new has appeared at the path since the unlink.
        fd = ::open(path.c_str(), flags | O_EXCL, 0666);
    }
    if (fd < 0) return nullptr;
    // On success the stream owns the descriptor and fclose() closes it; on failure it must be
    // closed here.
    std::FILE* file = ::fdopen(fd, "w+");
    if (!file) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return file;
}

bool writeFileAtomically(const fs::path& path, std::string_view bytes) {
    fs::path parent = path.parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        // The error is dropped here: if the directory is still missing, the open below fails and
        // reports it.
        fs::create_directories(parent, ec);
    }
    // O_EXCL with a numbered name: never write into a file someone else left there.
    fs::path temp;
    int fd = -1;
    // With process id 4242 and target "save.json" the first try is "save.json.tmp-4242-0"; if that
    // exists, "-1" follows, up to "-99". Any error other than a taken name ends the search at
    // once.
    for (int n = 0; n < 100 && fd < 0; ++n) {
        temp = path;
        temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete content.
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    int err = errno;
    // A failed close counts as a failed write, but an earlier error keeps its place in err.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        errno = err;
        return false;
    }
    syncDirectory(parent);
    return true;
}

fs::path defaultDocumentsDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return fs::path(xdg) / "drovik-racing";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return fs::path(home) / ".local/share/drovik-racing";
    // Reached when HOME is unset or not absolute; the account database is asked instead.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return fs::path(pw->pw_dir) / ".local/share/drovik-racing";
    std::error_code ec;
    fs::path here = fs::current_path(ec);
    console("files: no home directory found; keeping the game's documents in " +
            (here / "drovik-racing").string());
    return here / "drovik-racing";
}

fs::path privateTemporaryDir(const fs::path& parentIn) {
    fs::path parent = parentIn.empty() ? defaultTemporaryParent() : parentIn;
    const uid_t uid = ::geteuid();
    fs::path dir = parent / ("drovik-racing-" + std::to_string(uid));

    std::string problem;
    int made = ::mkdir(dir.c_str(), 0700);
    // The parent is missing: create it and try once more. The test below then sees the result of
    // this second mkdir.
    if (made != 0 && errno == ENOENT) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        made = ::mkdir(dir.c_str(), 0700);
    }
    if (made == 0 || errno == EEXIST) {
        // lstat: a symlink planted under our name is not ours, wherever it points.
        struct stat st {};
        if (::lstat(dir.c_str(), &st) != 0) {
            problem = errnoText(errno);
        } else if (!S_ISDIR(st.st_mode)) {
            problem = "not a directory";
        } else if (st.st_uid != uid) {
            problem = "owned by user " + std::to_string(st.st_uid);
        } else if ((st.st_mode & 077) != 0) {
            // Any group or other bit leads here: 0755 & 077 is 055, so the text reads "mode 0755".
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
            problem = std::string("open to others (mode ") + mode + ")";
        } else {
            return dir;
        }
    } else {
        problem = errnoText(errno);
    }

    // mkdtemp replaces the X characters in place and creates the directory with mode 0700, so
    // afterwards the string holds the real path.
    std::string pattern = (parent / ("drovik-racing-" + std::to_string(uid) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data())) {
        console("files: temporary directory " + dir.string() + " is not usable (" + problem +
                "); using " + pattern);
        return pattern;
    }
    console("files: temporary directory " + dir.string() + " is not usable (" + problem +
            ") and no other could be made (" + errnoText(errno) + "); temporary files are off");
    return {};
}

Files::Files(fs::path documentsDir, fs::path resourceDir, fs::path temporaryParent)
    : documents_(std::move(documentsDir)),
      temporary_(privateTemporaryDir(temporaryParent)),
      resources_(std::move(resourceDir)) {
    std::error_code ec;
    // Failure is reported but not fatal; a later write tries to create the missing directories
    // again.
    fs::create_directories(documents_, ec);
    if (ec)
        console("files: cannot create the documents directory " + documents_.string() + ": " +
                ec.message());
}

const fs::path& Files::dir(Dir dir) const {
    switch (dir) {
        case Dir::Documents:
            return documents_;
        case Dir::Temporary:
            return temporary_;
        case Dir::Resources:
            return resources_;
    }
    return documents_;
}

// The base directory is never empty past the first check, so an empty result can only mean
// refusal.
fs::path Files::path(std::string_view name, Dir which) const {
    const fs::path& base = dir(which);
    if (base.empty()) {
        console(std::string("files: no ") + dirLabel(which) + " directory for \"" +
                std::string(name) + "\"");
        return {};
    }
    if (!isSafeRelativeName(name)) {
        console("files: refused the file name \"" + std::string(name) + "\"");
        return {};
    }
    return base / fs::path(std::string(name));
}

std::optional<std::string> Files::read(std::string_view name, Dir which) const {
    fs::path full = path(name, which);
    if (full.empty()) return std::nullopt;
    auto bytes = readWholeFile(full);
    if (!bytes) console("files: cannot read " + full.string() + ": " + errnoText(errno));
    return bytes;
}

bool Files::write(std::string_view name, std::string_view bytes, Dir which) const {
    if (which == Dir::Resources) {
        console("files: resources are read-only, not writing \"" + std::string(name) + "\"");
        return false;
    }
    fs::path full = path(name, which);
    if (full.empty()) return false;
    if (!writeFileAtomically(full, bytes)) {
        console("files: cannot write " + full.string() + ": " + errnoText(errno));
        return false;
    }
    return true;
}

bool Files::remove(std::string_view name, Dir which) const {
    if (which == Dir::Resources) {
        console("files: resources are read-only, not removing \"" + std::string(name) + "\"");
        return false;
    }
    fs::path full = path(name, which);
    if (full.empty()) return false;
    // A file that is already missing counts as removed.
    if (::unlink(full.c_str()) == 0 || errno == ENOENT) return true;
    console("files: cannot remove " + full.string() + ": " + errnoText(errno));
    return false;
}

bool Files::doesFileExist(std::string_view name, Dir which) const {
    // Stricter than path(): "a..b" is false here although path() accepts it, and so is
    // "images/car.png". The checks are made here because path() would print a console line.
    if (name.empty() || name.find('/') != std::string_view::npos ||
        name.find("..") != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return false;
    const fs::path& base = dir(which);
    if (base.empty()) return false;
    fs::path full = base / fs::path(std::string(name));
    int fd = openRegularForReading(full);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace engine
