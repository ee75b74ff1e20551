/*
 * Turns image paths into ARGB8888 surfaces and remembers how each decode went, failures included.
 * Resource paths come in through surface(), which checks them before decode() runs; loadFile()
 * does the same for absolute paths and replaces what was there. The entries own their surfaces, so
 * whatever erases an entry frees its surface first, and pointers handed out earlier die with it.
 */
#include "engine/display/image_cache.h"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/core/console.h"

namespace engine {

ImageCache::ImageCache(std::string resourceDir) : resourceDir_(std::move(resourceDir)) {
    // Cheap when done before; the loaders would call it themselves otherwise. Never undone here:
    // SDL_image keeps it process-wide.
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
}

ImageCache::~ImageCache() {
    for (auto& [key, entry] : entries_)
        if (entry.surface) SDL_FreeSurface(entry.surface);
}

bool ImageCache::isSafeRelativePath(const std::string& path) {
    // The path reaches IMG_Load as a C string, which ends at the first NUL, so with one inside,
    // the checked name and the opened name would differ.
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos) return false;
    std::size_t start = 0;
    // Compares whole parts between slashes: "a/../b" is refused while "a..b/c" passes. The <= lets
    // an empty part after a trailing slash through the loop harmlessly.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

ImageCache::Entry ImageCache::decode(const std::string& key, const std::string& file) {
    Entry entry;
    // Taken before loading, so a failed decode has its own id too.
    entry.id = nextId_++;
    SDL_Surface* raw = IMG_Load(file.c_str());
    if (!raw) {
        console("image \"" + key + "\": cannot load (" + IMG_GetError() + ")");
        return entry;
    }
    entry.surface = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!entry.surface) console("image \"" + key + "\": cannot convert (" + SDL_GetError() + ")");
    return entry;
}

SDL_Surface* ImageCache::surface(const std::string& path) {
    if (auto it = entries_.find(path); it != entries_.end()) return it->second.surface;
    Entry entry;
    if (!isSafeRelativePath(path)) {
        entry.id = nextId_++;
        console(
            "image \"" + path +
            "\": refused (resource images are named relative to the resources, with no .. part)");
    } else {
        std::string file = resourceDir_.empty() ? path : resourceDir_ + "/" + path;
        entry = decode(path, file);
    }
    // A refused path is stored with a null surface, so the next request ends at the lookup above
    // and prints nothing.
    return entries_.emplace(path, entry).first->second.surface;
}

const ImageCache::Entry* ImageCache::find(const std::string& path) const {
    auto it = entries_.find(path);
    return it == entries_.end() ? nullptr : &it->second;
}

std::optional<std::array<int, 2>> ImageCache::pixelSize(const std::string& path) {
    SDL_Surface* s = surface(path);
    if (!s) return std::nullopt;
    return std::array<int, 2>{s->w, s->h};
}

bool ImageCache::loadFile(const std::string& absolutePath) {
    bool absolute = !absolutePath.empty() && absolutePath.front() == '/';
    // Without its leading slash the path can go through the relative check; "//tmp/a.png" still
    // fails, as the rest starts with a slash.
    if (!absolute || !isSafeRelativePath(absolutePath.substr(1))) {
        console("image file \"" + absolutePath +
                "\": refused (needs an absolute path with no .. part)");
        return false;
    }
    // Frees the old surface, whose pointer the assignment below would otherwise overwrite.
    forget(absolutePath);
    Entry entry = decode(absolutePath, absolutePath);
    entry.external = true;
    entries_[absolutePath] = entry;
    return entry.surface != nullptr;
}

void ImageCache::forget(const std::string& path) {
    auto it = entries_.find(path);
    if (it == entries_.end()) return;
    if (it->second.surface) SDL_FreeSurface(it->second.surface);
    entries_.erase(it);
}

void ImageCache::keepOnly(const std::unordered_set<std::string>& kept) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        const Entry& entry = it->second;
        // External entries stay because surface() refuses absolute paths and could not bring them
        // back.
        if (entry.surface && !entry.external && !kept.contains(it->first)) {
            SDL_FreeSurface(entry.surface);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
