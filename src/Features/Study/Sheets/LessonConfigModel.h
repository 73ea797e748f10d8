#pragma once
// The lesson step editor's view model: the kind tabs, and one row per mastery level of the table
// being edited with its hint and repetition pickers and its step switches.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Features/Study/Sheets/Choice.h"
#include "Learner/MasteryV2/HintLevels.h"

namespace studysheets {

// The kinds of lesson the editor offers ("vocab" .. "prompt", then "review"), with their labels.
std::vector<Choice<std::string>> stepKinds();

struct StepRowView {
    int mastery = 1;
    std::string title; // "Mức 1 · Hạt"
    std::optional<int> hintLevel;
    bool readWord = false;
    bool typeMeaning = false;
    bool quiz = false;
    bool quizEnabled = true; // the quiz stays as it is from mastery level 4 on
    std::optional<int> reps;
    bool operator==(const StepRowView &) const = default;
};

struct LessonConfigViewModel {
    std::string title;
    std::vector<Choice<std::string>> kinds;
    std::optional<std::string> kind; // none for a key without a tab
    std::vector<std::string> headers;
    std::vector<Choice<int>> hintLevels;  // 0..3
    std::vector<Choice<int>> repetitions; // 1..3
    std::vector<StepRowView> rows;
    std::vector<std::pair<std::string, std::string>> notes; // (title, body)
    bool operator==(const LessonConfigViewModel &) const = default;
};

LessonConfigViewModel buildLessonConfig(std::string_view kind,
                                        const std::vector<masteryv2::LessonStepRow> &rows);

} // namespace studysheets
