/*
 * Turns the text of the data modules built into the program into outline pieces, lists of x, y
 * numbers multiplied by the caller's scale. Looking a module up by name only finds its text and
 * tells its kind from the name. The text is parsed when one of the physicsData methods is called,
 * and again on each call, so a bad number shows up there and not at lookup. Those methods pass
 * through one builder, which checks the kind. Faults go to the console, and the caller then gets
 * an outline whose named list exists but is empty.
 */
#include "tracks/outline.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/console.h"
#include "tracks/embedded_data.h"
#include "tracks/track_facts.h"

namespace tracks {

namespace {

struct KindInfo {
    OutlineKind kind;
    std::string_view suffix;       // of the module name
    std::string_view outlineName;  // the name its records answer to
};

// The bridge has no suffix because trackModule knows it by its whole name; its row is here for the
// outline name.
constexpr KindInfo kKinds[] = {
    {OutlineKind::Surface, "mask", kSurfaceOutline},
    {OutlineKind::Walls, "hit", kWallOutline},
    {OutlineKind::PitLane, "pit", kPitOutline},
    {OutlineKind::Checkpoints, "cp", kCheckpointOutline},
    {OutlineKind::Bridge, "", kBridgeOutline},
};

std::string_view outlineNameOf(OutlineKind kind) {
    for (const KindInfo& k : kKinds)
        if (k.kind == kind) return k.outlineName;
    return {};
}

// Returns a view into the same text, without a copy. Dropping '\r' lets files with Windows line
// ends parse alike.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

// An unknown name gives one shared empty list, so the result can be walked without a check. A
// found list belongs to this outline and lives no longer than it.
const std::vector<OutlineFixture>& TrackOutline::get(std::string_view name) const {
    static const std::vector<OutlineFixture> kNone;
    const auto it = data.find(name);
    return it == data.end() ? kNone : it->second;
}

// Each line that isn't blank becomes one piece. After a failure `pieces` still holds the lines
// before the bad one, so use it only when the result is true.
bool parseModuleText(std::string_view text, std::vector<std::vector<double>>& pieces,
                     std::string& fault) {
    pieces.clear();
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trimmed(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNo;
        if (line.empty()) continue;
        std::vector<double> shape;
        std::size_t at = 0;
        // The `<=` lets the empty word after a last comma be seen: in "1,2," `at` reaches 4, the
        // line's size, and the loop breaks without a fault. "1,,2" has its empty word before the
        // end and is refused.
        while (at <= line.size()) {
            std::size_t comma = line.find(',', at);
            if (comma == std::string_view::npos) comma = line.size();
            const std::string_view word = trimmed(line.substr(at, comma - at));
            at = comma + 1;
            if (word.empty()) {
                if (comma == line.size()) break;  // a trailing comma
                fault = "line " + std::to_string(lineNo) + ": an empty number";
                return false;
            }
            double v = 0;
            const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
            // from_chars stops at the first character that doesn't fit, so "12x" is caught only by
            // comparing `ptr`. It also accepts "inf" and "nan", hence the isfinite test.
            if (ec != std::errc() || ptr != word.data() + word.size() || !std::isfinite(v)) {
                fault = "line " + std::to_string(lineNo) + ": '" + std::string(word) +
                        "' is not a number";
                return false;
            }
            shape.push_back(v);
        }
        // Three points make 6 numbers; 7 would leave an x without its y.
        if (shape.size() < 6 || shape.size() % 2 != 0) {
            fault = "line " + std::to_string(lineNo) + ": " + std::to_string(shape.size()) +
                    " coordinates, not pairs of at least three points";
            return false;
        }
        pieces.push_back(std::move(shape));
    }
    return true;
}

std::string_view moduleText(std::string_view name) {
    for (std::size_t i = 0; i < embedded::kModuleCount; ++i)
        if (embedded::kModules[i].name == name) return embedded::kModules[i].text;
    return {};
}

std::vector<std::string> moduleNames() {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < embedded::kModuleCount; ++i)
        names.emplace_back(embedded::kModules[i].name);
    std::sort(names.begin(), names.end());
    return names;
}

// Searches the table itself instead of calling moduleText, whose empty result can't tell an absent
// module from an empty one.
OutlineModule trackModule(std::string_view name) {
    OutlineModule m;
    bool known = false;
    for (std::size_t i = 0; i < embedded::kModuleCount; ++i)
        if (embedded::kModules[i].name == name) {
            m.text_ = embedded::kModules[i].text;
            known = true;
        }
    if (!known) {
        engine::console("track data: there is no module '" + std::string(name) + "'");
        return m;
    }
    m.name_ = std::string(name);
    if (name == "bridge") {
        m.kind_ = OutlineKind::Bridge;
        return m;
    }
    for (const KindInfo& k : kKinds) {
        // Every name ends with an empty suffix, so without this skip an unrecognised name would
        // pass for a bridge.
        if (k.suffix.empty()) continue;
        if (name.size() > k.suffix.size() && name.ends_with(k.suffix)) {
            m.kind_ = k.kind;
            return m;
        }
    }
    engine::console("track data: module '" + std::string(name) + "' is of no known kind");
    m.name_.clear();
    return m;
}

OutlineModule surfaceModule(int track) {
    return trackModule("track" + std::to_string(track) + "mask");
}
OutlineModule wallModule(int track) {
    return trackModule("track" + std::to_string(track) + "hit");
}
OutlineModule checkpointModule(int track) {
    return trackModule("track" + std::to_string(track) + "cp");
}
OutlineModule pitModule(int track) {
    return trackModule(pitModuleName(track));
}
OutlineModule bridgeModule() {
    return trackModule("bridge");
}

TrackOutline OutlineModule::physicsData(double scale) const {
    return build(OutlineKind::Surface, "physicsData", 0, scale);
}
TrackOutline OutlineModule::physicsDatahit(double scale) const {
    return build(OutlineKind::Walls, "physicsDatahit", 0, scale);
}
TrackOutline OutlineModule::physicsDataPit(double scale) const {
    return build(OutlineKind::PitLane, "physicsDataPit", 0, scale);
}
// The range is checked here because build uses the number, less one, as an index.
TrackOutline OutlineModule::physicsDataCheckpoint(int number, double scale) const {
    if (number < 1 || number > kCheckpointCount) {
        engine::console("track data: there is no checkpoint " + std::to_string(number));
        TrackOutline empty;
        empty.data[std::string(kCheckpointOutline)];
        return empty;
    }
    return build(OutlineKind::Checkpoints, "physicsData" + std::to_string(number), number, scale);
}
TrackOutline OutlineModule::physicsDataBridge(double scale) const {
    return build(OutlineKind::Bridge, "physicsDataBridge", 0, scale);
}

// `line` counts from 1 and matters only for checkpoints; `constructor` serves only the console
// message.
TrackOutline OutlineModule::build(OutlineKind wanted, std::string_view constructor, int line,
                                  double scale) const {
    TrackOutline outline;
    // Made before the checks, so that each early return still carries the named list.
    std::vector<OutlineFixture>& list = outline.data[std::string(outlineNameOf(wanted))];
    const std::string who = "track data " + (name_.empty() ? std::string("(none)") : name_);
    if (!valid()) return outline;
    if (kind_ != wanted) {
        engine::console(who + ": has no " + std::string(constructor));
        return outline;
    }
    // NaN would slip past `scale <= 0` alone.
    if (!std::isfinite(scale) || scale <= 0) {
        engine::console(who + ": scale " + std::to_string(scale) + " is not above 0; using 1");
        scale = 1;
    }
    std::vector<std::vector<double>> pieces;
    std::string fault;
    if (!parseModuleText(text_, pieces, fault)) {
        engine::console(who + ": " + fault);
        return outline;
    }
    if (wanted == OutlineKind::Checkpoints) {
        if (static_cast<int>(pieces.size()) != kCheckpointCount) {
            engine::console(who + ": holds " + std::to_string(pieces.size()) +
                            " checkpoints, not 9");
            return outline;
        }
        // Keeps just the wanted checkpoint: number 3 takes index 2. The count test above keeps the
        // index in range.
        pieces = {pieces[static_cast<std::size_t>(line - 1)]};
    }
    list.reserve(pieces.size());
    for (std::vector<double>& shape : pieces) {
        OutlineFixture f;
        for (double& v : shape) v *= scale;
        f.shape = std::move(shape);
        list.push_back(std::move(f));
    }
    return outline;
}

}  // namespace tracks
