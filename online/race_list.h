// Reading the game server's race lists and race records.
//
// Both come from outside, so they are taken only whole and well formed: a list with one record
// the client cannot use, or a race record with one piece that is not a plain number, is refused
// as a whole, and the request takes its failure path. A half-used list would show rows whose
// total and pages disagree; a half-replayed record would drive the opponent off the track.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace online {

// Races on one page of a list.
inline constexpr int kRacesPerPage = 5;
// The highest page a list request may ask for: a total beyond its races is no list's total.
inline constexpr std::int64_t kMaxListPage = 1'000'000'000;
// The longest race an upload may carry, in frames (300 seconds); a listed race is 1 to this.
inline constexpr int kMaxUploadFrames = 9000;
// The longest user name the server keeps, in bytes; a longer one is no name of the server's.
inline constexpr std::size_t kMaxServerNameBytes = 100;
// Largest race record taken, in bytes: a ten-lap drive is some hundred kilobytes; anything far
// beyond that is not a drive.
inline constexpr std::size_t kMaxRaceRecordBytes = std::size_t{4} << 20;

// One race of a list: the nine fields of a record, those the client uses checked.
struct RaceListRecord {
    std::string raceId;           // field 1, non-empty; sent back (percent-encoded) to download it
    int track = 1;                // field 2, 1..10 (checked only in the list by user name)
    std::int64_t timeFrames = 0;  // field 3, the race time in frames, 1..kMaxUploadFrames
    int laps = 5;                 // field 4, 5 or 10 (checked only in the list by user name)
    int kart = 1;                 // field 5, 1..13: the recorded car, OtherCar when raced
    int side = 1;                 // field 7, the start side 1 or 2: SideID when raced
    std::string userName;         // field 8, who uploaded it, as cleanServerName leaves it
    std::int64_t total = 0;       // field 9, races matching the query over all pages
};

struct RaceList {
    // Empty: no race matches ("NAN").
    std::vector<RaceListRecord> records;
    // Races matching the query over all pages: field 9 of the last record; 0 when none.
    std::int64_t total = 0;
};

// Which list an answer belongs to: the list by track does not use fields 2 and 4, and the
// search by user name also reads an empty answer as "no race".
enum class RaceListKind { ByTrack, ByUserName };

// A user name that the server sent, cleaned as a typed name is (bytes that are not UTF-8,
// control characters and the characters CleanName drops removed); nothing when it is longer
// than kMaxServerNameBytes.
std::optional<std::string> cleanServerName(std::string_view name);

// Nothing when the answer is not exactly "NAN" (or, by user name, empty) and not one to five
// valid records separated by "/" (one leading and one trailing "/" allowed). A total beyond
// kMaxListPage pages, or a race time outside 1..kMaxUploadFrames, is no valid record.
std::optional<RaceList> parseRaceList(std::string_view answer, RaceListKind kind);

// Pages of a list of `total` races: ceil(total / 5).
std::int64_t pageCount(std::int64_t total);
// A page after `page` exists while total / 5 is greater than `page`.
bool hasNextPage(std::int64_t total, int page);

// The pieces of a race record for OpGame, in order: nothing unless the text is at most
// kMaxRaceRecordBytes, every piece is a finite plain decimal ("-", digits, an optional
// fraction) and only the last may be a closing "/". At least one whole sample (four numbers)
// is required.
std::optional<std::vector<std::string>> parseRaceRecord(std::string_view answer);

}  // namespace online
