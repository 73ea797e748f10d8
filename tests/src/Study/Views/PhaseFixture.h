#pragma once
// A session phase at a step of the given kind, or between steps, for the pad's tests.

#include <optional>

#include "QWCore/Records.h"

inline qwcore::PhaseState phaseOf(std::optional<qwcore::StepKind> kind) {
    qwcore::PhaseState phase;
    if (kind) {
        phase.step = qwcore::PlannedStep{};
        phase.step->kind = *kind;
    }
    return phase;
}
