#include "Learner/MasteryV2/MasteryLog.h"

#include "Learner/MasteryV2/JsonRead.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace masteryv2 {

void to_json(nlohmann::ordered_json &j, const MasteryLogEntry &e) {
    j = nlohmann::ordered_json::object();
    j["id"] = e.id;
    // A date that is not a number would not survive the round trip; write the reference date.
    j["at"] = std::isfinite(e.at.sinceReference) ? e.at.sinceReference : 0.0;
    j["fromLevel"] = e.fromLevel;
    j["toLevel"] = e.toLevel;
    j["reason"] = e.reason.str();
    j["isManual"] = e.isManual;
}

void from_json(const nlohmann::json &j, MasteryLogEntry &e) {
    using namespace jsonread;
    object(j, "mastery log entry");
    e.id = textAt(j, "id");
    double at = numberAt(j, "at");
    e.at = Date{std::isfinite(at) ? at : 0.0};
    e.fromLevel = int32At(j, "fromLevel");
    e.toLevel = int32At(j, "toLevel");
    e.reason = textAt(j, "reason");
    e.isManual = boolAt(j, "isManual");
}

} // namespace masteryv2
