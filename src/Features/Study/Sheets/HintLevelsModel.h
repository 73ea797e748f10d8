#pragma once
// The hint levels editor's view model: one row per stored level, highest first, with its
// built-in name, the preview of the sample phrase and its four switches; and the change one
// switch makes to a level.

#include <string>
#include <vector>

#include "Learner/MasteryV2/HintLevels.h"

namespace studysheets {

// The phrase every preview shows.
inline constexpr const char *kHintSample = "the early bird";

enum class HintSwitch { showText, showFirstLetter, showWordLength, highlightNextKey };
inline constexpr HintSwitch kHintSwitches[] = {HintSwitch::showText, HintSwitch::showFirstLetter,
                                               HintSwitch::showWordLength,
                                               HintSwitch::highlightNextKey};

bool switchValue(const masteryv2::HintLevelConfig &config, HintSwitch which);
// The level with one switch set; the other fields (its stored name too) stay as they were.
masteryv2::HintLevelConfig withSwitch(masteryv2::HintLevelConfig config, HintSwitch which, bool on);

struct HintLevelRow {
    masteryv2::HintLevelConfig config; // as stored
    std::string title;                 // "2 · Chữ đầu": always the built-in name
    std::string preview;
    bool operator==(const HintLevelRow &) const = default;
};

struct HintLevelsViewModel {
    std::string title;
    std::vector<std::string> headers; // "Mức", "Xem trước", then one per switch
    std::vector<HintLevelRow> rows;
    std::string caption;
    bool operator==(const HintLevelsViewModel &) const = default;
};

HintLevelsViewModel buildHintLevels(const std::vector<masteryv2::HintLevelConfig> &stored);

} // namespace studysheets
