#pragma once
// The kit's quiz logic for combining typing with multiple-choice meaning questions: which rule
// applies, whether to ask, building a question from lesson segments, and applying an answer to
// the item's memory record.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "KQTyping/Lesson.h"
#include "KQTyping/Memory.h"
#include "KQTyping/StudyFlowConfig.h"

namespace kqtyping {

struct QuizOption {
    std::int64_t id = 0; // position in the question's option list
    std::string en;
    std::string vi; // trimmed
    std::optional<std::string> ipa;
    bool isCorrect = false;
    bool operator==(const QuizOption &) const = default;
};

struct QuizQuestion {
    std::string targetEn;
    std::string targetVi; // trimmed
    std::optional<std::string> targetIpa;
    std::optional<std::string> targetRef;
    std::string direction;
    std::vector<QuizOption> options;
    bool operator==(const QuizQuestion &) const = default;
};

namespace StudyFlowEngine {

// Uniform 64-bit random values. Quiz shuffles use the operating system's random source unless a
// caller (a test) passes its own.
using RandomSource = std::function<std::uint64_t()>;
RandomSource systemRandom();

std::optional<StudyFlowRule> rule(std::int64_t mastery, const StudyFlowConfig &config);

// `roll` is the caller's draw in [0, 1).
bool shouldQuiz(const StudyFlowConfig &config, const std::string &skill, std::int64_t mastery,
                bool enabled, bool hasVi, std::int64_t poolCount, bool isRetry, double roll);

// Options are the target's meaning and distinct meanings of other segments, from `pool` first
// and then the fallback pools in order. An option count below 2 behaves as 2.
std::optional<QuizQuestion> makeQuestion(const Seg &target, const std::vector<Seg> &pool,
                                         const std::vector<std::vector<Seg>> &fallbackPools,
                                         std::int64_t optionCount, std::int64_t minPoolSize,
                                         const std::string &direction,
                                         const RandomSource &random = systemRandom());

Stat applyQuizOutcome(const std::optional<Stat> &stat, std::int64_t prevMastery, bool correct,
                      std::int64_t cap);

} // namespace StudyFlowEngine
} // namespace kqtyping
