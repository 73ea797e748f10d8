#pragma once
// The word garden as values: the plants of one skill that pass the stage filter in the chosen
// order, the active plant, and the detail panel of one item. Pure functions over the saved
// state, the item table and the catalogs.

#include <QString>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Queries/StudyData.h"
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

// One plant.
struct GardenItem {
    std::string ref; // the identity
    QString title;   // English
    QString meaning; // Vietnamese
    int level = 0;   // mastery stage 0..5
    bool isDue = false;
    double difficulty = 0; // the memory record's d; 0 without one
    bool operator==(const GardenItem &) const = default;
};

// The items of `skill` passing `stageFilter` (none: every stage), sorted by `mode`. Candidates are
// the remembered items but word records, the items with a hand-set stage and `sampleRefs` (the
// skill's built-in sample unit); only known items (in the item table) of that skill are kept.
std::vector<GardenItem> filteredItems(const appqueries::StudyData &data, Skill skill,
                                      std::optional<int> stageFilter, SortMode mode, double nowMs,
                                      const std::vector<std::string> &sampleRefs);

// Sorts in place by `mode`; `alpha` compares titles with one case-insensitive collator of the
// interface language.
void sortItems(std::vector<GardenItem> &items, SortMode mode);

// The selection when it is listed, else the first item, else none.
std::optional<std::string> activeRef(const std::vector<GardenItem> &items,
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
    std::vector<GardenItem> items;
    std::optional<std::string> active;
    GardenDetail detail;
    bool allowManual = false;
    bool operator==(const GardenViewModel &) const = default;
};

// The items (computed once), the active item and its detail panel.
GardenViewModel buildGardenViewModel(const appqueries::StudyData &data, Skill skill,
                                     std::optional<int> stageFilter, SortMode sort,
                                     const std::optional<std::string> &selected, double nowMs,
                                     const std::vector<std::string> &sampleRefs);

} // namespace features::stats
