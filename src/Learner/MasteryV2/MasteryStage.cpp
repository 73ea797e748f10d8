/*
 * Converts between a mastery stage and the numbers around it: raw value, memory level and hint
 * level. The lookups index small tables by the raw value, so a stage must hold 0 to 5. fromRaw()
 * refuses anything else, while from() clamps instead.
 */
#include "Learner/MasteryV2/MasteryStage.h"

#include "KQTyping/Memory.h"
#include "Localization/Localization.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace masteryv2 {

std::string MasteryStage::name() const {
    switch (value_) {
    case unseen:
        return l10n::tr("Chưa gặp");
    case seed:
        return l10n::tr("Hạt");
    case sprout:
        return l10n::tr("Mầm");
    case sapling:
        return l10n::tr("Cây non");
    case tree:
        return l10n::tr("Cây lớn");
    case fruit:
        return l10n::tr("Ra quả");
    }
    return {};
}

int MasteryStage::internalMemoryLevel() const {
    // Unseen and seed share level 0, so the level alone cannot tell them apart.
    static constexpr int levels[] = {0, 0, 1, 2, 3, 4};
    return levels[value_];
}

int MasteryStage::defaultHintV2() const {
    static constexpr int hints[] = {3, 3, 2, 1, 0, 0};
    return hints[value_];
}

std::optional<MasteryStage> MasteryStage::fromRaw(long long raw) {
    if (raw < 0 || raw > 5)
        return std::nullopt;
    return MasteryStage(static_cast<Value>(raw));
}

MasteryStage MasteryStage::from(const kqtyping::Stat *stat,
                                std::optional<long long> manualOverride) {
    // An override of 0 becomes seed and 9 becomes fruit; a stage set by hand cannot be unseen.
    if (manualOverride)
        return MasteryStage(static_cast<Value>(std::clamp(*manualOverride, 1LL, 5LL)));
    if (!stat || stat->n <= 0)
        return unseen;
    // m + 1 without overflow for any stored level.
    long long m = std::clamp<long long>(stat->m, 0, 4);
    // Undoes internalMemoryLevel() for seed to fruit: level 2 gives stage 3, sapling.
    return MasteryStage(static_cast<Value>(m + 1));
}

void to_json(nlohmann::ordered_json &j, const MasteryStage &s) {
    j = s.rawValue();
}

} // namespace masteryv2
