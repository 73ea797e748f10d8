// libFuzzer target: the room state message. A message that reads keeps to the reader's rules:
// a chunk inside the race for its phase, and any places, whose move is `prev` - `rank` (0
// without a `prev`) stopped at ±INT64_MAX. It is encoded; the encoding reads again to an equal
// state and encodes to itself.
#include "KQCompete/RoomState.h"

#include "support/FuzzBroken.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace {

using kqcompete::RoomState;
using testsupport::broken;

// The move by the rule, worked out in a wider integer.
std::int64_t expectedMove(const RoomState::Player &p) {
    if (p.prev == 0)
        return 0;
    constexpr __int128 kMost = std::numeric_limits<std::int64_t>::max();
    const __int128 d = __int128(p.prev) - __int128(p.rank);
    return std::int64_t(std::clamp(d, -kMost, kMost));
}

bool chunkInsideTheRace(const RoomState &s) {
    if (s.n < 0)
        return false;
    if (s.phase == RoomState::Phase::lobby || s.phase == RoomState::Phase::podium)
        return s.i >= 0 && s.i <= s.n;
    return s.i >= 0 && s.i <= std::max<std::int64_t>(s.n - 1, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto state = kqcompete::decodeRoomState(text);
    if (!state)
        return 0;
    if (!chunkInsideTheRace(*state))
        broken("a chunk outside the race", text, std::to_string(state->i));
    for (const auto &p : state->players) {
        // Never INT64_MIN: the views may negate the move or take its size.
        const std::int64_t move = p.move();
        if (move != expectedMove(p))
            broken("a move other than prev - rank", text, p.pid + " " + std::to_string(move));
    }
    (void)state->ranked();
    const std::string written = kqcompete::encodeRoomState(*state);
    const auto again = kqcompete::decodeRoomState(written);
    if (!again)
        broken(again.error().text.c_str(), text, written);
    const std::string rewritten = kqcompete::encodeRoomState(*again);
    if (rewritten != written)
        broken("the encoded state is not encoded to itself", written, rewritten);
    return 0;
}
