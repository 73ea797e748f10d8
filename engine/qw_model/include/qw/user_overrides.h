// The learner's adjustments to a study configuration: hint and rounds per stage, input
// method, bilingual order and the six learner switches. Applying them never fails: values are
// clamped and keys that name nothing are skipped with a warning.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/study_config.h"

namespace qw {

struct UserOverrides {
    std::map<std::string, std::uint8_t> hintByStage;   // stage as decimal text -> hint level
    std::map<std::string, std::uint8_t> roundsByStage; // stage as decimal text -> rounds
    std::optional<ViMethod> viMethod;
    std::optional<BilingualOrder> bilingualOrder;
    std::map<std::string, bool> prefs; // switch name -> value; names are checked when applied

    // The switch as the document sets it; none when it does not.
    std::optional<bool> pref(Pref p) const;
    bool operator==(const UserOverrides &) const = default;
};

// Reads the document: unknown keys are ignored; a wrong type, a map value outside 0..255 or
// one of the five keys given twice throws CoreError json; inside a map the later key wins.
UserOverrides read_user_overrides(const JsonNode &node);
// Text that is empty after trimming white space means all defaults.
UserOverrides read_user_overrides_text(std::string_view text);

// The resolved switches: every Pref name, in ascending key order.
using PrefMap = std::map<std::string, bool>;

struct AppliedOverrides {
    StudyConfigV2 config;
    PrefMap prefs;
    std::vector<std::string> warnings;
};

// Applies the overrides to the caller's copy of the configuration. Warnings come in step
// order and, within a step, in ascending key order.
AppliedOverrides apply_overrides(StudyConfigV2 config, const UserOverrides &overrides);

// The prefs document: a compact JSON object of booleans in ascending key order.
std::string write_prefs(const PrefMap &prefs);

} // namespace qw
