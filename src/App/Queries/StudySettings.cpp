/*
 * Resolves stored study settings against the built-in ones, so callers get a hint level or step
 * row even when nothing is stored. stepTable decides which table applies, and both stepRow and
 * overrideStageMaps read through it. The preferences are not changed here: withHintLevel returns
 * an edited copy.
 */
#include "App/Queries/StudySettings.h"

#include <algorithm>
#include <cmath>

namespace appqueries {

using masteryv2::HintLevelConfig;
using masteryv2::LessonStepRow;

namespace {

constexpr std::size_t kTableRows = 5;

} // namespace

HintLevelConfig hintConfig(const apptypes::Prefs &prefs, int level) {
    const int wanted = std::clamp(level, 0, 3);
    const auto byLevel = [wanted](const HintLevelConfig &c) { return c.level == wanted; };
    const auto &stored = prefs.hintLevelsV2;
    if (const auto it = std::find_if(stored.begin(), stored.end(), byLevel); it != stored.end())
        return *it;
    const auto &defaults = HintLevelConfig::defaults();
    const auto it = std::find_if(defaults.begin(), defaults.end(), byLevel);
    return it != defaults.end() ? *it : defaults.front();
}

std::vector<HintLevelConfig> withHintLevel(const apptypes::Prefs &prefs,
                                           const HintLevelConfig &config) {
    // The first edit starts from the defaults, so the returned list keeps the other levels beside
    // the edited one.
    std::vector<HintLevelConfig> levels =
        prefs.hintLevelsV2.empty() ? HintLevelConfig::defaults() : prefs.hintLevelsV2;
    const auto it = std::find_if(levels.begin(), levels.end(),
                                 [&](const HintLevelConfig &c) { return c.level == config.level; });
    if (it != levels.end())
        *it = config;
    else
        levels.push_back(config);
    return levels;
}

std::vector<LessonStepRow> stepTable(const apptypes::Prefs &prefs, std::string_view key) {
    const auto it = prefs.lessonStepConfigs.find(std::string(key));
    // Only the number of rows is checked, not their mastery values, so stepRow still has to search
    // by value and may find no match.
    if (it != prefs.lessonStepConfigs.end() && it->second.size() == kTableRows)
        return it->second;
    return LessonStepRow::defaultTable(key);
}

LessonStepRow stepRow(const apptypes::Prefs &prefs, apptypes::Skill skill, int mastery) {
    const int wanted = std::clamp(mastery, 1, 5);
    const std::string_view key = skill.rawValue();
    for (const LessonStepRow &row : stepTable(prefs, key))
        if (row.mastery == wanted)
            return row;
    const std::vector<LessonStepRow> builtIn = LessonStepRow::defaultTable(key);
    // Stage 1 is index 0; the clamp above keeps the index within 0..4, and at() throws if the
    // table is shorter.
    return builtIn.at(static_cast<std::size_t>(wanted - 1));
}

StageMaps overrideStageMaps(const apptypes::Prefs &prefs, std::optional<apptypes::Skill> skill,
                            const std::optional<apptypes::ReviewConfig> &review) {
    StageMaps maps;
    if (skill) {
        for (const LessonStepRow &row : stepTable(prefs, skill->rawValue()))
            maps.roundsByStage[row.mastery] = std::clamp(row.reps, 1, 3);
        if (!prefs.adaptiveHint)
            for (int stage = 1; stage <= 5; ++stage)
                maps.hintByStage[stage] = std::clamp(prefs.fixedHintV2, 0, 3);
    }
    // Must come after the skill's part, because it overwrites the fixed levels set there; a
    // negative hint mode leaves them as they are.
    if (review && review->hintMode >= 0) {
        // 0..5 onto 0..3, halves away from zero: 0, 1, 1, 2, 2, 3.
        const double scaled = static_cast<double>(std::min<long long>(review->hintMode, 5)) * 3 / 5;
        // Mode 4 gives 2.4 and so level 2; mode 9 is first cut to 5 and gives level 3.
        const int level = static_cast<int>(std::lround(scaled));
        for (int stage = 1; stage <= 5; ++stage)
            maps.hintByStage[stage] = level;
    }
    return maps;
}

} // namespace appqueries
