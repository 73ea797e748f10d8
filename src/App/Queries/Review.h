#pragma once

// Review and mastery questions over the item memory: which skill a reference belongs to, when an
// item falls due, which items are due, weak or growing and in what order a review shows them,
// the counts per skill and per stage, the hardest items and the memory health.
//
// Times are milliseconds since 1970. Only references in the item table take part in the review
// lists and summaries; memoryHealth and masteryCounts count every remembered item.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Learner/AppTypes/Skill.h"
#include "KQTyping/Memory.h"
#include "Learner/MasteryV2/Date.h"
#include "Learner/MasteryV2/MasteryStage.h"
#include "App/Queries/StudyData.h"

namespace appqueries {

using apptypes::ReviewFocus;
using apptypes::Skill;

// Milliseconds until an item of memory level 0..3 falls due after its last sighting; levels 0
// and 4 never fall due.
inline constexpr std::array<double, 4> kReviewGap{0, 86'400'000, 172'800'000, 345'600'000};

// The skills that have reviews, in the order they are searched.
inline constexpr std::array<Skill::Value, 6> kReviewableSkills{
    Skill::vocab, Skill::grammar, Skill::writing, Skill::reading, Skill::listening, Skill::prompt};

// m below 2, difficulty 0.45 or more, or a last grade of "struggle".
bool isWeak(const kqtyping::Stat &stat);
// m 2 or 3, difficulty below 0.45 and a last grade other than "struggle".
bool isGrowing(const kqtyping::Stat &stat);
// m 3 or more, difficulty below 0.25 and a fluency of 0.7 or more (or none).
bool isAutomatic(const kqtyping::Stat &stat);

// Next due time of a record; none for levels other than 1..3.
std::optional<double> dueAt(const kqtyping::Stat &stat);
// The same for a reference; none without a memory record.
std::optional<double> dueAt(const apptypes::SaveData &save, const std::string &ref);

// The skill of an item reference by its prefix; none for word records ("w:") and unknown forms.
// A "t" reference is writing when its item has a question or the writing catalog has a lesson
// "W" + its lesson code, listening otherwise.
std::optional<Skill> skillOf(const StudyData &data, std::string_view ref);

// The references a review of `skill` and `focus` shows, in order: due first, weak first, lower
// level, higher difficulty, lower fluency (none as 0.5), earlier due time, then reference text.
// Not limited; empty for speaking.
std::vector<std::string> reviewRefs(const StudyData &data, Skill skill, ReviewFocus focus,
                                    double nowMs);

struct SkillCount {
    Skill skill;
    int count = 0;
    bool operator==(const SkillCount &) const = default;
};

// The reviewable skills with due items and their counts, in review order.
std::vector<SkillCount> dueBySkill(const StudyData &data, double nowMs);

struct ReviewSummary {
    int due = 0;
    int weak = 0;
    int growing = 0;
    int total = 0;
    bool operator==(const ReviewSummary &) const = default;
};

// Counts over the skill's known items; all zero for speaking.
ReviewSummary reviewSummary(const StudyData &data, Skill skill, double nowMs);

// Every known item due now, of any skill, hardest first.
std::vector<std::string> dueRefs(const StudyData &data, double nowMs);

// The earliest due time among `refs` (taken as given), else among the known items of `skill`
// (of every skill when none); none when no reference has a due time.
std::optional<masteryv2::Date> nextReview(const StudyData &data,
                                          const std::optional<std::vector<std::string>> &refs,
                                          std::optional<Skill> skill);

// Up to eight known items with a difficulty above 0 (no word records), hardest first, then most
// seen.
std::vector<std::pair<kqcontent::LessonPack::Item, kqtyping::Stat>>
hardest(const StudyData &data, std::optional<Skill> skill);

struct MemoryHealth {
    int automatic = 0;
    int growing = 0; // neither automatic nor weak
    int weak = 0;
    int total = 0;
    bool operator==(const MemoryHealth &) const = default;
};

// Over every remembered item but word records, known or not.
MemoryHealth memoryHealth(const StudyData &data, std::optional<Skill> skill);

// An item's stage: a stage set by hand wins; unseen without a reference.
masteryv2::MasteryStage masteryStage(const apptypes::SaveData &save,
                                     const std::optional<std::string> &ref);

// Items per stage 1..5 (every key present) over the remembered items but word records and the
// items with a hand-set stage.
std::map<int, int> masteryCounts(const StudyData &data, std::optional<Skill> skill);

// The built-in sample unit of a skill; none for speaking, prompt or without the sample.
std::optional<std::string> sampleUnitID(const kqcontent::SampleDatasetV2 *sample, Skill skill);

} // namespace appqueries
