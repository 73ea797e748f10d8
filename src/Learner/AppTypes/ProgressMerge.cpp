#include "Learner/AppTypes/ProgressMerge.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace apptypes {

namespace {

void keepLast(std::vector<Attempt> &history, std::size_t limit) {
    if (history.size() > limit)
        history.erase(history.begin(),
                      history.begin() + static_cast<std::ptrdiff_t>(history.size() - limit));
}

double lastSeen(const kqtyping::Stat &stat) {
    return stat.h.empty() ? 0.0 : stat.h.back().at;
}

// Sort key that keeps a time that is not a number from breaking the ordering.
double sortTime(const Attempt &a) {
    return std::isnan(a.at.sinceReference) ? -std::numeric_limits<double>::infinity()
                                           : a.at.sinceReference;
}

} // namespace

std::map<std::string, std::int64_t>
compactConfusions(const std::map<std::string, std::int64_t> &confusions, std::size_t limit) {
    if (confusions.size() <= limit)
        return confusions;
    std::vector<std::pair<std::string, std::int64_t>> entries(confusions.begin(), confusions.end());
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });
    entries.resize(limit);
    return {entries.begin(), entries.end()};
}

Compaction::Compaction(const Progress &progress) {
    const std::size_t rounds = std::min(progress.history.size(), kHistoryLimit);
    historyTrimmed = rounds < progress.history.size();
    copy.history.assign(progress.history.end() - static_cast<std::ptrdiff_t>(rounds),
                        progress.history.end());
    copy.nickname = progress.nickname;
    copy.startLevel = progress.startLevel;
    copy.baselineCpm = progress.baselineCpm;
    copy.keyConfusions = compactConfusions(progress.keyConfusions, kConfusionLimit);
}

bool Compaction::step(const Progress &progress, const LessonLookup &lookup, std::size_t count) {
    auto it = last_ ? progress.memory.upper_bound(*last_) : progress.memory.begin();
    // Each record copied with only the sightings it keeps: a learner's records hold many more.
    for (; it != progress.memory.end() && count > 0; ++it, --count) {
        const auto &[ref, stat] = *it;
        const std::size_t keep =
            std::min<std::size_t>(stat.h.size(), lookup.lessons(ref).empty() ? 3 : 1);
        trimmed.push_back(keep < stat.h.size());
        copy.memory.emplace_hint(
            copy.memory.end(), ref,
            kqtyping::Stat{stat.n, stat.m, stat.d, stat.low, stat.fluency, stat.targetHint,
                           stat.nextAt, stat.intervalDays, stat.lastGrade,
                           std::vector<kqtyping::Seen>(
                               stat.h.end() - static_cast<std::ptrdiff_t>(keep), stat.h.end())});
    }
    if (!copy.memory.empty())
        last_ = std::prev(copy.memory.end())->first;
    return it == progress.memory.end();
}

Progress compacted(const Progress &progress, const LessonLookup &lookup,
                   std::vector<bool> *trimmed) {
    Compaction compaction(progress);
    compaction.trimmed.reserve(progress.memory.size());
    compaction.step(progress, lookup, progress.memory.size());
    if (trimmed)
        *trimmed = std::move(compaction.trimmed);
    return std::move(compaction.copy);
}

namespace {

// `Second` is `const Progress` (copied from) or `Progress` (moved from).
template <class Second> Progress mergeSides(const Progress &first, Second &second) {
    Progress out;

    // Rounds by id: the second side first, so that the first side's round replaces it whole.
    std::unordered_map<std::string_view, std::size_t> slot;
    for (const auto *side : {&std::as_const(second.history), &first.history})
        for (const auto &a : *side) {
            if (auto it = slot.find(a.id); it != slot.end()) {
                out.history[it->second] = a;
            } else {
                slot.emplace(a.id, out.history.size());
                out.history.push_back(a);
            }
        }
    std::stable_sort(out.history.begin(), out.history.end(),
                     [](const Attempt &a, const Attempt &b) { return sortTime(a) < sortTime(b); });
    keepLast(out.history, kHistoryLimit);

    // Both memories are ordered by reference: one walk side by side, each record copied (or,
    // from a second side given to take, moved) once.
    // Takes the second side's record at `theirs` and steps past it: from a side given to take,
    // the whole entry is moved over, key and all, with no allocation.
    auto theirs = second.memory.begin();
    const auto keepTheirs = [&] {
        if constexpr (std::is_const_v<Second>) {
            out.memory.emplace_hint(out.memory.end(), *theirs);
            ++theirs;
        } else {
            const auto next = std::next(theirs);
            out.memory.insert(out.memory.end(), second.memory.extract(theirs));
            theirs = next;
        }
    };
    auto mine = first.memory.begin();
    while (mine != first.memory.end() || theirs != second.memory.end()) {
        if (theirs == second.memory.end() ||
            (mine != first.memory.end() && mine->first < theirs->first)) {
            out.memory.emplace_hint(out.memory.end(), mine->first, mine->second);
            ++mine;
        } else if (mine == first.memory.end() || theirs->first < mine->first) {
            keepTheirs();
        } else {
            const double a = lastSeen(mine->second);
            const double b = lastSeen(theirs->second);
            // Comparisons with NaN are false, so a time that is not a number keeps the first
            // side's.
            bool theirsWins = b > a || (b == a && theirs->second.n > mine->second.n);
            // A record both sides hold alike (the usual case) is the second side's to move, when
            // that side is given to take, rather than a copy of the first side's.
            if constexpr (!std::is_const_v<Second>)
                theirsWins = theirsWins || theirs->second == mine->second;
            if (theirsWins) {
                keepTheirs();
            } else {
                out.memory.emplace_hint(out.memory.end(), mine->first, mine->second);
                ++theirs;
            }
            ++mine;
        }
    }

    out.nickname = first.nickname ? first.nickname : second.nickname;
    out.startLevel = first.startLevel ? first.startLevel : second.startLevel;

    if (first.baselineCpm == Progress::kUnmeasuredCpm)
        out.baselineCpm = second.baselineCpm;
    else if (second.baselineCpm == Progress::kUnmeasuredCpm)
        out.baselineCpm = first.baselineCpm;
    else
        out.baselineCpm = std::round((first.baselineCpm + second.baselineCpm) * 0.5 * 10) / 10;

    out.keyConfusions = first.keyConfusions;
    for (const auto &[pair, count] : second.keyConfusions) {
        auto [it, added] = out.keyConfusions.emplace(pair, count);
        if (!added)
            it->second = std::max(it->second, count);
    }
    return out;
}

} // namespace

Progress merge(const Progress &first, const Progress &second) {
    return mergeSides(first, second);
}

Progress merge(const Progress &first, Progress &&second) {
    return mergeSides(first, second);
}

} // namespace apptypes
