/*
 * Looks up an item's stage inputs in a saved state and words the reason logged for a hand-set
 * stage.
 */
#include "App/AppServices/Mastery.h"

#include "Localization/Localization.h"

namespace appservices {

masteryv2::MasteryStage masteryStageIn(const apptypes::SaveData &save, const std::string &itemRef) {
    const auto stat = save.progress.memory.find(itemRef);
    const auto manual = save.manualMastery.find(itemRef);
    return masteryv2::MasteryStage::from(
        stat == save.progress.memory.end() ? nullptr : &stat->second,
        manual == save.manualMastery.end() ? std::nullopt
                                           : std::optional<long long>(manual->second));
}

std::string manualMasteryReason(int from, int to) {
    // `to` is passed twice because the shortcut digit is the target stage: 2 to 4 names Alt+4.
    return l10n::tr("Bạn sửa %lld → %lld bằng Alt+%lld", {from, to, to});
}

} // namespace appservices
