#pragma once
// What the race screen, its widgets and the projector show, as plain values computed from a room
// state, the learner's local typing and the server clock. Texts are already localised.

#include "KQCompete/RoomState.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace features::compete {

using kqcompete::RoomState;

// Characters (grapheme clusters) of a chunk; 0 when there is none.
std::int64_t chunkLength(const std::optional<std::string> &text);
// Time budget of a chunk in ms, shared by the race screen and the projector:
// max(15000, 5000 + 600 per character).
double chunkBudgetMs(const std::optional<std::string> &text);

// Whole seconds left to `endMs` (server time), rounded up; 0 once below one.
std::int64_t countdownSeconds(double endMs, double serverNowMs);
// The bare number, or `prefix` followed by the number and " giây".
QString countdownText(std::int64_t seconds, const QString &prefix);

struct TimeBarModel {
    double fraction = 0; // of the bar filled, 0..1
    bool urgent = false; // under 5 s left: drawn in danger
    QString label;       // "%lld s"
    bool operator==(const TimeBarModel &) const = default;
};
TimeBarModel timeBar(double endMs, double serverNowMs, double totalMs);

// One character of the chunk being typed, with how it is drawn.
struct ChunkCell {
    enum class Tone { text, secondary, warning };
    enum class Mark { none, accent, danger }; // background of the expected character
    QString text;
    Tone tone = Tone::secondary;
    Mark mark = Mark::none;
    bool operator==(const ChunkCell &) const = default;
};
std::vector<ChunkCell> chunkCells(const std::optional<std::string> &text, int pos,
                                  const std::set<int> &bad, bool wrongNow);

struct RankingRow {
    std::string pid;
    QString place; // position in the list, from 1
    QString name;
    bool me = false;
    bool offline = false;
    int arrow = 0;       // not live: +1 climbed, -1 fell, 0 none
    double progress = 0; // live: share of the chunk typed, 0..1
    QString gain;        // not live: "+%lld" when `last` is at least 1
    QString score;
    bool operator==(const RankingRow &) const = default;
};
// The ranked playing players: 10 rows when live, else 25.
std::vector<RankingRow> rankingRows(const RoomState &state, const std::optional<std::string> &me,
                                    bool live);

struct PodiumPlace {
    int index = 0; // 0 first, 1 second, 2 third
    QString name;
    QString score;
    double height = 0; // of the block, in points
    bool operator==(const PodiumPlace &) const = default;
};
// The top three of `ranked`, left to right: second, first, third (missing places skipped).
std::vector<PodiumPlace> podiumPlaces(const std::vector<RoomState::Player> &ranked);

// Corner radius of a player chip: 999 unscaled for a pill theme (900 or more), else pill × k.
double chipRadius(double themePill, double uiScale);

// The projector's scale: the window width over 1100, never below 1.
double projectorScale(double width);

// The room code field keeps the characters that are numbers, the first six.
QString normalizedRoomCode(const QString &typed);

} // namespace features::compete
