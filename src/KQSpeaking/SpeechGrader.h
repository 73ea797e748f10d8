#pragma once
// Grades a spoken phrase: the recognised words against the English text the learner read, word
// by word (a longest common subsequence of the words' keys), with a score, a speaking speed and
// the number of long pauses. Pure functions, no state.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kqspeaking::SpeechGrader {

// One recognised word; times in seconds from the start of the turn's audio.
struct Heard {
    std::string text;
    double at = 0;
    double dur = 0;
    bool operator==(const Heard &) const = default;
};

enum class Mark { ok, wrong, missing };

// "ok", "wrong", "missing".
std::string_view rawValue(Mark mark);
std::optional<Mark> markFromRaw(std::string_view raw);

// One word of the target, as written there, with the heard word paired with it (none when
// missing).
struct Word {
    std::string text;
    Mark mark = Mark::missing;
    std::optional<std::string> heard;
    bool operator==(const Word &) const = default;
};

struct Result {
    std::vector<Word> words; // one per target word, in target order
    int score = 0;           // 0..100
    int wpm = 0;
    int pauses = 0;
    bool operator==(const Result &) const = default;
};

// The comparison key of a text: its slug without leading and trailing "_"; empty for text with
// no letters or digits.
std::string key(std::string_view text);

// Never fails: empty inputs give empty or zero results.
Result grade(std::string_view target, const std::vector<Heard> &heard);

} // namespace kqspeaking::SpeechGrader
