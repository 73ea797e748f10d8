#pragma once
// Which parts of the saved state a change may alter, so that the store copies and writes those
// alone. `document` is every small field: the flags, the device id, preferences, nickname,
// start level, baseline speed, key confusions, the last sync and the hand-set stages.

#include <set>
#include <string>

namespace appservices {

struct SaveTouch {
    bool document = false;
    bool history = false;
    bool outbox = false;
    bool allMemory = false;
    std::set<std::string> memory{}; // item references, when not allMemory
    bool allMasteryHistory = false;
    std::set<std::string> masteryHistory{}; // item references, when not allMasteryHistory

    static SaveTouch everything() {
        SaveTouch t;
        t.document = t.history = t.outbox = t.allMemory = t.allMasteryHistory = true;
        return t;
    }
};

} // namespace appservices
