#pragma once
// The skill page's tables and texts that other screens share: the track filter, the exam level
// codes, the six difficulty names and the picker options, the rounds text of a start level and
// the summary of a lesson step row.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Learner/AppTypes/Skill.h"
#include "Learner/MasteryV2/HintLevels.h"

namespace skillpage {

using apptypes::Skill;

enum class CurriculumTrack { all, foundation, exam };
inline constexpr CurriculumTrack kCurriculumTracks[] = {
    CurriculumTrack::all, CurriculumTrack::foundation, CurriculumTrack::exam};
std::string_view rawValue(CurriculumTrack track);
// Exactly "all", "foundation" or "exam".
std::optional<CurriculumTrack> curriculumTrackFromRaw(std::string_view raw);
std::string trackLabel(CurriculumTrack track);

// Writing, reading and listening split their lessons into two tracks.
bool supportsTwoTracks(Skill skill);

// The icon name of a skill in the icon table.
std::string skillIcon(Skill skill);
// "TOEIC", "IELTS", "VSTEP", "CAMBRIDGE", "KET", "PET", "FCE".
const std::set<std::string> &examLevels();
// A lesson level belongs to the exam track when its upper case is an exam code.
bool isExamLevel(std::string_view level);

// The names of difficulties 0..5 in the interface language.
std::string hintName(int level);
// (value, label) from 5 down to 0, then (-1, "Linh động (theo trí nhớ từng từ)").
std::vector<std::pair<int, std::string>> difficultyOptions();
// The same six, then (-1, "Linh động").
std::vector<std::pair<int, std::string>> hintOptions();

// "Chép 2 vòng: Số chữ → Không gợi ý." for grammar from 2.
std::string roundsText(Skill skill, int start);
// "Gõ tiếng Anh", then the steps the row turns on, joined by " → ".
std::string stepsText(const masteryv2::LessonStepRow &row);

} // namespace skillpage
