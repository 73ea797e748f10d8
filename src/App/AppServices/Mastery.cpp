#include "AppServices/Mastery.h"

namespace appservices {

masteryv2::MasteryStage masteryStageIn(const apptypes::SaveData &save, const std::string &itemRef) {
    const auto stat = save.progress.memory.find(itemRef);
    const auto manual = save.manualMastery.find(itemRef);
    return masteryv2::MasteryStage::from(
        stat == save.progress.memory.end() ? nullptr : &stat->second,
        manual == save.manualMastery.end() ? std::nullopt
                                           : std::optional<long long>(manual->second));
}

} // namespace appservices
