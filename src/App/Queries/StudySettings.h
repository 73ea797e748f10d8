#pragma once

// The learner's study settings as the readers see them: one hint level, a skill's step table and
// the row of a mastery stage (stored values, else the built-in ones), the edits of the stored hint
// levels, and the stage maps of the overrides document a session gets.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Learner/AppTypes/Measure.h"
#include "Learner/AppTypes/Prefs.h"
#include "Learner/AppTypes/Skill.h"
#include "Learner/MasteryV2/HintLevels.h"

namespace appqueries {

// The stored definition of a level (clamped to 0..3), else the built-in one.
masteryv2::HintLevelConfig hintConfig(const apptypes::Prefs &prefs, int level);

// The stored levels (the defaults when none are stored) with `config` in place of the first one
// of its level, or appended when there is none. The level is not clamped.
std::vector<masteryv2::HintLevelConfig> withHintLevel(const apptypes::Prefs &prefs,
                                                      const masteryv2::HintLevelConfig &config);

// The stored table of a skill when it has exactly five rows, else the built-in one.
std::vector<masteryv2::LessonStepRow> stepTable(const apptypes::Prefs &prefs, std::string_view key);

// The first row of the stage (clamped to 1..5); the built-in row at that position when no row
// has it.
masteryv2::LessonStepRow stepRow(const apptypes::Prefs &prefs, apptypes::Skill skill, int mastery);

// Hint level and rounds per stage for the engine's overrides: the skill's step table gives the
// rounds (1..3) and, with adaptive hints off, the fixed level (0..3) for stages 1..5; a review's
// hint mode of 0 or more (scaled from 0..5 to 0..3) replaces every stage's level.
struct StageMaps {
    std::map<int, int> hintByStage;
    std::map<int, int> roundsByStage;
    bool operator==(const StageMaps &) const = default;
};
StageMaps overrideStageMaps(const apptypes::Prefs &prefs, std::optional<apptypes::Skill> skill,
                            const std::optional<apptypes::ReviewConfig> &review);

} // namespace appqueries
