/*
 * Gathers the saved preferences and the per-stage maps into one call to the study bridge, which
 * builds the document. Both overloads end in the const one, and nothing is cached, so a changed
 * preference shows in the next call.
 */
#include "App/Coordinator/LearnerOverrides.h"

#include "App/Queries/StudySettings.h"
#include "Study/CoreBridge.h"

namespace app {

namespace {

std::string methodName(kqtyping::VietnameseInputMethod method) {
    switch (method) {
    case kqtyping::VietnameseInputMethod::telex:
        return "telex";
    case kqtyping::VietnameseInputMethod::vni:
        return "vni";
    case kqtyping::VietnameseInputMethod::withoutTones:
        return "withoutTones";
    }
    // Reached only by a value outside the enumerators above.
    return "telex";
}

} // namespace

std::string LearnerOverrides::overridesJSON(apptypes::Skill skill,
                                            const std::optional<apptypes::ReviewConfig> &review) {
    // The argument is already an optional and the object const, so this picks the const overload
    // and cannot call itself again.
    return std::as_const(*this).overridesJSON(std::optional<apptypes::Skill>(skill), review);
}

std::string
LearnerOverrides::overridesJSON(std::optional<apptypes::Skill> skill,
                                const std::optional<apptypes::ReviewConfig> &review) const {
    const apptypes::Prefs prefs = save_.prefs;
    const appqueries::StageMaps maps = appqueries::overrideStageMaps(prefs, skill, review);
    return study::CoreBridge::overridesJSON(
        prefs.quizAfterTyping, prefs.selfRate, prefs.sayShow, prefs.autoPlay, prefs.typeMeaning,
        prefs.bilingualEnabled, methodName(prefs.vietnameseInputMethod),
        prefs.bilingualOrder == apptypes::BilingualOrder::viFirst, maps.hintByStage,
        maps.roundsByStage);
}

} // namespace app
