#pragma once

// Logged mastery changes of an item and the change of one round shown after it.

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Foundation/SharedText.h"
#include "Learner/MasteryV2/Date.h"

namespace masteryv2 {

struct MasteryLogEntry {
    std::string id; // unique within the history
    Date at;
    int fromLevel = 0; // stage before (0 to 5)
    int toLevel = 0;   // stage after
    // Kept once for all entries that give the same reason.
    foundation::SharedText reason;
    bool isManual = false;

    bool operator==(const MasteryLogEntry &) const = default;
};

// Keys "id", "at", "fromLevel", "toLevel", "reason", "isManual"; `at` in the saved state's date
// form. Reading requires all six.
void to_json(nlohmann::ordered_json &j, const MasteryLogEntry &e);
void from_json(const nlohmann::json &j, MasteryLogEntry &e);

struct RoundMasteryChange {
    std::string ref; // item reference; the record's identity
    std::string title;
    int fromLevel = 0;
    int toLevel = 0;
    std::string reason;
    std::string nextReviewText;

    const std::string &id() const { return ref; }
    bool operator==(const RoundMasteryChange &) const = default;
};

} // namespace masteryv2
