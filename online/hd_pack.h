// The HD background pack: the offer `downloadhd` and the three downloads of the 160 tiles
// "trax<T>_<PP>.jpg" into the documents directory — `downloadzip` (one zip, the way the offer
// uses), `downloadtar` (one tile at a time, resumable through "HDTrackID", "HDTrackNo",
// "HDTrackPiece") and `downloadtarold` (20 tar archives, resumable through "HDTrackID").
//
// The archives come from somebody else's server, so an archive is listed before anything is
// written, and taken only when it holds exactly the tiles it should (each once, regular files,
// none over kHdTileMaxBytes, each a JPEG of kHdTilePixels a side). Otherwise nothing is written,
// the archive is removed and the screen goes back to `menu`, as for any broken archive; a single
// tile that is no tile is a network error. Downloads are capped (kHdZipMaxBytes ...) and go to
// the private temporary directory; a tile reaches the documents directory under a temporary
// name that is renamed when the file is whole.
// Listing and extracting happen on a worker thread (the engine's extractor blocks), whose result
// comes back through the event queue, so the screen keeps drawing meanwhile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/loop/scene_manager.h"
#include "online/game_server.h"
#include "screens/screen_kit.h"
#include "startup/game_state.h"

namespace online {

inline constexpr const char* kHdOfferScene = "downloadhd";
inline constexpr const char* kHdZipScene = "downloadzip";
inline constexpr const char* kHdTileScene = "downloadtar";
inline constexpr const char* kHdTarScene = "downloadtarold";

inline constexpr int kHdTracks = 10;
inline constexpr int kHdPieces = 16;
inline constexpr int kHdTiles = kHdTracks * kHdPieces;
inline constexpr int kHdTarArchives = 20;
inline constexpr int kHdTilesPerTar = kHdTiles / kHdTarArchives;
// No tile of the pack comes near this; a larger entry or download is refused.
inline constexpr std::uint64_t kHdTileMaxBytes = std::uint64_t{4} << 20;
// A tile is a JPEG of this many pixels a side; anything else is not a tile.
inline constexpr int kHdTilePixels = 500;
// The largest downloads taken, a few times what they really are (the zip some 35 MB, a tar
// archive an eighth of a track): a server that sends more fills no disk.
inline constexpr std::uint64_t kHdZipMaxBytes = std::uint64_t{128} << 20;
inline constexpr std::uint64_t kHdTarMaxBytes = std::uint64_t{16} << 20;

// "trax<T>_<PP>.jpg": track 1..10, piece 1..16 with two digits.
std::string hdTileName(int track, int piece);
// The tiles of the zip (all 160) and of tar archive n (1..20: the tiles 8n-7 .. 8n, counted
// track by track).
std::vector<std::string> hdZipTiles();
std::vector<std::string> hdTarTiles(int archive);

// Segments of the 160-segment bar that a download progress shows: bytes / estimated × 160
// rounded half up, at most 159 (the last one means the pack is in place); 0 without estimate.
int hdProgressSegments(std::int64_t bytes, std::int64_t estimatedBytes);

// Why `bytes` are not a tile: an empty text when they are a JPEG of kHdTilePixels a side of
// at most kHdTileMaxBytes.
std::string checkHdTile(std::string_view bytes);

// Lists `archive` (zip or tar) and says why it is not exactly the tiles `expected`: an empty
// text means it is. Blocking; writes nothing.
std::string checkHdArchive(const std::filesystem::path& archive,
                           const std::vector<std::string>& expected,
                           std::uint64_t maxTileBytes = kHdTileMaxBytes);

struct HdInstall {
    bool ok = false;
    std::string error;  // why not, when not ok
    int tiles = 0;      // tiles put in place
};
// checkHdArchive, then extracts into a fresh folder under `scratchDir`, checks every tile with
// checkHdTile and moves each into `documentsDir` under a temporary name renamed when whole.
// When the archive is refused, nothing reaches `documentsDir`. Blocking: call it off the event
// thread.
HdInstall installHdArchive(const std::filesystem::path& archive,
                           const std::vector<std::string>& expected,
                           const std::filesystem::path& documentsDir,
                           const std::filesystem::path& scratchDir,
                           std::uint64_t maxTileBytes = kHdTileMaxBytes);

// The server's root ("http://host:port/") from its folder URL ("http://host:port/drovik/").
std::string hdServerRoot(const std::string& folderUrl);

// Shared by the download screens: the bar, the worker thread and the alerts.
class HdScreen : public engine::Scene {
  public:
    HdScreen(startup::GameState& game, std::shared_ptr<GameServer> server)
        : game_(game), server_(std::move(server)) {}
    ~HdScreen() override;

  protected:
    // The frame with the downloading title, the bar of `segments` and the text below it.
    void build(engine::SceneContext& context, engine::Group& group, int segments,
               double segmentWidth, double frameWidth, const std::string& text, double fontSize);
    void showSegment(int k);  // 1-based; never hidden again
    // Runs installHdArchive off the event thread; `done` runs on it with the outcome, unless the
    // scene is gone by then.
    void installInBackground(std::filesystem::path archive, std::vector<std::string> expected,
                             std::function<void(const HdInstall&)> done);
    // "HD" and "HDDownloaded" true, saved, and the complete alert, whose "OK" opens `menu`.
    void complete();
    void networkError(bool resumable);
    // The server's root ("http://host:port/", the tar archives) and the pack's folder
    // ([game_server] hd_path: the zip and the single tiles); empty when the settings refuse it.
    std::string root() const;
    std::string hdFolder() const;

    startup::GameState& game_;
    std::shared_ptr<GameServer> server_;
    engine::SceneContext* context_ = nullptr;
    std::unique_ptr<screens::ScreenFrame> frame_;
    std::vector<std::shared_ptr<engine::Rect>> segments_;

  private:
    std::thread worker_;
};

class HdOffer : public engine::Scene {
  public:
    explicit HdOffer(startup::GameState& game) : game_(game) {}
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    startup::GameState& game_;
    std::unique_ptr<screens::ScreenFrame> frame_;
};

class HdZipDownload : public HdScreen {
  public:
    using HdScreen::HdScreen;
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;
    void unloadMe() override;
    bool downloading() const { return inProgress_; }

  private:
    void onEvent(const engine::DownloadEvent& event);
    void cancel();

    engine::RequestId request_ = engine::kNoRequest;
    bool inProgress_ = false;
};

class HdTileDownload : public HdScreen {
  public:
    using HdScreen::HdScreen;
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    void fetchNext();
    void onTile(const engine::DownloadEvent& event);
};

class HdTarDownload : public HdScreen {
  public:
    using HdScreen::HdScreen;
    std::shared_ptr<engine::Group> create(engine::SceneContext& context) override;

  private:
    void fetchNext();
};

}  // namespace online
