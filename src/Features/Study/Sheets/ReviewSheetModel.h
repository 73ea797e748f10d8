#pragma once
// The review sheet's view model: the four memory-group cards with their counts, the skill, hint
// and round-size pickers, the notice of an empty group and the start button, from the sheet's
// choices and the coordinator's counts.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "App/Queries/Review.h"
#include "Features/Study/Sheets/Choice.h"
#include "Learner/AppTypes/Measure.h"
#include "Learner/AppTypes/Prefs.h"
#include "Learner/AppTypes/Skill.h"

namespace studysheets {

// The sheet's own choices; the start button stores them as the active review.
struct ReviewChoice {
    apptypes::Skill skill = apptypes::Skill::vocab;
    apptypes::ReviewFocus focus = apptypes::ReviewFocus::due;
    int hintMode = -1;    // -1 adaptive hints, else a fixed difficulty 0..5
    long long limit = 20; // phrases per round; 0: all

    // From the request, the hint preference of its skill and the last review's round size.
    static ReviewChoice from(apptypes::Skill skill, apptypes::ReviewFocus focus,
                             const apptypes::Prefs &prefs, long long lastLimit);
    apptypes::ReviewConfig config() const { return {skill, focus, limit, hintMode}; }
    bool operator==(const ReviewChoice &) const = default;
};

// The skills a review is offered for, in menu order: every skill but speaking.
const std::vector<apptypes::Skill> &reviewSkills();

struct ReviewSheetInputs {
    ReviewChoice choice;
    // The counts of every offered skill and of the chosen one (none: all zero).
    std::map<apptypes::Skill, appqueries::ReviewSummary> summaries;
    int matchCount = 0; // phrases of the chosen skill in the chosen group now
    bool retryMissedInRound = true;
};

struct FocusCard {
    apptypes::ReviewFocus focus = apptypes::ReviewFocus::due;
    std::string icon;
    std::string count; // "%lld"
    std::string title;
    std::string accessibleName;
    bool selected = false;
    bool operator==(const FocusCard &) const = default;
};

struct ReviewSheetViewModel {
    std::string title;
    std::string subtitle;
    std::vector<FocusCard> cards;
    std::string focusDetail;
    std::vector<Choice<apptypes::Skill>> skills;
    std::optional<apptypes::Skill> skill;
    std::vector<Choice<int>> hints;
    std::optional<int> hint;
    std::string hintExplanation;
    std::vector<Choice<long long>> limits;
    std::optional<long long> limit;
    bool retryMissedInRound = true;
    std::optional<std::string> emptyNotice; // shown in the warning colour
    int roundSize = 0;
    std::string startTitle;
    bool startEnabled = false;
    bool operator==(const ReviewSheetViewModel &) const = default;
};

ReviewSheetViewModel buildReviewSheet(const ReviewSheetInputs &in);

} // namespace studysheets
