#pragma once
// One engine turn as the application keeps it in its turn log (`attempt_record` of
// "vocab.sqlite"): the study engine's record reduced to the columns the log stores.

#include <cstdint>
#include <optional>
#include <string>

namespace apptypes {

struct AttemptRecord {
    std::string itemRef{};
    std::string
        step{};      // the step kind as the binding names it: "listen", "typeEn", "selfRate", ...
    double atMs = 0; // milliseconds since 1970
    std::int64_t hint = 0; // 0..3
    std::int64_t errs = 0;
    bool skipped = false;
    double typingMs = 0;
    std::optional<std::string> grade{};
    std::optional<std::int64_t> selfRate{}; // 1..5
    std::string configVersion{};
    std::string device{};

    bool operator==(const AttemptRecord &) const = default;
};

} // namespace apptypes
