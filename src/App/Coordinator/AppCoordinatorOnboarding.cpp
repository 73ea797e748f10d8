/*
 * Records the chosen level, reports the finished onboarding to the funnel, and then shows the main
 * screen or opens a first vocabulary unit.
 */
#include <QDateTime>

#include <cmath>

#include "Coordinator/AppCoordinator.h"

namespace app {

void AppCoordinator::finishOnboarding(const std::string &level, bool startFirstLesson) {
    SaveTouch touched;
    touched.document = true;
    update(
        [&level](apptypes::SaveData &s) {
            s.onboarded = true;
            s.progress.startLevel = level;
        },
        touched);
    funnel_->track(kqprogress::FunnelEvent::onboarding_complete, {{"level", level}},
                   QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(now()))));
    if (!startFirstLesson) {
        setScreen(Screen::main());
        return;
    }
    std::optional<std::string> unit;
    // A learn-new target wins; the plain next position is asked for only when there is none, and
    // with neither the learner lands on the main screen.
    if (const auto target = nextLearnNewTarget(apptypes::Skill::vocab))
        unit = target->unitID;
    else if (const auto position = next(apptypes::Skill::vocab))
        unit = position->unit.id.toStdString();
    if (unit)
        open(*unit, apptypes::Skill::vocab);
    else
        setScreen(Screen::main());
}

} // namespace app
