#pragma once
// The weekly leaderboard as the room service sends it. Strict, all-or-nothing reading as for the
// room state message; `me` is left out when none.

#include "Foundation/JsonRead.h"
#include "Foundation/Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kqcompete {

struct BoardRow {
    std::int64_t rank = 0; // also the row's id
    std::string name;
    std::int64_t score = 0; // points this week
    std::int64_t games = 0; // races this week
    bool me = false;        // the asking user's row

    std::int64_t id() const { return rank; }
    bool operator==(const BoardRow &) const = default;
};

struct Board {
    std::int64_t since = 0; // start of the counted week, as the server sends it
    std::vector<BoardRow> rows;
    std::optional<BoardRow> me;

    bool operator==(const Board &) const = default;
};

template <class Io> void jsonFields(Io &io, BoardRow &r) {
    io.required("rank", r.rank);
    io.required("name", r.name);
    io.required("score", r.score);
    io.required("games", r.games);
    io.required("me", r.me);
}

template <class Io> void jsonFields(Io &io, Board &b) {
    io.required("since", b.since);
    io.required("rows", b.rows);
    io.optional("me", b.me);
}

foundation::Result<Board> decodeBoard(std::string_view text);
std::string encodeBoard(const Board &board);

} // namespace kqcompete
