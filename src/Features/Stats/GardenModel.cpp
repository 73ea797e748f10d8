#include "Features/Stats/GardenModel.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>

#include "App/Queries/Review.h"
#include "Features/Stats/TitleOrder.h"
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

// The A–Z ranks of titles under the interface language: one order kept for the run, made anew
// when the language changes.
void titleRanks(const std::vector<const QString *> &titles, std::vector<std::uint32_t> &out) {
    static std::mutex mutex;
    static std::string language;
    static std::optional<TitleOrder> order;
    const std::lock_guard lock(mutex);
    if (!order || language != l10n::language()) {
        language = l10n::language();
        order.emplace(QLocale(QString::fromStdString(language)));
    }
    order->ranks(titles, out);
}

// Plain code-unit ranks of titles, kept for the run like the A–Z ones.
void plainTitleRanks(const std::vector<const QString *> &titles, std::vector<std::uint32_t> &out) {
    static std::mutex mutex;
    static TitleOrder order;
    const std::lock_guard lock(mutex);
    order.ranks(titles, out);
}

bool isWordRecord(std::string_view ref) {
    return ref.starts_with("w:");
}

// A difficulty that is not a number sorts as the easiest, so the order stays a strict weak one.
double sortableDifficulty(double d) {
    return std::isnan(d) ? -std::numeric_limits<double>::infinity() : d;
}

// What the orders read of one plant.
struct SortFields {
    const QString *title;
    int level;
    bool isDue;
    double difficulty;
};

// A sort key that orders like the comparison it stands for, read from one contiguous array: the
// sort then moves 24-byte keys instead of chasing indices into the plants.
struct SortKey {
    std::uint64_t first;
    std::uint64_t second;
    std::uint32_t rank;  // the title's
    std::uint32_t index; // the plant's position: equal plants keep their order
    bool operator<(const SortKey &o) const {
        return std::tie(first, second, rank, index) < std::tie(o.first, o.second, o.rank, o.index);
    }
};

// Unsigned integers in the order of the ints / doubles they stand for.
std::uint64_t orderOf(int v) {
    return std::uint32_t(v) ^ 0x8000'0000u;
}
std::uint64_t orderOf(double d) {
    d = sortableDifficulty(d);
    if (d == 0)
        d = 0; // -0 and 0 are the same difficulty
    const auto bits = std::bit_cast<std::uint64_t>(d);
    return bits & (std::uint64_t(1) << 63) ? ~bits : bits | (std::uint64_t(1) << 63);
}

// The working lists of one sort, kept by the thread between calls: a refresh of a large garden
// then allocates (and faults in) only the list it returns.
struct Scratch {
    std::vector<SortFields> fields;
    std::vector<const QString *> titles;
    std::vector<std::uint32_t> rank;
    std::vector<SortKey> keys;
    std::vector<std::uint32_t> order;
};

Scratch &scratch() {
    thread_local Scratch s;
    return s;
}

// Sorts `s.fields` into `s.keys` in `mode`'s order. Titles compare by rank: plain code-unit
// order for the ties of the first two orders, the collator's for A–Z.
void sortKeys(SortMode mode, Scratch &s) {
    const std::vector<SortFields> &fields = s.fields;
    s.titles.clear();
    for (const SortFields &f : fields)
        s.titles.push_back(f.title);
    if (mode == SortMode::alpha)
        titleRanks(s.titles, s.rank);
    else
        plainTitleRanks(s.titles, s.rank);
    s.keys.resize(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const SortFields &f = fields[i];
        SortKey &k = s.keys[i];
        switch (mode) {
        case SortMode::weakFirst: // lowest level, then the hardest
            k.first = orderOf(f.level);
            k.second = ~orderOf(f.difficulty);
            break;
        case SortMode::dueFirst: // due first, then the lowest level
            k.first = f.isDue ? 0 : 1;
            k.second = orderOf(f.level);
            break;
        case SortMode::alpha:
            k.first = k.second = 0;
            break;
        }
        k.rank = s.rank[i];
        k.index = std::uint32_t(i);
    }
    std::sort(s.keys.begin(), s.keys.end());
}

// Puts the items in `order` (the old position of each new one) by following the permutation's
// cycles: no second list of items is allocated.
void applyOrder(std::vector<GardenItem> &items, std::vector<std::uint32_t> &order) {
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        GardenItem held = std::move(items[start]);
        std::size_t at = start;
        while (order[at] != start) {
            const std::size_t from = order[at];
            items[at] = std::move(items[from]);
            order[at] = std::uint32_t(at);
            at = from;
        }
        items[at] = std::move(held);
        order[at] = std::uint32_t(at);
    }
}

} // namespace

std::vector<GardenItem> filteredItems(const appqueries::StudyData &data, Skill skill,
                                      std::optional<int> stageFilter, SortMode mode, double nowMs,
                                      const std::vector<std::string> &sampleRefs) {
    const apptypes::SaveData &save = data.save;
    const auto &memory = save.progress.memory;
    const auto &items = data.items;
    std::vector<GardenItem> out;
    using ItemIt = appqueries::ItemTable::const_iterator;
    auto consider = [&](const std::string &ref, const kqtyping::Stat *stat, ItemIt item) {
        if (item == items.end() || appqueries::skillOf(data, ref) != skill)
            return;
        const auto manual = save.manualMastery.find(ref);
        const int level =
            masteryv2::MasteryStage::from(stat, manual == save.manualMastery.end()
                                                    ? std::nullopt
                                                    : std::optional<long long>(manual->second))
                .rawValue();
        if (stageFilter && level != *stageFilter)
            return;
        const std::optional<double> due = stat ? appqueries::dueAt(*stat) : std::nullopt;
        out.push_back({ref, item->second.en, item->second.vi, level, due && nowMs >= *due,
                       stat ? stat->d : 0.0});
    };
    auto remembered = [&](const std::string &ref) {
        return !isWordRecord(ref) && memory.contains(ref);
    };
    // The memory and the item table are both ordered by reference: walk them side by side.
    // The items are made in this order, while their records are at hand; the sort then moves
    // them, which touches none of their texts.
    out.reserve(memory.size());
    ItemIt item = items.begin();
    for (const auto &[ref, stat] : memory) {
        if (isWordRecord(ref))
            continue;
        while (item != items.end() && item->first < ref)
            ++item;
        consider(ref, &stat, item != items.end() && item->first == ref ? item : items.end());
    }
    for (const auto &[ref, stage] : save.manualMastery)
        if (!remembered(ref))
            consider(ref, nullptr, items.find(ref));
    std::set<std::string_view> samples;
    for (const std::string &ref : sampleRefs)
        if (!remembered(ref) && !save.manualMastery.contains(ref) && samples.insert(ref).second)
            consider(ref, nullptr, items.find(ref));
    sortItems(out, mode);
    return out;
}

void sortItems(std::vector<GardenItem> &items, SortMode mode) {
    Scratch &s = scratch();
    s.fields.clear();
    for (const GardenItem &item : items)
        s.fields.push_back({&item.title, item.level, item.isDue, item.difficulty});
    sortKeys(mode, s);
    s.order.clear();
    for (const SortKey &k : s.keys)
        s.order.push_back(k.index);
    applyOrder(items, s.order);
}

std::optional<std::string> activeRef(const std::vector<GardenItem> &items,
                                     const std::optional<std::string> &selected) {
    if (selected)
        for (const GardenItem &item : items)
            if (item.ref == *selected)
                return selected;
    if (!items.empty())
        return items.front().ref;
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
            line.text = e.isManual ? e.reason
                                   : std::to_string(e.fromLevel) + " → " +
                                         std::to_string(e.toLevel) + " · " + e.reason;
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

GardenViewModel buildGardenViewModel(const appqueries::StudyData &data, Skill skill,
                                     std::optional<int> stageFilter, SortMode sort,
                                     const std::optional<std::string> &selected, double nowMs,
                                     const std::vector<std::string> &sampleRefs) {
    GardenViewModel vm;
    vm.skill = skill;
    vm.stageFilter = stageFilter;
    vm.sort = sort;
    vm.items = filteredItems(data, skill, stageFilter, sort, nowMs, sampleRefs);
    vm.active = activeRef(vm.items, selected);
    vm.detail = gardenDetail(data, vm.active);
    vm.allowManual = data.save.prefs.allowManualMastery;
    return vm;
}

} // namespace features::stats
