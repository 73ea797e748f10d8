#pragma once

// Rows of the statistics table: one per lesson of a skill, or one per skill.

#include <QSet>
#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Learner/AppTypes/Measure.h"
#include "Learner/AppTypes/SaveData.h"
#include "KQContent/Catalog.h"

namespace appqueries {

// The finished units, each as the skill's raw value, ":" and the unit id.
using DoneSet = QSet<QString>;
// The catalog of a skill (its own catalog, else the main one); null when there is none.
using CatalogOf = std::function<const kqcontent::Catalog *(apptypes::Skill)>;

// The lesson of a unit id: the part before the first "-u", or the whole id without one.
std::string lessonIdOf(std::string_view unitId);

// One row for a group of rounds and the units the row covers: `done` counts the units of `skill`
// in `done`, `total` the units, `tries` the rounds.
apptypes::StatRow statRow(const std::string &id, const std::string &title,
                          const std::vector<apptypes::Attempt> &attempts, apptypes::Skill skill,
                          const std::vector<kqcontent::Catalog::UnitInfo> &units,
                          const DoneSet &done);

// One row per lesson of `catalog` that has rounds of `skill`, in catalog order. Rounds of lessons
// outside the catalog count nowhere; no catalog gives no rows.
std::vector<apptypes::StatRow> lessonStats(const std::vector<apptypes::Attempt> &history,
                                           apptypes::Skill skill, const kqcontent::Catalog *catalog,
                                           const DoneSet &done);

// Always seven rows, in the order of Skill::allCases, skills without rounds included.
std::vector<apptypes::StatRow> skillStats(const std::vector<apptypes::Attempt> &history,
                                          const CatalogOf &catalogOf, const DoneSet &done);

} // namespace appqueries
