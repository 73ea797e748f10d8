#pragma once
// What the overview tab of the statistics pane shows, as a value built from plain inputs: the
// tiles, the two charts, the table, the week and memory-health cards, the study calendar and the
// hardest phrases with their review buttons. Texts are already in the interface language.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/Queries/Review.h"
#include "Features/Stats/DaySeries.h"
#include "KQTyping/Memory.h"
#include "Learner/AppTypes/Measure.h"
#include "Learner/AppTypes/Skill.h"

namespace features::stats {

using apptypes::Skill;

// The ranges of the range control: 7 days, 30 days, the whole history.
inline constexpr std::array<int, 3> kRanges{7, 30, 0};

// One of the hardest phrases with what its detail line needs.
struct HardestInput {
    std::string en;
    std::string vi;
    kqtyping::Stat stat;
    int stage = 0; // the item's mastery stage
};

struct StatsInputs {
    std::string todayKey; // the day key of now
    int range = 7;
    std::optional<Skill> skill; // the filter; none = all skills
    DayTable days;              // of the filter skill
    DayTable allDays;           // of every skill (week card, calendar)
    long long attempts = 0;     // rounds of the filter skill in the whole history
    std::vector<apptypes::StatRow> rows;
    std::vector<HardestInput> hardest;
    bool anyDue = false;                              // some skill has due items
    std::optional<appqueries::ReviewSummary> summary; // of the filter skill, not speaking
    int streak = 0;
    int goalMinutes = 10;
    double baselineCpm = 180;
    appqueries::MemoryHealth health;
    std::vector<std::pair<std::string, std::int64_t>> confusions;
    bool adaptiveHint = true;
    int skillHint = 5; // the filter skill's stored difficulty
};

struct StatTile {
    std::string title;
    std::string value;
    bool unmeasured = false; // a speed that was not measured, read aloud in words
    bool operator==(const StatTile &) const = default;
};

struct ChartDay {
    std::string label; // "MM/dd"
    double minutes = 0;
    long long wpm = 0;
    long long acc = 0;
    bool studied = false;       // minutes above 0: a point of the metric chart
    bool speedMeasured = false; // studied, with a measured speed: a point of the WPM line
    bool operator==(const ChartDay &) const = default;
};

struct StatsTable {
    std::string title;
    std::array<std::string, 5> headers;
    std::vector<std::array<std::string, 5>> rows;
    std::vector<bool> speedUnmeasured; // per row: its speed was not measured
    std::string emptyText;             // shown without rows
    bool operator==(const StatsTable &) const = default;
};

struct WeekCell {
    std::string key;
    std::string label; // "CN", "T2" ... "T7"
    bool studied = false;
    bool today = false;
    std::string accessibleText;
    bool operator==(const WeekCell &) const = default;
};

struct WeekCardModel {
    bool flameLit = false; // a streak above 0
    std::string streakText;
    std::string goalText;
    std::vector<WeekCell> cells; // seven, oldest first
    bool operator==(const WeekCardModel &) const = default;
};

struct Ring {
    enum class Tone { warning, accent, positive };
    std::string label;
    int count = 0;
    int denominator = 1;
    Tone tone = Tone::accent;
    std::string accessibleText;
    bool operator==(const Ring &) const = default;
};

struct HealthCardModel {
    std::string title;
    std::string baseSpeedText;
    std::array<Ring, 3> rings;
    std::optional<std::string> confusionLine;
    bool operator==(const HealthCardModel &) const = default;
};

struct CalendarCell {
    std::string key;
    double minutes = 0;
    bool future = false;
    double opacity = 0; // of the positive colour; 0 draws the empty fill
    std::string tooltip;
    bool operator==(const CalendarCell &) const = default;
};

struct CalendarModel {
    std::string title;
    std::vector<std::vector<CalendarCell>> weeks; // twelve columns of seven, Monday first
    std::string note;
    bool operator==(const CalendarModel &) const = default;
};

struct HardestRow {
    std::string en;
    std::string vi;
    std::string detail;
    bool operator==(const HardestRow &) const = default;
};

struct ReviewButtons {
    std::optional<std::string> group;    // "Ôn tập theo nhóm…": askReview with no skill
    std::optional<std::string> due;      // starts the due review of the filter skill at once
    std::optional<std::string> flexible; // askReview with the filter skill
    bool operator==(const ReviewButtons &) const = default;
};

struct StatsViewModel {
    int dayCount = 7;
    bool speaking = false;
    std::array<StatTile, 4> tiles;
    bool showCharts = false; // else the placeholder
    std::vector<ChartDay> chart;
    std::string metricTitle;
    StatsTable table;
    WeekCardModel week;
    HealthCardModel health;
    CalendarModel calendar;
    std::vector<HardestRow> hardest;
    ReviewButtons review;
    bool operator==(const StatsViewModel &) const = default;
};

StatsViewModel buildStatsViewModel(const StatsInputs &in);

// The review the due button starts: the skill (speaking as vocab), focus due, 20 items, adaptive
// hints (-1) when on, else the skill's stored difficulty.
apptypes::ReviewConfig dueReviewConfig(Skill skill, bool adaptiveHint, int hint);

// The detail line of one of the hardest phrases.
std::string hardestDetail(const kqtyping::Stat &stat, int stage);

// Characters per minute as words per minute, half away from zero.
long long wordsPerMinute(double cpm);

// Fill strength of a calendar day: minutes / 20 + 0.3, at most 1; 0 without minutes.
double calendarOpacity(double minutes);

} // namespace features::stats
