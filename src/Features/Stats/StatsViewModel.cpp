/*
 * Turns StatsInputs into the texts, numbers and flags the overview draws, without touching a
 * widget. buildStatsViewModel() fixes the number of days first and makes one day series from it,
 * which the tiles and the chart share. The week strip and the calendar read allDays over spans of
 * their own, so the chosen range does not shorten them. A speed that was not measured is kept
 * apart from a missing one throughout: both show a dash, but a flag marks the first.
 */
#include "Features/Stats/StatsViewModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Features/Views/NotMeasured.h"
#include "Learner/MasteryV2/HintLevels.h"
#include "Localization/Localization.h"

namespace features::stats {

using apptypes::speedMeasured;
using l10n::tr;

namespace {

// Shown where there is nothing to average, and for a speed not measured: one dash in a column.
const char *const kDash = "\u2013";

std::string percentOf(long long value) {
    return std::to_string(value) + "%";
}

// Averages count studied days only, each with equal weight. With minutes 10, 0 and 20 and
// accuracies 80 and 91 on the studied days, the speaking average is 171 / 2, cut to 85%.
std::array<StatTile, 4> tilesOf(const StatsInputs &in, const std::vector<apptypes::DayStat> &series,
                                bool speaking) {
    double minutes = 0;
    long long studied = 0;
    long long measured = 0; // studied days with a measured speed
    long long wpmSum = 0;
    long long accSum = 0;
    for (const auto &day : series) {
        minutes += day.minutes;
        if (day.minutes > 0) {
            ++studied;
            accSum += day.acc;
            // Counted separately so that a studied day without a measured speed does not pull the
            // average down.
            if (speedMeasured(day.wpm)) {
                ++measured;
                wpmSum += day.wpm;
            }
        }
    }
    char sum[64];
    // Rounded once, after adding: two days of 12.4 minutes show as 25, not 24.
    std::snprintf(sum, sizeof sum, "%.0f", minutes);
    // The dash stays when no day was studied, which also keeps the divisions below away from zero.
    std::string average = kDash;
    if (studied > 0 && speaking)
        average = percentOf(accSum / studied);
    else if (studied > 0)
        average = measured > 0 ? tr("%lld WPM", {wpmSum / measured}) : kDash;
    const bool unmeasured = studied > 0 && !speaking && measured == 0;
    return {{
        {tr("Phút học"), sum},
        {tr("Ngày có học"), std::to_string(studied) + "/" + std::to_string(series.size())},
        {speaking ? tr("Phát âm TB") : tr("Tốc độ TB"), average, unmeasured},
        {tr("Lượt học"), std::to_string(in.attempts)},
    }};
}

StatsTable tableOf(const StatsInputs &in, bool speaking) {
    StatsTable t;
    t.title = in.skill ? tr("Theo bài, đề") : tr("Theo kỹ năng");
    t.headers = {in.skill ? tr("Bài, đề") : tr("Kỹ năng"), tr("Unit xong"), tr("Lượt"),
                 speaking ? tr("Từ/phút TB") : tr("WPM TB"),
                 speaking ? tr("Phát âm TB") : tr("Chính xác TB")};
    t.emptyText = tr("Chưa học bài nào của kỹ năng này.");
    // A row without tries shows dashes for speed and accuracy. A row with tries but no measured
    // speed shows its accuracy, and only its speed is a dash.
    for (const apptypes::StatRow &r : in.rows) {
        const bool tried = r.tries > 0;
        const bool measured = tried && speedMeasured(r.wpm);
        const std::string wpm = measured ? std::to_string(r.wpm) : kDash;
        // Runs parallel to t.rows, so each row must push exactly one flag.
        t.speedUnmeasured.push_back(tried && !measured);
        t.rows.push_back({r.title, std::to_string(r.done) + "/" + std::to_string(r.total),
                          std::to_string(r.tries), wpm, tried ? percentOf(r.acc) : kDash});
    }
    return t;
}

WeekCardModel weekOf(const StatsInputs &in) {
    WeekCardModel w;
    w.flameLit = in.streak > 0;
    w.streakText = tr("%lld ngày liên tiếp", {in.streak});
    w.goalText = tr("Mục tiêu %lld phút/ngày", {in.goalMinutes});
    const auto days = daySeries(in.allDays, in.todayKey, 7);
    for (std::size_t i = 0; i < days.size(); ++i) {
        WeekCell c;
        c.key = days[i].day;
        c.studied = days[i].minutes > 0;
        // Relies on daySeries() ending with today.
        c.today = i + 1 == days.size();
        const int weekday = weekdayOf(c.key);
        // Weekday 1 is Sunday and has its own label; 2 gives "T2". The translation key is put
        // together here, so a search for the whole literal will not find it.
        c.label = weekday == 1 ? tr("CN") : tr("T" + std::to_string(weekday));
        c.accessibleText = c.key + ": " + (c.studied ? tr("có học") : tr("chưa học"));
        w.cells.push_back(std::move(c));
    }
    return w;
}

HealthCardModel healthOf(const StatsInputs &in) {
    HealthCardModel h;
    h.title = tr("Sức khỏe từ vựng và phản xạ");
    h.baseSpeedText = tr("Tốc độ nền %lld WPM", {wordsPerMinute(in.baselineCpm)});
    const appqueries::MemoryHealth &m = in.health;
    // All three rings share this total: 2 weak, 3 growing and 5 automatic are each drawn out of
    // 10. The minimum of 1 keeps an empty vocabulary from giving a zero denominator.
    const int denominator = std::max(m.automatic + m.growing + m.weak, 1);
    auto ring = [&](std::string label, int count, Ring::Tone tone) {
        Ring r{std::move(label), count, denominator, tone, {}};
        // Reads r.label because the label parameter has already been moved from.
        r.accessibleText = r.label + ": " + std::to_string(count);
        return r;
    };
    h.rings = {ring(tr("Cần củng cố"), m.weak, Ring::Tone::warning),
               ring(tr("Đang nhớ"), m.growing, Ring::Tone::accent),
               ring(tr("Phản xạ tự động"), m.automatic, Ring::Tone::positive)};
    if (!in.confusions.empty()) {
        std::string line;
        for (const auto &[pair, count] : in.confusions) {
            if (!line.empty())
                line += " · ";
            line += pair + " (" + std::to_string(count) + ")";
        }
        h.confusionLine = tr("Lỗi phím hay nhầm: %@", {line});
    }
    return h;
}

CalendarModel calendarOf(const StatsInputs &in) {
    CalendarModel c;
    c.title = tr("Lịch học 12 tuần");
    c.note =
        tr("Ô đậm hơn là ngày học nhiều phút hơn. Mục tiêu: %lld phút/ngày.", {in.goalMinutes});
    for (const auto &week : calendarWeeks(in.todayKey)) {
        std::vector<CalendarCell> column;
        for (const std::string &key : week) {
            CalendarCell cell;
            cell.key = key;
            if (const auto it = in.allDays.find(key); it != in.allDays.end())
                cell.minutes = it->second.minutes;
            // Comparing the keys as text gives date order only while they are zero-padded with the
            // year first.
            cell.future = key > in.todayKey;
            cell.opacity = cell.future ? 0 : calendarOpacity(cell.minutes);
            // The tooltip cuts off part minutes, so 12.9 reads as 12, while the opacity uses the
            // full value.
            cell.tooltip = tr("%@: %lld phút", {key, static_cast<long long>(cell.minutes)});
            column.push_back(std::move(cell));
        }
        c.weeks.push_back(std::move(column));
    }
    return c;
}

// Without a skill, or for speaking, only the group review can be offered, and only when something
// is due. Other skills get the flexible review once they have any items, and the due review when
// at least one is due.
ReviewButtons reviewOf(const StatsInputs &in) {
    ReviewButtons b;
    if (!in.skill || *in.skill == Skill::speaking) {
        if (in.anyDue)
            b.group = tr("Ôn tập theo nhóm…");
        return b;
    }
    if (!in.summary || in.summary->total == 0)
        return b;
    const std::string title = in.skill->title();
    // The cap matches the 20 in dueReviewConfig(): with 35 due, the button promises the 20 that
    // the review asks for.
    if (in.summary->due >= 1)
        b.due = tr("Ôn %lld cụm %@", {std::min(in.summary->due, 20), title});
    b.flexible = tr("Ôn linh hoạt %@…", {title});
    return b;
}

} // namespace

StatsViewModel buildStatsViewModel(const StatsInputs &in) {
    StatsViewModel vm;
    // An empty filter never equals a skill, so the view of all skills uses the speed wording.
    vm.speaking = in.skill == Skill::speaking;
    vm.dayCount = dayCount(in.range, in.days, in.todayKey);
    const auto series = daySeries(in.days, in.todayKey, vm.dayCount);
    vm.tiles = tilesOf(in, series, vm.speaking);
    vm.showCharts = in.attempts > 0;
    vm.chart.reserve(series.size());
    for (const auto &day : series) {
        // Drops the first five characters, the year and its dash, so YYYY-MM-DD becomes MM/DD. A
        // key of five characters or fewer is kept whole.
        std::string label = day.day.size() > 5 ? day.day.substr(5) : day.day;
        std::replace(label.begin(), label.end(), '-', '/');
        vm.chart.push_back({std::move(label), day.minutes, day.wpm, day.acc, day.minutes > 0,
                            day.minutes > 0 && speedMeasured(day.wpm)});
    }
    vm.metricTitle = vm.speaking ? tr("Điểm phát âm (%)") : tr("Tốc độ (WPM) và độ chính xác (%)");
    vm.table = tableOf(in, vm.speaking);
    vm.week = weekOf(in);
    vm.health = healthOf(in);
    vm.calendar = calendarOf(in);
    for (const HardestInput &h : in.hardest)
        vm.hardest.push_back({h.en, h.vi, hardestDetail(h.stat, h.stage)});
    vm.review = reviewOf(in);
    return vm;
}

// Speaking is replaced by vocab, so callers should read the skill from the result. With adaptive
// hints, -1 takes the place of a fixed level.
apptypes::ReviewConfig dueReviewConfig(Skill skill, bool adaptiveHint, int hint) {
    if (skill == Skill::speaking)
        skill = Skill::vocab;
    return {skill, apptypes::ReviewFocus::due, 20, adaptiveHint ? -1 : hint};
}

// Fractions become whole percentages by cutting, so 0.756 shows as 75. Stage 0 is shown as 1, and
// the shorter text is used unless both the fluency and the target hint are present.
std::string hardestDetail(const kqtyping::Stat &stat, int stage) {
    const long long difficulty = static_cast<long long>(stat.d * 100);
    const long long shown = stage == 0 ? 1 : stage;
    if (!stat.fluency || !stat.targetHint)
        return tr("khó %lld% · gặp %lld lần · mức thuộc %lld/5", {difficulty, stat.n, shown});
    const long long fluency = static_cast<long long>(*stat.fluency * 100);
    const std::int64_t target = *stat.targetHint;
    // Maps the target to a level for nameFor(): 4 and 5 give 3, 3 gives 2, 2 gives 1, and any
    // other value gives 0.
    const int level = target == 4 || target == 5 ? 3 : target == 3 ? 2 : target == 2 ? 1 : 0;
    return tr("khó %lld% · trôi %lld% · lần sau %@ · thuộc %lld/5",
              {difficulty, fluency, masteryv2::HintLevelConfig::nameFor(level), shown});
}

// Counts five characters as a word and rounds to the nearest: 213 a minute is 42.6, shown as 43.
long long wordsPerMinute(double cpm) {
    return std::llround(cpm / 5);
}

// Any study starts above 0.3, so a short day still stands out from an empty one: 7 minutes give
// 0.65, and from 14 minutes the cell is at full strength. The negated test also sends NaN to 0.
double calendarOpacity(double minutes) {
    if (!(minutes > 0))
        return 0;
    return std::min(minutes / 20 + 0.3, 1.0);
}

} // namespace features::stats
