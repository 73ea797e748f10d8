#pragma once

// The one-line reason of a mastery change and the text that says when an item
// comes up next. Every line is one localisation key ("%lld" for integers, "%@"
// for texts); the Vietnamese line is shown when the interface language has no
// entry.

#include <optional>
#include <string>

#include "KQTyping/AdaptiveEngine.h"

namespace masteryv2 {

namespace MasteryReasonFormatter {

std::string describe(long long errs, bool skipped, int hintV2, double typingMs, double firstKeyMs,
                     std::optional<kqtyping::FluencyGrade> grade);

std::string nextReviewLabel(std::optional<double> intervalDays, int mastery);

} // namespace MasteryReasonFormatter

} // namespace masteryv2
