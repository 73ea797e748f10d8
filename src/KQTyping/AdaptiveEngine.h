#pragma once
// Grades one typed segment (or one word of it) by speed, hesitation and errors, proposes the next
// hint level and review interval, and updates the item's memory record and the learner's
// baseline speed. Hint levels use the session scale 0..5; times are ms; speeds are characters
// per minute.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "KQTyping/Memory.h"

namespace kqtyping {

struct SegState;

enum class FluencyGrade { fluent, steady, slip, struggle };

std::string_view rawValue(FluencyGrade grade);
std::optional<FluencyGrade> fluencyGradeFromRaw(std::string_view raw);
void to_json(nlohmann::json &j, FluencyGrade grade);
void from_json(const nlohmann::json &j, FluencyGrade &grade); // throws on other texts

struct FluencyResult {
    FluencyGrade grade = FluencyGrade::steady;
    double cpm = 0;
    std::int64_t wpm = 0;
    double speedRatio = 0; // cpm / effective baseline
    double fluencyScore = 0;
    std::int64_t nextHint = 0;
    double intervalDays = 1.0;
    std::optional<double> nextAt;
    bool shouldRetry = false;
    bool operator==(const FluencyResult &) const = default;
};

namespace AdaptiveEngine {

inline constexpr double defaultBaselineCpm = 180;
inline constexpr double fluentRatioFloor = 0.85;
inline constexpr double firstKeyHesitationMs = 3500;
inline constexpr double interKeyHesitationMs = 2400;

FluencyResult evaluate(std::int64_t charCount, std::int64_t hint, std::int64_t errs, bool skipped,
                       double typingMs, double firstKeyMs, double maxGapMs, double baselineCpm,
                       std::int64_t minHint);

std::pair<Stat, FluencyResult> updateAdaptive(const std::optional<Stat> &stat,
                                              std::int64_t charCount, std::int64_t hint,
                                              std::int64_t errs, bool skipped, double typingMs,
                                              double firstKeyMs, double maxGapMs,
                                              double baselineCpm, std::int64_t minHint, double at);

// Learns only from near-clean copies of fully shown text.
double updateBaseline(double baseline, std::int64_t charCount, std::int64_t hint, std::int64_t errs,
                      bool skipped, double typingMs);

// Grades a finished segment, updating its word records (when asked), its item record and the
// baseline in place.
FluencyResult recordSegAdaptive(std::map<std::string, Stat> &stats, double &baselineCpm,
                                const SegState &seg, std::int64_t hint, std::int64_t minHint,
                                bool updateWords, double at);

} // namespace AdaptiveEngine
} // namespace kqtyping
