#pragma once
// What the home page shows, as a value built from plain inputs: the greeting, the learn-new and
// review cards, the four tiles, the garden strip and the skill cards. Texts are already in the
// interface language; the page only lays them out.

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Learner/AppTypes/Measure.h"
#include "Learner/AppTypes/Skill.h"

namespace kqcontent {
struct Catalog;
}

namespace home {

using apptypes::Skill;

// The skills the learn-new and review cards offer, in order (speaking has no reviews).
inline constexpr std::array<Skill::Value, 6> kReviewableSkills{
    Skill::vocab, Skill::grammar, Skill::writing, Skill::reading, Skill::listening, Skill::prompt};

// The unit proposed for new items, as the page needs it.
struct LearnNewOffer {
    Skill skill = Skill::vocab;
    std::string unitID;
    std::string unitTitle;
    int seenCount = 0;
    int totalCount = 0;
    int batchCount = 0;
    bool operator==(const LearnNewOffer &) const = default;
};

// Done and all units of one skill's catalog.
struct UnitCounts {
    int done = 0;
    int all = 0;
    bool operator==(const UnitCounts &) const = default;
};
// Units of every lesson of the catalog (none: no units); a unit is done when `doneSet` holds the
// skill's raw value, ":" and its id.
UnitCounts unitCounts(const kqcontent::Catalog *catalog, Skill skill,
                      const std::set<std::string> &doneSet);

struct HomeInputs {
    std::string displayName;
    Skill lastLearnNewSkill = Skill::vocab;
    std::map<Skill, LearnNewOffer> offers; // reviewable skills that have one
    bool hasCatalog = false;               // the main catalog is loaded
    std::vector<std::pair<Skill, int>> dueBySkill;
    std::map<Skill, int> reviewTotals; // the review summary's total per skill
    std::optional<std::string> nextReviewInSentence;
    std::map<int, int> stageCounts; // stage 1..5 -> items
    int streak = 0;
    double todayMinutes = 0;
    int goalMinutes = 10;
    bool adaptiveHint = true;
    std::map<Skill, int> hints;             // stored difficulty per skill (5 when missing)
    std::map<Skill, UnitCounts> skillUnits; // all seven skills
};

struct SkillChip {
    Skill skill = Skill::vocab;
    std::string icon;
    std::string label;
    bool operator==(const SkillChip &) const = default;
};

struct DueChip {
    Skill skill = Skill::vocab;
    std::string icon;
    std::string label;
    apptypes::ReviewConfig review; // what pressing it sets as the active review
    bool operator==(const DueChip &) const = default;
};

struct LearnNewCard {
    enum class Kind { offer, allSeen, noContent };
    Kind kind = Kind::noContent;
    std::optional<LearnNewOffer> offer;
    std::string title;  // offer: "skill · unit"; else the message
    std::string detail; // offer: counts; allSeen: the hint line; noContent: empty
    std::vector<SkillChip> chips;
    std::string buttonTitle;
    bool operator==(const LearnNewCard &) const = default;
};

struct ReviewCard {
    int dueTotal = 0;
    std::string heading;
    std::optional<std::string> nextReviewLine;
    std::optional<std::string> chipsIntro; // with chips
    std::vector<DueChip> chips;
    std::optional<std::string> explanation; // without chips
    bool flexibleEnabled = false;
    bool outlined = false;
    bool operator==(const ReviewCard &) const = default;
};

struct Tile {
    std::string title;
    std::string icon;
    std::string value;
    bool operator==(const Tile &) const = default;
};

struct GardenStage {
    int stage = 1;
    std::string countText;
    std::string caption;
    bool operator==(const GardenStage &) const = default;
};

struct SkillCard {
    Skill skill = Skill::vocab;
    std::string title;
    std::string icon;
    std::string blurb;
    int done = 0;
    int barTotal = 1; // max(units, 1)
    std::string unitsText;
    std::string percentText;
    bool operator==(const SkillCard &) const = default;
};

struct HomeViewModel {
    std::string greeting;
    LearnNewCard learnNew;
    ReviewCard review;
    std::array<Tile, 4> tiles;
    std::vector<GardenStage> garden; // stages 1..5
    std::vector<SkillCard> skills;   // all seven
    bool operator==(const HomeViewModel &) const = default;
};

HomeViewModel buildHomeViewModel(const HomeInputs &in);

// The active review a due chip starts: speaking counts as vocab; limit 15, focus due, adaptive
// hints (-1) when on, else the skill's stored difficulty.
apptypes::ReviewConfig dueChipReview(Skill skill, bool adaptiveHint, int hint);

// Half away from zero, as the page rounds minutes and percentages.
long long roundHalfAway(double value);

} // namespace home
