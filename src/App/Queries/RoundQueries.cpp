/*
 * Picks the earlier round that a fresh result is measured against and builds the sentence shared
 * after a round. Both go through speedMeasured, so an unmeasured speed is neither compared nor
 * shown.
 */
#include "App/Queries/RoundQueries.h"

#include "Learner/AppTypes/Measure.h"
#include "Localization/Localization.h"

namespace appqueries {

using apptypes::Attempt;
using apptypes::Skill;
using apptypes::speedMeasured;

std::optional<Attempt> previous(const std::vector<Attempt> &history, const std::string &unit,
                                Skill skill, const std::optional<Attempt> &lastResult) {
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
        if (it->unit != unit || it->skill != skill || !it->done || !speedMeasured(it->wpm)) {
            continue;
        }
        // The history may already hold the result itself; without this test the round could be
        // picked as its own predecessor.
        if (lastResult && it->id == lastResult->id) {
            continue;
        }
        return *it;
    }
    return std::nullopt;
}

std::string shareText(const Attempt &attempt, const std::string &unitTitle) {
    // Speaking is tested first, so its text gives accuracy alone whatever wpm holds.
    const std::string result =
        attempt.skill == Skill::speaking ? l10n::tr("phát âm đúng %lld%%", {attempt.acc})
        : speedMeasured(attempt.wpm) ? l10n::tr("%lld WPM, đúng %lld%%", {attempt.wpm, attempt.acc})
                                     : l10n::tr("đúng %lld%%", {attempt.acc});
    return l10n::tr("Mình vừa xong %@ (%@) trên Quenwick Grove: %@.",
                    {unitTitle, attempt.skill.title(), result});
}

} // namespace appqueries
