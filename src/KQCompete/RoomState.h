#pragma once
// The room state message: the whole state of one room, pushed by the room server as one JSON
// text frame whenever anything changes. Clients replace their state with it, never patch it.
//
// Reading is all or nothing: one bad player entry, a missing key, a wrong type or an unknown
// phase rejects the whole message. Booleans come only from JSON booleans, integers from integral
// numbers (3.0 reads, 3.5 does not); `now` and `endsAt` from any number.

#include "Foundation/JsonRead.h"
#include "Foundation/Result.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kqcompete {

struct RoomState {
    enum class Phase { lobby, countdown, run, between, podium };

    struct Player {
        std::string pid;
        std::string name;
        bool host = false;
        bool online = false;
        bool playing = false; // only playing players are ranked and may type
        std::int64_t score = 0;
        std::int64_t last = 0;
        std::int64_t streak = 0;
        std::int64_t pos = 0;
        std::int64_t rank = 0; // shown only; `ranked` does not use it
        std::int64_t prev = 0; // 0 when there is no earlier place
        bool done = false;
        bool cheat = false;

        const std::string &id() const { return pid; }
        // Places climbed since `prev` (negative: fallen); 0 without a `prev`. The server's places
        // are not bounded: a difference past ±INT64_MAX stops there, so that the move can always
        // be negated and its size taken.
        std::int64_t move() const {
            constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
            std::int64_t d = 0;
            if (prev == 0)
                return 0;
            if (__builtin_sub_overflow(prev, rank, &d) || d == -kMost - 1)
                return prev > rank ? kMost : -kMost;
            return d;
        }

        bool operator==(const Player &) const = default;
    };

    double now = 0; // server clock, ms since the Unix epoch
    Phase phase = Phase::lobby;
    std::string title;
    std::int64_t i = 0;              // current chunk, from 0
    std::int64_t n = 0;              // chunks in the race
    std::optional<std::string> text; // the chunk to type now; left out when none
    double endsAt = 0;               // server time (ms) at which the phase ends
    std::vector<Player> players;     // in the server's order

    // Playing players by score, highest first; equal scores by name (code points of the NFC
    // form), then in the server's order. Recomputed on every call: rooms are small.
    std::vector<Player> ranked() const;

    bool operator==(const RoomState &) const = default;
};

inline constexpr foundation::json::Cases<RoomState::Phase, 5> kRoomPhases{{
    {"lobby", RoomState::Phase::lobby},
    {"countdown", RoomState::Phase::countdown},
    {"run", RoomState::Phase::run},
    {"between", RoomState::Phase::between},
    {"podium", RoomState::Phase::podium},
}};

template <class Io> void jsonFields(Io &io, RoomState::Player &p) {
    io.required("pid", p.pid);
    io.required("name", p.name);
    io.required("host", p.host);
    io.required("online", p.online);
    io.required("playing", p.playing);
    io.required("score", p.score);
    io.required("last", p.last);
    io.required("streak", p.streak);
    io.required("pos", p.pos);
    io.required("rank", p.rank);
    io.required("prev", p.prev);
    io.required("done", p.done);
    io.required("cheat", p.cheat);
}

template <class Io> void jsonFields(Io &io, RoomState &s) {
    io.required("now", s.now);
    io.required("phase", s.phase, kRoomPhases);
    io.required("title", s.title);
    io.required("i", s.i);
    io.required("n", s.n);
    io.optional("text", s.text);
    io.required("endsAt", s.endsAt);
    io.required("players", s.players);
}

// Strict reading of one message (UTF-8 JSON text), by the rules above; the error names the
// failing member. Read from the parser's events (RoomStateReader.cpp): it runs on every push.
foundation::Result<RoomState> decodeRoomState(std::string_view text);
// Compact JSON; `text` left out when none.
std::string encodeRoomState(const RoomState &state);

} // namespace kqcompete
