#pragma once
// What the placement result shows and does: the try-out's speed and accuracy, the level they
// earn, the unit at which that level starts, and the six level cards. Every way out ends the
// onboarding through the coordinator with a level.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KQContent/Catalog.h"

namespace app {
class AppCoordinator;
}

namespace onboarding {

// The Vietnamese name of a level code, looked up in the texts; any code other than A1..C1 is
// "Thành thạo".
std::string levelName(const std::string &code);

struct LevelCard {
    std::string code; // "A1" .. "C2"
    std::string name;
    bool recommended = false;
    bool operator==(const LevelCard &) const = default;
};

struct PlacementViewModel {
    // "30 WPM"; "—" for a speed of 0, which was not measured.
    std::string speed;
    bool speedMeasured = true;
    std::string accuracy;    // "85%"
    std::string recommended; // the level code
    // "Bắt đầu từ: <lesson> · <unit>"; none without a catalog or a unit in it.
    std::optional<std::string> firstUnit;
    std::vector<LevelCard> cards; // one per placement level, in order
    bool operator==(const PlacementViewModel &) const = default;
};

PlacementViewModel placementViewModel(int wpm, int acc,
                                      const std::optional<kqcontent::Catalog> &catalog);

class PlacementModel {
public:
    PlacementModel(std::shared_ptr<app::AppCoordinator> app, int wpm, int acc);

    const PlacementViewModel &view() const { return view_; }
    // "Bắt đầu học bài 1" or Return: the recommended level, then the next unit opens.
    void start();
    // "Về trang chủ": the recommended level, then the main screen.
    void home();
    // A level card: that level, then the main screen.
    void choose(const std::string &code);

private:
    std::shared_ptr<app::AppCoordinator> app_;
    PlacementViewModel view_;
};

} // namespace onboarding
