/*
 * Ranks a room's playing players and writes a room state out as compact JSON. Both work from the
 * state they are given and leave it unchanged.
 */
#include "KQCompete/RoomState.h"

#include "Foundation/JsonWrite.h"
#include "KQTyping/UnicodeText.h"

#include <algorithm>
#include <utility>

namespace kqcompete {

std::vector<RoomState::Player> RoomState::ranked() const {
    // UTF-8 byte order is code point order, so NFC keys compare as plain strings.
    std::vector<std::pair<std::string, const Player *>> keyed;
    keyed.reserve(players.size());
    for (const Player &p : players)
        if (p.playing)
            keyed.emplace_back(kqtyping::unicode::nfc(p.name), &p);
    // Stability is what keeps the server's order when score and name are both equal. The pointers
    // stay valid because `players` is not touched while they are in use.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        if (a.second->score != b.second->score)
            return a.second->score > b.second->score;
        return a.first < b.first;
    });
    std::vector<Player> out;
    out.reserve(keyed.size());
    for (const auto &entry : keyed)
        out.push_back(*entry.second);
    return out;
}

std::string encodeRoomState(const RoomState &state) {
    return foundation::json::write(state).dump();
}

} // namespace kqcompete
