// libFuzzer target: the room state message. A message that reads is encoded; the encoding reads
// again to an equal state and encodes to itself; every place of an accepted message gives a move
// within the room.
#include "KQCompete/RoomState.h"

#include "support/FuzzBroken.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using testsupport::broken;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto state = kqcompete::decodeRoomState(text);
    if (!state)
        return 0;
    for (const auto &p : state->players)
        if (std::llabs(p.move()) > std::int64_t(state->players.size()))
            broken("a move past the room's size", text, p.pid);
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
