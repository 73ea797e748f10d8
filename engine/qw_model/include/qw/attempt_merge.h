#pragma once

// Merging two attempt logs from different devices. The same turn (same key) logged twice is
// kept once: when the two records differ, the one whose JSON text is larger bytewise wins, so
// the result does not depend on the order of the logs (commutative, idempotent, associative).
// The result is sorted by at_ms in the IEEE total order (negative NaN, negative values, -0,
// +0, positive values, positive NaN), then by key.

#include "qw/attempt.h"

#include <string>
#include <string_view>

namespace qw {

AttemptLog merge_attempts(const AttemptLog &a, const AttemptLog &b);

// Reads both texts as attempt logs, merges them and writes the result. Either text failing to
// read fails the whole call with CoreError json; nothing is merged then.
std::string merge_attempts_json(std::string_view a, std::string_view b);

} // namespace qw
