/*
 * Turns the text answers of the game server into checked values; it keeps no state and does no
 * network work. parseRaceList cuts a list at "/" and hands the pieces to parseRecord, which cuts
 * at "," and reads its numbers through wholeNumber. Failure travels up as an empty optional, so
 * one bad field ends the whole list. parseRaceRecord checks a recorded drive in the same spirit
 * but returns its pieces as text. The two page functions do the arithmetic for the paging buttons.
 */
#include "online/race_list.h"

#include <charconv>

#include "engine/ui/utf8.h"
#include "race/replay.h"
#include "screens/clean_name.h"
#include "startup/split.h"

namespace online {

namespace {

constexpr int kFieldsPerRecord = 9;
constexpr std::size_t kNumbersPerSample = 4;  // dx, dy, rotation, speed

// Digits only, as the server writes whole numbers; no sign, blank or fraction. 18 digits always
// fit an int64.
std::optional<std::int64_t> wholeNumber(std::string_view text, std::int64_t minValue,
                                        std::int64_t maxValue) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (value < minValue || value > maxValue) return std::nullopt;
    return value;
}

std::optional<RaceListRecord> parseRecord(std::string_view text, RaceListKind kind) {
    std::vector<std::string> fields = startup::splitit(text, ",");
    if (fields.size() != kFieldsPerRecord) return std::nullopt;
    RaceListRecord record;
    record.raceId = fields[0];
    if (record.raceId.empty()) return std::nullopt;

    // Indexes are one below the field numbers in RaceListRecord; fields[5] is not read.
    auto time = wholeNumber(fields[2], 1, kMaxUploadFrames);
    auto kart = wholeNumber(fields[4], 1, 13);
    auto side = wholeNumber(fields[6], 1, 2);
    auto userName = cleanServerName(fields[7]);
    // The limit is 5 * 1'000'000'000, too large for 32 bits, and is computed in 64 because
    // kMaxListPage is an int64. It also keeps pageCount at 1'000'000'000 or less, which fits the
    // int page number of the screen.
    auto total = wholeNumber(fields[8], 0, kMaxListPage * kRacesPerPage);
    if (!time || !kart || !side || !userName || !total) return std::nullopt;
    record.timeFrames = *time;
    record.kart = static_cast<int>(*kart);
    record.side = static_cast<int>(*side);
    record.userName = std::move(*userName);
    record.total = *total;

    // The list by track shows only races of the asked track and laps, so it never reads these.
    if (kind == RaceListKind::ByUserName) {
        auto track = wholeNumber(fields[1], 1, 10);
        auto laps = wholeNumber(fields[3], 5, 10);
        // The range 5 to 10 still lets 6, 7, 8 and 9 through, so the two real lengths are tested
        // by value.
        if (!track || !laps || (*laps != 5 && *laps != 10)) return std::nullopt;
        record.track = static_cast<int>(*track);
        record.laps = static_cast<int>(*laps);
    }
    return record;
}

}  // namespace

std::optional<std::string> cleanServerName(std::string_view name) {
    // The limit applies to the bytes as received, before cleaning can shorten them.
    if (name.size() > kMaxServerNameBytes) return std::nullopt;
    return screens::CleanName(engine::utf8::clean(name, true));
}

std::optional<RaceList> parseRaceList(std::string_view answer, RaceListKind kind) {
    // "No race" is a success with an empty list, which the caller can tell from a refused answer.
    if (answer == "NAN" || (kind == RaceListKind::ByUserName && answer.empty())) return RaceList{};
    std::vector<std::string> pieces = startup::splitit(answer, "/");
    if (pieces.empty() || pieces.size() > static_cast<std::size_t>(kRacesPerPage))
        return std::nullopt;
    RaceList list;
    for (const std::string& piece : pieces) {
        auto record = parseRecord(piece, kind);
        if (!record) return std::nullopt;
        list.records.push_back(std::move(*record));
    }
    // The loop added one record per piece and pieces is not empty, so back() exists.
    list.total = list.records.back().total;
    return list;
}

std::int64_t pageCount(std::int64_t total) {
    if (total <= 0) return 0;
    // Rounds up: 11 races give 15 / 5 = 3 pages, 10 give 14 / 5 = 2.
    return (total + kRacesPerPage - 1) / kRacesPerPage;
}

bool hasNextPage(std::int64_t total, int page) {
    // total / 5 > page, in whole numbers: total > 5 * page.
    return total > static_cast<std::int64_t>(kRacesPerPage) * page;
}

std::optional<std::vector<std::string>> parseRaceRecord(std::string_view answer) {
    if (answer.size() > kMaxRaceRecordBytes) return std::nullopt;
    std::vector<std::string> pieces = startup::splitit(answer, ",");
    bool closed = !pieces.empty() && pieces.back() == "/";
    // The closing "/" is left out of the count and the number check but stays in the returned
    // pieces.
    std::size_t numbers = pieces.size() - (closed ? 1 : 0);
    if (numbers < kNumbersPerSample) return std::nullopt;
    for (std::size_t i = 0; i < numbers; ++i)
        if (!race::pathNumber(pieces[i])) return std::nullopt;
    return pieces;
}

}  // namespace online
