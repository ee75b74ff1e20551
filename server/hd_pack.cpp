/*
 * Serves the tile pictures of one folder singly or bundled into archives, and draws one-colour
 * PNGs. Tile numbers and file names convert both ways, and that mapping decides which files are
 * read. The zip and tar requests share one builder, which reads tiles through the single-tile
 * path, has libarchive write into a string and keeps each finished archive under a key.
 */
#include "server/hd_pack.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <fstream>
#include <sstream>
#include <system_error>

namespace server {

namespace fs = std::filesystem;

// Tracks and pieces both count from 1. Tile 17 gives track 16 / 16 + 1 = 2 and piece 16 % 16 + 1 =
// 1, so trax2_01.jpg; only the piece is padded to two digits.
std::string hdTileName(int tile) {
    int track = (tile - 1) / kHdPiecesPerTrack + 1;
    int piece = (tile - 1) % kHdPiecesPerTrack + 1;
    return "trax" + std::to_string(track) + "_" + (piece < 10 ? "0" : "") + std::to_string(piece) +
           ".jpg";
}

std::optional<int> hdTileNumber(std::string_view name) {
    // Comparing with the generated names accepts exact spellings only: trax1_1.jpg lacks the
    // padding and gives nothing.
    for (int tile = 1; tile <= kHdTiles; ++tile)
        if (hdTileName(tile) == name) return tile;
    return std::nullopt;
}

HdPack::HdPack(fs::path tileDir) : dir_(std::move(tileDir)) {}

int HdPack::tileCount() const {
    if (dir_.empty()) return 0;
    int count = 0;
    std::error_code ec;
    for (int tile = 1; tile <= kHdTiles; ++tile)
        if (fs::is_regular_file(dir_ / hdTileName(tile), ec)) ++count;
    return count;
}

std::optional<std::string> HdPack::tile(std::string_view name) const {
    // Only the generated names get past here to be joined to the folder. An empty folder setting
    // would otherwise mean the working directory.
    if (dir_.empty() || !hdTileNumber(name)) return std::nullopt;
    std::ifstream in(dir_ / std::string(name), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(bytes).str();
}

std::shared_ptr<const std::string> HdPack::zip() {
    std::vector<int> tiles;
    for (int tile = 1; tile <= kHdTiles; ++tile) tiles.push_back(tile);
    return build("zip", true, tiles);
}

std::shared_ptr<const std::string> HdPack::tar(int archive) {
    if (archive < 1 || archive > kHdTarArchives) return nullptr;
    // 160 / 20 = 8, so archive 3 takes tiles 17 to 24, the first half of track 2.
    constexpr int kPerArchive = kHdTiles / kHdTarArchives;
    std::vector<int> tiles;
    for (int tile = (archive - 1) * kPerArchive + 1; tile <= archive * kPerArchive; ++tile)
        tiles.push_back(tile);
    return build("tar" + std::to_string(archive), false, tiles);
}

std::shared_ptr<const std::string> HdPack::build(const std::string& key, bool zipFormat,
                                                 const std::vector<int>& tiles) {
    // Held for the whole build, so two requests for one archive make it once, while requests for
    // other archives wait too. tile() takes no lock and may be called under it.
    std::lock_guard lock(mutex_);
    if (auto found = built_.find(key); found != built_.end()) return found->second;

    auto bytes = std::make_shared<std::string>();
    archive* writer = archive_write_new();
    bool ok = writer != nullptr;
    if (ok) {
        ok = (zipFormat ? archive_write_set_format_zip(writer)
                        : archive_write_set_format_ustar(writer)) == ARCHIVE_OK;
        // Whole 10 KiB blocks only matter to tapes; the archive ends where its data ends.
        if (ok && !zipFormat) archive_write_set_bytes_in_last_block(writer, 1);
    }
    auto append = [](archive*, void* out, const void* data, size_t length) -> la_ssize_t {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data), length);
        return static_cast<la_ssize_t>(length);
    };
    if (ok) ok = archive_write_open(writer, bytes.get(), nullptr, append, nullptr) == ARCHIVE_OK;
    int written = 0;
    for (int tile : tiles) {
        if (!ok) break;
        std::string name = hdTileName(tile);
        auto data = this->tile(name);
        if (!data) continue;
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        // The size is part of the entry's header, so it must be set before the header is written.
        archive_entry_set_size(entry, static_cast<la_int64_t>(data->size()));
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        ok = archive_write_header(writer, entry) == ARCHIVE_OK &&
             archive_write_data(writer, data->data(), data->size()) ==
                 static_cast<la_ssize_t>(data->size());
        archive_entry_free(entry);
        ++written;
    }
    if (writer) {
        // Closing writes the archive's tail, such as the zip directory, through append, so bytes
        // is complete only after it, and a failure here spoils the archive.
        if (archive_write_close(writer) != ARCHIVE_OK) ok = false;
        archive_write_free(writer);
    }
    // A failure is not kept: the next request tries again.
    if (!ok || written == 0) return nullptr;
    built_[key] = bytes;
    return bytes;
}

std::string solidPng(int width, int height, unsigned char red, unsigned char green,
                     unsigned char blue) {
    auto be32 = [](std::string& out, uLong value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>((value >> shift) & 0xff);
    };
    // A chunk is the data length, the four type letters, the data and a CRC. The length leaves out
    // the type, but the CRC covers it.
    auto chunk = [&](std::string& out, const char* type, const std::string& data) {
        be32(out, data.size());
        std::string typed = std::string(type, 4) + data;
        out += typed;
        be32(out, crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                        static_cast<uInt>(typed.size())));
    };
    std::string header;
    be32(header, static_cast<uLong>(width));
    be32(header, static_cast<uLong>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace

    std::string rows;
    for (int y = 0; y < height; ++y) {
        rows += '\0';  // filter: none
        for (int x = 0; x < width; ++x) {
            rows += static_cast<char>(red);
            rows += static_cast<char>(green);
            rows += static_cast<char>(blue);
        }
    }
    // packedSize goes in as the room available and comes back as the bytes used, hence the resize
    // below. A 120 by 120 icon packs 120 * (1 + 3 * 120) = 43320 bytes.
    std::string packed(compressBound(static_cast<uLong>(rows.size())), '\0');
    uLongf packedSize = packed.size();
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
              reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()), 9);
    packed.resize(packedSize);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return png;
}

}  // namespace server
