#include "Features/Stats/GardenModel.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <type_traits>
#include <utility>

#include "App/Queries/Review.h"
#include "Features/Stats/OrderKeys.h"
#include "Learner/MasteryV2/MasteryReasonFormatter.h"
#include "Learner/MasteryV2/MasteryStage.h"
#include "Localization/Localization.h"

namespace features::stats {

using l10n::tr;

std::string_view rawValue(SortMode mode) {
    switch (mode) {
    case SortMode::weakFirst:
        return "weakFirst";
    case SortMode::dueFirst:
        return "dueFirst";
    case SortMode::alpha:
        return "alpha";
    }
    return {};
}

std::optional<SortMode> sortModeFromRaw(std::string_view raw) {
    for (SortMode mode : kSortModes)
        if (rawValue(mode) == raw)
            return mode;
    return std::nullopt;
}

std::string label(SortMode mode) {
    switch (mode) {
    case SortMode::weakFirst:
        return tr("Yếu trước");
    case SortMode::dueFirst:
        return tr("Tới hạn");
    case SortMode::alpha:
        return "A\u2013Z";
    }
    return {};
}

namespace {

bool isWordRecord(std::string_view ref) {
    return ref.starts_with("w:");
}

// Unsigned integers in the order of the doubles they stand for. A difficulty that is not a
// number sorts below every number, as the easiest, so the order stays a strict weak one; -0 and
// 0 are one.
std::uint64_t orderOf(double d) {
    if (std::isnan(d))
        return 0; // no number maps to 0: that takes the pattern of a NaN
    if (d == 0)
        d = 0;
    const auto bits = std::bit_cast<std::uint64_t>(d);
    return bits & (std::uint64_t(1) << 63) ? ~bits : bits | (std::uint64_t(1) << 63);
}

// One integer in the order of `mode`'s comparison, its fields packed as tight as their ranges
// allow, so that the sort passes over few bits. Titles compare by rank; a difficulty by its rank
// among the plants' (`hardness`, 0 for the hardest).
struct Packing {
    SortMode mode;
    int rankBits;     // the title ranks are below 2^rankBits
    int hardnessBits; // the hardness ranks are below 2^hardnessBits

    std::uint64_t operator()(int level, bool isDue, std::uint32_t hardness,
                             std::uint32_t rank) const {
        const auto stage = std::uint64_t(std::clamp(level, 0, 7));
        switch (mode) {
        case SortMode::weakFirst: // lowest level, then the hardest, then the title
            return (stage << hardnessBits | hardness) << rankBits | rank;
        case SortMode::dueFirst: // due first, then the lowest level, then the title
            return (std::uint64_t(isDue ? 0 : 1) << 3 | stage) << rankBits | rank;
        case SortMode::alpha:
            break;
        }
        return rank;
    }
};

// The working lists of one sort, kept by the thread between calls: a refresh of a large garden
// then allocates (and faults in) only the list it returns.
struct Scratch {
    std::vector<OrderKey> keys;
    std::vector<OrderKey> buffer;
    std::vector<double> difficulties;
};

// What a sorted key must give back of its plant, in 64 bits: the index entry, the stage, whether
// it is due and the hardness (below 2^28: there are fewer plants).
std::uint64_t payloadOf(std::size_t entry, int level, bool isDue, std::uint32_t hardness) {
    return std::uint64_t(entry) << 32 | std::uint64_t(hardness) << 4 |
           std::uint64_t(isDue ? 1 : 0) << 3 | std::uint64_t(level & 7);
}

Scratch &scratch() {
    thread_local Scratch s;
    return s;
}

// Where the memory records of the last reading lay, in reading order; see the constructor of
// GardenPlants.
std::vector<std::uintptr_t> &lastRecords() {
    thread_local std::vector<std::uintptr_t> records;
    return records;
}

} // namespace

GardenPlants::GardenPlants(const appqueries::StudyData &data,
                           std::shared_ptr<const GardenIndex> index)
    : index_(std::move(index)), listed_(index_->entries().size(), false) {
    const apptypes::SaveData &save = data.save;
    const auto &memory = save.progress.memory;
    const auto &manual = save.manualMastery;
    const std::vector<GardenIndex::Entry> &entries = index_->entries();
    Scratch &s = scratch();
    std::vector<double> &difficulties = s.difficulties;
    difficulties.clear();
    auto take = [&](const GardenIndex::Entry &entry, const kqtyping::Stat *stat, const int *stage) {
        const int level = masteryv2::MasteryStage::from(
                              stat, stage ? std::optional<long long>(*stage) : std::nullopt)
                              .rawValue();
        const std::optional<double> due = stat ? appqueries::dueAt(*stat) : std::nullopt;
        rows_.push_back({&entry, due.value_or(std::numeric_limits<double>::quiet_NaN()), 0,
                         entry.plainRank, std::int8_t(level),
                         std::int8_t(entry.skill ? int(entry.skill->value()) : -1)});
        difficulties.push_back(stat ? stat->d : 0.0);
        listed_[std::size_t(&entry - entries.data())] = true;
    };
    // The memory, the index and the hand-set stages are all ordered by ref: walk them side by
    // side. Word records lie together under "w:" and are stepped over at once.
    //
    // The memory's records are tree nodes spread over the heap, and the walk reaches each only
    // through the one before: in a large garden every step waits for memory. The nodes of the
    // last reading, fetched ahead, are mostly this one's (a save changes few records), so their
    // waits overlap. They are addresses to fetch, never read through: a stale one costs a
    // wasted fetch.
    using Record = std::remove_reference_t<decltype(memory)>::value_type;
    static const std::array<std::uintptr_t, 3> fields = [] {
        const Record r;
        const auto at = [&](const void *field) {
            return reinterpret_cast<std::uintptr_t>(field) - reinterpret_cast<std::uintptr_t>(&r);
        };
        return std::array<std::uintptr_t, 3>{at(&r.first), at(&r.second.d), at(&r.second.nextAt)};
    }();
    constexpr std::size_t kAhead = 16;
    std::vector<std::uintptr_t> &records = lastRecords();
    const std::size_t known = records.size();
    std::size_t step = 0;
    std::size_t cursor = 0;
    auto hand = manual.begin();
    rows_.reserve(std::min(memory.size(), entries.size()));
    auto walk = [&](auto from, auto to) {
        for (auto it = from; it != to; ++it, ++step) {
            if (step + kAhead < known) {
                const std::uintptr_t at = records[step + kAhead];
                // The tree's links lie just before the value.
                __builtin_prefetch(reinterpret_cast<const void *>(at - 8));
                for (std::uintptr_t field : fields)
                    __builtin_prefetch(reinterpret_cast<const void *>(at + field));
            }
            const Record &record = *it;
            // The entry read was fetched already; this one is read no more in this walk.
            if (step < known)
                records[step] = reinterpret_cast<std::uintptr_t>(&record);
            else
                records.push_back(reinterpret_cast<std::uintptr_t>(&record));
            const std::string &ref = record.first;
            cursor = index_->lowerBound(ref, cursor);
            if (cursor == entries.size() || entries[cursor].ref != ref)
                continue;
            while (hand != manual.end() && hand->first < ref)
                ++hand;
            const bool handSet = hand != manual.end() && hand->first == ref;
            take(entries[cursor], &record.second, handSet ? &hand->second : nullptr);
        }
    };
    walk(memory.begin(), memory.lower_bound("w:"));
    walk(memory.lower_bound("w;"), memory.end()); // ';' follows ':'
    records.resize(step);
    for (const auto &[ref, stage] : manual)
        if (isWordRecord(ref) || !memory.contains(ref))
            if (const GardenIndex::Entry *entry = index_->find(ref))
                take(*entry, nullptr, &stage);
    // The rank of each difficulty, the hardest first, and of 0 for the items not met; and one
    // difficulty of each rank to give back (-0 is given back as 0).
    s.keys.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        s.keys.push_back({~orderOf(difficulties[i]), i});
    s.keys.push_back({~orderOf(0.0), rows_.size()});
    sortStable(s.keys, s.buffer);
    std::uint32_t hardness = 0;
    for (std::size_t i = 0; i < s.keys.size(); ++i) {
        if (i > 0 && s.keys[i].order != s.keys[i - 1].order)
            ++hardness;
        const std::size_t row = s.keys[i].payload;
        if (row < rows_.size())
            rows_[row].hardness = hardness;
        else
            zeroHardness_ = hardness;
        if (hardness == difficulties_.size()) {
            const double d = row < rows_.size() ? difficulties[row] : 0.0;
            difficulties_.push_back(d == 0 ? 0.0 : d);
        }
    }
    hardnessBits_ = std::bit_width(hardness);
}

GardenList filteredItems(const GardenPlants &plants, Skill skill, std::optional<int> stageFilter,
                         SortMode mode, double nowMs, const std::vector<std::string> &sampleRefs) {
    const GardenIndex &index = *plants.index();
    const std::vector<GardenIndex::Entry> &entries = index.entries();
    std::shared_ptr<const GardenIndex::Ranks> alphaRanks;
    if (mode == SortMode::alpha)
        alphaRanks = index.alphaRanks();
    const Packing orderIn{mode, alphaRanks ? alphaRanks->bits : index.plainRankBits(),
                          plants.hardnessBits()};
    Scratch &s = scratch();
    s.keys.clear();
    const auto wanted = std::int8_t(skill.value());
    auto take = [&](std::size_t entry, int level, bool isDue, std::uint32_t hardness,
                    std::uint32_t plainRank) {
        const std::uint32_t rank = alphaRanks ? alphaRanks->rank[entry] : plainRank;
        s.keys.push_back(
            {orderIn(level, isDue, hardness, rank), payloadOf(entry, level, isDue, hardness)});
    };
    for (const GardenPlants::Row &row : plants.rows())
        if (row.skill == wanted && (!stageFilter || row.level == *stageFilter))
            take(std::size_t(row.entry - entries.data()), row.level, nowMs >= row.due, row.hardness,
                 row.plainRank);
    // The sample unit's items not met yet, at stage 0.
    std::set<std::string_view> samples;
    for (const std::string &ref : sampleRefs)
        if (const GardenIndex::Entry *entry = index.find(ref);
            entry && entry->skill == skill && (!stageFilter || *stageFilter == 0) &&
            !plants.lists(*entry) && samples.insert(ref).second)
            take(std::size_t(entry - entries.data()), 0, false, plants.zeroHardness(),
                 entry->plainRank);
    sortStable(s.keys, s.buffer);
    std::vector<GardenItem> out;
    out.reserve(s.keys.size());
    for (const OrderKey &k : s.keys)
        out.push_back({&entries[k.payload >> 32], int(k.payload & 7), (k.payload >> 3 & 1) != 0,
                       plants.difficulty(std::uint32_t(k.payload >> 4 & 0x0fff'ffff))});
    return {plants.index(), std::move(out)};
}

GardenList filteredItems(const appqueries::StudyData &data, Skill skill,
                         std::optional<int> stageFilter, SortMode mode, double nowMs,
                         const std::vector<std::string> &sampleRefs) {
    return filteredItems(GardenPlants(data, GardenIndex::make(data)), skill, stageFilter, mode,
                         nowMs, sampleRefs);
}

std::optional<std::string> activeRef(const GardenList &items,
                                     const std::optional<std::string> &selected) {
    if (selected)
        for (const GardenItem &item : items)
            if (item.ref() == *selected)
                return selected;
    if (!items.empty())
        return items.front().ref();
    return std::nullopt;
}

GardenDetail gardenDetail(const appqueries::StudyData &data,
                          const std::optional<std::string> &ref) {
    GardenDetail d;
    d.emptyText = tr("Chọn một cây để xem lịch sử mức thuộc.");
    if (!ref)
        return d;
    const auto item = data.items.find(*ref);
    if (item == data.items.end())
        return d;
    const apptypes::SaveData &save = data.save;
    d.empty = false;
    d.ref = *ref;
    d.en = item->second.en.toStdString();
    d.vi = item->second.vi.toStdString();
    d.stage = appqueries::masteryStage(save, *ref).rawValue();
    const auto stat = save.progress.memory.find(*ref);
    const std::optional<double> interval =
        stat == save.progress.memory.end() ? std::nullopt : stat->second.intervalDays;
    const std::string next =
        masteryv2::MasteryReasonFormatter::nextReviewLabel(interval, std::max(d.stage, 1));
    d.stageText =
        d.stage == 0
            ? tr("Chưa gặp")
            : tr("Mức %lld · %@",
                 {d.stage,
                  masteryv2::MasteryStage(masteryv2::MasteryStage::allCases[std::size_t(d.stage)])
                      .name()});
    // An item never met has no review planned.
    if (d.stage > 0)
        d.nextReviewText = "· " + next;
    d.historyTitle = tr("Lịch sử các lần gặp");
    if (const auto h = save.masteryHistory.find(*ref); h != save.masteryHistory.end()) {
        const std::size_t shown = std::min<std::size_t>(h->second.size(), 6);
        for (std::size_t i = 0; i < shown; ++i) {
            const masteryv2::MasteryLogEntry &e = h->second[i];
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(e.at.unixMs())));
            HistoryLine line;
            line.date = at.toString(QStringLiteral("dd/MM")).toStdString();
            line.manual = e.isManual;
            line.text = e.isManual ? e.reason.str()
                                   : std::to_string(e.fromLevel) + " → " +
                                         std::to_string(e.toLevel) + " · " + e.reason.str();
            d.history.push_back(std::move(line));
        }
    }
    d.historyEmptyText = tr("Chưa có lịch sử gõ cho cụm này.");
    d.note = tr("Mỗi dòng ghi mức cũ → mới và lý do máy xếp. Dòng do bạn sửa bằng Alt+1–5 được "
                "đánh dấu riêng.");
    d.manualButtons = save.prefs.allowManualMastery;
    d.manualLabel = tr("Sửa mức:");
    d.reviewButton = tr("Ôn cụm này");
    return d;
}

std::optional<int> manualStageKey(int key, bool altHeld, bool hasActive, bool allowed) {
    if (!altHeld || !hasActive || !allowed || key < Qt::Key_1 || key > Qt::Key_5)
        return std::nullopt;
    return key - Qt::Key_0;
}

} // namespace features::stats

namespace features::stats {

GardenViewModel buildGardenViewModel(const appqueries::StudyData &data, const GardenPlants &plants,
                                     Skill skill, std::optional<int> stageFilter, SortMode sort,
                                     const std::optional<std::string> &selected, double nowMs,
                                     const std::vector<std::string> &sampleRefs) {
    GardenViewModel vm;
    vm.skill = skill;
    vm.stageFilter = stageFilter;
    vm.sort = sort;
    vm.items = filteredItems(plants, skill, stageFilter, sort, nowMs, sampleRefs);
    vm.active = activeRef(vm.items, selected);
    vm.detail = gardenDetail(data, vm.active);
    vm.allowManual = data.save.prefs.allowManualMastery;
    return vm;
}

GardenViewModel buildGardenViewModel(const appqueries::StudyData &data, Skill skill,
                                     std::optional<int> stageFilter, SortMode sort,
                                     const std::optional<std::string> &selected, double nowMs,
                                     const std::vector<std::string> &sampleRefs) {
    return buildGardenViewModel(data, GardenPlants(data, GardenIndex::make(data)), skill,
                                stageFilter, sort, selected, nowMs, sampleRefs);
}

} // namespace features::stats
