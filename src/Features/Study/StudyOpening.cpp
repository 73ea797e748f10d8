/*
 * Turns a unit and a skill into a running session host. For the four bilingual skills the
 * exercises are first flattened into a single lesson; if there are none, the coordinator's own
 * lesson is used. The lesson then goes to the host together with a core skill name that must match
 * the way the lesson was made.
 */
#include "Features/Study/StudyOpening.h"

#include <QtGlobal>

#include "App/Coordinator/AppCoordinator.h"
#include "App/StudyHost/StudyHost.h"

namespace studyscreen {

using apptypes::Skill;

kqtyping::Lesson bilingualLesson(const std::string &unitID, Skill skill,
                                 const std::vector<kqcontent::BilingualExercise> &exercises) {
    kqtyping::Lesson lesson;
    lesson.key = unitID + ":" + std::string(skill.rawValue());
    std::vector<kqtyping::Seg> segs;
    for (const kqcontent::BilingualExercise &ex : exercises) {
        std::string question;
        // The passage wins over the transcript. A passage "P" with a prompt "E" gives "P", a blank
        // line, "E"; a prompt alone gives just "E".
        if (const auto &context = ex.passage ? ex.passage : ex.transcript)
            question = *context;
        if (!ex.promptEn.empty())
            question += (question.empty() ? "" : "\n\n") + ex.promptEn;
        for (const kqcontent::BilingualChunk &chunk : ex.chunks) {
            kqtyping::Seg seg;
            seg.en = chunk.en + chunk.punctuationAfter;
            seg.vi = chunk.vi;
            // For exercise "ex7" and chunk 2 this is "ex7#2".
            seg.ref = ex.id + "#" + std::to_string(chunk.id);
            seg.q = question;
            segs.push_back(std::move(seg));
        }
    }
    lesson.paras.push_back(std::move(segs));
    return lesson;
}

std::shared_ptr<studyhost::StudyHost> openStudy(const std::shared_ptr<app::AppCoordinator> &app,
                                                const std::string &unitID, Skill skill,
                                                foundation::Clock clock,
                                                std::shared_ptr<foundation::Scheduler> scheduler) {
    if (!app)
        return nullptr;
    std::optional<kqtyping::Lesson> lesson;
    std::string coreSkill(skill.rawValue());
    if (skill == Skill::writing || skill == Skill::reading || skill == Skill::listening ||
        skill == Skill::prompt) {
        const auto exercises = app->bilingualExercises(unitID, skill, true);
        if (exercises && !exercises->empty()) {
            lesson = bilingualLesson(unitID, skill, *exercises);
            // Changed only once a bilingual lesson exists, so the fallback lesson below runs under
            // the skill's own name.
            coreSkill = "bilingual";
        }
    }
    if (!lesson)
        lesson = app->lesson(unitID, skill, std::nullopt, std::nullopt, true);
    if (!lesson) {
        qWarning("study screen: no lesson for unit \"%s\" (%s)", unitID.c_str(),
                 std::string(skill.rawValue()).c_str());
        return nullptr;
    }
    auto made =
        studyhost::StudyHost::create(studyhost::StudyHost::Roles::of(app), unitID, skill, coreSkill,
                                     *lesson, std::move(clock), std::move(scheduler));
    // The result wraps the host pointer; an empty one becomes null for the caller.
    return made ? *made : nullptr; // the host logs a refusal
}

} // namespace studyscreen
