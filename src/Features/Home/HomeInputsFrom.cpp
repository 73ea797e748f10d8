/*
 * Takes one snapshot of the coordinator's state for the home page, so that the view model is built
 * from plain values. It keeps nothing between calls, so a later change needs a new call.
 */
#include "Features/Home/HomeInputsFrom.h"

#include "Learner/AppTypes/Measure.h"
#include "App/Coordinator/AppCoordinator.h"

namespace home {

HomeInputs homeInputs(app::AppCoordinator &app) {
    HomeInputs in;
    const auto &save = app.save();
    in.displayName = app.displayName();
    in.lastLearnNewSkill = app.lastLearnNewSkill();
    for (Skill::Value s : kReviewableSkills) {
        // A skill with nothing new to learn gets no entry in offers, while its review total is
        // still filled in.
        if (const auto t = app.nextLearnNewTarget(s))
            in.offers[s] = LearnNewOffer{t->skill,     t->unitID,     t->unitTitle,
                                         t->seenCount, t->totalCount, t->batchCount};
        in.reviewTotals[s] = app.reviewSummary(s).total;
    }
    in.hasCatalog = app.catalog().has_value();
    int due = 0;
    for (const auto &entry : app.dueBySkill()) {
        in.dueBySkill.emplace_back(entry.skill, entry.count);
        due += entry.count;
    }
    // The next review date is looked up only when nothing is due: counts of 3 and 2 make 5 and
    // leave the sentence unset.
    if (due == 0)
        if (const auto date = app.nextReview(std::nullopt, std::nullopt))
            in.nextReviewInSentence = apptypes::inSentence(*date);
    in.stageCounts = app.masteryCounts(std::nullopt);
    in.streak = app.streak();
    in.todayMinutes = app.todayMinutes();
    in.goalMinutes = save.prefs.goalMinutes;
    in.adaptiveHint = save.prefs.adaptiveHint;
    for (Skill::Value s : Skill::allCases) {
        in.hints[s] = app.hint(s);
        // A skill's own catalog comes before the general one; with neither, unitCounts receives
        // null.
        const auto own = app.skillCatalogs().find(s);
        const kqcontent::Catalog *catalog = own != app.skillCatalogs().end()
                                                ? &own->second
                                                : (app.catalog() ? &*app.catalog() : nullptr);
        in.skillUnits[s] = unitCounts(catalog, s, app.doneSet());
    }
    return in;
}

} // namespace home
