#pragma once
// The start sheet's view model: what it shows for a unit of a skill before the round (title,
// figures, the difficulty, mode and voice pickers, the two study toggles) and which start buttons
// it offers, from plain inputs.

#include <optional>
#include <string>
#include <vector>

#include "Features/Study/Sheets/Choice.h"
#include "Learner/AppTypes/Prefs.h"
#include "Learner/AppTypes/Skill.h"

namespace studysheets {

// The sheet's own choices: loaded from the preferences each time it is shown, stored only when
// a round starts.
struct StartChoice {
    int hint = -1; // -1 adaptive hints, else a fixed difficulty 0..5
    std::string voice = "us-af_heart";
    bool sayShow = true; // listen then type; false: look then type

    // Adaptive when the preferences say so, else the skill's stored difficulty.
    static StartChoice from(const apptypes::Prefs &prefs, apptypes::Skill skill);
    bool operator==(const StartChoice &) const = default;
};

struct StartSheetInputs {
    apptypes::Skill skill = apptypes::Skill::vocab;
    std::string unitTitle;
    int seen = 0;
    int total = 0;
    std::optional<int> bestWpm; // the unit's best finished round
    apptypes::Prefs prefs;
    StartChoice choice;
};

struct Figure {
    std::string icon; // icon table name
    std::string text;
    bool operator==(const Figure &) const = default;
};

struct StartSheetViewModel {
    enum class Action { wholeUnit, learnNew };

    std::string title;
    std::string titleIcon;
    std::string blurb;
    std::vector<Figure> figures;

    // Not for speaking: the difficulty picker, its explanation and the two toggles.
    bool showStudyControls = true;
    std::vector<Choice<int>> difficulties;
    std::optional<int> difficulty;
    std::string explanation;
    bool retryMissedInRound = true;
    bool typeMeaning = true;
    // Neither speaking nor listening: look or listen, then type.
    bool showMode = true;
    std::vector<Choice<bool>> modes;
    std::optional<bool> mode;
    std::vector<Choice<std::string>> voices;
    std::optional<std::string> voice;
    std::string shortcutHint;

    // "Gõ cả unit" beside the default button, which learns the new batch.
    bool offersBatch = false;
    int newCount = 0;
    std::string defaultTitle; // "Học tiếp %lld mới (Enter)" or "Bắt đầu (Enter)"
    Action defaultAction = Action::wholeUnit;

    bool operator==(const StartSheetViewModel &) const = default;
};

StartSheetViewModel buildStartSheet(const StartSheetInputs &in);

} // namespace studysheets
