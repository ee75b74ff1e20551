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
// Largest race record taken, in bytes: a ten-lap drive is some hundred kilobytes; anything far
// beyond that is not a drive.
inline constexpr std::size_t kMaxRaceRecordBytes = std::size_t{4} << 20;

// One race of a list: the nine fields of a record, those the client uses checked.
struct RaceListRecord {
    std::string raceId;           // field 1, non-empty; sent back (percent-encoded) to download it
    int track = 1;                // field 2, 1..10 (checked only in the list by user name)
    std::int64_t timeFrames = 0;  // field 3, the race time in frames, a whole number >= 0
    int laps = 5;                 // field 4, 5 or 10 (checked only in the list by user name)
    int kart = 1;                 // field 5, 1..13: the recorded car, OtherCar when raced
    int side = 1;                 // field 7, the start side 1 or 2: SideID when raced
    std::string userName;         // field 8, who uploaded it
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

// Nothing when the answer is not exactly "NAN" (or, by user name, empty) and not one to five
// valid records separated by "/" (one leading and one trailing "/" allowed).
std::optional<RaceList> parseRaceList(std::string_view answer, RaceListKind kind);

// Pages of a list of `total` races: ceil(total / 5).
std::int64_t pageCount(std::int64_t total);
// A page after `page` exists while total / 5 is greater than `page`.
bool hasNextPage(std::int64_t total, int page);

// The pieces of a race record for OpGame, in order: nothing unless the text is at most
// kMaxRaceRecordBytes, every piece is a finite plain decimal ("-", digits, an optional
// fraction) and only the last may be a closing "/". At least one number is required.
std::optional<std::vector<std::string>> parseRaceRecord(std::string_view answer);

}  // namespace online
