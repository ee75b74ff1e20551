// The HD background pack as the game fetches it: the 160 tiles one by one, all of them in one
// zip archive, or shared over 20 tar archives. Made from a folder of tiles
// "trax<T>_<PP>.jpg"; the archives are built in memory the first time they are asked for and
// kept, since the tiles do not change while the server runs.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

inline constexpr int kHdTracks = 10;
inline constexpr int kHdPiecesPerTrack = 16;
inline constexpr int kHdTiles = kHdTracks * kHdPiecesPerTrack;
inline constexpr int kHdTarArchives = 20;

// "trax<T>_<PP>.jpg" of tile 1..160 (track-major).
std::string hdTileName(int tile);
// The tile number of a name of exactly that form, else nothing.
std::optional<int> hdTileNumber(std::string_view name);

class HdPack {
  public:
    explicit HdPack(std::filesystem::path tileDir);

    // Tiles present in the folder.
    int tileCount() const;
    const std::filesystem::path& tileDir() const { return dir_; }

    // The file's bytes; nothing when it is missing or unreadable.
    std::optional<std::string> tile(std::string_view name) const;
    // Every present tile at the archive's top level. Null when no tile is there or the archive
    // cannot be made.
    std::shared_ptr<const std::string> zip();
    // Archive n (1..20): the eight tiles 8n-7 .. 8n, those that are present.
    std::shared_ptr<const std::string> tar(int archive);

  private:
    std::shared_ptr<const std::string> build(const std::string& key, bool zipFormat,
                                             const std::vector<int>& tiles);

    std::filesystem::path dir_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const std::string>> built_;
};

// A PNG of one colour: the more-games icons and the house advert's banner, so that the local
// server needs no picture files of its own.
std::string solidPng(int width, int height, unsigned char red, unsigned char green,
                     unsigned char blue);

}  // namespace server
