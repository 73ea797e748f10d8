#pragma once

// What the learner studies next: the next unfinished unit of a skill, the unit proposed for
// meeting new items and the size of its batch, a unit's progress, its best round, and the name
// shown for the learner.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/Queries/StudyData.h"
#include "KQContent/Catalog.h"
#include "KQTyping/Lesson.h"
#include "Learner/AppTypes/SaveData.h"
#include "Learner/AppTypes/Skill.h"

namespace appqueries {

using apptypes::Skill;

// The item references of a unit for a skill, in lesson order.
using UnitRefsOf = std::function<std::vector<std::string>(const std::string &unitID, Skill)>;
// Whether the learner may open a unit (the login rule).
using MayOpen = std::function<bool(const std::string &unitID)>;

// The unit proposed for meeting new items.
struct LearnNewTarget {
    Skill skill = Skill::vocab;
    std::string lessonTitle;
    std::string unitID;
    std::string unitTitle;
    int seenCount = 0;
    int unseenCount = 0;
    int totalCount = 0;
    int batchCount = 0; // min(unseenCount, batch size)

    bool operator==(const LearnNewTarget &) const = default;
};

struct UnitProgress {
    int seen = 0;
    int total = 0;
    bool operator==(const UnitProgress &) const = default;
};

// The references of every segment of a lesson that has one, in order.
std::vector<std::string> lessonRefs(const kqtyping::Lesson &lesson);

// The learner's batch size when set (above 0), else 3 for writing, reading and listening and 5
// for the other skills.
int newBatchSize(const apptypes::Prefs &prefs, Skill skill);

// Items met (stage above unseen) and items in all; without references, none met out of
// `catalogCount`.
UnitProgress unitProgress(const apptypes::SaveData &save, const std::vector<std::string> &refs,
                          long long catalogCount);
// The references not met yet, in order.
std::vector<std::string> unseenRefs(const apptypes::SaveData &save,
                                    const std::vector<std::string> &refs);

// The next unfinished unit of a skill in catalog order, from the lesson of the placement level
// (vocab, reading, speaking) and wrapping round. Units the learner may not open count as done.
// `done` holds the skill's raw value, ":" and the unit id of every finished unit.
std::optional<kqcontent::Catalog::Position> nextUnit(const StudyData &data, Skill skill,
                                                     const std::set<std::string> &done,
                                                     const MayOpen &mayOpen);

// The first partly met unit that the learner may open, else the first untouched one; the sample
// unit (not for grammar) comes after the catalog's units.
std::optional<LearnNewTarget> nextLearnNewTarget(const StudyData &data, Skill skill,
                                                 const MayOpen &mayOpen,
                                                 const UnitRefsOf &unitRefs);

// The finished round of the unit with the highest speed, the earliest of equals.
std::optional<apptypes::Attempt> best(const std::vector<apptypes::Attempt> &history,
                                      const std::string &unit, Skill skill);

// The nickname when set (even empty); else the signed-in e-mail before its "@", unless it is a
// passkey-only account's placeholder address; else the guest name.
std::string displayName(const apptypes::SaveData &save, const std::optional<std::string> &email);
// The account's part of that: the e-mail before its "@"; empty for a passkey's placeholder.
std::string accountName(const std::string &email);

} // namespace appqueries
