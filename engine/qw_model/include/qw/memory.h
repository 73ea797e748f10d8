#pragma once

// Item memory: one `Stat` per study item (and per word of longer items, under "w:<slug>"),
// carried between the application and the engine as the memory document, a JSON object from
// item reference to record.
//
// JSON form of `Stat`: "n", "m", "d" always; "low", "fluency", "targetHint", "nextAt",
// "intervalDays", "lastGrade" when present; "h" always; "manual" when present. On reading
// every key may be missing (0, empty or absent), null reads as absent for optional keys, and
// unknown keys are dropped. `Seen` needs "at", "hint", "errs" and "skipped".

#include "qw/levels.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

// One graded sighting of an item. Times in milliseconds since 1970; hint on the 0..5 scale.
struct Seen {
    double at = 0;
    std::int32_t hint = 0;
    std::int32_t errs = 0;
    bool skipped = false;
    std::optional<std::int32_t> ms;      // typing time, whole milliseconds
    std::optional<std::int32_t> firstMs; // from showing to the first key
    std::optional<std::int32_t> wpm;     // words of 5 characters per minute

    friend bool operator==(const Seen &, const Seen &) = default;
};

// The memory record of one item or word.
struct Stat {
    std::int32_t n = 0;            // graded sightings
    std::int32_t m = 0;            // memory level 0..4
    double d = 0;                  // difficulty 0 (easy) .. 1
    std::optional<double> low;     // first clean sighting without hint since the last lapse
    std::optional<double> fluency; // 0..1
    std::optional<std::int32_t> targetHint; // hint to use next, 0..5 scale
    std::optional<double> nextAt;           // due time of the next review
    std::optional<double> intervalDays;     // current review interval
    std::optional<std::string> lastGrade;   // "fluent", "steady", "slip" or "struggle"
    std::vector<Seen> h;                    // recent sightings, oldest first
    std::optional<std::uint8_t> manual;     // stage set by hand

    // A hand-set stage wins (at most 5); otherwise 0 when never seen, 1 below the lowest
    // level, else m + 1 (at most 5).
    MasteryStage stage() const;

    friend bool operator==(const Stat &, const Stat &) = default;
};

using MemoryDocument = std::map<std::string, Stat>;

// Reads one Stat from JSON and returns its stage; CoreError json when it does not read.
MasteryStage stage_of_stat(std::string_view stat_json);

// Strict reading and canonical writing of the memory document (keys in byte order). A record
// that does not read fails the whole document with CoreError json.
MemoryDocument read_memory_document(std::string_view json);
std::string write_memory_document(const MemoryDocument &doc);

template <> struct JsonRead<Seen> { static Seen read(const JsonNode &node); };
template <> struct JsonWrite<Seen> { static void write(JsonWriter &w, const Seen &s); };
template <> struct JsonRead<Stat> { static Stat read(const JsonNode &node); };
template <> struct JsonWrite<Stat> { static void write(JsonWriter &w, const Stat &s); };

} // namespace qw
