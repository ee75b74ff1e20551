// Track outlines: the polygon pieces from which a race builds its sensor bodies.
//
// Every track has data modules named `track` + number + kind: `track<T>mask` (the drivable
// surface), `track<T>hit` (the walls), `track<T>cp` (the nine checkpoints), and three pit-lane
// modules `track1pit`, `track4pit`, `track7pit` shared out among the tracks, plus one `bridge`
// module for the two end walls of a bridge. The data are the files of tracks/data/, built into
// the program, so a race reads no file.
//
// A module's constructors build a new TrackOutline each call, from the stored coordinates times
// the scale: scaling never accumulates, and no two records share anything. The records keep the
// outline names the race scene asks for: every surface record answers to "track1", every wall
// record to "track1hit", every pit-lane record to "track1pit", every checkpoint record to
// "trackCP1" and the bridge record to "bridge".
//
// Coordinates are points at scale 1, clockwise on screen; surface, walls, pit lane and
// checkpoints are offsets from the centre of the 2000x2000 background (kOutlineCentre), the
// bridge's from the centre of its 140x300 image, x across it and y along it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tracks {

// The outline names of the records.
inline constexpr std::string_view kSurfaceOutline = "track1";
inline constexpr std::string_view kWallOutline = "track1hit";
inline constexpr std::string_view kPitOutline = "track1pit";
inline constexpr std::string_view kCheckpointOutline = "trackCP1";
inline constexpr std::string_view kBridgeOutline = "bridge";

inline constexpr int kCheckpointCount = 9;

struct CollisionFilter {
    std::uint16_t categoryBits = 1;  // the piece's category
    std::uint16_t maskBits = 65535;  // the categories it collides with: all sixteen
};

// One convex polygon piece of a body.
struct OutlineFixture {
    std::string pe_fixture_id;  // identifier of the piece: empty, nothing reads it
    double density = 2;         // mass per unit of area
    double friction = 0;        // friction coefficient
    double bounce = 0;          // restitution
    CollisionFilter filter;
    std::vector<double> shape;  // x1, y1, x2, y2 ... xn, yn: 3 to 8 vertices, points
};

struct TrackOutline {
    // Outline name to its pieces in stored order; a constructor stores exactly one name.
    std::map<std::string, std::vector<OutlineFixture>, std::less<>> data;

    // Every piece stored under `name`, in stored order, for one body; empty for a name this
    // record does not hold. Changes nothing.
    const std::vector<OutlineFixture>& get(std::string_view name) const;
};

enum class OutlineKind { Surface, Walls, PitLane, Checkpoints, Bridge };

// One data module. Each kind has its own constructors; calling another kind's constructor
// gives a console line and an outline with no pieces, as does a module whose data is faulty.
class OutlineModule {
  public:
    bool valid() const { return !name_.empty(); }
    const std::string& name() const { return name_; }
    OutlineKind kind() const { return kind_; }

    // Surface modules `track<T>mask`: the pieces under "track1".
    TrackOutline physicsData(double scale = 1) const;
    // Wall modules `track<T>hit`: the pieces under "track1hit".
    TrackOutline physicsDatahit(double scale = 1) const;
    // Pit-lane modules `track1pit`, `track4pit`, `track7pit`: the pieces under "track1pit".
    TrackOutline physicsDataPit(double scale = 1) const;
    // Checkpoint modules `track<T>cp`: checkpoint n's one piece under "trackCP1".
    TrackOutline physicsData1(double scale = 1) const { return physicsDataCheckpoint(1, scale); }
    TrackOutline physicsData2(double scale = 1) const { return physicsDataCheckpoint(2, scale); }
    TrackOutline physicsData3(double scale = 1) const { return physicsDataCheckpoint(3, scale); }
    TrackOutline physicsData4(double scale = 1) const { return physicsDataCheckpoint(4, scale); }
    TrackOutline physicsData5(double scale = 1) const { return physicsDataCheckpoint(5, scale); }
    TrackOutline physicsData6(double scale = 1) const { return physicsDataCheckpoint(6, scale); }
    TrackOutline physicsData7(double scale = 1) const { return physicsDataCheckpoint(7, scale); }
    TrackOutline physicsData8(double scale = 1) const { return physicsDataCheckpoint(8, scale); }
    TrackOutline physicsData9(double scale = 1) const { return physicsDataCheckpoint(9, scale); }
    TrackOutline physicsDataCheckpoint(int number, double scale = 1) const;  // 1..9
    // The module `bridge`: the two end walls under "bridge".
    TrackOutline physicsDataBridge(double scale = 1) const;

  private:
    friend OutlineModule trackModule(std::string_view name);
    TrackOutline build(OutlineKind wanted, std::string_view constructor, int line,
                       double scale) const;

    std::string name_;
    OutlineKind kind_ = OutlineKind::Surface;
    std::string_view text_;
};

// The module of that name ("track3mask", "track10cp", "track7pit", "bridge"). An unknown name
// gives a console line and a module that is not valid(), whose constructors give empty outlines.
OutlineModule trackModule(std::string_view name);

// The modules a race on track T (1..10) uses.
OutlineModule surfaceModule(int track);     // track<T>mask
OutlineModule wallModule(int track);        // track<T>hit
OutlineModule checkpointModule(int track);  // track<T>cp
OutlineModule pitModule(int track);         // track4pit, track7pit or track1pit
OutlineModule bridgeModule();               // bridge

// The names of every data module, sorted.
std::vector<std::string> moduleNames();
// The stored text of a module (one piece a line, coordinates separated by commas); empty when
// there is no such module.
std::string_view moduleText(std::string_view name);
// Splits a module text into its pieces. False, with the line and reason in `fault`, when a line
// is not an even list of at least six numbers.
bool parseModuleText(std::string_view text, std::vector<std::vector<double>>& pieces,
                     std::string& fault);

}  // namespace tracks
