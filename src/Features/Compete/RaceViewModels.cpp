/*
 * Turns room state, typing progress and clock readings into values that can be drawn without
 * further calculation. The functions keep nothing between calls, so a caller recomputes a model
 * whenever its inputs change. Chunks are split into grapheme clusters throughout, which lets the
 * typing position, the wrong positions, the time budget and the progress share count in the same
 * unit.
 */
#include "Features/Compete/RaceViewModels.h"

#include "KQTyping/UnicodeText.h"
#include "Localization/QtText.h"

#include <QList>

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

namespace features::compete {

using l10n::qtr;
namespace {

// Whole seconds, rounded up, that fit an int64 (the service sends ordinary epoch times).
std::int64_t ceilSeconds(double ms) {
    const double s = std::ceil(ms / 1000.0);
    // Written as a negated comparison so that NaN, which fails every comparison, takes the clamped
    // branch too instead of reaching the integer conversion.
    if (!(s < 9.2e18))
        return std::int64_t(9.2e18);
    return std::int64_t(s);
}

constexpr double kPodiumHeights[3] = {150, 110, 80};

} // namespace

std::int64_t chunkLength(const std::optional<std::string> &text) {
    return text ? std::int64_t(kqtyping::unicode::graphemes(*text).size()) : 0;
}

// The floor governs short chunks: 10 characters give 11000 and so 15000 ms, while 40 characters
// give 29000 ms.
double chunkBudgetMs(const std::optional<std::string> &text) {
    return std::max(15000.0, 5000.0 + 600.0 * double(chunkLength(text)));
}

// With 3200 ms left this gives 4, and 1 stays until the end time itself; a passed end gives 0, not
// a negative count.
std::int64_t countdownSeconds(double endMs, double serverNowMs) {
    const std::int64_t s = ceilSeconds(endMs - serverNowMs);
    return s < 1 ? 0 : s;
}

// Nothing is put between prefix and number, so a prefix must bring its own trailing space.
QString countdownText(std::int64_t seconds, const QString &prefix) {
    if (prefix.isEmpty())
        return QString::number(seconds);
    return prefix + QString::number(seconds) + qtr(" giây");
}

TimeBarModel timeBar(double endMs, double serverNowMs, double totalMs) {
    const double left = std::max(0.0, endMs - serverNowMs);
    // Raising the total to at least the time left keeps the fraction within 1 when the clock runs
    // behind or the budget is too small.
    const double total = std::max(left, totalMs);
    TimeBarModel m;
    m.fraction = total > 0 ? left / total : 0;
    m.urgent = left < 5000;
    m.label = qtr("%lld s", {ceilSeconds(left)});
    return m;
}

std::vector<ChunkCell> chunkCells(const std::optional<std::string> &text, int pos,
                                  const std::set<int> &bad, bool wrongNow) {
    std::vector<ChunkCell> cells;
    if (!text)
        return cells;
    // Counts clusters, not bytes, to match pos and bad. Cells after pos keep the default secondary
    // tone, and a pos at or past the end leaves no cell marked.
    int j = 0;
    for (const std::string &ch : kqtyping::unicode::graphemes(*text)) {
        ChunkCell cell;
        cell.text = QString::fromStdString(ch);
        if (j < pos) {
            cell.tone = bad.count(j) ? ChunkCell::Tone::warning : ChunkCell::Tone::text;
        } else if (j == pos) {
            cell.tone = ChunkCell::Tone::text;
            cell.mark = wrongNow ? ChunkCell::Mark::danger : ChunkCell::Mark::accent;
        }
        cells.push_back(std::move(cell));
        ++j;
    }
    return cells;
}

std::vector<RankingRow> rankingRows(const RoomState &state, const std::optional<std::string> &me,
                                    bool live) {
    const std::vector<RoomState::Player> ranked = state.ranked();
    const std::size_t count = std::min<std::size_t>(ranked.size(), live ? 10 : 25);
    const std::int64_t length = chunkLength(state.text);
    // At least 1, so a missing or empty chunk can't cause a division by zero below.
    const double chunk = length < 2 ? 1.0 : double(length);
    std::vector<RankingRow> rows;
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const RoomState::Player &p = ranked[i];
        RankingRow row;
        row.pid = p.pid;
        row.place = QString::number(i + 1);
        row.name = QString::fromStdString(p.name);
        row.me = me && *me == p.pid;
        row.offline = !p.online;
        if (live) {
            // Position 12 of 40 gives 0.3; a position past the end is held at 1.
            row.progress = std::min(double(p.pos) / chunk, 1.0);
        } else {
            row.arrow = p.move() > 0 ? 1 : p.move() < 0 ? -1 : 0;
            if (p.last >= 1)
                row.gain = qtr("+%lld", {p.last});
        }
        row.score = QString::number(p.score);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<PodiumPlace> podiumPlaces(const std::vector<RoomState::Player> &ranked) {
    std::vector<PodiumPlace> places;
    // Ranks in drawing order. With two players the result is second then first; with one, only the
    // first.
    for (int index : {1, 0, 2}) {
        if (std::size_t(index) >= ranked.size())
            continue;
        const RoomState::Player &p = ranked[std::size_t(index)];
        places.push_back({index, QString::fromStdString(p.name), QString::number(p.score),
                          kPodiumHeights[index]});
    }
    return places;
}

double chipRadius(double themePill, double uiScale) {
    return themePill >= 900 ? 999.0 : themePill * uiScale;
}

double projectorScale(double width) {
    return std::max(width / 1100.0, 1.0);
}

QString normalizedRoomCode(const QString &typed) {
    QString code;
    int kept = 0;
    for (const std::string &ch : kqtyping::unicode::graphemes(typed.toStdString())) {
        const QString c = QString::fromStdString(ch);
        // The cluster's first code point decides, and the cluster is kept as typed, so digits of
        // other scripts are not converted. "12-34 5678" becomes "123456".
        const QList<uint> points = c.toUcs4();
        if (points.isEmpty() ||
            u_getIntPropertyValue(UChar32(points.front()), UCHAR_NUMERIC_TYPE) == U_NT_NONE)
            continue;
        code += c;
        if (++kept == 6)
            break;
    }
    return code;
}

} // namespace features::compete
