#pragma once
// The self-rating log "self-rate.jsonl": one JSON object a line, keys in sorted order, only ever
// appended to. Each line says how the learner rated an item against the memory the program had
// of it, so the summary can tell how often the two agree.

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app {

struct SelfRateEntry {
    std::int64_t atMs = 0; // whole milliseconds since 1970
    double d = 0;          // the item's difficulty; 0 without a memory record
    std::int64_t errs = 0;
    std::int64_t hint = 0;
    std::int64_t m = 0; // the item's memory level; 0 without a memory record
    std::string ref;
    std::int64_t self = 0; // the learner's rating, 1..5
};

// The line of an entry with its line feed: {"at":..,"d":..,"errs":..,"hint":..,"m":..,"ref":..,
// "self":..}. None when the reference is not valid UTF-8.
std::optional<std::string> selfRateLine(const SelfRateEntry &entry);

// Appends the line to the file, creating it; never rewrites what is there. False (logged) when
// the line could not be written whole.
bool appendSelfRateLine(const QString &path, std::string_view line);

struct SelfRateSummary {
    long long n = 0;     // lines with an integer "m" and "self"
    long long close = 0; // of those, the ones where |m + 1 - self| <= 1
    bool operator==(const SelfRateSummary &) const = default;
};

// Counts the log's text; lines that do not read are skipped.
SelfRateSummary summarizeSelfRates(std::string_view text);
// Counts the file; (0, 0) when it cannot be read.
SelfRateSummary summarizeSelfRateFile(const QString &path);

} // namespace app
