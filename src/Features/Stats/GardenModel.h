#pragma once
// The word garden as values: the plants of one skill that pass the stage filter in the chosen
// order, the active plant, and the detail panel of one item. Pure functions over the saved
// state, the item table and the catalogs.

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Queries/StudyData.h"
#include "Features/Stats/GardenIndex.h"
#include "Learner/AppTypes/Skill.h"

namespace features::stats {

using apptypes::Skill;

// The order of the plants.
enum class SortMode { weakFirst, dueFirst, alpha };
inline constexpr std::array<SortMode, 3> kSortModes{SortMode::weakFirst, SortMode::dueFirst,
                                                    SortMode::alpha};
std::string_view rawValue(SortMode mode);
std::optional<SortMode> sortModeFromRaw(std::string_view raw);
// "Yếu trước", "Tới hạn", "A–Z" (the last one is not translated).
std::string label(SortMode mode);

// One plant. Its ref and texts are those of its entry in the garden index, which the list that
// holds the plant keeps alive.
struct GardenItem {
    const GardenIndex::Entry *entry = nullptr;
    int level = 0; // mastery stage 0..5
    bool isDue = false;
    double difficulty = 0; // the memory record's d; 0 without one

    const std::string &ref() const { return entry->ref; }     // the identity
    const QString &title() const { return entry->title; }     // English
    const QString &meaning() const { return entry->meaning; } // Vietnamese
    bool operator==(const GardenItem &) const = default;
};

// The plants of one garden in order, and the index their texts live in.
class GardenList {
public:
    using const_iterator = std::vector<GardenItem>::const_iterator;

    GardenList() = default;
    GardenList(std::shared_ptr<const GardenIndex> index, std::vector<GardenItem> items)
        : index_(std::move(index)), items_(std::move(items)) {}

    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const GardenItem &operator[](std::size_t i) const { return items_[i]; }
    const GardenItem &front() const { return items_.front(); }
    bool operator==(const GardenList &o) const { return items_ == o.items_; }

private:
    std::shared_ptr<const GardenIndex> index_;
    std::vector<GardenItem> items_;
};

// What the garden reads of the saved state, for every skill: the remembered items but word
// records, and the items with a hand-set stage, that the index knows, each with its stage, due
// time and difficulty. Read once per saved state (the page keeps it until the saved state or the
// items change); a skill, a stage filter and an order are then chosen over it without reading
// the saved state again.
class GardenPlants {
public:
    struct Row {
        const GardenIndex::Entry *entry;
        double due;              // ms since 1970; NaN: never due
        std::uint32_t hardness;  // the rank of the difficulty among the rows', 0 the hardest
        std::uint32_t plainRank; // the entry's
        std::int8_t level;       // mastery stage 0..5
        std::int8_t skill;       // the entry's, as a Skill::Value; -1 for none
    };

    GardenPlants(const appqueries::StudyData &data, std::shared_ptr<const GardenIndex> index);

    const std::shared_ptr<const GardenIndex> &index() const { return index_; }
    // In the order of the memory's refs, then those of the hand-set stages.
    const std::vector<Row> &rows() const { return rows_; }
    // Whether `entry` (of the index) has a row.
    bool lists(const GardenIndex::Entry &entry) const {
        return listed_[std::size_t(&entry - index_->entries().data())];
    }
    // The hardness of difficulty 0, that of an item not met.
    std::uint32_t zeroHardness() const { return zeroHardness_; }
    // Bits that hold every hardness.
    int hardnessBits() const { return hardnessBits_; }
    // The difficulty (the memory record's d, 0 without one) of a hardness.
    double difficulty(std::uint32_t hardness) const { return difficulties_[hardness]; }

private:
    std::shared_ptr<const GardenIndex> index_;
    std::vector<Row> rows_;
    std::vector<bool> listed_;         // by the position of the index entry
    std::vector<double> difficulties_; // by hardness
    std::uint32_t zeroHardness_ = 0;
    int hardnessBits_ = 0;
};

// The items of `skill` passing `stageFilter` (none: every stage), sorted by `mode`. Candidates are
// the plants' rows and `sampleRefs` (the skill's built-in sample unit, at stage 0 while not
// met); only known items (in the index) of that skill are kept. `alpha` compares titles with one
// case-insensitive collator of the interface language.
GardenList filteredItems(const GardenPlants &plants, Skill skill, std::optional<int> stageFilter,
                         SortMode mode, double nowMs, const std::vector<std::string> &sampleRefs);
// The same over the saved state and the item table read for this call.
GardenList filteredItems(const appqueries::StudyData &data, Skill skill,
                         std::optional<int> stageFilter, SortMode mode, double nowMs,
                         const std::vector<std::string> &sampleRefs);

// The selection when it is listed, else the first item, else none.
std::optional<std::string> activeRef(const GardenList &items,
                                     const std::optional<std::string> &selected);

struct HistoryLine {
    std::string date; // "dd/MM", local time
    std::string text;
    bool manual = false;
    bool operator==(const HistoryLine &) const = default;
};

// The detail panel of one item; `empty` shows only `emptyText`.
struct GardenDetail {
    bool empty = true;
    std::string emptyText;
    std::string ref;
    std::string en;
    std::string vi;
    int stage = 0;
    std::string stageText;      // "Chưa gặp" or "Mức 3 · Cây non"
    std::string nextReviewText; // "· ôn sau 2 ngày"; empty for an item never met
    std::string historyTitle;
    std::vector<HistoryLine> history; // the six newest
    std::string historyEmptyText;     // shown when `history` is empty
    std::string note;
    bool manualButtons = false; // stages may be set by hand
    std::string manualLabel;
    std::string reviewButton;
    bool operator==(const GardenDetail &) const = default;
};

GardenDetail gardenDetail(const appqueries::StudyData &data, const std::optional<std::string> &ref);

// The stage a key press sets by hand: Alt with a digit 1..5, an active item and hand-set stages
// allowed; none for any other press.
std::optional<int> manualStageKey(int key, bool altHeld, bool hasActive, bool allowed);

} // namespace features::stats

namespace features::stats {

// Everything the garden shows at one moment.
struct GardenViewModel {
    Skill skill = Skill::vocab;
    std::optional<int> stageFilter;
    SortMode sort = SortMode::weakFirst;
    GardenList items;
    std::optional<std::string> active;
    GardenDetail detail;
    bool allowManual = false;
    bool operator==(const GardenViewModel &) const = default;
};

// The items (computed once, over `plants`), the active item and its detail panel.
GardenViewModel buildGardenViewModel(const appqueries::StudyData &data, const GardenPlants &plants,
                                     Skill skill, std::optional<int> stageFilter, SortMode sort,
                                     const std::optional<std::string> &selected, double nowMs,
                                     const std::vector<std::string> &sampleRefs);
// The same over the saved state and the item table read for this call.
GardenViewModel buildGardenViewModel(const appqueries::StudyData &data, Skill skill,
                                     std::optional<int> stageFilter, SortMode sort,
                                     const std::optional<std::string> &selected, double nowMs,
                                     const std::vector<std::string> &sampleRefs);

} // namespace features::stats
