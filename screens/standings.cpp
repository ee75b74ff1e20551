#include "screens/standings.h"

#include <string>

#include "screens/screen_kit.h"
#include "screens/text_fit.h"
#include "startup/assets.h"

namespace screens {

namespace {

constexpr int kFieldCars = 8;
constexpr double kCarWidth = 24, kCarHeight = 12;

}  // namespace

std::vector<int> StandingsRank(std::span<const long long> points) {
    std::vector<int> line(points.size(), 1);
    for (std::size_t c = 0; c < points.size(); ++c)
        for (std::size_t d = 0; d < points.size(); ++d) {
            if (d == c) continue;
            if (points[d] > points[c] || (points[d] == points[c] && d < c)) ++line[c];
        }
    return line;
}

std::vector<ChampionshipCar> storedChampionship(const engine::Box& scores) {
    std::vector<ChampionshipCar> field(kFieldCars);
    std::vector<long long> points(kFieldCars);
    for (int c = 1; c <= kFieldCars; ++c) {
        ChampionshipCar& car = field[static_cast<std::size_t>(c - 1)];
        const std::string n = std::to_string(c);
        car.team = static_cast<int>(storedWhole(scores, "ChampKart" + n, c));
        car.points = storedWhole(scores, "ChampPoints" + n, 0);
        points[static_cast<std::size_t>(c - 1)] = car.points;
    }
    const std::vector<int> lines = StandingsRank(points);
    for (std::size_t i = 0; i < field.size(); ++i) field[i].line = lines[i];
    return field;
}

void addStandingsRows(engine::Stage& stage, engine::Group& parent, const engine::Box& scores,
                      const std::vector<ChampionshipCar>& field, const StandingsLayout& layout) {
    for (std::size_t i = 0; i < field.size(); ++i) {
        const ChampionshipCar& car = field[i];
        const std::string c = std::to_string(i + 1);
        const double y = layout.firstRowY + layout.rowSpacing * (car.line - 1);
        const engine::Color colour = i == 0 ? kPlayerStandingColour : engine::Color{1, 1, 1, 1};

        auto picture = stage.newImage(parent, assets::carPicture(car.team), layout.carX, y,
                                      kCarWidth, kCarHeight);
        picture->name = "standingCar" + c;

        engine::TextOptions text;
        text.text = scores.retrieve("Kart" + std::to_string(car.team) + "Name").textOr("");
        text.x = layout.nameX;
        text.y = y;
        text.fontSize = layout.fontSize;
        text.color = colour;
        auto name = stage.newText(parent, text);
        name->anchorX = 0;
        name->name = "standingName" + c;

        text.text = " - " + std::to_string(car.points) + " pts";
        text.x = layout.pointsRightX;
        auto points = stage.newText(parent, text);
        points->anchorX = 1;
        points->name = "standingPoints" + c;
        // A long team name gives way to the points (they begin with their own blank).
        shortenToWidth(*name, layout.pointsRightX - points->width() - layout.nameX);
    }
}

}  // namespace screens
