#pragma once
// What the result screen shows after a round, as a value built from plain inputs: the headline,
// the four figure cards, the mastery changes with the quick fix, the summary column (speed chart
// and next review), the outcome lines and the action row. Texts are already in the interface
// language; the screen only lays them out.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Learner/AppTypes/Measure.h"
#include "Learner/AppTypes/SaveData.h"
#include "Learner/AppTypes/Skill.h"
#include "Learner/MasteryV2/MasteryLog.h"

namespace studyresults {

using apptypes::Skill;

// The theme colour a text or a tint is drawn in.
enum class Tone { text, textSecondary, positive, warning };

struct KpiCard {
    std::string title;
    std::string value;
    std::optional<std::string> sub;
    bool positive = false;
    bool operator==(const KpiCard &) const = default;
};

struct ChangeRow {
    std::string ref;
    std::string title;
    int level = 0; // the plant drawn: toLevel
    std::string levelText;
    Tone levelTone = Tone::text;
    std::string reason;
    std::string nextReviewText;
    bool selected = false;
    bool operator==(const ChangeRow &) const = default;
};

struct ChangesCard {
    std::string header;
    std::string hint;
    std::vector<ChangeRow> rows;
    bool showReason = true;
    // The quick-fix row: its label and the five button titles; none when it is not offered.
    std::optional<std::string> quickFixLabel;
    std::vector<std::string> quickFixButtons;
    bool operator==(const ChangesCard &) const = default;
};

struct SpeedChartModel {
    std::string title;
    std::vector<long long> series; // words per minute, one per chunk
    std::optional<long long> previous;
    std::optional<std::string> previousLabel; // "Lần trước %lld WPM"
    std::string xLabel;
    std::string yLabel;
    bool operator==(const SpeedChartModel &) const = default;
};

struct SummaryColumn {
    std::optional<SpeedChartModel> chart; // only with two speeds or more
    std::string nextReviewTitle;
    std::string nextReviewLine;
    bool operator==(const SummaryColumn &) const = default;
};

struct PhraseGroup {
    std::string title;
    Tone tint = Tone::positive;
    std::string icon;
    std::vector<std::string> chips;  // the first 12 phrases
    std::optional<std::string> more; // "+N" beyond them
    bool operator==(const PhraseGroup &) const = default;
};

struct Outcome {
    std::string summary;
    std::optional<std::string> newly;
    std::string tooltip;
    std::vector<PhraseGroup> groups; // missed, then passed; empty ones left out
    std::optional<std::string> retried;
    std::optional<std::string> baseline;
    std::optional<std::string> nextReview;
    bool operator==(const Outcome &) const = default;
};

enum class Action { reviewAgain, learnNew, openNext, repeat, goHome, stats };

struct ActionButton {
    std::string title;
    Action action = Action::goHome;
    bool primary = false;
    bool operator==(const ActionButton &) const = default;
};

struct ResultViewModel {
    std::string title;
    std::string subtitle;
    std::array<KpiCard, 4> kpis; // speed, accuracy, time, growth
    std::optional<ChangesCard> changes;
    SummaryColumn summary;
    std::optional<Outcome> outcome;
    std::vector<ActionButton> actions;     // primary, optional second, "Thống kê"
    std::optional<std::string> nextUnitID; // the unit "open next" opens
    std::optional<std::string> shareTitle; // only with a last result
    std::optional<std::string> guestText;  // with the sign-up button title
    std::string guestButton;
    bool operator==(const ResultViewModel &) const = default;
};

struct ResultInputs {
    std::string unitID; // a unit, or "review"
    Skill skill = Skill::vocab;
    std::string unitTitle;
    std::optional<apptypes::Attempt> last;
    // The round the speed is compared with: the last earlier one with a measured speed.
    std::optional<apptypes::Attempt> previous;
    std::optional<apptypes::Attempt> best;
    // Done attempts of this unit and skill in the history whose speed was measured.
    int measuredAttemptsOfUnit = 0;
    std::vector<masteryv2::RoundMasteryChange> changes;
    std::optional<std::string> selectedRef;
    bool allowManualMastery = true;
    bool showMasteryReason = true;
    std::vector<long long> series;
    int due = 0;  // the skill's items due now
    int weak = 0; // the skill's weak items
    // The next review, in a sentence: the earliest due time among the skill's items and the
    // round's. The summary card and the outcome line tell this one figure.
    std::optional<std::string> nextReview;
    long long reviewLimit = 0;        // the active review's limit; 0: all
    std::optional<int> learnNewBatch; // the learn-new target's batch count
    std::optional<std::pair<std::string, std::string>> nextUnit; // id, title
    bool guest = true;
    std::optional<apptypes::Recall> recall;
    // The unit's items (none for a review): the learned count is over them, else over the
    // round's items.
    std::vector<std::string> unitRefs;
    std::map<std::string, long long> memoryLevels; // ref -> memory level, of the counted refs
    double baselineCpm = apptypes::Progress::kUnmeasuredCpm;
    bool adaptiveHint = true;
};

ResultViewModel buildResultViewModel(const ResultInputs &in);

// The four figure cards. A round's speed of 0 was not measured (1.8 s of typing or less): it
// shows as appviews::kNotMeasured and is compared with nothing.
std::array<KpiCard, 4> kpiCards(const ResultInputs &in);
// The mastery changes card; none for an empty list.
std::optional<ChangesCard> changesCard(const ResultInputs &in);
SummaryColumn summaryColumn(const ResultInputs &in);
Outcome outcome(const ResultInputs &in);
// The action row and the unit "open next" opens.
std::vector<ActionButton> actionRow(const ResultInputs &in);

// The row the card highlights and the quick fix changes: the selected one, else the first.
std::optional<std::string> selectedRef(const std::optional<std::string> &selected,
                                       const std::vector<masteryv2::RoundMasteryChange> &changes);

// The quick fix of a key press: Alt (other modifiers allowed) with a digit 1 to 5 sets the level
// of the selected item (else the first of the round). None when the key is not for it, the quick
// fix is off or the round changed nothing.
std::optional<std::pair<std::string, int>>
quickFix(bool alt, std::optional<int> digit, bool allowManualMastery,
         const std::optional<std::string> &selected,
         const std::vector<masteryv2::RoundMasteryChange> &changes);

// The baseline speed in words per minute (characters / 5, halves away from zero); none for a
// baseline that is not a finite number of a sensible size.
std::optional<long long> baselineWpm(double cpm);

} // namespace studyresults
