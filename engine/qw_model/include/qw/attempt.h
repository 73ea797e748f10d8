#pragma once

// The log entry of one turn of one study step, and the attempt log (a JSON array of them).
//
// JSON form: keys "itemRef", "step" ("type_en", ...), "atMs", "hint", "errs", "skipped",
// "charCount", "typingMs", "firstKeyMs", "maxGapMs", "configVersion" (all required), then
// "grade", "quizCorrect", "selfRate", "manualStage" (optional: missing or null reads as absent,
// never written when absent), then "device" ("" when missing, always written). Unknown keys
// are ignored; a repeated key, a wrong type, a hint outside 0..3 or a stage outside 0..5 make
// the record unreadable.

#include "qw/json.h"
#include "qw/levels.h"
#include "qw/step_kind.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

struct AttemptRecord {
    std::string item_ref;
    StepKind step = StepKind::Listen;
    double at_ms = 0; // time of the turn, milliseconds since 1970
    HintLevel hint;
    std::int32_t errs = 0;
    bool skipped = false;
    std::int32_t char_count = 0;
    double typing_ms = 0;
    double first_key_ms = 0;
    double max_gap_ms = 0;
    std::string config_version;
    std::optional<std::string> grade; // "fluent", "steady", "slip", "struggle"; "agree", "disagree"
    std::optional<bool> quiz_correct;
    std::optional<std::uint8_t> self_rate; // 1..5
    std::optional<MasteryStage> manual_stage;
    std::string device;

    // "device|item_ref|step|<IEEE bits of at_ms as 16 lower-case hex digits>"; two records
    // with the same key are the same turn.
    std::string key() const;

    friend bool operator==(const AttemptRecord &, const AttemptRecord &) = default;
};

using AttemptLog = std::vector<AttemptRecord>;

QW_JSON_RECORD(AttemptRecord)

// Reads an attempt log; CoreError json when any record does not read.
AttemptLog read_attempt_log(std::string_view json);
std::string write_attempt_log(const AttemptLog &log);

} // namespace qw
