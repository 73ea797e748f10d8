/*
 * Supplies the built-in hint levels and lesson step tables, names a level, and previews a sample
 * text as a level would show it. The tables are plain data filled by position. The JSON functions
 * hand the work to `foundation::json`, which takes the members from the `jsonFields` lists in the
 * header, so a new member must be added there to be saved.
 */
#include "Learner/MasteryV2/HintLevels.h"

#include "Foundation/JsonRead.h"
#include "Foundation/JsonWrite.h"
#include "KQTyping/BilingualSession.h"
#include "KQTyping/UnicodeText.h"
#include "Localization/Localization.h"

#include <nlohmann/json.hpp>

namespace masteryv2 {

const std::vector<HintLevelConfig> &HintLevelConfig::defaults() {
    // Values go by member order: level, name, `showText`, `showFirstLetter`, `showWordLength`,
    // `highlightNextKey`. Reordering the flags in the struct would still compile and silently
    // change these levels.
    static const std::vector<HintLevelConfig> levels{
        {3, "Hiện chữ", true, false, false, true},
        {2, "Chữ đầu", false, true, true, true},
        {1, "Số chữ", false, false, true, false},
        {0, "Không gợi ý", false, false, false, false},
    };
    return levels;
}

// Levels outside 0 to 3 take the nearest name: 7 reads as 3, and -1 as 0.
std::string HintLevelConfig::nameFor(int level) {
    if (level > 2)
        return l10n::tr("Hiện chữ");
    if (level == 2)
        return l10n::tr("Chữ đầu");
    if (level == 1)
        return l10n::tr("Số chữ");
    return l10n::tr("Không gợi ý");
}

int HintLevelConfig::fromLegacySessionHint(int sessionHint) {
    return kqtyping::HintScaleV2::fromSessionHint(sessionHint);
}

int HintLevelConfig::toLegacySessionHint(int level) {
    return kqtyping::HintScaleV2::toSessionHint(level);
}

// Works word by word, split at spaces. "good morning" becomes "g___ m______" with first letter and
// length, "g… m…" with the first letter alone, and "____ _______" with the length alone.
std::string HintLevelConfig::previewText(std::string_view sample) const {
    if (showText)
        return std::string(sample);
    if (!showFirstLetter && !showWordLength)
        return "…";
    std::string out;
    size_t start = 0;
    // `start` may equal the size, when the sample is empty or ends in a space; that pass finds an
    // empty word and the next step ends the loop. Empty words are skipped, so runs of spaces
    // shrink to one.
    while (start <= sample.size()) {
        size_t end = sample.find(' ', start);
        if (end == std::string_view::npos)
            end = sample.size();
        std::string_view word = sample.substr(start, end - start);
        if (!word.empty()) {
            // `front()` and `size() - 1` below need at least one character, which the test for an
            // empty word provides.
            auto chars = kqtyping::unicode::graphemes(word);
            std::string shown;
            if (showFirstLetter) {
                shown = chars.front();
                if (showWordLength)
                    shown.append(chars.size() - 1, '_');
                else
                    shown += "…";
            } else {
                shown.assign(chars.size(), '_');
            }
            if (!out.empty())
                out += ' ';
            out += shown;
        }
        start = end + 1;
    }
    return out;
}

// Columns are stage, hint level, `readWord`, `typeMeaning`, `quiz` and `reps`: grammar's first row
// is stage 1 with hint 3, reading and quiz but no meaning, twice. In each table the hint falls
// from 3 at stage 1 to 0 at stages 4 and 5.
std::vector<LessonStepRow> LessonStepRow::defaultTable(std::string_view skill) {
    if (skill == "writing" || skill == "reading" || skill == "listening")
        return {
            {1, 3, true, true, false, 1},   {2, 2, true, true, false, 1},
            {3, 1, true, true, false, 1},   {4, 0, false, true, false, 1},
            {5, 0, false, false, false, 1},
        };
    if (skill == "grammar")
        return {
            {1, 3, true, false, true, 2},   {2, 2, true, false, true, 1},
            {3, 1, true, false, false, 1},  {4, 0, false, false, false, 1},
            {5, 0, false, false, false, 1},
        };
    return {
        {1, 3, true, true, true, 2},   {2, 2, true, true, true, 1},    {3, 1, true, true, false, 1},
        {4, 0, true, false, false, 1}, {5, 0, false, false, false, 1},
    };
}

void to_json(nlohmann::ordered_json &j, const HintLevelConfig &c) {
    j = foundation::json::write<nlohmann::ordered_json>(c);
}

void from_json(const nlohmann::json &j, HintLevelConfig &c) {
    c = foundation::json::read<HintLevelConfig>(j);
}

void to_json(nlohmann::ordered_json &j, const LessonStepRow &r) {
    j = foundation::json::write<nlohmann::ordered_json>(r);
}

void from_json(const nlohmann::json &j, LessonStepRow &r) {
    r = foundation::json::read<LessonStepRow>(j);
}

} // namespace masteryv2
