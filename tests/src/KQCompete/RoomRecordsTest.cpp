/*
 * Covers the reading and writing of RoomState and Board as JSON, and the ranking and place changes
 * computed from them. playerJson and stateJson build a valid message; most cases change one thing
 * in it, dump it and decode it, so a result can be traced to that change. Decoding is all or
 * nothing: it gives a complete value or an error whose text starts with the path of the failing
 * member. Tests of repeated keys and trailing bytes assemble the text by hand, because a json
 * object cannot hold them.
 */
#include "KQCompete/Board.h"
#include "KQCompete/RoomState.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using kqcompete::Board;
using kqcompete::BoardRow;
using kqcompete::RoomState;
using nlohmann::json;

namespace {

// Every key here is required by the decoder. The values fit a room of one player, and prev 0
// stands for no earlier place.
json playerJson(const std::string &pid, const std::string &name = "An") {
    return {{"pid", pid},  {"name", name},  {"host", false}, {"online", true}, {"playing", true},
            {"score", 10}, {"last", 3},     {"streak", 1},   {"pos", 4},       {"rank", 1},
            {"prev", 0},   {"done", false}, {"cheat", false}};
}

json stateJson() {
    // A valid running race: chunk 2 of 10 lies inside it, as the decoder demands. endsAt has a
    // fraction that a double holds exactly, so the tests can compare with ==. json::array is
    // spelled out because a single value in braces may be taken as a copy of that value instead of
    // an array.
    return {{"now", 1700000000123LL},
            {"phase", "run"},
            {"title", "Lớp 5A"},
            {"i", 2},
            {"n", 10},
            {"text", "xin chào"},
            {"endsAt", 1700000030000.5},
            {"players", json::array({playerJson("p1")})}};
}

RoomState::Player player(const std::string &pid, const std::string &name, std::int64_t score,
                         bool playing = true) {
    RoomState::Player p;
    p.pid = pid;
    p.name = name;
    p.score = score;
    p.playing = playing;
    return p;
}

// Reduces players to their ids, so a failed ranking prints a short list in order.
std::vector<std::string> pids(const std::vector<RoomState::Player> &players) {
    std::vector<std::string> out;
    for (const auto &p : players)
        out.push_back(p.pid);
    return out;
}

} // namespace

TEST(RoomStateRead, ReadsEveryField) {
    // The decoder returns either the state or an error, tested like an optional. The assertion
    // prints the error text, which names the member that failed.
    auto state = kqcompete::decodeRoomState(stateJson().dump());
    ASSERT_TRUE(state) << state.error().text;
    EXPECT_EQ(state->now, 1700000000123.0);
    EXPECT_EQ(state->phase, RoomState::Phase::run);
    EXPECT_EQ(state->title, "Lớp 5A");
    EXPECT_EQ(state->i, 2);
    EXPECT_EQ(state->n, 10);
    EXPECT_EQ(state->text, std::optional<std::string>("xin chào"));
    EXPECT_EQ(state->endsAt, 1700000030000.5);
    ASSERT_EQ(state->players.size(), 1u);
    const RoomState::Player &p = state->players[0];
    EXPECT_EQ(p.id(), "p1");
    EXPECT_EQ(p.score, 10);
    EXPECT_EQ(p.pos, 4);
    EXPECT_TRUE(p.online);
    EXPECT_FALSE(p.cheat);
}

TEST(RoomStateRead, AcceptedVariants) {
    struct Case {
        const char *name;
        std::function<void(json &)> change;
        std::function<void(const RoomState &)> check;
    };
    // What the decoder tolerates. Only text may be absent, and null counts as absent, while an
    // empty string stays a present, empty text. An integer may be written as 3.0, since its value
    // is whole, and times may be whole or fractional.
    const std::vector<Case> cases = {
        {"text missing", [](json &j) { j.erase("text"); },
         [](const RoomState &s) { EXPECT_FALSE(s.text); }},
        {"text null", [](json &j) { j["text"] = nullptr; },
         [](const RoomState &s) { EXPECT_FALSE(s.text); }},
        {"text empty", [](json &j) { j["text"] = ""; },
         [](const RoomState &s) { EXPECT_EQ(s.text, std::optional<std::string>("")); }},
        {"integral now and endsAt", [](json &j) { j["endsAt"] = 1700000030000LL; },
         [](const RoomState &s) { EXPECT_EQ(s.endsAt, 1700000030000.0); }},
        {"fractional now", [](json &j) { j["now"] = 1700000000123.75; },
         [](const RoomState &s) { EXPECT_EQ(s.now, 1700000000123.75); }},
        {"integer written as 3.0", [](json &j) { j["i"] = 3.0; },
         [](const RoomState &s) { EXPECT_EQ(s.i, 3); }},
        {"unknown key ignored",
         [](json &j) {
             j["extra"] = {1, 2};
         },
         [](const RoomState &) {}},
        {"no players", [](json &j) { j["players"] = json::array(); },
         [](const RoomState &s) { EXPECT_TRUE(s.players.empty()); }},
        {"unknown nested members ignored",
         [](json &j) {
             // Becomes {"a":{"b":[1,{"c":2}]},"pid":"x"}. Its pid, and the empty players list
             // added inside the first player, carry names the decoder knows but sit in unknown
             // members. Neither may leak out: p1 must keep its id and the room must keep both
             // players.
             j["meta"] = {{"a", {{"b", json::array({1, {{"c", 2}}})}}}, {"pid", "x"}};
             j["players"][0]["extra"] = {{"players", json::array()}};
             j["players"].push_back(playerJson("p2"));
         },
         [](const RoomState &s) {
             ASSERT_EQ(s.players.size(), 2u);
             EXPECT_EQ(s.players[0].pid, "p1");
             EXPECT_EQ(s.players[1].pid, "p2");
         }},
        {"integers as large as 64 bits allow",
         [](json &j) { j["players"][0]["score"] = 9223372036854775807LL; },
         [](const RoomState &s) { EXPECT_EQ(s.players[0].score, 9223372036854775807LL); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        json j = stateJson();
        c.change(j);
        auto state = kqcompete::decodeRoomState(j.dump());
        // An assertion in a loop ends the whole test, so the cases after a failing one do not run;
        // SCOPED_TRACE tells which one it was.
        ASSERT_TRUE(state) << state.error().text;
        c.check(*state);
    }
}

TEST(RoomStateRead, RejectsTheWholeMessage) {
    struct Case {
        const char *name;
        std::function<void(json &)> change;
    };
    // One bad member anywhere rejects the message, even when the rest could be read. Types are not
    // converted: 1 is no boolean, "true" neither, and 10.5 is not cut down to 10. The two large
    // numbers mark the upper end for integers: 9223372036854775808 is one more than a signed
    // 64-bit value can hold, and 1e19 is whole but larger still.
    const std::vector<Case> cases = {
        {"unknown phase", [](json &j) { j["phase"] = "race"; }},
        {"phase in other case", [](json &j) { j["phase"] = "Run"; }},
        {"missing now", [](json &j) { j.erase("now"); }},
        {"now as string", [](json &j) { j["now"] = "1700000000123"; }},
        {"missing endsAt", [](json &j) { j.erase("endsAt"); }},
        {"missing title", [](json &j) { j.erase("title"); }},
        {"title as number", [](json &j) { j["title"] = 5; }},
        {"fractional i", [](json &j) { j["i"] = 3.5; }},
        {"missing players", [](json &j) { j.erase("players"); }},
        {"players null", [](json &j) { j["players"] = nullptr; }},
        {"text as number", [](json &j) { j["text"] = 7; }},
        {"player without cheat", [](json &j) { j["players"][0].erase("cheat"); }},
        {"player host as 1", [](json &j) { j["players"][0]["host"] = 1; }},
        {"player playing as string", [](json &j) { j["players"][0]["playing"] = "true"; }},
        {"player fractional score", [](json &j) { j["players"][0]["score"] = 10.5; }},
        {"player name as number", [](json &j) { j["players"][0]["name"] = 12; }},
        {"second player bad",
         [](json &j) {
             json bad = playerJson("p2");
             bad["rank"] = nullptr;
             j["players"].push_back(bad);
         }},
        {"not an object", [](json &j) { j = json::array({1}); }},
        {"a bare number", [](json &j) { j = 5; }},
        {"players as object",
         [](json &j) {
             // Double braces make an object with the single key p1, not an array, so the right
             // player stands in the wrong container.
             j["players"] = {{"p1", playerJson("p1")}};
         }},
        {"player as number", [](json &j) { j["players"].push_back(3); }},
        {"players nested array", [](json &j) { j["players"].push_back(json::array()); }},
        {"title as object",
         [](json &j) {
             j["title"] = {{"vi", "Lớp"}};
         }},
        {"phase null", [](json &j) { j["phase"] = nullptr; }},
        {"integer past 64 bits", [](json &j) { j["n"] = 9223372036854775808ULL; }},
        {"integral double past 64 bits", [](json &j) { j["n"] = 1e19; }},
        {"second player missing a key",
         [](json &j) {
             json bad = playerJson("p2");
             bad.erase("pid");
             j["players"].push_back(bad);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        json j = stateJson();
        c.change(j);
        EXPECT_FALSE(kqcompete::decodeRoomState(j.dump()));
    }
    // A document cut short, no document at all, and a second one after the first: the text has to
    // be exactly one complete document.
    EXPECT_FALSE(kqcompete::decodeRoomState("{\"now\": 1,"));
    EXPECT_FALSE(kqcompete::decodeRoomState(""));
    EXPECT_FALSE(kqcompete::decodeRoomState(stateJson().dump() + " {}"));
    // A NUL byte ends the text for the parser: what follows it must not be passed over.
    using namespace std::string_literals;
    // The s suffix builds each tail with its full length; from a plain literal the string would
    // end at the NUL and nothing would be appended. The error must mention NUL, which shows that
    // this check caught it and not some other rule.
    for (const std::string &tail : {"\0"s, "\0garbage"s, "\0{}"s}) {
        const auto state = kqcompete::decodeRoomState(stateJson().dump() + tail);
        ASSERT_FALSE(state);
        EXPECT_NE(state.error().text.find("NUL"), std::string::npos) << state.error().text;
    }
}

TEST(RoomStateRead, RepeatedKeysAndFailurePaths) {
    // substr(1) drops the opening brace, so a text can be put together with an extra member in
    // front. The valid i of 2 then follows an i of 1 in the same object.
    const std::string whole = stateJson().dump();
    const std::string player = playerJson("p1").dump();
    struct Case {
        const char *name;
        std::string text;
        std::string path; // the failing member named in the error
    };
    // A repeated key is an error even inside a member the decoder ignores; there the path is the
    // bare key, a and not x.a. For the player, the dumped text is found inside the whole message,
    // which works because both dumps are compact and order their keys alike. The lambdas are
    // called on the spot to build a changed message within the list.
    const std::vector<Case> cases = {
        {"repeated top key", "{\"i\":1," + whole.substr(1), "i"},
        {"repeated player key",
         std::string(whole).replace(whole.find(player), player.size(),
                                    "{\"score\":1," + player.substr(1)),
         "players[0].score"},
        {"repeated key inside an unknown member", "{\"x\":{\"a\":1,\"a\":2}," + whole.substr(1),
         "a"},
        {"second player's bad score",
         json([] {
             json j = stateJson();
             json bad = playerJson("p2");
             bad["score"] = "7";
             j["players"].push_back(bad);
             return j;
         }())
             .dump(),
         "players[1].score"},
        {"missing endsAt",
         json([] {
             json j = stateJson();
             j.erase("endsAt");
             return j;
         }())
             .dump(),
         "endsAt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto state = kqcompete::decodeRoomState(c.text);
        ASSERT_FALSE(state);
        // rfind with position 0 tests only the start of the text, so the path must come first,
        // followed by a colon.
        EXPECT_EQ(state.error().text.rfind(c.path + ":", 0), 0u) << state.error().text;
    }
}

TEST(RoomStateRead, ChunksStayInsideTheRoomAndPlacesAreOnlyShown) {
    // Two players; the first one's places and the chunk fields are changed.
    const auto with = [](std::int64_t rank, std::int64_t prev, std::int64_t i, std::int64_t n,
                         const char *phase = "run") {
        json j = stateJson();
        j["phase"] = phase;
        j["players"].push_back(playerJson("p2"));
        j["players"][0]["rank"] = rank;
        j["players"][0]["prev"] = prev;
        j["i"] = i;
        j["n"] = n;
        return j.dump();
    };
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char *name;
        std::string text;
        std::string path;      // empty: reads
        std::int64_t move = 0; // of the first player, when it reads
    };
    // Two rules meet here. Places are read unchecked and move is prev less rank, held between
    // -kMax and kMax: rank -1 with prev 2 gives 3, and prev kMin with rank 0 gives -kMax, one
    // above kMin. The chunk index is checked: i runs from 0 to n - 1, and may be 0 when n is 0.
    // Only podium and lobby also allow i equal to n, so 10 of 10 reads there but fails in run,
    // countdown and between, and 11 of 10 fails on the podium as well.
    const std::vector<Case> cases = {
        {"places as far as the players go", with(2, 1, 0, 10), "", -1},
        {"no places yet", with(0, 0, 9, 10), "", 0},
        {"a race without chunks", with(1, 0, 0, 0), "", 0},
        // The server's places are not bounded; the move stops at the integer range.
        {"an earlier place past the players", with(1, 3, 0, 10), "", 2},
        {"a place past the players", with(3, 1, 0, 10), "", -2},
        {"a negative place", with(-1, 2, 0, 10), "", 3},
        {"extreme places", with(-kMax, kMax, 0, 10), "", kMax},
        {"extreme places the other way", with(kMax, kMin, 0, 10), "", -kMax},
        {"the lowest earlier place", with(0, kMin, 0, 10), "", -kMax},
        {"a negative chunk", with(1, 0, -1, 10), "i"},
        {"a chunk past the race", with(1, 0, 10, 10), "i"},
        {"a chunk in a race without chunks", with(1, 0, 1, 0), "i"},
        // Every chunk done: the podium (and the lobby after it) may stand at the race's end.
        {"the podium after the last chunk", with(1, 0, 10, 10, "podium"), ""},
        {"the lobby after a race", with(1, 0, 10, 10, "lobby"), ""},
        {"the podium of a race without chunks", with(1, 0, 0, 0, "podium"), ""},
        {"the last chunk done", with(1, 0, 9, 10, "between"), ""},
        {"a countdown past the race", with(1, 0, 10, 10, "countdown"), "i"},
        {"a pause past the race", with(1, 0, 10, 10, "between"), "i"},
        {"the podium past the race's end", with(1, 0, 11, 10, "podium"), "i"},
        {"a negative chunk on the podium", with(1, 0, -1, 10, "podium"), "i"},
        {"a negative number of chunks", with(1, 0, 0, -1), "n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto state = kqcompete::decodeRoomState(c.text);
        if (c.path.empty()) {
            ASSERT_TRUE(state) << state.error().text;
            // Cases that name no move expect 0: their rank is 1 and their prev 0, and without an
            // earlier place there is no change.
            EXPECT_EQ(state->players.at(0).move(), c.move);
        } else {
            ASSERT_FALSE(state);
            EXPECT_EQ(state.error().text.rfind(c.path + ":", 0), 0u) << state.error().text;
        }
    }
}

TEST(RoomStateWrite, RoundTripsAndLeavesOutMissingText) {
    auto state = kqcompete::decodeRoomState(stateJson().dump());
    ASSERT_TRUE(state);
    // Decoding the written text must give an equal state, which includes the fraction in endsAt.
    auto again = kqcompete::decodeRoomState(kqcompete::encodeRoomState(*state));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *state);

    // A missing text is written by leaving the key out, not as null, though the decoder would
    // accept both.
    state->text.reset();
    const json written = json::parse(kqcompete::encodeRoomState(*state));
    EXPECT_FALSE(written.contains("text"));
    EXPECT_EQ(written.at("phase"), "run");
    EXPECT_EQ(written.at("players").at(0).at("cheat"), false);
}

TEST(RoomStateEquality, ComparesEveryField) {
    auto base = kqcompete::decodeRoomState(stateJson().dump());
    ASSERT_TRUE(base);
    EXPECT_EQ(*base, *base);
    // Each change starts from a fresh copy of base, so an inequality can come only from that one
    // change: in the state itself, inside a player, or in the optional text.
    RoomState other = *base;
    other.now += 1;
    EXPECT_NE(other, *base);
    other = *base;
    other.players[0].cheat = true;
    EXPECT_NE(other, *base);
    other = *base;
    other.text.reset();
    EXPECT_NE(other, *base);
}

TEST(RoomStateRanking, OrdersPlayingPlayers) {
    struct Case {
        const char *name;
        std::vector<RoomState::Player> players;
        std::vector<std::string> expected;
    };
    // Players who do not play are dropped first. The rest are ordered by score, highest first,
    // then by name, and otherwise stay in the order the server sent. Names compare by code point
    // after NFC, not by the rules of a language: B (0x42) comes before a (0x61), and Đ (U+0110),
    // which has no decomposition to D, comes after Z.
    const std::vector<Case> cases = {
        {"not playing left out even when highest",
         {player("a", "An", 5), player("b", "Bình", 99, false), player("c", "Chi", 7)},
         {"c", "a"}},
        {"higher score first", {player("a", "An", 1), player("b", "Bình", 3)}, {"b", "a"}},
        {"equal scores by name", {player("b", "Bình", 4), player("a", "An", 4)}, {"a", "b"}},
        {"equal score and name keep server order",
         {player("x", "Mai", 4), player("y", "Mai", 4), player("z", "Mai", 4)},
         {"x", "y", "z"}},
        {"no case folding: capitals before small letters",
         {player("a", "an", 2), player("b", "Bo", 2)},
         {"b", "a"}},
        // "Ổi" precomposed and decomposed are the same name: server order decides.
        {"names compared in NFC",
         {player("d", "O\xCC\x82\xCC\x89i", 2), player("p", "\xE1\xBB\x94i", 2)},
         {"d", "p"}},
        {"NFC code points: Đ after every ASCII letter",
         {player("d", "Đào", 2), player("z", "Zed", 2)},
         {"z", "d"}},
        {"empty room", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RoomState state;
        state.players = c.players;
        EXPECT_EQ(pids(state.ranked()), c.expected);
    }
}

TEST(RoomStatePlayer, Move) {
    struct Case {
        std::int64_t prev, rank, move;
    };
    // A positive move is a climb: from place 4 to place 2 gives 2, from 1 to 3 gives -2. With prev
    // 0 the result is 0 and not -3, as there was no earlier place to move from.
    for (const Case &c : std::vector<Case>{{0, 3, 0}, {4, 2, 2}, {1, 3, -2}, {2, 2, 0}}) {
        SCOPED_TRACE(testing::Message() << "prev " << c.prev << " rank " << c.rank);
        RoomState::Player p;
        p.prev = c.prev;
        p.rank = c.rank;
        EXPECT_EQ(p.move(), c.move);
    }
}

TEST(BoardRead, MeOptionalAndStrictRows) {
    // The me of a row is a required boolean, while the me of the board is an optional row of its
    // own. Both names appear in what follows.
    const json row = {{"rank", 1}, {"name", "Lan"}, {"score", 120}, {"games", 3}, {"me", false}};
    json j = {{"since", 1699833600000LL}, {"rows", json::array({row})}};

    auto board = kqcompete::decodeBoard(j.dump());
    ASSERT_TRUE(board) << board.error().text;
    EXPECT_FALSE(board->me);
    ASSERT_EQ(board->rows.size(), 1u);
    EXPECT_EQ(board->rows[0].id(), 1);
    EXPECT_EQ(board->rows[0].name, "Lan");
    // Looks at the board's own me, which is left out when empty; the flag inside the row is still
    // written.
    EXPECT_FALSE(json::parse(kqcompete::encodeBoard(*board)).contains("me"));

    // Null is read like a missing me.
    j["me"] = nullptr;
    board = kqcompete::decodeBoard(j.dump());
    ASSERT_TRUE(board);
    EXPECT_FALSE(board->me);

    // The viewer's own row, with a rank that is not among the listed rows. It stays in j, so the
    // bad cases below start from a full, valid board.
    json mine = row;
    mine["rank"] = 7;
    mine["me"] = true;
    j["me"] = mine;
    board = kqcompete::decodeBoard(j.dump());
    ASSERT_TRUE(board);
    ASSERT_TRUE(board->me);
    EXPECT_EQ(board->me->rank, 7);
    EXPECT_TRUE(board->me->me);
    auto again = kqcompete::decodeBoard(kqcompete::encodeBoard(*board));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *board);

    struct Case {
        const char *name;
        std::function<void(json &)> change;
    };
    // A Board is as strict as a RoomState. The error object matters most: RoomAPI's board call
    // does not look at the HTTP status, so only this refusal keeps a server's error answer from
    // passing for an empty board.
    const std::vector<Case> bad = {
        {"row me as 0", [](json &b) { b["rows"][0]["me"] = 0; }},
        {"row without games", [](json &b) { b["rows"][0].erase("games"); }},
        {"fractional score", [](json &b) { b["rows"][0]["score"] = 1.5; }},
        {"missing since", [](json &b) { b.erase("since"); }},
        {"missing rows", [](json &b) { b.erase("rows"); }},
        {"me not a row", [](json &b) { b["me"] = "Lan"; }},
        {"error object",
         [](json &b) {
             b = {{"error", "unauthorized"}};
         }},
    };
    for (const Case &c : bad) {
        SCOPED_TRACE(c.name);
        // Works on a copy, so that one case's damage does not reach the next.
        json copy = j;
        c.change(copy);
        EXPECT_FALSE(kqcompete::decodeBoard(copy.dump()));
    }
}
