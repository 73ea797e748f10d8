/*
 * Checks the plain functions that turn room state, times and typed text into what the race screens
 * draw, with no window, server or clock involved. Times are passed in as milliseconds, so the
 * results are exact and repeatable. The two helpers build players and rooms whose scores make the
 * expected order obvious, and the tests then change single fields to reach the edge cases: no
 * chunk, ties with the previous place, extreme ranks and short podiums.
 */
#include "Features/Compete/RaceViewModels.h"

#include <gtest/gtest.h>

#include <limits>

using namespace features::compete;
using kqcompete::RoomState;

namespace {

RoomState::Player player(const std::string &pid, std::int64_t score, bool playing = true) {
    RoomState::Player p;
    p.pid = pid;
    p.name = "Người " + pid;
    p.score = score;
    p.playing = playing;
    p.online = true;
    return p;
}

// Players score 100, 99, 98 and so on, so their index is also their ranking order. Watchers score
// 500, so one that slipped into the ranking would come out on top.
RoomState withPlayers(int playing, int watching = 0) {
    RoomState s;
    for (int i = 0; i < playing; ++i)
        s.players.push_back(player("p" + std::to_string(i), 100 - i));
    for (int i = 0; i < watching; ++i)
        s.players.push_back(player("w" + std::to_string(i), 500, false));
    return s;
}

} // namespace

// The expected budgets fit 5000 ms plus 600 ms a character, with a floor of 15000. Sixteen
// characters would give 14600 and are raised to the floor; 17 give 5000 + 10200 = 15200.
TEST(RaceViewModels, ChunkBudgetCountsCharacters) {
    const struct {
        const char *name;
        std::optional<std::string> text;
        double ms;
    } cases[] = {
        {"no chunk", std::nullopt, 15000},
        {"10 characters", "abcdefghij", 15000},
        {"16 characters", "abcdefghijklmnop", 15000},
        {"17 characters", "abcdefghijklmnopq", 15200},
        {"20 characters", "abcdefghijklmnopqrst", 17000},
        {"30 characters", std::string(30, 'x'), 23000},
        // "Tiếng Việt" written decomposed is still 10 characters.
        {"marks belong to their letter", "Tie\u0302\u0301ng Vie\u0323\u0302t", 15000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chunkBudgetMs(c.text), c.ms);
    }
    // The budget alone cannot prove this count: the text has 14 code points, and 14 would also
    // land on the 15000 floor. The length is therefore checked directly.
    EXPECT_EQ(chunkLength(std::string("Tie\u0302\u0301ng Vie\u0323\u0302t")), 10);
}

TEST(RaceViewModels, Timers) {
    const double now = 1'700'000'000'000.0;
    const struct {
        const char *name;
        double end;
        std::int64_t seconds;
        QString bar;
    } cases[] = {
        {"past", now - 2500, 0, "0 s"},
        {"3.2 s ahead", now + 3200, 4, "4 s"},
        {"0.4 s ahead", now + 400, 1, "1 s"},
        {"exactly 5 s", now + 5000, 5, "5 s"},
    };
    // Seconds round up, so 400 ms still reads 1 and zero appears only once the end is reached. A
    // past end stays at 0 instead of going negative.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(countdownSeconds(c.end, now), c.seconds);
        EXPECT_EQ(timeBar(c.end, now, 15000).label, c.bar);
    }
    // An empty prefix gives the bare number; any other prefix also brings the unit.
    EXPECT_EQ(countdownText(5, {}), "5");
    EXPECT_EQ(countdownText(5, "Cụm kế sau "), "Cụm kế sau 5 giây");
    EXPECT_EQ(countdownText(0, "Cụm kế sau "), "Cụm kế sau 0 giây");

    // The fraction is the time left over the budget, held between 0 and 1: 7500 / 15000 = 0.5,
    // while 40000 / 15000 would overfill the bar.
    EXPECT_EQ(timeBar(now - 1, now, 15000).fraction, 0.0);
    EXPECT_EQ(timeBar(now + 40000, now, 15000).fraction, 1.0); // further than the budget: full
    EXPECT_DOUBLE_EQ(timeBar(now + 7500, now, 15000).fraction, 0.5);
    // Urgency starts strictly below 5000 ms and goes by the milliseconds, not the label: 4999 and
    // 5000 both round up to 5 s, yet only the first is urgent.
    EXPECT_TRUE(timeBar(now + 4999, now, 15000).urgent);
    EXPECT_FALSE(timeBar(now + 5000, now, 15000).urgent);
}

TEST(RaceViewModels, ChunkCells) {
    using Tone = ChunkCell::Tone;
    using Mark = ChunkCell::Mark;
    // Position 3 makes cells 0 to 2 typed, cell 3 the cursor and the rest still to come. The set
    // {1} names the cell that was mistyped, and the final flag turns the cursor's mark from accent
    // to danger.
    const auto cells = chunkCells(std::string("Đi học"), 3, {1}, true);
    ASSERT_EQ(cells.size(), 6u);
    EXPECT_EQ(cells[0], (ChunkCell{"Đ", Tone::text, Mark::none}));
    EXPECT_EQ(cells[1], (ChunkCell{"i", Tone::warning, Mark::none})); // mistyped once
    EXPECT_EQ(cells[2], (ChunkCell{" ", Tone::text, Mark::none}));
    EXPECT_EQ(cells[3], (ChunkCell{"h", Tone::text, Mark::danger})); // the last key was wrong
    EXPECT_EQ(cells[4], (ChunkCell{"ọ", Tone::secondary, Mark::none}));

    EXPECT_EQ(chunkCells(std::string("ab"), 0, {}, false)[0].mark, Mark::accent);
    // The position equals the length here, so the cursor is past the last cell and no cell may
    // carry a mark.
    const auto done = chunkCells(std::string("ab"), 2, {}, false);
    EXPECT_TRUE(std::none_of(done.begin(), done.end(),
                             [](const ChunkCell &c) { return c.mark != Mark::none; }));
    EXPECT_TRUE(chunkCells(std::nullopt, 0, {}, false).empty());
}

TEST(RaceViewModels, RankingRows) {
    SCOPED_TRACE("live shows 10, watchers never");
    // The live ranking stops at 10 rows and the full one at 25, both counted after watchers are
    // left out.
    EXPECT_EQ(rankingRows(withPlayers(14, 3), std::nullopt, true).size(), 10u);
    EXPECT_EQ(rankingRows(withPlayers(30), std::nullopt, false).size(), 25u);
    for (const auto &row : rankingRows(withPlayers(3, 3), std::nullopt, false))
        EXPECT_NE(row.pid[0], 'w');

    RoomState s = withPlayers(4);
    // The arrow compares the previous place with the current one: 5 to 2 points up, 1 to 4 points
    // down, 2 to 2 gives none. A previous place of 0 means there is nothing to compare.
    s.players[0].prev = 0; // no earlier place
    s.players[1].prev = 2;
    s.players[1].rank = 2; // same place
    s.players[2].prev = 5;
    s.players[2].rank = 2; // climbed
    s.players[3].prev = 1;
    s.players[3].rank = 4; // fell
    // A last gain of 0 leaves the text empty instead of showing "+0".
    s.players[3].last = 0;
    s.players[2].last = 7;
    s.players[1].online = false;
    const auto rows = rankingRows(s, std::string("p2"), false);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].arrow, 0);
    EXPECT_EQ(rows[1].arrow, 0);
    EXPECT_EQ(rows[2].arrow, 1);
    EXPECT_EQ(rows[3].arrow, -1);
    EXPECT_EQ(rows[2].gain, "+7");
    EXPECT_EQ(rows[3].gain, "");
    EXPECT_TRUE(rows[2].me);
    EXPECT_FALSE(rows[0].me);
    EXPECT_TRUE(rows[1].offline);
    EXPECT_EQ(rows[0].place, "1");
    EXPECT_EQ(rows[3].place, "4");

    SCOPED_TRACE("places the server sent past the room still give one arrow and the row's place");
    RoomState odd = withPlayers(2);
    // Subtracting these two places would overflow a 64-bit integer, so the arrow has to come from
    // comparing them.
    odd.players[0].rank = -std::numeric_limits<std::int64_t>::max();
    odd.players[0].prev = std::numeric_limits<std::int64_t>::max();
    // Rank 9 in a room of two still drives the arrow, from 1 down to 9, but the printed place is
    // the row's own, 2.
    odd.players[1].rank = 9;
    odd.players[1].prev = 1;
    const auto oddRows = rankingRows(odd, std::nullopt, false);
    ASSERT_EQ(oddRows.size(), 2u);
    EXPECT_EQ(oddRows[0].arrow, 1);
    EXPECT_EQ(oddRows[1].arrow, -1);
    EXPECT_EQ(oddRows[1].place, "2");

    SCOPED_TRACE("progress against the chunk, 1 when it is shorter than 2");
    RoomState one = withPlayers(2);
    one.text = "a";
    one.players[0].pos = 1;
    EXPECT_EQ(rankingRows(one, std::nullopt, true)[0].progress, 1.0);
    // With no chunk there is no length to divide by, and position 3 must still give a full bar,
    // not 3.0. With "abcd", position 1 gives 1 / 4 = 0.25.
    one.text.reset();
    one.players[0].pos = 3;
    EXPECT_EQ(rankingRows(one, std::nullopt, true)[0].progress, 1.0);
    one.text = "abcd";
    one.players[0].pos = 1;
    EXPECT_EQ(rankingRows(one, std::nullopt, true)[0].progress, 0.25);
}

// Indexes point into the ranked list, while their order is left to right on the podium: second,
// first, third. Missing places are skipped, so a single player yields just index 0.
TEST(RaceViewModels, PodiumPlacesAreSecondFirstThird) {
    const auto ranked = withPlayers(5).ranked();
    const struct {
        const char *name;
        std::size_t players;
        std::vector<int> indexes;
    } cases[] = {
        {"none", 0, {}},
        {"one", 1, {0}},
        {"two", 2, {1, 0}},
        {"five", 5, {1, 0, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RoomState::Player> some(ranked.begin(), ranked.begin() + long(c.players));
        std::vector<int> indexes;
        for (const auto &place : podiumPlaces(some))
            indexes.push_back(place.index);
        EXPECT_EQ(indexes, c.indexes);
    }
    const auto places = podiumPlaces(ranked);
    // The heights follow the same left-to-right order, so the tallest step, 150, is in the middle.
    EXPECT_EQ(places[0].height, 110);
    EXPECT_EQ(places[1].height, 150);
    EXPECT_EQ(places[2].height, 80);
}

TEST(RaceViewModels, ScalesAndShapes) {
    // Ordinary radii scale, as 12 × 1.5 = 18, but very large ones come out as 999 at either scale
    // instead of 1350 or 2400.
    EXPECT_EQ(chipRadius(900, 1.5), 999);
    EXPECT_EQ(chipRadius(1200, 2), 999);
    EXPECT_EQ(chipRadius(12, 1.5), 18);
    EXPECT_EQ(projectorScale(800), 1);
    EXPECT_EQ(projectorScale(1100), 1);
    EXPECT_EQ(projectorScale(1650), 1.5);
}

// Filtering comes before the cut: "123a 45678" becomes 12345678 and then 123456. Cutting to six
// first would leave only 1234. Digits of other scripts are kept as typed, not converted.
TEST(RaceViewModels, RoomCodeKeepsNumbers) {
    const struct {
        const char *name;
        QString typed;
        QString code;
    } cases[] = {
        {"letters and spaces dropped, cut to six", "123a 45678", "123456"},
        {"other scripts' digits stay", QString::fromUtf8("١٢٣456"), QString::fromUtf8("١٢٣456")},
        {"signs dropped", "-12+3.4", "1234"},
        {"empty", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(normalizedRoomCode(c.typed), c.code);
    }
}
