/*
 * Brings a pack of JPEG tiles from a server into the documents directory, either as one zip, tile
 * by tile, or as a series of tar archives. The free functions hold the naming, counting and
 * checking and know nothing of the screens. A screen builds its bar in create, starts a request,
 * and is driven from then on by download events. Archives go through installInBackground to
 * installHdArchive on a worker thread, while a single tile is checked on the event callback
 * itself. The resumable screens keep their position in the scores box and advance it only after
 * the tiles are written.
 */
#include "online/hd_pack.h"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <system_error>

#include "engine/app/app.h"
#include "engine/core/console.h"
#include "engine/display/jpeg_check.h"
#include "engine/net/archive.h"
#include "engine/store/files.h"
#include "online/register.h"
#include "startup/assets.h"

namespace online {

namespace fs = std::filesystem;

namespace {

constexpr double kBarX = 240, kBarY = 160, kBarHeight = 34, kSegmentHeight = 30;
constexpr double kBarOutline = 2;
constexpr double kTextY = 215, kTextWidth = 400;
constexpr double kOfferTextY = 170, kOfferTextWidth = 400;
constexpr double kDownloadNowX = 240, kDownloadNowY = 285, kDownloadNowWidth = 160,
                 kDownloadNowHeight = 40;

// Serves both as the last part of the download address and as the file name in the temporary
// directory.
constexpr const char* kZipName = "halvaneracing.zip";

const char* const kOfferText =
    "Download the free HD graphics pack for the track backgrounds. This pack contains HD "
    "graphics which is suitable for tablets and high end mobile devices. If you experience lag "
    "in the game it is recommended to turn HD tracks off in the settings menu on the main menu "
    "screen. The HD Pack download size is 35mb and is recommended to download over wifi . Would "
    "you like to download the HD graphic pack now?";
// Shown by the zip screen and by the tar screen; the tile screen has its own text, which promises
// that progress is kept.
const char* const kZipText =
    "Downloading the HD graphics pack for track backgrounds. Please wait while it downloads. It "
    "is recommended to download over wifi.";
const char* const kTileText =
    "Downloading the HD graphics pack for track backgrounds. Please wait while it downloads. It "
    "is recommended to download over wifi. If your network drops out the download progress will "
    "be saved and start from where it left off when you continue downloading the HD pack.";
const char* const kCompleteTitle = "HD Tracks downloaded!";
const char* const kCompleteText =
    "The HD graphic track pack has been downloaded and turned on. If you experience lagging "
    "issues during the game play, you can turn it by clicking on the settings icon in the main "
    "menu.";
const char* const kErrorTitle = "OOPS! Network Error";
const char* const kErrorText =
    "Oops there was a network error while trying to download. Please ensure you have an active "
    "data connection and try again";
// Chosen by networkError(true), which the tile and tar screens call because their position is
// already saved. The zip screen starts over and shows kErrorText.
const char* const kResumableErrorText =
    "Oops there was a network error while trying to download. Don\u2019t worry, the download "
    "progress has been saved and will pick up from where it left off. Please ensure you have an "
    "active data connection and try again";

// The clamp is done on the wide type before the cast, so a huge stored number ends at the limit
// instead of being cut down to some other int. With the range 1 to 161, a stored 500 gives 161 and
// a stored -3 gives 1.
int storedInRange(const engine::Box& scores, std::string_view key, int low, int high) {
    const long long value = screens::storedWhole(scores, key, low);
    return static_cast<int>(std::clamp<long long>(value, low, high));
}

}  // namespace

// Track 3, piece 7 gives "trax3_07.jpg" and piece 12 gives "trax3_12.jpg". Archive entries are
// compared with this text exactly, so a change of format here makes existing archives fail
// checkHdArchive.
std::string hdTileName(int track, int piece) {
    return "trax" + std::to_string(track) + "_" + (piece < 10 ? "0" : "") + std::to_string(piece) +
           ".jpg";
}

std::vector<std::string> hdZipTiles() {
    std::vector<std::string> names;
    for (int track = 1; track <= kHdTracks; ++track)
        for (int piece = 1; piece <= kHdPieces; ++piece) names.push_back(hdTileName(track, piece));
    return names;
}

// An archive number outside the range gives an empty list. Tiles are counted from 0 here: archive
// 2 covers 8 to 15, which are pieces 9 to 16 of track 1, and archive 3 covers 16 to 23, which are
// pieces 1 to 8 of track 2.
std::vector<std::string> hdTarTiles(int archive) {
    std::vector<std::string> names;
    if (archive < 1 || archive > kHdTarArchives) return names;
    for (int tile = (archive - 1) * kHdTilesPerTar; tile < archive * kHdTilesPerTar; ++tile)
        names.push_back(hdTileName(tile / kHdPieces + 1, tile % kHdPieces + 1));
    return names;
}

// Half of the estimate gives floor(80.5) = 80 segments. The full estimate gives 160, which the
// clamp lowers to 159, as does a download that outgrows its estimate. The guard in front also
// keeps the division away from zero.
int hdProgressSegments(std::int64_t bytes, std::int64_t estimatedBytes) {
    if (estimatedBytes <= 0 || bytes <= 0) return 0;
    const double n = std::floor(
        static_cast<double>(bytes) / static_cast<double>(estimatedBytes) * kHdTiles + 0.5);
    return static_cast<int>(std::clamp(n, 0.0, static_cast<double>(kHdTiles - 1)));
}

// The result is the rest of a sentence, because callers put the tile's name in front of it. An
// empty text is the only sign of success.
std::string checkHdTile(std::string_view bytes) {
    // The length is tested first, so that an oversized input is turned down before the picture
    // code sees it.
    if (bytes.size() > kHdTileMaxBytes) return "is too large";
    const auto size = engine::decodedJpegSize(bytes);
    if (!size) return "is not a JPEG picture";
    if (size->width != kHdTilePixels || size->height != kHdTilePixels)
        return "is " + std::to_string(size->width) + " by " + std::to_string(size->height) +
               " pixels, not " + std::to_string(kHdTilePixels) + " by " +
               std::to_string(kHdTilePixels);
    return "";
}

// Walks the headers once and stops at the first entry that does not fit. As in checkHdTile, the
// text returned continues a sentence that the caller begins with the archive's name.
std::string checkHdArchive(const fs::path& archivePath, const std::vector<std::string>& expected,
                           std::uint64_t maxTileBytes) {
    // The deleter frees the reader on each of the returns below, including those in the middle of
    // the listing.
    std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(),
                                                                  &archive_read_free);
    if (!reader) return "out of memory";
    // The same two formats, without filters, as the extractor reads.
    archive_read_support_format_zip_seekable(reader.get());
    archive_read_support_format_tar(reader.get());
    // The library may have no message to give, so the null and the empty text both fall back to
    // the plain words.
    auto why = [&](const std::string& fallback) {
        const char* text = archive_error_string(reader.get());
        return text && *text ? fallback + ": " + text : fallback;
    };
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), 64 * 1024) != ARCHIVE_OK)
        return why("cannot be read");
    const std::set<std::string> wanted(expected.begin(), expected.end());
    std::set<std::string> seen;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        // The library's status codes are negative for trouble, and failures lie below
        // ARCHIVE_WARN. A mere warning therefore lets the listing go on.
        if (status < ARCHIVE_WARN) return why("is broken");
        const char* raw = archive_entry_pathname(entry);
        const std::string name = raw ? raw : "";
        // The whole path must equal a tile name. An entry with a folder in front, or an entry for
        // a folder, is refused here, so an accepted name cannot lead out of the folder it is
        // extracted to.
        if (!wanted.count(name)) return "holds the unexpected entry \"" + name + "\"";
        if (!seen.insert(name).second) return "holds \"" + name + "\" twice";
        // A hard link in a tar can carry the type of a regular file, so it is asked about
        // separately.
        if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry))
            return "\"" + name + "\" is not a regular file";
        // An entry that does not state its size is refused like one that is too large, since the
        // limit could not be applied to it from the header. The test for a negative size must come
        // before the cast to unsigned.
        if (!archive_entry_size_is_set(entry) || archive_entry_size(entry) < 0 ||
            static_cast<std::uint64_t>(archive_entry_size(entry)) > maxTileBytes)
            return "\"" + name + "\" is too large";
        if (archive_read_data_skip(reader.get()) < ARCHIVE_WARN) return why("is broken");
    }
    // Each seen name is wanted and unique by now, so equal counts mean equal sets. An empty
    // archive ends here with "holds 0 of its 160 tiles".
    if (seen.size() != wanted.size())
        return "holds " + std::to_string(seen.size()) + " of its " + std::to_string(wanted.size()) +
               " tiles";
    return "";
}

// Works in stages: list, extract to a staging folder, read back and check, then write. The names
// in `expected` must be distinct, because the number of extracted files is compared with the
// length of that list.
HdInstall installHdArchive(const fs::path& archivePath, const std::vector<std::string>& expected,
                           const fs::path& documentsDir, const fs::path& scratchDir,
                           std::uint64_t maxTileBytes) {
    HdInstall result;
    result.error = checkHdArchive(archivePath, expected, maxTileBytes);
    if (!result.error.empty()) return result;

    // A folder of its own, so that two runs never share one.
    static std::atomic<int> counter{0};
    // The process id separates running processes and the counter separates calls within one
    // process. The removal below clears what an earlier process with the same id may have left.
    const fs::path staging =
        scratchDir / ("hd-unpack-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::error_code ec;
    fs::remove_all(staging, ec);
    // Removes the staging folder on each return from here on, successful or not. The error code
    // form is used so that a failed removal does not throw out of a destructor.
    struct Cleanup {
        fs::path dir;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    } cleanup{staging};

    const std::set<std::string> wanted(expected.begin(), expected.end());
    // The last argument limits the extraction as a whole: 160 tiles of 4 MiB make 640 MiB for the
    // zip, and 8 tiles make 32 MiB for a tar archive.
    const engine::ArchiveResult extracted = engine::extractArchive(
        archivePath, staging, [&](const std::string& name) { return wanted.count(name) > 0; },
        maxTileBytes * expected.size());
    // Success alone is not enough: a refused entry or a differing count also ends the install
    // while the documents directory is still untouched.
    if (!extracted.ok || !extracted.refused.empty() ||
        extracted.extracted.size() != expected.size()) {
        result.error = extracted.ok ? "was not extracted whole" : extracted.error;
        return result;
    }
    // Every tile is read back and checked before the first one is put in place.
    std::vector<std::string> bytes;
    for (const std::string& name : expected) {
        const fs::path staged = staging / name;
        // symlink_status looks at the entry itself and does not follow a link, so a link in the
        // place of a tile is not accepted.
        if (!fs::is_regular_file(fs::symlink_status(staged, ec))) {
            result.error = "\"" + name + "\" is missing after extraction";
            return result;
        }
        auto content = engine::readWholeFile(staged);
        if (!content || content->size() > maxTileBytes) {
            result.error = "\"" + name + "\" cannot be read back";
            return result;
        }
        if (std::string why = checkHdTile(*content); !why.empty()) {
            result.error = "\"" + name + "\" " + why;
            return result;
        }
        // The contents stay in memory until all are checked, so the bytes written below are the
        // very ones that passed. For the zip that is all 160 tiles at once.
        bytes.push_back(std::move(*content));
    }
    // Relies on bytes[k] belonging to expected[k], which holds because the loop above returns at
    // the first tile it cannot add. A failed write stops here; tiles already written stay, and
    // `tiles` tells how many.
    for (std::size_t k = 0; k < expected.size(); ++k) {
        if (!engine::writeFileAtomically(documentsDir / expected[k], bytes[k])) {
            result.error = "cannot write \"" + expected[k] + "\"";
            return result;
        }
        ++result.tiles;
    }
    result.ok = true;
    return result;
}

// The search starts behind "://", as otherwise the first slash of the scheme would be taken for
// the start of the path. An address without a path gets the closing slash added.
std::string hdServerRoot(const std::string& folderUrl) {
    const auto scheme = folderUrl.find("://");
    const auto slash =
        folderUrl.find('/', scheme == std::string::npos ? 0 : scheme + std::string("://").size());
    return slash == std::string::npos ? folderUrl + "/" : folderUrl.substr(0, slash + 1);
}

// --- The shared parts of the download screens ---

HdScreen::~HdScreen() {
    if (worker_.joinable()) worker_.join();
}

void HdScreen::build(engine::SceneContext& context, engine::Group& group, int segments,
                     double segmentWidth, double frameWidth, const std::string& text,
                     double fontSize) {
    context_ = &context;
    screens::FrameOptions options;
    options.title = std::string(assets::hd::kTitleDownloading);
    options.coins = false;
    options.backButton = false;
    frame_ = std::make_unique<screens::ScreenFrame>(context, game_, group, options);
    frame_->title->name = "title";

    engine::Stage& stage = context.stage;
    auto bar = stage.newRect(group, kBarX, kBarY, frameWidth, kBarHeight);
    bar->name = "bar";
    bar->fill = {1, 1, 1, 1};
    bar->stroke = {0, 0, 0, 1};
    bar->strokeWidth = kBarOutline;
    // The segments start inside the outline. With 160 segments of 2 in a frame of 324, `left` is
    // 240 - 162 + 2 = 80 and they end at 400; with 20 segments of 20 in a frame of 404 they run
    // from 40 to 440. Callers must keep frameWidth at segments * segmentWidth + 4.
    const double left = kBarX - frameWidth / 2 + kBarOutline;
    for (int k = 1; k <= segments; ++k) {
        auto segment = stage.newRect(group, left + (k - 0.5) * segmentWidth, kBarY, segmentWidth,
                                     kSegmentHeight);
        // Segments are named from 1, as showSegment counts them, while the vector starts at 0.
        segment->name = "segment" + std::to_string(k);
        segment->fill = {1, 0, 0, 1};
        segment->isVisible = false;
        segments_.push_back(segment);
    }
    stage.newImage(group, std::string(assets::hd::kProgress), kBarX, kBarY, frameWidth, kBarHeight)
        ->name = "progress";

    engine::TextOptions words;
    words.text = text;
    words.x = kBarX;
    words.y = kTextY;
    words.fontSize = fontSize;
    words.wrapWidth = kTextWidth;
    words.align = engine::TextAlign::Center;
    stage.newText(group, words)->name = "hdText";
}

void HdScreen::showSegment(int k) {
    if (k >= 1 && k <= static_cast<int>(segments_.size()))
        segments_[static_cast<std::size_t>(k - 1)]->isVisible = true;
}

void HdScreen::installInBackground(fs::path archivePath, std::vector<std::string> expected,
                                   std::function<void(const HdInstall&)> done) {
    // Assigning to a joinable std::thread would end the program, so an earlier worker is joined
    // first. When a finished install starts the next one, that worker has already posted its
    // result and the wait is short.
    if (worker_.joinable()) worker_.join();
    engine::App& app = game_.app();
    // The directories are looked up here, on the calling thread, and captured as values. The
    // worker touches no member of the scene: it holds `done` without calling it and only posts it
    // to the event queue.
    worker_ = std::thread(
        [&events = app.events(), owner = context_->owner, archivePath = std::move(archivePath),
         expected = std::move(expected), documents = app.files().dir(engine::Dir::Documents),
         scratch = app.files().dir(engine::Dir::Temporary), done = std::move(done)] {
            HdInstall result = installHdArchive(archivePath, expected, documents, scratch);
            events.post(owner, [done, result] { done(result); });
        });
}

// The flags are saved before the alert appears, so they do not depend on the player answering it.
void HdScreen::complete() {
    engine::App& app = game_.app();
    app.device().setIdleTimer(true);
    engine::Box& scores = game_.scores();
    scores.store("HD", true);
    scores.store("HDDownloaded", true);
    scores.save();
    // A dismissed alert leads on as "OK" does: the screen has no other way out.
    app.ui().showAlert(context_->owner, kCompleteTitle, kCompleteText, {"OK"},
                       [this](int) { openWhenFree(*context_, kMenuScene); });
}

void HdScreen::networkError(bool resumable) {
    engine::App& app = game_.app();
    app.device().setIdleTimer(true);
    app.ui().showAlert(context_->owner, kErrorTitle, resumable ? kResumableErrorText : kErrorText,
                       {"OK"}, [this](int) { openWhenFree(*context_, kHdOfferScene); });
}

// An empty text stands for a missing address. The callers test for it and report a network error
// instead of starting a request.
std::string HdScreen::root() const {
    auto folder = server_->folderUrl();
    return folder ? hdServerRoot(*folder) : "";
}

// File names are appended to this text without a separator, so it has to end in a slash.
std::string HdScreen::hdFolder() const {
    return server_->hdFolderUrl().value_or("");
}

// --- downloadhd ---

std::shared_ptr<engine::Group> HdOffer::create(engine::SceneContext& context) {
    auto group = std::make_shared<engine::Group>();
    screens::FrameOptions options;
    options.title = std::string(assets::hd::kTitleOffer);
    options.coins = false;
    frame_ = std::make_unique<screens::ScreenFrame>(context, game_, *group, options);
    frame_->setBackTo(kMenuScene);

    engine::TextOptions words;
    words.text = kOfferText;
    words.x = 240;
    words.y = kOfferTextY;
    words.fontSize = 14;
    words.wrapWidth = kOfferTextWidth;
    words.align = engine::TextAlign::Center;
    context.stage.newText(*group, words)->name = "offerText";

    auto now = context.stage.newImage(*group, std::string(assets::hd::kDownloadNow), kDownloadNowX,
                                      kDownloadNowY, kDownloadNowWidth, kDownloadNowHeight);
    now->name = "downloadNow";
    screens::onTap(now, [&context] { screens::goTo(context, kHdZipScene); });
    return group;
}

// --- downloadzip ---

std::shared_ptr<engine::Group> HdZipDownload::create(engine::SceneContext& context) {
    auto group = std::make_shared<engine::Group>();
    build(context, *group, kHdTiles, 2, 324, kZipText, 11);
    frame_->setBack([this] { cancel(); });
    screens::onTap(frame_->title, [this] { cancel(); });

    engine::App& app = game_.app();
    app.device().setIdleTimer(false);
    const std::string folder = hdFolder();
    if (!folder.empty())
        request_ = app.http().download(
            context.owner, folder + kZipName, app.files().dir(engine::Dir::Temporary) / kZipName,
            [this](const engine::DownloadEvent& event) { onEvent(event); }, kHdZipMaxBytes);
    if (request_ == engine::kNoRequest) {
        // No address to ask: the same as a connection that fails, once the screen is up.
        context.timers.performWithDelay(context.owner, 0,
                                        [this](const auto&) { networkError(false); });
    }
    return group;
}

void HdZipDownload::onEvent(const engine::DownloadEvent& event) {
    using Phase = engine::DownloadEvent::Phase;
    if (event.phase == Phase::began) {
        inProgress_ = true;
        return;
    }
    if (event.phase == Phase::progress) {
        const int shown = hdProgressSegments(event.bytes, event.estimatedTotal);
        for (int k = 1; k <= shown; ++k) showSegment(k);
        return;
    }
    // From here on the phase is `ended`. The request is forgotten at once, so that cancel and
    // unloadMe do not act on a finished download while the install runs.
    inProgress_ = false;
    request_ = engine::kNoRequest;
    game_.app().device().setIdleTimer(true);
    if (!event.ok) {
        engine::console("HD pack: download failed (" + event.error + ")");
        networkError(false);
        return;
    }
    // Shows 159 segments even if the progress events carried no estimate. The last one waits for
    // the install to succeed.
    for (int k = 1; k < kHdTiles; ++k) showSegment(k);
    const fs::path archive = fs::path(event.directory) / event.fileName;
    installInBackground(archive, hdZipTiles(), [this, archive](const HdInstall& result) {
        if (!result.ok) {
            engine::console("Unzip error: the HD archive " + result.error);
            // A refused archive is no pack: it does not stay to fill the disk.
            std::error_code ec;
            fs::remove(archive, ec);
            openWhenFree(*context_, kMenuScene);
            return;
        }
        showSegment(kHdTiles);
        complete();
    });
}

// Takes effect only between the `began` and `ended` events. A tap during the install is ignored,
// as inProgress_ is false by then.
void HdZipDownload::cancel() {
    if (!inProgress_) return;
    inProgress_ = false;
    game_.app().http().cancel(request_);
    request_ = engine::kNoRequest;
    game_.app().device().setIdleTimer(true);
    screens::goTo(*context_, kHdOfferScene);
}

// Handles leaving the screen while a request is open. After cancel or an ended download request_
// is already kNoRequest, so nothing is cancelled twice.
void HdZipDownload::unloadMe() {
    if (request_ != engine::kNoRequest) game_.app().http().cancel(request_);
    request_ = engine::kNoRequest;
    game_.app().device().setIdleTimer(true);
}

// --- downloadtar ---

std::shared_ptr<engine::Group> HdTileDownload::create(engine::SceneContext& context) {
    auto group = std::make_shared<engine::Group>();
    build(context, *group, kHdTiles, 2, 324, kTileText, 11);
    frame_->swallowBackKey();
    // HDTrackID is the next tile to fetch, so the tiles below it are shown as done. The range
    // reaches 161, which stands for a finished pack.
    const int next = storedInRange(game_.scores(), "HDTrackID", 1, kHdTiles + 1);
    for (int k = 1; k < next; ++k) showSegment(k);
    game_.app().device().setIdleTimer(false);
    // Opened with every tile fetched: the pack is whole, so it is turned on as at the end.
    context.timers.performWithDelay(context.owner, 0, [this, next](const auto&) {
        if (next > kHdTiles)
            complete();
        else
            fetchNext();
    });
    return group;
}

// Requests one tile; onTile calls back into this method after each success, so one request runs at
// a time and the order is that of the tile numbers.
void HdTileDownload::fetchNext() {
    engine::Box& scores = game_.scores();
    const int id = storedInRange(scores, "HDTrackID", 1, kHdTiles);
    int track = storedInRange(scores, "HDTrackNo", 1, kHdTracks);
    int piece = storedInRange(scores, "HDTrackPiece", 1, kHdPieces);
    // Keys that disagree with the tile number (edited by hand) follow the tile number.
    if ((track - 1) * kHdPieces + piece != id) {
        // With HDTrackID 37 and a stored track 1, piece 1, the sum is 1 and not 37, so the track
        // becomes 36 / 16 + 1 = 3 and the piece 36 % 16 + 1 = 5.
        track = (id - 1) / kHdPieces + 1;
        piece = (id - 1) % kHdPieces + 1;
    }
    const std::string name = hdTileName(track, piece);
    engine::App& app = game_.app();
    const std::string folder = hdFolder();
    const engine::RequestId request =
        folder.empty()
            ? engine::kNoRequest
            : app.http().download(
                  context_->owner, folder + name, app.files().dir(engine::Dir::Temporary) / name,
                  [this](const engine::DownloadEvent& event) {
                      if (event.phase == engine::DownloadEvent::Phase::ended) onTile(event);
                  },
                  kHdTileMaxBytes);
    if (request == engine::kNoRequest) networkError(true);
}

void HdTileDownload::onTile(const engine::DownloadEvent& event) {
    engine::App& app = game_.app();
    const fs::path downloaded = fs::path(event.directory) / event.fileName;
    std::optional<std::string> bytes;
    // The content is taken into memory before the temporary file is removed, which happens for
    // failed downloads too. An unreadable file leaves `bytes` empty and is treated as a tile that
    // did not arrive.
    if (event.ok) bytes = engine::readWholeFile(downloaded);
    std::error_code ec;
    fs::remove(downloaded, ec);
    // An error page served as the tile is no tile: the tile is fetched again on the next visit.
    std::string why = bytes ? checkHdTile(*bytes) : "no tile arrived: " + event.error;
    if (why.empty() && !engine::writeFileAtomically(
                           app.files().dir(engine::Dir::Documents) / event.fileName, *bytes))
        why = "cannot be written";
    if (!why.empty()) {
        engine::console("HD pack: tile " + event.fileName + " failed (" + why + ")");
        networkError(true);
        return;
    }
    engine::Box& scores = game_.scores();
    // The number can be read again here because it changes only below, after the tile is written.
    // If the program ends in between, the same tile is simply fetched once more.
    const int id = storedInRange(scores, "HDTrackID", 1, kHdTiles);
    showSegment(id);
    const int next = id + 1;
    const int track = (next - 1) / kHdPieces + 1;
    const int piece = (next - 1) % kHdPieces + 1;
    // The three keys must keep (track - 1) * 16 + piece equal to HDTrackID. After tile 16 they
    // become track 2, piece 1, number 17; after tile 160 they become track 10, piece 17, number
    // 161, which still fits the sum.
    scores.store("HDTrackPiece", next > kHdTiles ? kHdPieces + 1 : piece);
    scores.store("HDTrackNo", next > kHdTiles ? kHdTracks : track);
    scores.store("HDTrackID", next);
    scores.save();
    if (next <= kHdTiles)
        fetchNext();
    else
        complete();
}

// --- downloadtarold ---

std::shared_ptr<engine::Group> HdTarDownload::create(engine::SceneContext& context) {
    auto group = std::make_shared<engine::Group>();
    build(context, *group, kHdTarArchives, 20, 404, kZipText, 14);
    // Nothing to cancel into: the back key waits like the rest of the screen.
    frame_->swallowBackKey();
    // On this screen HDTrackID counts archives, from 1 to 20, and 21 means that all are installed.
    const int next = storedInRange(game_.scores(), "HDTrackID", 1, kHdTarArchives + 1);
    for (int k = 1; k < next; ++k) showSegment(k);
    game_.app().device().setIdleTimer(false);
    context.timers.performWithDelay(context.owner, 0, [this, next](const auto&) {
        if (next > kHdTarArchives)
            complete();
        else {
            // Stays on across the archives and is turned off by a failure, a refused archive or
            // the last install.
            game_.app().ui().setActivityIndicator(true);
            fetchNext();
        }
    });
    return group;
}

// Downloads one archive, installs it on the worker, then calls itself from the install's callback
// until the last archive is in place.
void HdTarDownload::fetchNext() {
    engine::App& app = game_.app();
    const int n = storedInRange(game_.scores(), "HDTrackID", 1, kHdTarArchives);
    const std::string name = "track" + std::to_string(n) + ".tar";
    // Used both for a request that could not start and for one that ended badly, so the indicator
    // is off before the alert is shown.
    auto fail = [this] {
        game_.app().ui().setActivityIndicator(false);
        networkError(true);
    };
    const std::string base = root();
    // `n` is captured by value, so the tile list, the segment and the stored position all refer to
    // the archive that was requested.
    auto onEnded = [this, n, fail](const engine::DownloadEvent& event) {
        if (event.phase != engine::DownloadEvent::Phase::ended) return;
        if (!event.ok) {
            engine::console("HD pack: archive " + event.fileName + " failed (" + event.error + ")");
            fail();
            return;
        }
        installInBackground(
            fs::path(event.directory) / event.fileName, hdTarTiles(n),
            [this, n, name = event.fileName](const HdInstall& result) {
                engine::App& app = game_.app();
                // The archive is removed whether or not the install succeeded, before the next one
                // is requested.
                app.files().remove(name, engine::Dir::Temporary);
                // HDTrackID is left as it was, so the next visit asks for this archive again.
                if (!result.ok) {
                    engine::console("HD pack: archive " + name + " " + result.error);
                    app.ui().setActivityIndicator(false);
                    app.device().setIdleTimer(true);
                    openWhenFree(*context_, kMenuScene);
                    return;
                }
                showSegment(n);
                // Stored only once the eight tiles are in place. After archive 20 the value is 21,
                // and a later visit goes straight to complete().
                game_.scores().store("HDTrackID", n + 1);
                game_.scores().save();
                if (n + 1 <= kHdTarArchives) {
                    fetchNext();
                } else {
                    app.ui().setActivityIndicator(false);
                    complete();
                }
            });
    };
    const engine::RequestId request =
        base.empty() ? engine::kNoRequest
                     : app.http().download(context_->owner, base + name,
                                           app.files().dir(engine::Dir::Temporary) / name, onEnded,
                                           kHdTarMaxBytes);
    if (request == engine::kNoRequest) fail();
}

}  // namespace online
