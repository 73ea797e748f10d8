#pragma once

// What a study session returns: the output of every call (only the parts that changed since
// the last one) and the full snapshot used to open a session or rebuild the screen.
//
// JSON form: {"typing":..,"phase":..,"display":..,"metrics":..,"effects":[..]} with absent parts
// left out; the snapshot has all four parts and "config_version".

#include "qw/json.h"
#include "qw/study_effect.h"
#include "qw/study_records.h"

#include <optional>
#include <string>
#include <vector>

namespace qw {

struct StepTransitionOutput {
    std::optional<TypingDelta> typing;
    std::optional<PhaseState> phase;
    std::optional<DisplayState> display;
    std::optional<MetricsSnapshot> metrics;
    std::vector<StudyEffect> effects; // in the order they must be carried out

    friend bool operator==(const StepTransitionOutput &, const StepTransitionOutput &) = default;
};

struct StepSnapshot {
    TypingDelta typing;
    PhaseState phase;
    DisplayState display;
    MetricsSnapshot metrics;
    std::string config_version;

    friend bool operator==(const StepSnapshot &, const StepSnapshot &) = default;
};

QW_JSON_RECORD(StepTransitionOutput)
QW_JSON_RECORD(StepSnapshot)

} // namespace qw
