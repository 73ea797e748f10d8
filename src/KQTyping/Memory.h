#pragma once
// Memory of one study item: how often it was seen, its memory level 0..4, its running
// difficulty and its latest sightings. The JSON form is shared with the engine's memory document
// and the local store.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kqtyping {

// One sighting of an item. Hint levels use the session scale 0..5. The whole numbers are the
// engine's record's, signed 32-bit; with the three optional ones present or not by a flag, a
// sighting takes 32 bytes (a learner keeps twelve per item).
class Seen {
public:
    double at = 0;
    std::int32_t hint = 0;
    std::int32_t errs = 0;

    Seen() = default;
    Seen(double at, std::int32_t hint, std::int32_t errs, bool skipped,
         std::optional<std::int32_t> ms = std::nullopt,
         std::optional<std::int32_t> firstMs = std::nullopt,
         std::optional<std::int32_t> wpm = std::nullopt)
        : at(at), hint(hint), errs(errs), skipped(skipped) {
        setMs(ms);
        setFirstMs(firstMs);
        setWpm(wpm);
    }

    std::optional<std::int32_t> ms() const { return get(kMs, ms_); }                // typing time
    std::optional<std::int32_t> firstMs() const { return get(kFirstMs, firstMs_); } // to 1st key
    std::optional<std::int32_t> wpm() const { return get(kWpm, wpm_); }
    void setMs(std::optional<std::int32_t> v) { set(kMs, ms_, v); }
    void setFirstMs(std::optional<std::int32_t> v) { set(kFirstMs, firstMs_, v); }
    void setWpm(std::optional<std::int32_t> v) { set(kWpm, wpm_, v); }

    // Reals compare as numbers; an absent value equals only an absent one.
    bool operator==(const Seen &) const = default;

private:
    static constexpr std::uint8_t kMs = 1, kFirstMs = 2, kWpm = 4;

    std::optional<std::int32_t> get(std::uint8_t bit, std::int32_t v) const {
        return present_ & bit ? std::optional(v) : std::nullopt;
    }
    void set(std::uint8_t bit, std::int32_t &field, std::optional<std::int32_t> v) {
        field = v.value_or(0); // 0 while absent, so that equality compares the fields alone
        present_ = std::uint8_t(v ? present_ | bit : present_ & ~bit);
    }

    std::int32_t ms_ = 0;
    std::int32_t firstMs_ = 0;
    std::int32_t wpm_ = 0;
    std::uint8_t present_ = 0;

public:
    bool skipped = false;
};
static_assert(sizeof(Seen) == 32);

struct Stat {
    std::int64_t n = 0; // sightings recorded
    std::int64_t m = 0; // memory level, 0 (new) to 4 (long-term)
    double d = 0;       // difficulty 0 (perfect) to 1, three decimals
    std::optional<double> low =
        std::nullopt; // first clean sighting at hint 0 or 1 since last cleared
    std::optional<double> fluency = std::nullopt;
    std::optional<std::int64_t> targetHint = std::nullopt;
    std::optional<double> nextAt = std::nullopt;
    std::optional<double> intervalDays = std::nullopt;
    std::optional<std::string> lastGrade = std::nullopt;
    std::vector<Seen> h = {}; // newest last, at most Mem::historySize

    // Reals compare as numbers: a NaN field never compares equal.
    bool operator==(const Stat &) const = default;
};

namespace Mem {
// Least time between the first clean low-hint sighting and a later one to reach level 4.
inline constexpr double gap = 172'800'000.0;
inline constexpr std::size_t historySize = 12;
} // namespace Mem

// The record after one more sighting (no record reads as the empty one).
Stat update(const std::optional<Stat> &stat, std::int64_t hint, std::int64_t errs, bool skipped,
            double at);

struct SegState;

// Records a finished segment of a typing run: one sighting per word under "w:" and the word's
// slug, and one under the segment's item reference when it has one.
void recordSeg(std::map<std::string, Stat> &stats, const SegState &seg, std::int64_t hint,
               double at);

// The member lists for foundation::json, here so that every reader and writer sees them. A
// sighting reads and writes through its plain form.
namespace detail {
struct SeenFields {
    double at = 0;
    std::int32_t hint = 0;
    std::int32_t errs = 0;
    bool skipped = false;
    std::optional<std::int32_t> ms;
    std::optional<std::int32_t> firstMs;
    std::optional<std::int32_t> wpm;
};

template <class Io> void jsonFields(Io &io, SeenFields &r) {
    io.required("at", r.at);
    io.required("hint", r.hint);
    io.required("errs", r.errs);
    io.required("skipped", r.skipped);
    io.optional("ms", r.ms);
    io.optional("firstMs", r.firstMs);
    io.optional("wpm", r.wpm);
}
} // namespace detail

template <class Io> void jsonFields(Io &io, Stat &r) {
    io.required("n", r.n);
    io.required("m", r.m);
    io.required("d", r.d);
    io.optional("low", r.low);
    io.optional("fluency", r.fluency);
    io.optional("targetHint", r.targetHint);
    io.optional("nextAt", r.nextAt);
    io.optional("intervalDays", r.intervalDays);
    io.optional("lastGrade", r.lastGrade);
    io.required("h", r.h);
}

// JSON: "n", "m", "d", "h" (and "at", "hint", "errs", "skipped" of each sighting) are required;
// absent optional fields are left out, never written as null; unknown keys such as "manual" are
// ignored. A sighting's whole numbers must be signed 32-bit. Reading failures throw
// nlohmann::json::exception.
void to_json(nlohmann::json &j, const Seen &seen);
void to_json(nlohmann::ordered_json &j, const Seen &seen);
void from_json(const nlohmann::json &j, Seen &seen);
void from_json(const nlohmann::ordered_json &j, Seen &seen);
void to_json(nlohmann::json &j, const Stat &stat);
void to_json(nlohmann::ordered_json &j, const Stat &stat);
void from_json(const nlohmann::json &j, Stat &stat);
void from_json(const nlohmann::ordered_json &j, Stat &stat);

namespace detail {
double roundTo(double value, int decimals); // half away from zero
std::int64_t saturatingIncrement(std::int64_t v);
std::int64_t levelDown(std::int64_t m); // max(m - 1, 1) without overflow
std::int32_t saturatingInt32(std::int64_t v);
void appendSighting(Stat &stat, const Seen &seen);
} // namespace detail

} // namespace kqtyping
