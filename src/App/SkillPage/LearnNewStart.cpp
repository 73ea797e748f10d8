/*
 * Hands the coordinator a batch of unseen items, then opens the lesson that uses it.
 */
#include "SkillPage/LearnNewStart.h"

#include <algorithm>
#include <set>

#include "Coordinator/AppCoordinator.h"
#include "Queries/UnitChoice.h"

namespace skillpage {

void startLearnNew(app::AppCoordinator &app, apptypes::Skill skill) {
    const auto target = app.nextLearnNewTarget(skill);
    if (!target) {
        app.setSection(app::Pane{app::Pane::Kind::skill, skill});
        app.setScreen(app::Screen::main());
        return;
    }
    const std::vector<std::string> unseen = app.unseenRefs(target->unitID, skill);
    // With 12 unseen items and a batch size of 5, n is 5. A negative size becomes 0 before the
    // cast, which would otherwise turn it into a huge count.
    const size_t n = std::min<size_t>(
        unseen.size(), size_t(std::max(0, appqueries::newBatchSize(app.save().prefs, skill))));
    if (n == 0) {
        app.open(target->unitID, skill, false);
        return;
    }
    app.setActiveNewBatchUnit(target->unitID);
    app.setActiveNewBatchSkill(skill);
    app.setActiveNewBatchRefs(std::set<std::string>(unseen.begin(), unseen.begin() + long(n)));
    app.open(target->unitID, skill, true);
}

} // namespace skillpage
