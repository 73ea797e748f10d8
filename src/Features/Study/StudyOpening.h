#pragma once
// Opens the round of a lesson as the coordinator's openStudy does (the bilingual exercises of a
// writing, reading, listening or prompt unit as one paragraph of chunks, else the unit's lesson)
// but on a chosen clock and scheduler, so that tests and benchmarks run the session's delays by
// hand. The screen itself opens through the coordinator.

#include <memory>
#include <string>
#include <vector>

#include "Learner/AppTypes/Skill.h"
#include "Foundation/Clock.h"
#include "Foundation/Scheduler.h"
#include "KQContent/SampleDataRecords.h"
#include "KQTyping/Lesson.h"

namespace app {
class AppCoordinator;
}
namespace studyhost {
class StudyHost;
}

namespace studyscreen {

// The lesson of bilingual exercises: one paragraph, a segment per chunk in exercise and chunk
// order, keyed "<unit>:<skill>".
kqtyping::Lesson bilingualLesson(const std::string &unitID, apptypes::Skill skill,
                                 const std::vector<kqcontent::BilingualExercise> &exercises);

// None when no lesson can be built for the unit or the engine refuses it (both logged).
std::shared_ptr<studyhost::StudyHost>
openStudy(const std::shared_ptr<app::AppCoordinator> &app, const std::string &unitID,
          apptypes::Skill skill, foundation::Clock clock = foundation::systemClock(),
          std::shared_ptr<foundation::Scheduler> scheduler = foundation::eventLoopScheduler());

} // namespace studyscreen
