/*
 * Builds statistics rows by grouping rounds, by lesson or by skill, and passing each group with
 * its units to statRow. Tries and averages come from the rounds, while the done and total counts
 * come from the catalog's units and the done set, so the two halves of a row are independent.
 * Neither grouping looks at a round's done flag, so unfinished rounds count as tries too.
 */
#include "App/Queries/StatRows.h"

#include <map>

#include "App/Queries/Averages.h"

namespace appqueries {

using apptypes::Attempt;
using apptypes::Skill;
using apptypes::StatRow;
using kqcontent::Catalog;

std::string lessonIdOf(std::string_view unitId) {
    return std::string(unitId.substr(0, unitId.find("-u")));
}

StatRow statRow(const std::string &id, const std::string &title,
                const std::vector<Attempt> &attempts, Skill skill,
                const std::vector<Catalog::UnitInfo> &units, const DoneSet &done) {
    // Keys have the form "vocab:L12-u3" and must match the entries of the done set exactly.
    const QString prefix = QString::fromUtf8(skill.rawValue()) + u':';
    long long doneCount = 0;
    for (const Catalog::UnitInfo &unit : units) {
        if (done.contains(prefix + unit.id)) {
            ++doneCount;
        }
    }
    const Averages avg = averagesOf(attempts);
    return StatRow{id,
                   title,
                   doneCount,
                   static_cast<long long>(units.size()),
                   static_cast<long long>(attempts.size()),
                   avg.wpm,
                   avg.acc};
}

std::vector<StatRow> lessonStats(const std::vector<Attempt> &history, Skill skill,
                                 const Catalog *catalog, const DoneSet &done) {
    if (!catalog) {
        return {};
    }
    std::map<std::string, std::vector<Attempt>> byLesson;
    for (const Attempt &a : history) {
        if (a.skill == skill) {
            byLesson[lessonIdOf(a.unit)].push_back(a);
        }
    }
    std::vector<StatRow> rows;
    // Walking the catalog rather than the map gives catalog order; the map sorts ids as text, with
    // "L10" before "L2".
    for (const Catalog::LessonInfo &lesson : catalog->lessons) {
        const std::string id = lesson.id.toStdString();
        const auto it = byLesson.find(id);
        if (it != byLesson.end()) {
            rows.push_back(
                statRow(id, lesson.title.toStdString(), it->second, skill, lesson.units, done));
        }
    }
    return rows;
}

std::vector<StatRow> skillStats(const std::vector<Attempt> &history, const CatalogOf &catalogOf,
                                const DoneSet &done) {
    std::vector<StatRow> rows;
    for (const Skill::Value value : Skill::allCases) {
        const Skill skill{value};
        std::vector<Attempt> attempts;
        // There is no catalog test here: rounds of units outside the catalog still count, so a
        // skill's tries can exceed the sum over its lesson rows.
        for (const Attempt &a : history) {
            if (a.skill == skill) {
                attempts.push_back(a);
            }
        }
        std::vector<Catalog::UnitInfo> units;
        // An empty std::function would throw when called, so it is tested first; without a catalog
        // the row is still added, with a total of 0.
        if (const Catalog *catalog = catalogOf ? catalogOf(skill) : nullptr) {
            for (const Catalog::LessonInfo &lesson : catalog->lessons) {
                units.insert(units.end(), lesson.units.begin(), lesson.units.end());
            }
        }
        rows.push_back(
            statRow(std::string(skill.rawValue()), skill.title(), attempts, skill, units, done));
    }
    return rows;
}

} // namespace appqueries
