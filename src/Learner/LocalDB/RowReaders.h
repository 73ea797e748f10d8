#pragma once
// Readers of the store's JSON rows that go straight from the text to the record, without a tree:
// a large learner's load reads tens of thousands of them. Each reads and refuses exactly what
// the record's tree reader (its `from_json`) does.

#include <optional>
#include <string_view>

#include "Learner/MasteryV2/MasteryLog.h"

namespace localdb {

// One "mastery_log" row; none when it does not read.
std::optional<masteryv2::MasteryLogEntry> readLogEntry(std::string_view text);

} // namespace localdb
