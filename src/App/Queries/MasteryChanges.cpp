/*
 * Builds the list of stage changes after a round and writes a stage set by hand into the saved
 * state. setStageByHand changes the record and the log and returns the new entry;
 * applyToRoundChanges can then carry such an entry into a list like the one changesFromRecall
 * gives.
 */
#include "App/Queries/MasteryChanges.h"

#include <algorithm>

#include "App/AppServices/Mastery.h"
#include "Localization/Localization.h"
#include "Learner/MasteryV2/MasteryReasonFormatter.h"

namespace appqueries {

using masteryv2::MasteryLogEntry;
using masteryv2::RoundMasteryChange;

namespace {

constexpr std::size_t kMasteryHistoryLimit = 20;

std::optional<double> intervalDaysOf(const apptypes::SaveData &save, const std::string &ref) {
    const auto it = save.progress.memory.find(ref);
    return it == save.progress.memory.end() ? std::nullopt : it->second.intervalDays;
}

// Target hint (0..5) of a stage set by hand: seed 5, sprout 3, sapling 2, tree and fruit 0.
std::int64_t targetHintOf(int stage) {
    static constexpr std::int64_t hints[] = {5, 3, 2, 0, 0};
    // The stage is clamped before it is used as an index, so stage 0 reads the hint of stage 1.
    return hints[std::clamp(stage, 1, 5) - 1];
}

} // namespace

std::vector<RoundMasteryChange> changesFromRecall(const apptypes::SaveData &save,
                                                  const ItemTable &items,
                                                  const apptypes::Recall &recall) {
    std::vector<RoundMasteryChange> changes;
    for (const std::string &ref : recall.refs) {
        const auto item = items.find(ref);
        if (item == items.end())
            continue;
        RoundMasteryChange c;
        c.ref = ref;
        c.title = item->second.en.toStdString();
        c.toLevel = std::max(1, appservices::masteryStageIn(save, ref).rawValue());
        const auto log = save.masteryHistory.find(ref);
        // New entries go in at the front, so the front one is the latest change. Only its starting
        // stage and reason are used; the target stage is the one the save gives now.
        if (log != save.masteryHistory.end() && !log->second.empty()) {
            c.fromLevel = log->second.front().fromLevel;
            c.reason = log->second.front().reason;
        } else {
            c.fromLevel = c.toLevel;
            c.reason = l10n::tr("Hoàn thành lượt gõ");
        }
        c.nextReviewText = masteryv2::MasteryReasonFormatter::nextReviewLabel(
            intervalDaysOf(save, ref), c.toLevel);
        changes.push_back(std::move(c));
    }
    return changes;
}

MasteryLogEntry setStageByHand(apptypes::SaveData &save, const std::string &ref, int level,
                               std::string entryID, masteryv2::Date at) {
    // Read before the save is altered below, so that the entry keeps the stage the item is
    // leaving.
    const int from = std::max(1, appservices::masteryStageIn(save, ref).rawValue());
    const int to = std::clamp(level, 1, 5);
    MasteryLogEntry entry{
        std::move(entryID), at, from, to, appservices::manualMasteryReason(from, to), true};

    save.manualMastery[ref] = to;
    kqtyping::Stat &stat = save.progress.memory[ref];
    if (stat.n == 0)
        stat.n = 1;
    // The record's m runs one below the stage: stage 1 is stored as 0 and stage 5 as 4.
    stat.m = std::clamp(to - 1, 0, 4);
    stat.targetHint = targetHintOf(to);

    auto &log = save.masteryHistory[ref];
    // Inserting at the front and then shortening the list drops the oldest entries.
    log.insert(log.begin(), entry);
    if (log.size() > kMasteryHistoryLimit)
        log.resize(kMasteryHistoryLimit);
    save.dirty = true;
    return entry;
}

bool applyToRoundChanges(std::vector<RoundMasteryChange> &changes, const apptypes::SaveData &save,
                         const MasteryLogEntry &entry, const std::string &ref) {
    const auto it = std::find_if(changes.begin(), changes.end(),
                                 [&](const RoundMasteryChange &c) { return c.ref == ref; });
    if (it == changes.end())
        return false;
    // fromLevel is left alone, so a round change from 2 to 3 followed by a hand-set 5 reads as 2
    // to 5.
    it->toLevel = entry.toLevel;
    it->reason = entry.reason;
    it->nextReviewText = masteryv2::MasteryReasonFormatter::nextReviewLabel(
        intervalDaysOf(save, ref), entry.toLevel);
    return true;
}

} // namespace appqueries
