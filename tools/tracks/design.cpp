/*
 * Turns the text of a track design into a TrackDesign and back, and loads such texts from a
 * folder. Reading cuts each line into words, finds the first word in a keyword table and lets a
 * small reader step through the rest. Faults are gathered as messages with line numbers and
 * reading goes on with the next line, so one run can report several. Writing takes its keywords
 * from the same tables, so both directions share one spelling. Loading puts the file's path before
 * each message and checks that the track number inside fits the file name.
 */
#include "tools/tracks/design.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace tracktools {

// Each entry holds the key, its word, the form of its values and a help text. A new kind of line
// needs an entry here, a case in readDesign and an output line in writeDesign; without the entry
// its word is refused as unknown and wordOf gives the writer nothing.
const std::vector<Keyword<LineKey>> kLineKeywords = {
    {LineKey::Track, "track", "N", "the track number, 1..10"},
    {LineKey::Title, "title", "\"TEXT\"", "the name on the track's title image"},
    {LineKey::Theme, "theme", "WORD", "colour set: meadow, desert, autumn, coast, city, alpine"},
    {LineKey::Road, "road", "WIDTH", "road width where a station gives none (kerbs included)"},
    {LineKey::Verge, "verge", "WIDTH",
     "drawn run-off beyond each road edge where a station gives none"},
    {LineKey::Walls, "walls", "LEFT RIGHT",
     "gap from each road edge to its wall where a station gives none"},
    {LineKey::Corner, "corner", "X Y radius R [width W] [walls L R] [verge V] [kerb SIDES] [drift]",
     "a station the road bends round on an arc of radius R"},
    {LineKey::Point, "point", "X Y [width W] [walls L R] [verge V]",
     "a station on a straight where the width or the wall gaps change"},
    {LineKey::Pit, "pit", "MODULE",
     "the pit-lane module the track uses (track1pit, track4pit, track7pit)"},
    {LineKey::PitPiece, "pit-piece", "X Y X Y ...",
     "one piece of the pit-lane module this design owns, in order"},
    {LineKey::PitLane, "pit-lane", "X Y X Y ...",
     "the open space of that pit lane where it is not the pieces"},
    {LineKey::Bridge, "bridge", "IMAGE X Y ROTATION",
     "a bridge image over the road, its centre and turn"},
    {LineKey::SideRoad, "side-road", "WIDTH X Y X Y ...",
     "a road on the ground leading to a bridge end"},
    {LineKey::Checkpoint, "checkpoint", "N near X Y",
     "checkpoint N stands where the centre line is nearest X Y"},
    {LineKey::Trees, "trees", "COUNT", "trees scattered on the grass"},
    {LineKey::Stand, "stand", "X Y LENGTH ROTATION", "a grandstand"},
    {LineKey::Lake, "lake", "X Y X Y ...", "water on the grass"},
};

// The words that may follow a position on corner and point lines. The entry for near is here only
// for its spelling: readStation refuses it, and the checkpoint line asks for it through wordOf.
const std::vector<Keyword<StationKey>> kStationKeywords = {
    {StationKey::Radius, "radius", "R", "corner radius of the centre line"},
    {StationKey::Width, "width", "W", "road width at this station"},
    {StationKey::Walls, "walls", "LEFT RIGHT", "wall gaps at this station"},
    {StationKey::Verge, "verge", "V", "run-off width at this station"},
    {StationKey::Kerb, "kerb", "both|inside|outside|none", "kerbs along the corner's arc"},
    {StationKey::Drift, "drift", "", "the corner is meant to be taken in a drift"},
    {StationKey::Near, "near", "X Y", "the place a checkpoint is put nearest to"},
};

// Gives an empty view for a key that has no entry in the table.
std::string_view wordOf(LineKey key) {
    for (const auto& k : kLineKeywords)
        if (k.key == key) return k.word;
    return {};
}

std::string_view wordOf(StationKey key) {
    for (const auto& k : kStationKeywords)
        if (k.key == key) return k.word;
    return {};
}

namespace {

// Read in both directions: readStation goes from word to sides, kerbWord from sides to word.
constexpr std::pair<KerbSides, std::string_view> kKerbWords[] = {
    {KerbSides::Both, "both"},
    {KerbSides::Inside, "inside"},
    {KerbSides::Outside, "outside"},
    {KerbSides::None, "none"},
};

// The whole word must match, capitals included, so "Corner" is not found. The first match wins,
// which means that a word must stand only once in a table.
template <typename Key>
std::optional<Key> lookUp(const std::vector<Keyword<Key>>& table, std::string_view word) {
    for (const auto& k : table)
        if (k.word == word) return k.key;
    return std::nullopt;
}

}  // namespace

// Writes whole numbers without a point and others with at most four decimals, so finer detail is
// lost: 12.5 gives "12.5" and 0.33333 gives "0.3333".
std::string numberText(double v) {
    if (std::abs(v - std::round(v)) < 1e-9) {
        return std::to_string(static_cast<long long>(std::llround(v)));
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    // Rounding can leave only zeros after the point: 100.00001 prints as "100.0000", loses its
    // zeros down to "100." and ends as "100". The point is what stops the loop above from eating
    // the zeros of the whole part.
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

namespace {

// When quoteOpen is set, the line ended inside a quoted text and that text is not among the words.
struct Tokens {
    std::vector<std::string> words;
    bool quoteOpen = false;
};

// Splits at blanks, keeps a quoted text as one word without its quote marks, and stops at a #. The
// line title "A # B" gives the two words title and A # B. There is no escape, so a quoted text
// cannot hold a quote mark.
Tokens tokenize(std::string_view line) {
    Tokens t;
    std::string current;
    bool inWord = false, inQuote = false;
    for (char c : line) {
        if (inQuote) {
            if (c == '"') {
                inQuote = false;
                // Pushed even when empty, so "" counts as a word and the words after it keep their
                // places.
                t.words.push_back(current);
                current.clear();
            } else {
                current += c;
            }
            continue;
        }
        // Reached only outside quotes. A # ends the line even in the middle of a word, so 12#x
        // reads as 12.
        if (c == '#') break;
        if (c == '"') {
            // A quote mark right after a word ends that word: title"X" gives title and X.
            if (inWord) {
                t.words.push_back(current);
                current.clear();
                inWord = false;
            }
            inQuote = true;
            continue;
        }
        // The carriage return counts as a blank, so files with Windows line ends read the same.
        if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord) {
                t.words.push_back(current);
                current.clear();
                inWord = false;
            }
            continue;
        }
        current += c;
        inWord = true;
    }
    if (inWord) t.words.push_back(current);
    t.quoteOpen = inQuote;
    return t;
}

// The number must fill the whole word: for "12x" the conversion stops at the x and the word is
// refused. from_chars also accepts inf and nan, which the last test keeps out, and it takes no
// leading plus sign. On failure out may already have been changed.
bool parseNumber(const std::string& word, double& out) {
    const char* begin = word.data();
    const char* end = begin + word.size();
    const auto [ptr, ec] = std::from_chars(begin, end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// A cursor over the words of one line. Reading methods that fail add a message and return false,
// so callers chain them with && and the first failure ends the chain with a single message. It
// keeps references to the words and the message list, which must both outlive it.
class LineReader {
  public:
    LineReader(const std::vector<std::string>& words, int line,
               std::vector<DesignMessage>& messages)
        : words_(words), line_(line), messages_(messages) {}

    bool atEnd() const { return next_ >= words_.size(); }
    const std::string& peek() const { return words_[next_]; }
    // Gives an empty string at the end of the line, which callers take as a missing value. A
    // quoted empty text looks the same to them.
    std::string word() { return atEnd() ? std::string() : words_[next_++]; }

    bool number(double& out, std::string_view what) {
        if (atEnd()) return fault("missing " + std::string(what));
        // The word is used up even when it turns out not to be a number.
        const std::string& w = words_[next_++];
        if (!parseNumber(w, out))
            return fault("'" + w + "' is not a number (" + std::string(what) + ")");
        return true;
    }
    bool point(Vec2& p) { return number(p.x, "x") && number(p.y, "y"); }
    // The rest of the line as points; at least `minimum`.
    bool points(std::vector<Vec2>& out, std::size_t minimum) {
        // Reads to the end of the line, so callers need no done() afterwards. An odd count of
        // numbers fails in point(): 0 0 10 0 10 gives two points and then "missing y".
        while (!atEnd()) {
            Vec2 p;
            if (!point(p)) return false;
            out.push_back(p);
        }
        if (out.size() < minimum)
            return fault("needs at least " + std::to_string(minimum) + " points");
        return true;
    }
    // Returns false so that callers can report and leave in one statement.
    bool fault(const std::string& text) {
        messages_.push_back({line_, text});
        return false;
    }
    // Refuses surplus words, naming only the first one.
    bool done() {
        if (!atEnd()) return fault("unexpected '" + words_[next_] + "'");
        return true;
    }

  private:
    const std::vector<std::string>& words_;
    // Starts at 1 because word 0 is the keyword, which readDesign has already looked up.
    std::size_t next_ = 1;
    int line_;
    std::vector<DesignMessage>& messages_;
};

// Reads the position and then the station words in any order; a repeated word replaces the earlier
// value. The caller must set st.corner first, since it decides which words are allowed. After a
// failure st is only partly filled and must be dropped.
bool readStation(LineReader& in, Station& st) {
    if (!in.point(st.at)) return false;
    while (!in.atEnd()) {
        const std::string word = in.word();
        const std::optional<StationKey> key = lookUp(kStationKeywords, word);
        double v = 0;
        if (!key) return in.fault("unknown station word '" + word + "'");
        switch (*key) {
            case StationKey::Radius:
                if (!st.corner) return in.fault("a point has no radius");
                if (!in.number(v, "radius")) return false;
                if (v <= 0) return in.fault("radius must be above 0");
                st.radius = v;
                break;
            case StationKey::Width:
                if (!in.number(v, "width")) return false;
                if (v <= 0) return in.fault("width must be above 0");
                st.width = v;
                break;
            // Both gaps are set together or not at all, and writeDesign writes them only as a
            // pair.
            case StationKey::Walls: {
                double r = 0;
                if (!in.number(v, "left wall gap") || !in.number(r, "right wall gap")) return false;
                if (v < 0 || r < 0) return in.fault("wall gaps cannot be negative");
                st.wallLeft = v;
                st.wallRight = r;
                break;
            }
            case StationKey::Verge:
                if (!in.number(v, "verge")) return false;
                if (v < 0) return in.fault("verge cannot be negative");
                st.verge = v;
                break;
            case StationKey::Kerb: {
                if (!st.corner) return in.fault("a point has no kerbs");
                // If nothing follows kerb, the word is empty, matches no entry and gives the
                // message below with empty quotes.
                const std::string w = in.word();
                bool known = false;
                for (const auto& [sides, text] : kKerbWords)
                    if (w == text) {
                        st.kerbs = sides;
                        known = true;
                    }
                if (!known)
                    return in.fault("kerb takes both, inside, outside or none, not '" + w + "'");
                break;
            }
            case StationKey::Drift:
                if (!st.corner) return in.fault("a point cannot be a drift corner");
                st.drift = true;
                break;
            case StationKey::Near:
                return in.fault("'near' belongs to a checkpoint line");
        }
    }
    // Radius values of 0 or less were refused above, so one that is still not positive here means
    // the line had no radius word.
    if (st.corner && st.radius <= 0) return in.fault("a corner needs a radius");
    return true;
}

}  // namespace

// Falls back to "both" for a value that is not in the table.
std::string_view kerbWord(KerbSides sides) {
    for (const auto& [s, text] : kKerbWords)
        if (s == sides) return text;
    return "both";
}

// Clears the design first but adds to the messages. Returns true only if this call added none;
// after false, d still holds the lines that could be read. A repeated single setting replaces the
// earlier one, while stations, pieces and other lists grow in file order.
bool readDesign(std::string_view text, TrackDesign& d, std::vector<DesignMessage>& messages) {
    // The list may come in with messages from earlier reads, so success is judged by growth and
    // not by emptiness.
    const std::size_t before = messages.size();
    d = TrackDesign{};
    int lineNo = 0;
    bool sawTrack = false;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        // The last line may lack its newline. A text that ends in one gets an extra empty pass:
        // for "a\n" pos goes 0, 2, 3, and 3 is beyond the size of 2, which ends the loop.
        if (end == std::string_view::npos) end = text.size();
        const std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        const Tokens tokens = tokenize(raw);
        // The words are incomplete here, so the line is skipped whole to avoid a second,
        // misleading message.
        if (tokens.quoteOpen) {
            messages.push_back({lineNo, "a quoted text is not closed"});
            continue;
        }
        // Blank lines and lines with only a comment have no words, but they were counted, so line
        // numbers stay right.
        if (tokens.words.empty()) continue;
        LineReader in(tokens.words, lineNo, messages);
        const std::optional<LineKey> key = lookUp(kLineKeywords, tokens.words[0]);
        if (!key) {
            in.fault("unknown keyword '" + tokens.words[0] + "'");
            continue;
        }
        double v = 0;
        switch (*key) {
            case LineKey::Track:
                if (in.number(v, "track number") && in.done()) {
                    // The comparison with floor refuses fractions such as 3.5.
                    if (v < 1 || v > 10 || v != std::floor(v))
                        in.fault("the track number must be 1..10");
                    else
                        d.track = static_cast<int>(v);
                    // Set for a number out of range as well, so that such a line is not also
                    // reported as a missing track line.
                    sawTrack = true;
                }
                break;
            case LineKey::Title:
                // A title with blanks must be quoted to be one word: Big Loop without quotes sets
                // Big and reports "unexpected 'Loop'".
                d.title = in.word();
                if (d.title.empty()) in.fault("missing title");
                in.done();
                break;
            case LineKey::Theme:
                d.theme = in.word();
                if (d.theme.empty()) in.fault("missing theme");
                in.done();
                break;
            case LineKey::Road:
                if (in.number(v, "road width") && in.done()) {
                    if (v <= 0) in.fault("road width must be above 0");
                    d.roadWidth = v;
                }
                break;
            case LineKey::Verge:
                if (in.number(v, "verge") && in.done()) d.verge = v;
                break;
            case LineKey::Walls: {
                double r = 0;
                // The two gaps are stored only when the whole line was read without a fault.
                if (in.number(v, "left wall gap") && in.number(r, "right wall gap") && in.done()) {
                    d.wallLeft = v;
                    d.wallRight = r;
                }
                break;
            }
            case LineKey::Corner:
            case LineKey::Point: {
                Station st;
                // Must come before readStation, which accepts radius, kerb and drift only on
                // corners.
                st.corner = *key == LineKey::Corner;
                st.line = lineNo;
                // A point cannot name kerbs, so none is fixed here.
                if (!st.corner) st.kerbs = KerbSides::None;
                // A faulty station is left out, so a short design may also get the message about
                // needing 3 stations.
                if (readStation(in, st)) d.stations.push_back(st);
                break;
            }
            case LineKey::Pit:
                d.pitModule = in.word();
                if (d.pitModule.empty()) in.fault("missing pit-lane module");
                in.done();
                break;
            case LineKey::PitPiece: {
                Ring piece;
                // Three points are the least that enclose an area; the same holds for pit lanes
                // and lakes.
                if (in.points(piece, 3)) d.pitPieces.push_back(piece);
                break;
            }
            case LineKey::PitLane: {
                Ring lane;
                if (in.points(lane, 3)) d.pitLanes.push_back(lane);
                break;
            }
            case LineKey::Bridge: {
                BridgeSpot b;
                b.line = lineNo;
                b.image = in.word();
                if (b.image.empty())
                    in.fault("missing bridge image");
                else if (in.point(b.centre) && in.number(b.rotationDeg, "rotation") && in.done())
                    d.bridges.push_back(b);
                break;
            }
            case LineKey::SideRoad: {
                SideRoad r;
                r.line = lineNo;
                // Two points are enough here, because the points form a line with a width and not
                // a closed outline.
                if (in.number(r.width, "width") && in.points(r.points, 2)) d.sideRoads.push_back(r);
                break;
            }
            case LineKey::Checkpoint: {
                CheckpointHint c;
                c.line = lineNo;
                if (!in.number(v, "checkpoint number")) break;
                c.number = static_cast<int>(v);
                // The checks run in the order of the words and stop at the first fault. Two lines
                // with the same number are both kept here.
                if (v < 1 || v > 9 || v != std::floor(v))
                    in.fault("checkpoints are numbered 1..9");
                else if (in.word() != wordOf(StationKey::Near))
                    in.fault("expected 'near X Y'");
                else if (in.point(c.near) && in.done())
                    d.checkpoints.push_back(c);
                break;
            }
            case LineKey::Trees:
                if (in.number(v, "tree count") && in.done())
                    d.trees = std::max(0, static_cast<int>(v));
                break;
            case LineKey::Stand: {
                Grandstand st;
                st.line = lineNo;
                if (in.point(st.centre) && in.number(st.length, "length") &&
                    in.number(st.rotationDeg, "rotation") && in.done())
                    d.stands.push_back(st);
                break;
            }
            case LineKey::Lake: {
                Ring lake;
                if (in.points(lake, 3)) d.lakes.push_back(lake);
                break;
            }
        }
    }
    if (!sawTrack) messages.push_back({0, "no 'track' line"});
    if (d.stations.size() < 3) messages.push_back({0, "the centre line needs at least 3 stations"});
    return messages.size() == before;
}

// Writes the lines in a fixed order that readDesign can read back. Numbers are rounded to four
// decimals by numberText, and comments from a file that was read are gone, since tokenize drops
// them.
std::string writeDesign(const TrackDesign& d) {
    std::ostringstream out;
    const auto n = [](double v) { return numberText(v); };
    // Puts a blank before every number, so the result can follow a keyword or a width directly.
    const auto pointsText = [&](const std::vector<Vec2>& pts) {
        std::string s;
        for (const Vec2& p : pts) s += " " + n(p.x) + " " + n(p.y);
        return s;
    };
    // Writes the keyword and hands back the stream, so that the values can be chained after it.
    const auto key = [&](LineKey k) -> std::ostringstream& {
        out << wordOf(k);
        return out;
    };
    const auto attr = [](StationKey k) { return " " + std::string(wordOf(k)) + " "; };
    out << "# Drovik Racing track design. Stations run in driving order; world points.\n";
    key(LineKey::Track) << " " << d.track << "\n";
    key(LineKey::Title) << " \"" << d.title << "\"\n";
    key(LineKey::Theme) << " " << d.theme << "\n";
    key(LineKey::Road) << " " << n(d.roadWidth) << "\n";
    key(LineKey::Verge) << " " << n(d.verge) << "\n";
    key(LineKey::Walls) << " " << n(d.wallLeft) << " " << n(d.wallRight) << "\n\n";
    for (const Station& st : d.stations) {
        key(st.corner ? LineKey::Corner : LineKey::Point) << " " << n(st.at.x) << " " << n(st.at.y);
        if (st.corner) out << attr(StationKey::Radius) << n(st.radius);
        // Written only where the station has a value of its own, so the others go on following the
        // track's general width.
        if (st.width) out << attr(StationKey::Width) << n(*st.width);
        if (st.wallLeft && st.wallRight)
            out << attr(StationKey::Walls) << n(*st.wallLeft) << " " << n(*st.wallRight);
        if (st.verge) out << attr(StationKey::Verge) << n(*st.verge);
        // Both is left out, as a corner without a kerb word stands for it. Points are skipped
        // because the reader refuses kerb there.
        if (st.corner && st.kerbs != KerbSides::Both)
            out << attr(StationKey::Kerb) << kerbWord(st.kerbs);
        // Drift takes no value, so it avoids attr, which would leave a blank at the line's end.
        if (st.drift) out << " " << wordOf(StationKey::Drift);
        out << "\n";
    }
    out << "\n";
    // A pit line without a module would be refused on reading, so none is written.
    if (!d.pitModule.empty()) key(LineKey::Pit) << " " << d.pitModule << "\n";
    for (const Ring& piece : d.pitPieces) key(LineKey::PitPiece) << pointsText(piece) << "\n";
    for (const Ring& lane : d.pitLanes) key(LineKey::PitLane) << pointsText(lane) << "\n";
    for (const BridgeSpot& b : d.bridges)
        key(LineKey::Bridge) << " " << b.image << " " << n(b.centre.x) << " " << n(b.centre.y)
                             << " " << n(b.rotationDeg) << "\n";
    for (const SideRoad& r : d.sideRoads)
        key(LineKey::SideRoad) << " " << n(r.width) << pointsText(r.points) << "\n";
    for (const CheckpointHint& c : d.checkpoints)
        key(LineKey::Checkpoint) << " " << c.number << attr(StationKey::Near) << n(c.near.x) << " "
                                 << n(c.near.y) << "\n";
    if (d.trees > 0) key(LineKey::Trees) << " " << d.trees << "\n";
    for (const Grandstand& s : d.stands)
        key(LineKey::Stand) << " " << n(s.centre.x) << " " << n(s.centre.y) << " " << n(s.length)
                            << " " << n(s.rotationDeg) << "\n";
    for (const Ring& lake : d.lakes) key(LineKey::Lake) << pointsText(lake) << "\n";
    return out.str();
}

// Replaces the designs but adds to the errors; an empty track list means all ten. An unreadable
// file adds no design, while one with faults still does, so positions are sure to match the wanted
// tracks only when the result is true.
bool loadDesigns(const std::string& folder, std::vector<TrackDesign>& designs,
                 std::vector<std::string>& errors, const std::vector<int>& tracks) {
    designs.clear();
    bool ok = true;
    std::vector<int> wanted = tracks;
    if (wanted.empty())
        for (int t = 1; t <= 10; ++t) wanted.push_back(t);
    for (int t : wanted) {
        const std::string path = folder + "/track" + std::to_string(t) + ".track";
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            errors.push_back(path + ": cannot read the design");
            ok = false;
            continue;
        }
        std::ostringstream text;
        text << in.rdbuf();
        TrackDesign d;
        std::vector<DesignMessage> messages;
        if (!readDesign(text.str(), d, messages)) ok = false;
        for (const DesignMessage& m : messages)
            errors.push_back(path + ":" + (m.line > 0 ? std::to_string(m.line) + ":" : "") + " " +
                             m.text);
        // Checked only when the file read without faults, since otherwise the number may never
        // have been set.
        if (messages.empty() && d.track != t) {
            errors.push_back(path + ": says track " + std::to_string(d.track));
            ok = false;
        }
        designs.push_back(std::move(d));
    }
    return ok;
}

}  // namespace tracktools
