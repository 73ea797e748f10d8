#pragma once
// What a skill's page shows, as a value built from plain inputs: the title row and its start
// buttons, the step, track, sample, review and difficulty blocks, and the lessons with their
// unit rows (open or locked, progress, plants, best round, the next marker).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Learner/AppTypes/Measure.h"
#include "Learner/AppTypes/SaveData.h"
#include "Learner/AppTypes/Skill.h"
#include "Learner/MasteryV2/HintLevels.h"
#include "Features/SkillPage/SkillTexts.h"

namespace kqcontent {
struct Catalog;
}

namespace skillpage {

// The login rule: "review", a signed-in learner, a first unit ("-u1") or a "U03-" unit.
bool mayOpen(const std::string &unitID, bool signedIn);

// What tapping a row asks for: the start sheet, or the offer of a free account.
enum class RowAction { start, locked };
RowAction rowAction(const std::string &unitID, bool signedIn);

// What the page knows of one unit.
struct UnitFacts {
    int seen = 0;
    int total = 0;
    std::vector<int> stages; // the stage (0..5) of each of its item references, in lesson order
    std::optional<apptypes::Attempt> best;
};
using UnitFactsOf = std::function<UnitFacts(const std::string &unitID)>;

struct SampleUnit {
    std::string unitID;
    std::string level;
    std::string title;
    std::string topic;
    int refCount = 0;
};

struct SkillInputs {
    Skill skill = Skill::vocab;
    const kqcontent::Catalog *catalog = nullptr; // the skill's own, else the main one
    bool signedIn = false;
    std::optional<std::string> learnNewUnitID; // the unit proposed for new items
    int learnNewBatch = 0;
    std::optional<std::string> nextUnitID; // the next unfinished unit
    std::string nextUnitTitle;
    int due = 0, weak = 0, growing = 0, total = 0; // the skill's review summary
    bool adaptiveHint = true;
    int hint = 5;
    masteryv2::LessonStepRow stepRow; // at mastery 1
    std::optional<SampleUnit> sample; // when the sample set has a unit for the skill
    CurriculumTrack track = CurriculumTrack::all;
    UnitFactsOf facts;
};

enum class Tone { secondary, accent, positive };

struct UnitRow {
    std::string unitID;
    std::string title;
    bool canOpen = false;
    bool complete = false;
    bool next = false; // drawn as the next one: marked and openable
    std::string statusIcon;
    Tone statusTone = Tone::secondary;
    std::string progressText;
    bool progressAccent = false;
    std::vector<int> strip; // plants of the first eight references
    std::optional<std::string> more;
    std::optional<std::string> fruitText;
    std::optional<std::string> bestText;
    bool operator==(const UnitRow &) const = default;
};

struct LessonBlock {
    std::string level;
    std::string title;
    int done = 0;
    int shownAll = 1;
    std::string countText;
    std::vector<UnitRow> rows;
    bool operator==(const LessonBlock &) const = default;
};

struct LessonSection {
    std::optional<std::string> heading;
    std::vector<LessonBlock> blocks;
    bool operator==(const LessonSection &) const = default;
};

struct StartButton {
    std::string title;
    bool learnNew = true; // else continue with `unitID`
    std::string unitID;
    bool operator==(const StartButton &) const = default;
};

struct SkillViewModel {
    std::string title;
    std::string icon;
    std::optional<std::string> reviewButton; // "Ôn tập (n)"
    std::optional<StartButton> startButton;
    std::string blurb;

    bool skillBlock = false; // every skill but speaking
    std::string stepLine;
    bool trackRow = false;
    CurriculumTrack track = CurriculumTrack::all;
    std::optional<std::string> sampleHeading;
    std::string sampleLevel;
    std::optional<UnitRow> sampleRow;
    bool reviewCard = false;
    std::string reviewHeading;
    std::string reviewCounts;
    std::optional<std::string> reviewDueButton; // "Ôn n cụm tới hạn"
    int difficulty = -1;                        // the selected option
    std::string modeLine;

    std::vector<LessonSection> sections;
    bool operator==(const SkillViewModel &) const = default;
};

SkillViewModel buildSkillViewModel(const SkillInputs &in);

// One row's figures; `count` is the unit's catalog count.
UnitRow unitRow(const std::string &unitID, const std::string &title, long long count,
                const UnitFacts &facts, Skill skill, bool signedIn, bool isNext);

// The review a due button starts: speaking counts as vocab; focus due, the limit given,
// adaptive hints (-1) when on, else the skill's stored difficulty.
apptypes::ReviewConfig dueReview(Skill skill, int limit, bool adaptiveHint, int hint);

} // namespace skillpage
