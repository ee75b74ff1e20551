// Decoded images, once per path.
//
// Paths are relative to the resource directory ("images/kart1.png"); absolute paths and ".."
// are refused, so no scene can read outside the resources by accident. A file that is missing or
// does not decode gives one console line for its path and a null entry that is remembered, so a
// scene that builds 80 copies of a broken image reports it once.
//
// Downloaded pictures (the house advert in the temporary directory) are the one exception: the
// caller loads them with loadFile(), which takes an absolute path and (re)decodes it at once;
// afterwards that absolute path works like any other key.
//
// Every surface is converted to ARGB8888 when it is decoded, so the renderer makes textures
// from it without another conversion. The renderer never decodes: it asks for pixels the
// factories have already loaded (or, for a fill image set later, decodes once, like a factory).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

struct SDL_Surface;

namespace engine {

class ImageCache {
  public:
    struct Entry {
        SDL_Surface* surface = nullptr;  // owned by the cache; null when the image failed
        std::uint64_t id = 0;            // new for every decode, so a reload is noticed
        bool external = false;           // loaded by loadFile()
    };

    explicit ImageCache(std::string resourceDir);
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    const std::string& resourceDir() const { return resourceDir_; }

    // The decoded pixels of a resource image, decoding on first use; null when it is refused,
    // missing or undecodable (one console line for the path, the first time).
    SDL_Surface* surface(const std::string& path);
    // The entry for a path if it was asked for before; never decodes.
    const Entry* find(const std::string& path) const;
    // Width and height in pixels, decoding on first use; nullopt when the image failed.
    std::optional<std::array<int, 2>> pixelSize(const std::string& path);

    // Decodes a file outside the resources, given by its absolute path, replacing any earlier
    // entry of that path (a fresh download of the same name). Returns whether it decoded.
    bool loadFile(const std::string& absolutePath);
    // Drops an entry; its next use decodes again.
    void forget(const std::string& path);
    // Drops the decoded resource images whose paths are not in `kept` (what the stage still shows);
    // a later use decodes them again. Files loaded by loadFile() and failed images stay.
    void keepOnly(const std::unordered_set<std::string>& kept);

    std::size_t size() const { return entries_.size(); }

    // Whether a relative resource path is acceptable: not empty, not absolute, no ".." part.
    static bool isSafeRelativePath(const std::string& path);

  private:
    Entry decode(const std::string& key, const std::string& file);
    std::string resourceDir_;
    std::unordered_map<std::string, Entry> entries_;
    std::uint64_t nextId_ = 1;
};

}  // namespace engine
